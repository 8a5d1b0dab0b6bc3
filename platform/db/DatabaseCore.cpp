#include "platform/db/DatabaseCore.h"

#include "platform/db/DanishCollation.h"
#include "platform/db/FieldValue.h"
#include "platform/db/SqlDdlParser.h"
#include "platform/db/StorageValue.h"
#include "platform/db/TableDefCodec.h"
#include "platform/db/VectorState.h"
#include "platform/db/WriteFailureVfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vak {

namespace {

constexpr int MaxCachedStatements = 256;
constexpr int MaxCachedTranslations = 1024;

// A statement inside a transaction keeps the old contents of the pages it changes that earlier
// statements of the transaction wrote, so that it can undo itself alone. SQLite keeps this statement
// journal in memory up to 64 KiB and beyond that in a temporary file, which then serves every later
// statement of the transaction: after one larger statement, each row of a long merge costs some ten
// small file writes. The same bound serves the temp schema's rollback journal. A journal that outgrows
// it is written to its file in one call, and SQLite's Unix file layer takes at most 128 KiB - 1 bytes
// in one call (a larger write comes back short: "database or disk is full"), so the bound stays just
// below that.
constexpr int JournalInMemory = 128 * 1024 - 1;

// Engine settings must be made before SQLite starts (later they are refused), so they are made when
// the program loads.
[[maybe_unused]] const bool engineConfigured =
    sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, JournalInMemory) == SQLITE_OK;

DbLocation locationOfSchema(const QString& schema) {
    if (schema == QLatin1String("main"))
        return DbLocation::Data;
    if (schema == QLatin1String("sys"))
        return DbLocation::System;
    if (schema == QLatin1String("temp"))
        return DbLocation::Memory;
    return DbLocation::Unresolved;
}

int busyHandler(void* context, int count) {
    const auto* locks = static_cast<const Database::LockSettings*>(context);
    if (count >= locks->retryCount)
        return 0;
    QThread::msleep(ulong(qMax(0, locks->waitMs)));
    return 1;
}

// The type of a value-derived result column, found from its values one at a time.
struct ColumnDerivation {
    bool anyInt = false, anyFloat = false, anyText = false, anyBlob = false;
    bool allDates = true, allDateTimes = true, bigInt = false;
    int maxLength = 0;

    void see(const QVariant& v) {
        if (v.isNull())
            return;
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            anyInt = true;
            const qint64 n = v.toLongLong();
            bigInt = bigInt || n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min();
            break;
        }
        case QMetaType::Double:
            anyFloat = true;
            break;
        case QMetaType::QByteArray:
            anyBlob = true;
            break;
        default: {
            anyText = true;
            const QString s = v.toString();
            maxLength = qMax(maxLength, int(s.size()));
            if (allDates && !(s.size() == 10 && StorageValue::parseDate(s).isValid()))
                allDates = false;
            if (allDateTimes && !(s.size() == 19 && StorageValue::parseDateTime(s).isValid()))
                allDateTimes = false;
        }
        }
    }

    ColumnDef column(const QString& name) const {
        ColumnDef column;
        column.name = name;
        if (anyBlob)
            column.type = FieldType::Blob;
        else if (anyText && !anyInt && !anyFloat && allDates)
            column.type = FieldType::Date;
        else if (anyText && !anyInt && !anyFloat && allDateTimes)
            column.type = FieldType::DateTime;
        else if (anyText || (!anyInt && !anyFloat)) {
            column.type = FieldType::String;
            column.size = qMax(1, maxLength);
        } else if (anyFloat)
            column.type = FieldType::Float;
        else
            column.type = bigInt ? FieldType::LargeInt : FieldType::Integer;
        return column;
    }
};

// Turns one result column's stored values into caller values. A text equal to the previous row's
// shares its value: columns often repeat a value ("-", a time, a code) from row to row. Reads the
// cell once through its value handle: the per-column accessors lock and check the statement on every
// call, which costs more than the value itself (the connection is used by one thread at a time).
class ColumnDecoder {
public:
    explicit ColumnDecoder(FieldType type) : m_type(type), m_category(fieldCategory(type)) {}

