#pragma once
// A prepared SQLite statement with binding and raw column reads; errors become DbError.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace vak {

// Throws the DbError for a failed SQLite call (code mapped from the extended result code).
[[noreturn]] void throwSqliteError(sqlite3* db, int rc, const QString& context = {});

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const QString& sql, bool persistent = false);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds a storage value (null, qint64/int/bool, double, QString, QByteArray) to 1-based `index`.
    void bind(int index, const QVariant& storageValue);
    int parameterCount() const;
    // Steps once; true when a row is available, false when done.
    bool step();
    void reset(); // reset and clear bindings

    int columnCount() const;
    QString columnName(int column) const;
    // Origin of a result column (empty for expressions).
    QString columnDatabase(int column) const;
    QString columnTable(int column) const;
    QString columnOrigin(int column) const;
    QString columnDeclType(int column) const;
    // The raw value: null, qint64, double, QString or QByteArray.
    QVariant value(int column) const;
    enum class StorageClass { Null, Integer, Float, Text, Blob };
    StorageClass storageClass(int column) const;
    // A text value's UTF-8 bytes, valid until the next step or reset.
    QByteArrayView text(int column) const;
    bool isNull(int column) const;
    qint64 int64(int column) const;

    QString sql() const { return m_sql; }
    sqlite3_stmt* handle() const { return m_stmt; }
    bool isReadOnly() const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

} // namespace vak
