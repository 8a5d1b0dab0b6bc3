#pragma once
// The local database: one SQLite file per database folder, both on one connection, spoken to in the
// original SQL dialect (translated) and through row-level calls for datasets. A Database is used by
// one thread at a time.
#include "platform/db/DbError.h"
#include "platform/db/Params.h"
#include "platform/db/ResultSet.h"
#include "platform/db/TableDef.h"
#include "platform/db/TableRef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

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
    // A super-journal that a commit across both files left when it was killed, and that no journal
    // names, is removed.
    void open(const QString& dataFolder, const QString& systemFolder, LockSettings locks = {});
    void close();
    bool isOpen() const;
    QString dataFolder() const;
    QString systemFolder() const;

    // Original-dialect SQL, translated. Throws DbError.
    qint64 exec(const QString& sql, const Params& params = {}); // rows changed
    ResultSet query(const QString& sql, const Params& params = {});
    // The same with the rows handed over as they are read instead of held: each(values, row id of a
    // live result); the answer has no rows. Columns whose type is found from their values come in their
    // stored form, storedTypes giving their type (Unknown for the others).
    ResultSet queryEach(const QString& sql, const Params& params,
                        const std::function<void(QVector<QVariant>&, qint64)>& each, QVector<FieldType>& storedTypes);
    QStringList parameterNames(const QString& sql) const; // ":NAME" parameters in order, unique
    qint64 lastInsertRowId() const;

    // Row-level access for datasets, by logical table name ("MEMORY\x" for memory tables, quoted paths
    // allowed). Values as in ResultSet; writes convert them to the column's storage form.
    // orderByColumns: "A;B" (or "A,B"; a column may carry DESC); where: a dialect condition.
    ResultSet readTable(const QString& table, const QString& orderByColumns = {}, const QString& where = {},
                        const Params& params = {});
    // The row ids of the rows readTable would give, in its order; the rows themselves are read later
    // (RowWriter::readRows).
    std::vector<qint64> readRowIds(const QString& table, const QString& orderByColumns = {}, const QString& where = {},
                                   const Params& params = {});

    qint64 insertRow(const QString& table, const QVariantMap& values); // returns the row id
    class Inserter;
    class RowWriter;
    class ReadBatch;
    void updateRow(const QString& table, qint64 rowId, const QVariantMap& values);
    void deleteRow(const QString& table, qint64 rowId);
    QVector<QVariant> readRow(const QString& table, qint64 rowId); // empty when the row is gone

    TableDef tableDef(const QString& table) const; // columns with logical types, indexes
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
    // "A;B DESC" -> ORDER BY terms as readTable orders (text in the Danish order).
    static QString orderByClause(const TableDef& def, const QString& columns);

    std::unique_ptr<DatabaseCore> m_core;
    std::unique_ptr<Catalogue> m_catalogue;
};

// Reads made while it lives share one lock of the database files when no transaction is running
// (without it each statement takes and gives up the lock): for a window of rows read at a time.
class Database::ReadBatch {
public:
    explicit ReadBatch(Database& database);
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

private:
    Database& m_database;
    bool m_began = false;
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
// do, and read a window at a time by row id, with the table's place, layout and statement texts found
// once and again only after a change of the schema.
class Database::RowWriter {
public:
    RowWriter(Database& database, const QString& table);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Looks whether the table's layout may have changed; true when it was found anew (also at the
    // first call, and at each call for a memory table). DbError when the table does not exist.
    bool refresh();
    const TableDef& layout() const { return m_def; } // as of the last refresh
    // Values by column of the layout, as insertRow converts them; an invalid value is not given (the
    // column keeps its default). Returns the row id.
    qint64 insert(const QVector<QVariant>& values);
    // The row by layout column, as readRow gives it; empty when the row is gone.
    QVector<QVariant> readRow(qint64 rowId);
    // The rows of the ids (as readRow gives them), in any order: row(position in ids, values) for each
    // row found; ids of rows that are gone give no call.
    void readRows(const std::vector<qint64>& ids, const std::function<void(size_t, QVector<QVariant>&)>& row);
    // The rows whose columns hold the values (null: is null), in the order of the columns ("A;B" as
    // readTable orders): row(row id, values by layout column) for each.
    using ColumnValues = QList<QPair<QString, QVariant>>;
    void readWhere(const ColumnValues& columnValues, const QString& orderByColumns,
                   const std::function<void(qint64, QVector<QVariant>&)>& row);
    // The row ids of the rows whose columns hold the values, as the table's indexes find them; text
    // compared without regard to case on request.
    std::vector<qint64> findRowIds(const ColumnValues& columnValues, bool caseInsensitive = false);
    void deleteRow(qint64 rowId);

private:
    // "WHERE ..." for the columns, with the values bound in `stored` (storage forms).
    QString condition(const ColumnValues& columnValues, bool caseInsensitive, QList<QVariant>& stored) const;
    struct Compared {
        QString column;
        QString parameter;          // "?n"; empty for IS NULL
        bool danish = false;        // compared without regard to case
        bool sameClass = false;     // the value is kept as the column keeps its values
        bool viaExpression = false; // an index expression on the column finds the value
    };
    QStringList indexTerms(QList<Compared>& compared) const;

    Database& m_database;
    QString m_table;
    quint64 m_generation = 0;
    bool m_cached = false; // a table of the files; memory tables are found anew each time
    DbLocation m_location = DbLocation::Unresolved;
    TableDef m_def;
    QString m_qualified;
    QStringList m_quoted;                 // the columns' names, quoted
    QHash<QByteArray, QString> m_inserts; // by the columns given (one byte per column)
    QString m_select;
    QString m_selectIn;    // SELECT rowid, * by a list of row ids
    QString m_selectRange; // SELECT rowid, * by a range of row ids
    QString m_delete;
    QList<FieldType> m_selectTypes; // by column of SELECT *
};

} // namespace vak