    QVariant read(sqlite3_stmt* stmt, int c) {
        sqlite3_value* value = sqlite3_column_value(stmt, c);
        switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: {
            const qint64 n = sqlite3_value_int64(value);
            if (m_category == FieldCategory::Integer)
                return QVariant(n);
            return StorageValue::fromStorageInteger(n, m_type);
        }
        case SQLITE_TEXT: {
            const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(value));
            const QByteArrayView text(data, sqlite3_value_bytes(value));
            if (!m_hasLast || size_t(text.size()) != m_lastText.size() ||
                std::memcmp(text.data(), m_lastText.data(), m_lastText.size()) != 0) {
                m_lastValue = StorageValue::fromStorageText(text, m_type);
                m_lastText.assign(text.data(), size_t(text.size()));
                m_hasLast = true;
            }
            return m_lastValue;
        }
        case SQLITE_FLOAT:
            return StorageValue::fromStorage(QVariant(sqlite3_value_double(value)), m_type);
        default: {
            const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
            return StorageValue::fromStorage(QVariant(QByteArray(data, sqlite3_value_bytes(value))), m_type);
        }
        }
    }

private:
    FieldType m_type;
    FieldCategory m_category;
    bool m_hasLast = false;
    std::string m_lastText;
    QVariant m_lastValue;
};

} // namespace

// --- StatementLease --------------------------------------------------------------------------

StatementLease::StatementLease(DatabaseCore& core, const QString& sql) {
    core.ensureOpen();
    auto take = [&](std::pair<const QString, DatabaseCore::CachedStatement>& entry) {
        entry.second.inUse = true;
        m_inUse = &entry.second.inUse;
        m_stmt = entry.second.stmt.get();
        core.m_lastLeased = &entry;
    };
    if (core.m_lastLeased && !core.m_lastLeased->second.inUse && core.m_lastLeased->first == sql) {
        take(*core.m_lastLeased);
        return;
    }
    auto it = core.m_statements.find(sql);
    if (it != core.m_statements.end() && !it->second.inUse) {
        take(*it);
        return;
    }
    if (it == core.m_statements.end()) {
        if (core.m_statements.size() >= MaxCachedStatements)
            core.dropIdleStatements();
        auto stmt = std::make_unique<SqliteStatement>(core.m_db, sql, true);
        auto entry = core.m_statements.emplace(sql, DatabaseCore::CachedStatement{std::move(stmt), false});
        take(*entry.first);
        return;
    }
    m_owned = std::make_unique<SqliteStatement>(core.m_db, sql);
    m_stmt = m_owned.get();
}

StatementLease::~StatementLease() {
    m_stmt->reset();
    if (m_inUse)
        *m_inUse = false;
}

// --- open / close ------------------------------------------------------------------------------

DatabaseCore::DatabaseCore() = default;

DatabaseCore::~DatabaseCore() {
    close();
}

void DatabaseCore::ensureOpen() const {
    if (!m_db)
        throw DbError(DbErrorCode::NotOpen, QStringLiteral("Den lokale database er ikke åben."));
}

QString DatabaseCore::filePath(DbLocation location) const {
    if (location == DbLocation::System)
        return m_systemFolder + QLatin1Char('/') + Database::SystemFileName;
    if (location == DbLocation::Data)
        return m_dataFolder + QLatin1Char('/') + Database::DataFileName;
    return {};
}

void DatabaseCore::open(const QString& dataFolder, const QString& systemFolder, Database::LockSettings locks) {
    close();
    for (const QString& folder : {dataFolder, systemFolder})
        if (folder.isEmpty() || !QDir(folder).exists())
            throw DbError(DbErrorCode::Io, QStringLiteral("Databasemappen %1 findes ikke.").arg(folder));
    m_dataFolder = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    m_systemFolder = QDir::cleanPath(QFileInfo(systemFolder).absoluteFilePath());
    m_locks = locks;
    m_translator = SqlTranslator(m_dataFolder, m_systemFolder);
    try {
        openFile(filePath(DbLocation::Data), QStringLiteral("main"));
        openFile(filePath(DbLocation::System), QStringLiteral("sys"));
        execute(QStringLiteral("PRAGMA main.journal_mode=DELETE"));
        execute(QStringLiteral("PRAGMA sys.journal_mode=DELETE"));
        // Temporary storage stays SQLite's own (temp_store=MEMORY makes every sort record its own
        // allocation and never spills). MEMORY\ tables keep their pages in a large cache of the temp
        // schema, so they reach its file only beyond that.
        execute(QStringLiteral("PRAGMA temp.cache_size=-65536"));
    } catch (...) {
        close();
        throw;
    }
    removeOrphanSuperJournals();
}

