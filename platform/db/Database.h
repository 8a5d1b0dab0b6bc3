#pragma once
// The local database: one SQLite file per database folder, both on one connection, spoken to in the
// original SQL dialect (translated) and through row-level calls for datasets. A Database is used by
// one thread at a time.
#include "platform/db/DbError.h"
#include "platform/db/Params.h"
#include "platform/db/ResultSet.h"
#include "platform/db/TableDef.h"
#include "platform/db/TableRef.h"

#include <QString>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

struct sqlite3;

namespace vak {

class Catalogue;
class DatabaseCore;
class SqliteStatement;

// How long a statement waits for a lock another process holds: retryCount waits of waitMs each.
struct DbLockSettings {
    int retryCount = 15;
    int waitMs = 100;
};

class Database {
public:
    using LockSettings = DbLockSettings;

    static inline const QString DataFileName = QStringLiteral("vaktavle.db");
    static inline const QString SystemFileName = QStringLiteral("system.db");

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens <dataFolder>/vaktavle.db and attaches <systemFolder>/system.db (each created when missing;
    // the folders must exist). A file that is not ours or is damaged gives a DbError and stays untouched.
    void open(const QString& dataFolder, const QString& systemFolder, LockSettings locks = {});
    void close();
    bool isOpen() const;
    QString dataFolder() const;
    QString systemFolder() const;

    // Original-dialect SQL, translated. Throws DbError.
    qint64 exec(const QString& sql, const Params& params = {});   // rows changed
    ResultSet query(const QString& sql, const Params& params = {});
    QStringList parameterNames(const QString& sql) const;        // ":NAME" parameters in order, unique
    qint64 lastInsertRowId() const;

    // Row-level access for datasets, by logical table name ("MEMORY\x" for memory tables, quoted paths
    // allowed). Values as in ResultSet; writes convert them to the column's storage form.
    // orderByColumns: "A;B" (or "A,B"; a column may carry DESC); where: a dialect condition.
    ResultSet readTable(const QString& table, const QString& orderByColumns = {}, const QString& where = {},
                        const Params& params = {});
    qint64 insertRow(const QString& table, const QVariantMap& values);   // returns the row id
    class Inserter;
    class RowWriter;
    void updateRow(const QString& table, qint64 rowId, const QVariantMap& values);
    void deleteRow(const QString& table, qint64 rowId);
    QVector<QVariant> readRow(const QString& table, qint64 rowId);      // empty when the row is gone

    TableDef tableDef(const QString& table) const;   // columns with logical types, indexes
    // Creates a table from a definition (as CREATE TABLE would); DbError when it exists.
    void createTable(const QString& table, const TableDef& def);
    // Rebuilds a table to a changed definition (columns matched by name keep their values).
    void restructure(const QString& table, const TableDef& newDef);
    Catalogue& catalogue();
    // Resolves a table name as statements do (path, MEMORY\, Data first then System).
    TableRef resolveTable(const QString& table) const;

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    // A named point inside the running transaction: the changes made after it are undone alone by
    // rollbackToSavepoint (datasets reload as after a rollback) or kept by releaseSavepoint (they then
    // belong to the transaction); both end the savepoint. The name is a plain identifier.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);
    // Observers: datasets on this database reload after a rollback.
    int addRollbackListener(std::function<void()> listener);
    void removeRollbackListener(int id);

private:
    std::unique_ptr<DatabaseCore> m_core;
    std::unique_ptr<Catalogue> m_catalogue;
};

// Many rows into one table through one statement: the table and its columns are resolved once, so
// each row costs what the engine needs for it. For a table whose layout stays as it is meanwhile.
class Database::Inserter {
public:
    // DbError when the table or a column does not exist.
    Inserter(Database& database, const QString& table, const QStringList& columns);
    ~Inserter();
    // Values in the order of the columns (as insertRow converts them); returns the row id.
    qint64 insert(const QVector<QVariant>& values);

private:
    Database& m_database;
    QString m_sql;
    QList<FieldType> m_types;
    // Prepared on the first insert and kept for this connection (prepared again after a reopen).
    std::unique_ptr<SqliteStatement> m_statement;
    sqlite3* m_connection = nullptr;
};

// Rows of one table written, read back and deleted one at a time, as insertRow, readRow and deleteRow
// do, with the table's place, layout and statement texts found once and again only after a change of
// the schema.
class Database::RowWriter {
public:
    RowWriter(Database& database, const QString& table);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Looks whether the table's layout may have changed; true when it was found anew (also at the
    // first call, and at each call for a memory table). DbError when the table does not exist.
    bool refresh();
    const TableDef& layout() const { return m_def; }   // as of the last refresh
    // Values by column of the layout, as insertRow converts them; an invalid value is not given (the
    // column keeps its default). Returns the row id.
    qint64 insert(const QVector<QVariant>& values);
    // The row by layout column, as readRow gives it; empty when the row is gone.
    QVector<QVariant> readRow(qint64 rowId);
    void deleteRow(qint64 rowId);

private:
    Database& m_database;
    QString m_table;
    quint64 m_generation = 0;
    bool m_cached = false;   // a table of the files; memory tables are found anew each time
    TableDef m_def;
    QString m_qualified;
    QStringList m_quoted;                  // the columns' names, quoted
    QHash<QByteArray, QString> m_inserts;  // by the columns given (one byte per column)
    QString m_select;
    QString m_delete;
    QList<FieldType> m_selectTypes;        // by column of SELECT *
};

} // namespace vak
