#pragma once
// The connection behind Database and Catalogue: the two files on one SQLite connection, the
// catalogue rows with the logical table layouts, and the caches of translations and statements.
#include "platform/db/Database.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/SqliteStatement.h"

#include <QHash>
#include <QSet>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

struct sqlite3;

namespace vak {

class DatabaseCore;

// A prepared statement borrowed from the cache; reset and returned when the lease ends.
class StatementLease {
public:
    StatementLease(DatabaseCore& core, const QString& sql);
    ~StatementLease();
    StatementLease(const StatementLease&) = delete;
    StatementLease& operator=(const StatementLease&) = delete;
    SqliteStatement& operator*() { return *m_stmt; }
    SqliteStatement* operator->() { return m_stmt; }

private:
    SqliteStatement* m_stmt = nullptr;
    bool* m_inUse = nullptr;                  // the cache entry's flag
    std::unique_ptr<SqliteStatement> m_owned; // when the cached one is busy
};

class DatabaseCore {
public:
    static constexpr int ApplicationId = 0x56414B33; // marks our files
    static constexpr int StorageFormat = 1;          // user_version of a current file
    static inline const QString CatalogueTable = QStringLiteral("vak_catalogue");

    DatabaseCore();
    ~DatabaseCore();

    void open(const QString& dataFolder, const QString& systemFolder, Database::LockSettings locks);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    void ensureOpen() const;
    sqlite3* handle() const { return m_db; }
    QString dataFolder() const { return m_dataFolder; }
    QString systemFolder() const { return m_systemFolder; }
    QString filePath(DbLocation location) const;
    const SqlTranslator& translator() const { return m_translator; }

    // Statements
    void execute(const QString& sql); // uncached, no parameters, no result
    std::shared_ptr<const QList<Translation>> translations(const QString& sql);
    void bindParameters(SqliteStatement& stmt, const Translation& t, const Params& params);
    ResultSet readResult(SqliteStatement& stmt, const Translation* t);
    // The same with each row handed over as it is read, each(values, row id of a live result), and
    // the columns returned. Columns whose type is found from their values come in their stored form:
    // storedTypes gives their type (Unknown for the others).
    ResultSet readResultEach(SqliteStatement& stmt, const Translation* t,
                             const std::function<void(QVector<QVariant>&, qint64)>& each,
                             QVector<FieldType>& storedTypes);
    qint64 changes() const;

    // Tables
    TableRef resolve(const QString& name) const;         // as statements resolve it; may stay Unresolved
    TableRef resolve(const TableRef& ref) const;         // Unresolved: Data first, then System
    TableRef resolveExisting(const QString& name) const; // throws NoSuchTable
    TableRef resolveExisting(const TableRef& ref) const;
    bool exists(const TableRef& resolved) const;
    std::optional<TableDef> definition(const TableRef& resolved) const; // the file's current layout
    TableDef requireDefinition(const TableRef& resolved) const;
    QStringList engineOptions(const TableRef& resolved) const;
    QStringList tableNames(DbLocation location) const;
    void storeDefinition(const TableRef& resolved, const TableDef& def, const QStringList& engineOptions);
    void removeDefinition(const TableRef& resolved);
    void setUserMajorVersion(const TableRef& resolved, quint32 version);
    void schemaChanged(); // forget cached layouts, parameter types and idle statements
    // Forgets what is cached about the file's tables when its schema changed since the last look,
    // also when another connection changed it. Cheap while this connection holds the file's read lock.
    void refreshSchema(DbLocation location);
    void refreshSchemas(); // both files
    // Changes whenever a table's layout or place may have changed (both files looked at now).
    quint64 layoutGeneration() {
        refreshSchemas();
        return m_generation;
    }
    // The same with only one file looked at, for a table known to lie in it.
    quint64 layoutGeneration(DbLocation location) {
        refreshSchema(location);
        return m_generation;
    }
    // Tables a repair found sound: while nothing was written to their file since, by this connection
    // or another, a repair has nothing to find.
    bool soundSinceRepair(const TableRef& resolved);
    void markRepaired(const TableRef& resolved);

    // Transactions
    bool inTransaction() const;
    int addRollbackListener(std::function<void()> listener);
    void removeRollbackListener(int id);
    void afterRollback();

private:
    friend class StatementLease;
    struct CachedStatement {
        std::unique_ptr<SqliteStatement> stmt;
        bool inUse = false;
    };
    struct MemoryTable {
        TableDef def;
        QStringList options;
    };
    // The schema cookie of a file when last read, and the file's data version at that time.
    struct SchemaStamp {
        qint64 cookie = -1;
        qint64 dataVersion = -1;
    };

    void openFile(const QString& path, const QString& schema);
    void removeOrphanSuperJournals();
    void dropIdleStatements(); // the cached statements not leased now
    void checkOrInitialise(const QString& schema, bool isNew, const QString& path);
    QString cacheKey(const TableRef& resolved) const;
    const QList<FieldType>& hintTypes(const Translation& t);
    FieldType hintType(const Translation& t, const ParamHint& hint) const;
    TableDef definitionFromSchema(const TableRef& resolved) const;
    std::optional<TableDef> cachedDefinition(const TableRef& resolved) const; // without a refresh
    // What changes with every write to the file: this connection's changes and the file's data version.
    QPair<qint64, qint64> changeMark(const TableRef& resolved);

    sqlite3* m_db = nullptr;
    QString m_dataFolder;
    QString m_systemFolder;
    Database::LockSettings m_locks;
    SqlTranslator m_translator;
    std::unordered_map<QString, CachedStatement> m_statements;
    // The entry leased last: a statement run row after row is compared, not hashed and looked up
    // again. Cleared whenever entries leave the cache.
    std::pair<const QString, CachedStatement>* m_lastLeased = nullptr;
    QHash<QString, std::shared_ptr<const QList<Translation>>> m_translations;
    // The last text translated and its translation: a statement run row after row is compared, not
    // hashed and looked up again.
    QString m_lastSql;
    std::shared_ptr<const QList<Translation>> m_lastTranslations;
    quint64 m_generation = 1; // raised whenever a table layout may have changed
    SchemaStamp m_stamps[2];  // Data, System
    mutable QHash<QString, std::optional<TableDef>> m_definitions;
    mutable QSet<QString> m_existing; // by cache key: file tables found, until the schema changes
    QHash<QString, MemoryTable> m_memoryTables;
    QHash<QString, QPair<qint64, qint64>> m_repaired; // by cache key: the change mark after the repair
    std::map<int, std::function<void()>> m_rollbackListeners;
    int m_nextListenerId = 1;
};

} // namespace vak