// A commit across both files writes a super-journal beside the Data file ("vaktavle.db-mj..."), names
// it in both journals and removes it once the files are written. A process killed before the journals
// named it in their valid headers leaves it for good: SQLite only ever removes a super-journal when it
// rolls back a journal that names it, and a journal whose header was not yet made valid is never
// rolled back. Once both files are locked for writing, every journal that was to be rolled back has
// been and no commit of another connection is under way: a super-journal that no valid journal names
// then is removed. When the files cannot be locked now, the next open tries again.
void DatabaseCore::removeOrphanSuperJournals() {
    static const QByteArray JournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    const QDir folder(m_dataFolder);
    const QStringList superJournals =
        folder.entryList({Database::DataFileName + QStringLiteral("-mj*")}, QDir::Files | QDir::Hidden);
    if (superJournals.isEmpty() || sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;
    QList<QByteArray> journals;
    for (const DbLocation location : {DbLocation::Data, DbLocation::System}) {
        QFile journal(filePath(location) + QStringLiteral("-journal"));
        if (journal.open(QIODevice::ReadOnly) && journal.read(JournalMagic.size()) == JournalMagic)
            journals << journal.readAll();
    }
    for (const QString& name : superJournals)
        if (std::none_of(journals.cbegin(), journals.cend(),
                         [&](const QByteArray& journal) { return journal.contains(QFile::encodeName(name)); }))
            QFile::remove(folder.filePath(name));
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Refuses a file that is not an SQLite database before SQLite sees it, so nothing is written to it.
static void checkHeader(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(DbErrorCode::Io, QStringLiteral("Databasefilen %1 kan ikke læses.").arg(path),
                      file.errorString());
    const QByteArray header = file.read(16);
    if (header != QByteArray("SQLite format 3\0", 16))
        throw DbError(DbErrorCode::NotOurFile,
                      QStringLiteral("Filen %1 er ikke en databasefil fra dette program.").arg(path));
}

void DatabaseCore::openFile(const QString& path, const QString& schema) {
    checkHeader(path);
    const bool isNew = !QFile::exists(path) || QFileInfo(path).size() == 0;
    if (schema == QLatin1String("main")) {
        // One thread at a time uses a connection: SQLite need not lock it on every call.
        // The file layer notes which file a write found the disk full on.
        const int rc =
            sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, WriteFailureVfsName());
        if (rc != SQLITE_OK) {
            const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            sqlite3_close(m_db);
            m_db = nullptr;
            throw DbError(DbErrorCode::Io, QStringLiteral("Databasefilen %1 kan ikke åbnes.").arg(path), text);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_handler(m_db, busyHandler, &m_locks);
        DanishCollation::registerWith(m_db);
    } else {
        SqliteStatement attach(m_db, QStringLiteral("ATTACH DATABASE ?1 AS ") + schema);
        attach.bind(1, path);
        try {
            attach.step();
        } catch (const DbError& e) {
            // Attaching reads the file's table list: a damaged file is the one attached.
            if (e.code() == DbErrorCode::Corrupt)
                throw DbError(e.code(), QStringLiteral("Databasefilen %1 er beskadiget.").arg(path), e.detail());
            if (e.code() == DbErrorCode::NotOurFile)
                throw DbError(e.code(), QStringLiteral("Filen %1 er ikke en databasefil fra dette program.").arg(path),
                              e.detail());
            throw;
        }
    }
    checkOrInitialise(schema, isNew, path);
}

void DatabaseCore::checkOrInitialise(const QString& schema, bool isNew, const QString& path) {
    if (isNew) {
        execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            execute(QStringLiteral("PRAGMA %1.application_id=%2").arg(schema).arg(ApplicationId));
            execute(QStringLiteral("PRAGMA %1.user_version=%2").arg(schema).arg(StorageFormat));
            execute(QStringLiteral("CREATE TABLE %1.%2 (name TEXT PRIMARY KEY COLLATE NOCASE, "
                                   "user_major_version INTEGER NOT NULL DEFAULT 0, options TEXT NOT NULL DEFAULT '', "
                                   "columns TEXT NOT NULL, indexes TEXT NOT NULL)")
                        .arg(schema, CatalogueTable));
            execute(QStringLiteral("COMMIT"));
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return;
    }
    try {
        SqliteStatement id(m_db, QStringLiteral("PRAGMA %1.application_id").arg(schema));
        id.step();
        if (id.int64(0) != ApplicationId)
            throw DbError(DbErrorCode::NotOurFile,
                          QStringLiteral("Filen %1 er en database fra et andet program.").arg(path));
        SqliteStatement version(m_db, QStringLiteral("PRAGMA %1.user_version").arg(schema));
        version.step();
        if (version.int64(0) > StorageFormat)
            throw DbError(DbErrorCode::NotOurFile,
                          QStringLiteral("Filen %1 er lavet af en nyere version af programmet.").arg(path));
        SqliteStatement catalogue(
            m_db,
            QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE name = '%2'").arg(schema, CatalogueTable));
        catalogue.step();
        if (catalogue.int64(0) != 1)
            throw DbError(DbErrorCode::Corrupt,
                          QStringLiteral("Databasefilen %1 er beskadiget (tabeloversigten mangler).").arg(path));
    } catch (const DbError& e) {
        if ((e.code() == DbErrorCode::Corrupt || e.code() == DbErrorCode::NotOurFile) && !e.message().contains(path))
            throw DbError(e.code(), QStringLiteral("%1: %2").arg(path, e.message()), e.detail());
        throw;
    }
}

void DatabaseCore::close() {
    m_lastLeased = nullptr;
    m_statements.clear();
    m_repaired.clear();
    m_translations.clear();
    m_lastSql.clear();
    m_lastTranslations.reset();
    m_definitions.clear();
    m_memoryTables.clear();
    m_stamps[0] = m_stamps[1] = SchemaStamp();
    ++m_generation;
    if (m_db) {
        sqlite3_exec(m_db, "PRAGMA optimize", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

// --- statements -------------------------------------------------------------------------------

void DatabaseCore::execute(const QString& sql) {
    ensureOpen();
    char* error = nullptr;
    clearUpperVectorState();
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    sqlite3_free(error);
    if (rc != SQLITE_OK)
        throwSqliteError(m_db, rc, sql);
}

std::shared_ptr<const QList<Translation>> DatabaseCore::translations(const QString& sql) {
    if (m_lastTranslations && sql == m_lastSql)
        return m_lastTranslations;
    auto it = m_translations.constFind(sql);
    std::shared_ptr<const QList<Translation>> translated;
    if (it != m_translations.constEnd()) {
        translated = *it;
    } else {
        translated = std::make_shared<const QList<Translation>>(m_translator.translate(sql));
        if (m_translations.size() >= MaxCachedTranslations)
            m_translations.clear();
        m_translations.insert(sql, translated);
    }
    m_lastSql = QString(sql.constData(), sql.size()); // its own copy: `sql` may be raw data of the caller's
    m_lastTranslations = translated;
    return translated;
}

qint64 DatabaseCore::changes() const {
    return sqlite3_changes64(m_db);
}

FieldType DatabaseCore::hintType(const Translation& t, const ParamHint& hint) const {
    if (hint.column.isEmpty() && hint.position < 0)
        return FieldType::Unknown;
    for (const StatementTable& table : t.tables) {
        if (!hint.qualifier.isEmpty() && hint.qualifier.compare(table.alias, Qt::CaseInsensitive) != 0 &&
            hint.qualifier.compare(table.ref.name, Qt::CaseInsensitive) != 0)
            continue;
        const TableRef ref = resolve(table.ref);
        if (ref.location == DbLocation::Unresolved)
            continue;
        const std::optional<TableDef> def = definition(ref);
        if (!def)
            continue;
        if (hint.position >= 0) {
            if (hint.position < def->columns.size())
                return def->columns[hint.position].type;
            continue;
        }
        if (const ColumnDef* column = def->column(hint.column))
            return column->type;
    }
    return FieldType::Unknown;
}

const QList<FieldType>& DatabaseCore::hintTypes(const Translation& t) {
    while (t.hintGeneration != m_generation) { // again when a layout turned out changed meanwhile
        const quint64 generation = m_generation;
        t.hintTypeCache.clear();
        for (const ParamHint& hint : t.hints)
            t.hintTypeCache.append(hintType(t, hint));
        t.hintGeneration = generation;
    }
    return t.hintTypeCache;
}

void DatabaseCore::bindParameters(SqliteStatement& stmt, const Translation& t, const Params& params) {
    const QList<FieldType>& types = hintTypes(t);
    for (int i = 0; i < t.params.size(); ++i) {
        const QVariant* value = params.lookup(t.params[i], i);
        if (!value)
            throw DbError(DbErrorCode::MissingParameter,
                          QStringLiteral("Parameteren %1 har ingen værdi.").arg(t.params[i]));
        // A value already in its stored form is bound as it is, without the converted copy.
        const FieldType type = types.value(i);
        if (StorageValue::isStoredForm(*value, type))
            stmt.bind(i + 1, *value);
        else
            stmt.bind(i + 1, StorageValue::toStorage(*value, type));
    }
}

ResultSet DatabaseCore::readResult(SqliteStatement& stmt, const Translation* t) {
    QList<QVector<QVariant>> rows;
    QList<qint64> rowIds;
    const bool live = t && t->live;
    QVector<FieldType> storedTypes;
    ResultSet result = readResultEach(
        stmt, t,
        [&](QVector<QVariant>& row, qint64 rowId) {
            rows.append(std::move(row));
            if (live)
                rowIds.append(rowId);
        },
        storedTypes);
    for (int c = 0; c < storedTypes.size(); ++c) {
        const FieldType type = storedTypes[c];
        if (type == FieldType::Unknown)
            continue;
        for (QVector<QVariant>& row : rows)
            row[c] = StorageValue::fromStorage(row[c], type);
    }
    result.rows = std::move(rows);
    result.rowIds = std::move(rowIds);
    return result;
}

ResultSet DatabaseCore::readResultEach(SqliteStatement& stmt, const Translation* t,
                                       const std::function<void(QVector<QVariant>&, qint64)>& each,
                                       QVector<FieldType>& storedTypes) {
    ResultSet result;
    const bool live = t && t->live;
    const int first = live ? 1 : 0;
    // The first step prepares the statement again when a schema changed since it was prepared, so
    // the columns are read after it; the files it reads stay locked until it ends.
    bool hasRow = stmt.step();
    const int count = stmt.columnCount();
    QList<DbLocation> origins;
    for (int c = first; c < count; ++c) {
        const DbLocation location = locationOfSchema(stmt.columnDatabase(c));
        if (!origins.contains(location)) {
            origins << location;
            refreshSchema(location);
        }
    }
    std::vector<ColumnDecoder> decoders;
    std::vector<ColumnDerivation> derivations;
    QVector<bool> derived;
    for (int c = first; c < count; ++c) {
        ColumnDef column;
        column.name = stmt.columnName(c);
        const QString origin = stmt.columnOrigin(c);
        bool fromTable = false;
        if (!origin.isEmpty()) {
            const TableRef ref{locationOfSchema(stmt.columnDatabase(c)), stmt.columnTable(c)};
            if (const std::optional<TableDef> def = cachedDefinition(ref)) {
                if (const ColumnDef* declared = def->column(origin)) {
                    column = *declared;
                    column.name = stmt.columnName(c);
                    column.required = false;
                    column.defaultText.clear();
                    fromTable = true;
                }
            }
        }
        result.columns.append(column);
        decoders.emplace_back(column.type);
        derived.append(!fromTable);
    }
    derivations.resize(size_t(derived.size()));
    const bool anyDerived = derived.contains(true);
    sqlite3_stmt* handle = stmt.handle();
    const int width = count - first;
    for (; hasRow; hasRow = stmt.step()) {
        // Each value is made in its place: a default value holds nothing to destroy, so building
        // over it needs no destruction first, and no temporary is made and destroyed per cell.
        QVector<QVariant> row(width);
        QVariant* cells = row.data();
        for (int c = 0; c < width; ++c)
            new (cells + c) QVariant(decoders[size_t(c)].read(handle, first + c));
        if (anyDerived)
            for (int c = 0; c < width; ++c)
                if (derived[c])
                    derivations[size_t(c)].see(cells[c]);
        each(row, live ? sqlite3_column_int64(handle, 0) : 0);
    }
    storedTypes = QVector<FieldType>(width, FieldType::Unknown);
    for (int c = 0; c < derived.size(); ++c) {
        if (!derived[c])
            continue;
        result.columns[c] = derivations[size_t(c)].column(result.columns[c].name);
        storedTypes[c] = result.columns[c].type;
    }
    if (live)
        result.sourceTable = resolve(t->tables.first().ref).displayName();
    return result;
}

// --- tables -----------------------------------------------------------------------------------

TableRef DatabaseCore::resolve(const QString& name) const {
    return resolve(m_translator.resolveTableName(name));
}

TableRef DatabaseCore::resolve(const TableRef& ref) const {
    if (ref.location != DbLocation::Unresolved)
        return ref;
    for (DbLocation location : {DbLocation::Data, DbLocation::System}) {
        const TableRef candidate{location, ref.name};
        if (exists(candidate))
            return candidate;
    }
    return ref;
}

TableRef DatabaseCore::resolveExisting(const QString& name) const {
    return resolveExisting(m_translator.resolveTableName(name));
}

TableRef DatabaseCore::resolveExisting(const TableRef& ref) const {
    const TableRef resolved = resolve(ref);
    if (resolved.location == DbLocation::Unresolved || !exists(resolved))
        throw DbError(DbErrorCode::NoSuchTable, QStringLiteral("Tabellen %1 findes ikke.").arg(ref.displayName()));
    return resolved;
}

bool DatabaseCore::exists(const TableRef& ref) const {
    ensureOpen();
    if (ref.location == DbLocation::Unresolved)
        return resolve(ref).location != DbLocation::Unresolved;
    // Row writes and reads resolve their table on every call: a table of a file found once is known
    // until the file's schema changes (inside a transaction that check costs no statement).
    const bool fileTable = ref.location == DbLocation::Data || ref.location == DbLocation::System;
    const QString key = fileTable ? cacheKey(ref) : QString();
    if (fileTable) {
        const_cast<DatabaseCore&>(*this).refreshSchema(ref.location);
        if (m_existing.contains(key))
            return true;
    }
    StatementLease stmt(
        const_cast<DatabaseCore&>(*this),
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE")
            .arg(ref.schema()));
    stmt->bind(1, ref.name);
    const bool found = stmt->step();
    if (found && fileTable)
        m_existing.insert(key);
    return found;
}

QString DatabaseCore::cacheKey(const TableRef& ref) const {
    return ref.schema() + QLatin1Char(':') + ref.name.toLower();
}

std::optional<TableDef> DatabaseCore::definition(const TableRef& ref) const {
    const_cast<DatabaseCore&>(*this).refreshSchema(ref.location);
    return cachedDefinition(ref);
}

std::optional<TableDef> DatabaseCore::cachedDefinition(const TableRef& ref) const {
    if (ref.location == DbLocation::Unresolved)
        return std::nullopt;
    const QString key = cacheKey(ref);
    auto cached = m_definitions.constFind(key);
    if (cached != m_definitions.constEnd())
        return *cached;
    std::optional<TableDef> def;
    if (ref.location == DbLocation::Memory) {
        auto it = m_memoryTables.constFind(ref.name.toLower());
        if (it != m_memoryTables.constEnd())
            def = it->def;
        else if (exists(ref))
            def = definitionFromSchema(ref);
    } else {
        SqliteStatement stmt(m_db, QStringLiteral("SELECT name, user_major_version, columns, indexes FROM %1.%2 "
                                                  "WHERE name = ?1")
                                       .arg(ref.schema(), CatalogueTable));
        stmt.bind(1, ref.name);
        if (stmt.step()) {
            def = TableDefCodec::decode(stmt.value(0).toString(), stmt.value(2).toString(), stmt.value(3).toString());
            def->userMajorVersion = quint32(stmt.int64(1));
        } else if (exists(ref)) {
            def = definitionFromSchema(ref);
        }
    }
    m_definitions.insert(key, def);
    return def;
}

// The layout of a table that has no catalogue row, read from SQLite's own declarations.
TableDef DatabaseCore::definitionFromSchema(const TableRef& ref) const {
    TableDef def;
    def.name = ref.name;
    SqliteStatement stmt(m_db, QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2)"));
    stmt.bind(1, ref.name);
    stmt.bind(2, ref.schema());
    while (stmt.step()) {
        ColumnDef column;
        column.name = stmt.value(0).toString();
        const QString declared = stmt.value(1).toString().toUpper();
        const FieldType byWord = SqlDdlParser::typeOfWord(declared.section(QLatin1Char('('), 0, 0).trimmed());
        if (byWord != FieldType::Unknown)
            column.type = byWord;
        else if (declared.contains(QLatin1String("INT")))
            column.type = FieldType::LargeInt;
        else if (declared.contains(QLatin1String("REAL")) || declared.contains(QLatin1String("FLOA")) ||
                 declared.contains(QLatin1String("DOUB")))
            column.type = FieldType::Float;
        else if (declared.contains(QLatin1String("BLOB")))
            column.type = FieldType::Blob;
        else
            column.type = FieldType::Memo;
        column.required = stmt.int64(2) != 0;
        def.columns.append(column);
    }
    return def;
}

TableDef DatabaseCore::requireDefinition(const TableRef& ref) const {
    const TableRef resolved = resolveExisting(ref);
    std::optional<TableDef> def = definition(resolved);
    if (!def)
        throw DbError(DbErrorCode::NoSuchTable, QStringLiteral("Tabellen %1 findes ikke.").arg(ref.displayName()));
    return *def;
}

QStringList DatabaseCore::engineOptions(const TableRef& ref) const {
    if (ref.location == DbLocation::Memory)
        return m_memoryTables.value(ref.name.toLower()).options;
    SqliteStatement stmt(m_db,
                         QStringLiteral("SELECT options FROM %1.%2 WHERE name = ?1").arg(ref.schema(), CatalogueTable));
    stmt.bind(1, ref.name);
    if (!stmt.step())
        return {};
    return stmt.value(0).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList DatabaseCore::tableNames(DbLocation location) const {
    ensureOpen();
    QStringList names;
    if (location == DbLocation::Memory) {
        SqliteStatement stmt(m_db, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'table'"));
        while (stmt.step())
            names << stmt.value(0).toString();
    } else {
        SqliteStatement stmt(
            m_db, QStringLiteral("SELECT name FROM %1.%2").arg(TableRef::schemaOf(location), CatalogueTable));
        while (stmt.step())
            names << stmt.value(0).toString();
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

void DatabaseCore::storeDefinition(const TableRef& ref, const TableDef& def, const QStringList& options) {
    if (ref.location == DbLocation::Memory) {
        m_memoryTables.insert(ref.name.toLower(), MemoryTable{def, options});
    } else {
        const auto encoded = TableDefCodec::encode(def);
        SqliteStatement stmt(m_db, QStringLiteral("INSERT OR REPLACE INTO %1.%2 (name, user_major_version, options, "
                                                  "columns, indexes) VALUES (?1, ?2, ?3, ?4, ?5)")
                                       .arg(ref.schema(), CatalogueTable));
        stmt.bind(1, def.name);
        stmt.bind(2, qint64(def.userMajorVersion));
        stmt.bind(3, options.join(QLatin1Char('\n')));
        stmt.bind(4, encoded.first);
        stmt.bind(5, encoded.second);
        stmt.step();
    }
    m_definitions.remove(cacheKey(ref));
    m_existing.clear();
    ++m_generation;
}

void DatabaseCore::removeDefinition(const TableRef& ref) {
    if (ref.location == DbLocation::Memory) {
        m_memoryTables.remove(ref.name.toLower());
    } else {
        SqliteStatement stmt(m_db,
                             QStringLiteral("DELETE FROM %1.%2 WHERE name = ?1").arg(ref.schema(), CatalogueTable));
        stmt.bind(1, ref.name);
        stmt.step();
    }
    m_definitions.remove(cacheKey(ref));
    m_existing.clear();
    ++m_generation;
}

void DatabaseCore::setUserMajorVersion(const TableRef& ref, quint32 version) {
    TableDef def = requireDefinition(ref);
    def.userMajorVersion = version;
    storeDefinition(ref, def, engineOptions(ref));
}

void DatabaseCore::schemaChanged() {
    m_definitions.clear();
    m_existing.clear();
    m_repaired.clear();
    ++m_generation;
    // SQLite prepares a statement again on its next step; statements of dropped tables go now.
    dropIdleStatements();
}

void DatabaseCore::dropIdleStatements() {
    m_lastLeased = nullptr;
    for (auto i = m_statements.begin(); i != m_statements.end();)
        i = i->second.inUse ? std::next(i) : m_statements.erase(i);
}

void DatabaseCore::refreshSchema(DbLocation location) {
    if (!m_db || (location != DbLocation::Data && location != DbLocation::System))
        return;
    SchemaStamp& stamp = m_stamps[location == DbLocation::Data ? 0 : 1];
    const QByteArray schema = TableRef::schemaOf(location).toLatin1();
    // The data version changes when this connection commits, and when it takes the read lock on a
    // file another connection has changed: under a lock, an unchanged version means an unchanged file.
    const auto dataVersion = [&] {
        unsigned int version = 0;
        sqlite3_file_control(m_db, schema.constData(), SQLITE_FCNTL_DATA_VERSION, &version);
        return qint64(version);
    };
    if (sqlite3_txn_state(m_db, schema.constData()) != SQLITE_TXN_NONE && dataVersion() == stamp.dataVersion)
        return;
    qint64 cookie = -1;
    {
        StatementLease stmt(*this, QStringLiteral("PRAGMA %1.schema_version").arg(QLatin1String(schema)));
        stmt->step();
        cookie = stmt->int64(0);
        stamp.dataVersion = dataVersion(); // read while the statement holds the lock
    }
    if (cookie != stamp.cookie) {
        stamp.cookie = cookie;
        schemaChanged();
    }
}

QPair<qint64, qint64> DatabaseCore::changeMark(const TableRef& ref) {
    // PRAGMA data_version changes when another connection commits to the file; this connection's own
    // writes are counted by total_changes.
    StatementLease stmt(*this, QStringLiteral("PRAGMA %1.data_version").arg(ref.schema()));
    stmt->step();
    return {stmt->int64(0), sqlite3_total_changes64(m_db)};
}

bool DatabaseCore::soundSinceRepair(const TableRef& ref) {
    const auto it = m_repaired.constFind(cacheKey(ref));
    return it != m_repaired.constEnd() && ref.location != DbLocation::Memory && *it == changeMark(ref);
}

void DatabaseCore::markRepaired(const TableRef& ref) {
    if (ref.location != DbLocation::Memory)
        m_repaired.insert(cacheKey(ref), changeMark(ref));
}

void DatabaseCore::refreshSchemas() {
    refreshSchema(DbLocation::Data);
    refreshSchema(DbLocation::System);
}

// --- transactions -----------------------------------------------------------------------------

bool DatabaseCore::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

int DatabaseCore::addRollbackListener(std::function<void()> listener) {
    const int id = m_nextListenerId++;
    m_rollbackListeners.emplace(id, std::move(listener));
    return id;
}

void DatabaseCore::removeRollbackListener(int id) {
    m_rollbackListeners.erase(id);
}

void DatabaseCore::afterRollback() {
    schemaChanged();
    for (auto it = m_memoryTables.begin(); it != m_memoryTables.end();)
        it = exists(TableRef{DbLocation::Memory, it->def.name}) ? std::next(it) : m_memoryTables.erase(it);
    const auto listeners = m_rollbackListeners; // a listener may remove itself
    for (const auto& entry : listeners)
        entry.second();
}

} // namespace vak
