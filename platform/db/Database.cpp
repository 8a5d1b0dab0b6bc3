/*
 * Database is the public face over one DatabaseCore connection. Each call checks the core is open,
 * resolves table names through it, builds or translates SQL, and runs it through statement leases,
 * converting values with StorageValue. exec, query and queryEach send text through the core's
 * translator, which may yield several translations, and hand each to run, which dispatches by
 * kind. The row helpers build their own parameterised SQL against the qualified table name and
 * address rows by rowid. Transactions, savepoints and the ReadBatch guard issue plain BEGIN,
 * COMMIT, ROLLBACK and SAVEPOINT statements on the same core, so they share its single transaction
 * state.
 */
#include "platform/db/Database.h"

#include "platform/db/Catalogue.h"
#include "platform/db/DatabaseCore.h"
#include "platform/db/SchemaEditor.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/StorageValue.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace vak {

namespace {

// Quotes an identifier through SqlTokenizer so table and column names can be spliced into SQL
// text.
QString q(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

QString qualified(const TableRef& ref) {
    // Only the table name is quoted; the schema part is used exactly as TableRef returns it.
    return ref.schema() + QLatin1Char('.') + q(ref.name);
}

// Runs one translated statement; fills `result` for a SELECT.
qint64 run(DatabaseCore& core, const Translation& t, const Params& params, ResultSet* result) {
    // The return value is what exec sums: 0 for a plain SELECT, the core's change count for a
    // modify, the number of rows copied for SELECT INTO, and whatever SchemaEditor::apply reports
    // for any other kind.
    switch (t.kind) {
    case Translation::Kind::Select: {
        StatementLease stmt(core, t.sql);
        core.bindParameters(*stmt, t, params);
        ResultSet rows = core.readResult(*stmt, &t);
        // With a null result the rows are still read and then dropped; exec passes null because it
        // only counts.
        if (result)
            *result = std::move(rows);
        return 0;
    }
    case Translation::Kind::Modify: {
        StatementLease stmt(core, t.sql);
        core.bindParameters(*stmt, t, params);
        // Steps to completion, discarding any rows, so the change count read next covers the whole
        // statement.
        while (stmt->step()) {
        }
        return core.changes();
    }
    case Translation::Kind::SelectInto: {
        ResultSet rows;
        {
            // The read sits in its own scope, so this lease ends before the schema editor creates
            // and fills the target table.
            StatementLease stmt(core, t.sql);
            core.bindParameters(*stmt, t, params);
            rows = core.readResult(*stmt, &t);
        }
        SchemaEditor editor(core);
        // The row ids returned for the new table replace any the read produced.
        rows.rowIds = editor.createFromResult(t.target, rows);
        const TableRef place = core.resolveExisting(t.target);
        rows.sourceTable = place.displayName();
        const TableDef def = core.requireDefinition(place);
        // Names are copied by position up to the shorter list; e.g. 3 result columns against 2
        // defined columns renames only the first two.
        for (int i = 0; i < rows.columns.size() && i < def.columns.size(); ++i)
            rows.columns[i].name = def.columns[i].name;
        const qint64 count = rows.rows.size();
        if (result)
            *result = std::move(rows);
        return count;
    }
    default: {
        SchemaEditor editor(core);
        return editor.apply(t);
    }
    }
}

} // namespace

// Turns a user list of sort columns into a clause checked against def. Commas and semicolons both
// separate terms, each term may end in ASC or DESC, and a name may be wrapped in double quotes. An
// unknown name throws NoSuchColumn. An empty or all-blank list yields an empty string, so callers
// append the result unconditionally.
QString Database::orderByClause(const TableDef& def, const QString& columns) {
    QStringList terms;
    QString separated = columns;
    separated.replace(QLatin1Char(','), QLatin1Char(';'));
    for (QString part : separated.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool descending = false;
        // The suffix is matched with its leading space, so a name merely ending in DESC is kept
        // whole; chop(5) removes exactly " DESC".
        if (part.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            descending = true;
            part.chop(5);
        } else if (part.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            part.chop(4);
        }
        part = part.trimmed();
        // The size check stops a lone quote character, which both starts and ends with a quote,
        // from reaching mid(1, -1).
        if (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"')) && part.size() > 1)
            part = part.mid(1, part.size() - 2);
        const ColumnDef* column = def.column(part);
        QString term;
        // A real column is tried before the row id name, and the spelling written out is the
        // definition's, not the user's.
        if (column)
            term = q(column->name);
        else if (def.namesRowId(part))
            term = q(QLatin1String(RowIdColumn)); // the row id the read selects first
        else
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(def.name, part));
        // Only text columns get the DANISH collation; the row id and other types sort by SQLite's
        // default.
        if (column && isTextType(column->type))
            term += QStringLiteral(" COLLATE DANISH");
        if (descending)
            term += QStringLiteral(" DESC");
        terms << term;
    }
    return terms.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Wraps a run of reads in one transaction when none is active; if one is already open or the core
// is closed, nothing is begun and m_began stays false.
Database::ReadBatch::ReadBatch(Database& database) : m_database(database) {
    DatabaseCore& core = *database.m_core;
    if (core.isOpen() && !core.inTransaction()) {
        core.execute(QStringLiteral("BEGIN"));
        m_began = true;
    }
}

// Ends only a transaction this batch began itself, leaving one it joined to its owner.
Database::ReadBatch::~ReadBatch() {
    if (!m_began)
        return;
    // Errors are swallowed because a destructor must not throw; a failed COMMIT falls back to
    // ROLLBACK, and a failed ROLLBACK is ignored.
    try {
        m_database.m_core->execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Nothing was written: ending it any way gives the lock back.
        try {
            m_database.m_core->execute(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

// m_catalogue is given a reference to *m_core, which relies on m_core being initialised first,
// that is, declared first in the class.
Database::Database() : m_core(std::make_unique<DatabaseCore>()), m_catalogue(std::make_unique<Catalogue>(*m_core)) {}

Database::~Database() = default;

void Database::open(const QString& dataFolder, const QString& systemFolder, LockSettings locks) {
    m_core->open(dataFolder, systemFolder, locks);
}

void Database::close() {
    m_core->close();
}
bool Database::isOpen() const {
    return m_core->isOpen();
}
QString Database::dataFolder() const {
    return m_core->dataFolder();
}
QString Database::systemFolder() const {
    return m_core->systemFolder();
}
Catalogue& Database::catalogue() {
    return *m_catalogue;
}

// Sums the counts of every translation, so text holding two UPDATEs that touch 3 and 2 rows
// returns 5.
qint64 Database::exec(const QString& sql, const Params& params) {
    m_core->ensureOpen();
    const auto translations = m_core->translations(sql);
    qint64 changed = 0;
    for (const Translation& t : *translations)
        changed += run(*m_core, t, params, nullptr);
    return changed;
}

// Every translation writes into the same ResultSet; each SELECT or SELECT INTO replaces it, so the
// last reading statement wins, while modifying and schema statements leave it untouched.
ResultSet Database::query(const QString& sql, const Params& params) {
    m_core->ensureOpen();
    const auto translations = m_core->translations(sql);
    ResultSet result;
    for (const Translation& t : *translations)
        run(*m_core, t, params, &result);
    return result;
}

ResultSet Database::queryEach(const QString& sql, const Params& params,
                              const std::function<void(QVector<QVariant>&, qint64)>& each,
                              QVector<FieldType>& storedTypes) {
    m_core->ensureOpen();
    const auto translations = m_core->translations(sql);
    // A single plain SELECT is streamed row by row and storedTypes is filled by the core; anything
    // else falls back to a full query.
    if (translations->size() == 1 && translations->first().kind == Translation::Kind::Select) {
        const Translation& t = translations->first();
        StatementLease stmt(*m_core, t.sql);
        m_core->bindParameters(*stmt, t, params);
        return m_core->readResultEach(*stmt, &t, each, storedTypes);
    }
    ResultSet result = query(sql, params);
    // In the fallback storedTypes holds Unknown for each column, and rows without a row id are
    // passed 0.
    storedTypes = QVector<FieldType>(result.columns.size(), FieldType::Unknown);
    for (int i = 0; i < result.rows.size(); ++i)
        each(result.rows[i], i < result.rowIds.size() ? result.rowIds[i] : 0);
    // The rows were already handed to each, so the returned set keeps only its columns and other
    // metadata.
    result.rows.clear();
    result.rowIds.clear();
    return result;
}

QStringList Database::parameterNames(const QString& sql) const {
    return SqlTranslator::parameterNames(sql);
}

qint64 Database::lastInsertRowId() const {
    m_core->ensureOpen();
    // Read from the connection handle, so it reflects the last insert made on this connection
    // through any method, Inserter included.
    return sqlite3_last_insert_rowid(m_core->handle());
}

TableRef Database::resolveTable(const QString& table) const {
    m_core->ensureOpen();
    return m_core->resolve(table);
}

TableDef Database::tableDef(const QString& table) const {
    m_core->ensureOpen();
    return m_core->requireDefinition(m_core->resolve(table));
}

void Database::createTable(const QString& table, const TableDef& def) {
    m_core->ensureOpen();
    // The name is resolved by the translator rather than resolveExisting, since the table need not
    // exist yet.
    SchemaEditor(*m_core).createTable(m_core->translator().resolveTableName(table), def, {}, false);
}

void Database::restructure(const QString& table, const TableDef& newDef) {
    m_core->ensureOpen();
    SchemaEditor(*m_core).rebuild(m_core->resolveExisting(table), newDef);
}

ResultSet Database::readTable(const QString& table, const QString& orderByColumns, const QString& where,
                              const Params& params) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    const TableDef def = m_core->requireDefinition(ref);
    Translation t;
    t.kind = Translation::Kind::Select;
    t.live = true;
    t.tables.append(StatementTable{ref, QString()});
    // Built by hand instead of translated: the row id comes first under the RowIdColumn alias,
    // then every column, which is the name orderByClause writes for a row id sort.
    QString sql = QStringLiteral("SELECT rowid AS \"%1\", * FROM %2").arg(QLatin1String(RowIdColumn), qualified(ref));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + m_core->translator().translateCondition(where, t);
    sql += orderByClause(def, orderByColumns);
    t.sql = sql;
    ResultSet result;
    run(*m_core, t, params, &result);
    return result;
}

// Same query shape as readTable, but only the row id is read, as a raw 64-bit integer from column
// 0, without going through readResult.
std::vector<qint64> Database::readRowIds(const QString& table, const QString& orderByColumns, const QString& where,
                                         const Params& params) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    const TableDef def = m_core->requireDefinition(ref);
    Translation t;
    t.kind = Translation::Kind::Select;
    t.live = true;
    t.tables.append(StatementTable{ref, QString()});
    // Ordered by the row id's alias, as readTable's order names it.
    QString sql = QStringLiteral("SELECT rowid AS \"%1\" FROM %2").arg(QLatin1String(RowIdColumn), qualified(ref));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + m_core->translator().translateCondition(where, t);
    sql += orderByClause(def, orderByColumns);
    t.sql = sql;
    StatementLease stmt(*m_core, t.sql);
    m_core->bindParameters(*stmt, t, params);
    std::vector<qint64> ids;
    while (stmt->step())
        ids.push_back(sqlite3_column_int64((*stmt).handle(), 0));
    return ids;
}

qint64 Database::insertRow(const QString& table, const QVariantMap& values) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    const TableDef def = m_core->requireDefinition(ref);
    QStringList names, marks;
    QList<QVariant> stored;
    // Parameters follow the definition's column order, not the map's: keys {nr, Navn} against
    // columns (Navn, Nr) bind ?1 to Navn and ?2 to Nr, matching case-insensitively.
    for (const ColumnDef& column : def.columns) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key().compare(column.name, Qt::CaseInsensitive) != 0)
                continue;
            names << q(column.name);
            stored << StorageValue::toStorage(it.value(), column.type);
            marks << QStringLiteral("?%1").arg(stored.size());
        }
    }
    // Unknown keys are rejected after the loop but before any SQL is prepared.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (def.columnIndex(it.key()) < 0)
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(def.name, it.key()));
    const QString sql =
        names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(qualified(ref))
                        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(qualified(ref), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    StatementLease stmt(*m_core, sql);
    for (int i = 0; i < stored.size(); ++i)
        stmt->bind(i + 1, stored[i]);
    stmt->step();
    return sqlite3_last_insert_rowid(m_core->handle());
}

// Checks the column list and builds the INSERT text and per-column types once, so insert only
// binds and steps; an unknown name throws NoSuchColumn.
Database::Inserter::Inserter(Database& database, const QString& table, const QStringList& columns)
    : m_database(database) {
    DatabaseCore& core = *database.m_core;
    core.ensureOpen();
    const TableRef ref = core.resolveExisting(table);
    const TableDef def = core.requireDefinition(ref);
    QStringList names, marks;
    for (const QString& name : columns) {
        const ColumnDef* column = def.column(name);
        if (!column)
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(def.name, name));
        names << q(column->name);
        m_types << column->type;
        marks << QStringLiteral("?%1").arg(m_types.size());
    }
    m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(qualified(ref), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

Database::Inserter::~Inserter() = default;

qint64 Database::Inserter::insert(const QVector<QVariant>& values) {
    DatabaseCore& core = *m_database.m_core;
    core.ensureOpen();
    // The statement is prepared lazily and again whenever the core's handle has changed, e.g.
    // after a close and reopen, since a statement belongs to the connection it was prepared on.
    if (!m_statement || m_connection != core.handle()) {
        m_statement = std::make_unique<SqliteStatement>(core.handle(), m_sql, true);
        m_connection = core.handle();
    }
    SqliteStatement* stmt = m_statement.get();
    // Ready for the next row however this one ends; every parameter is bound again then.
    const struct Reset {
        sqlite3_stmt* handle;
        ~Reset() { sqlite3_reset(handle); }
    } reset{stmt->handle()};
    // A shared null value fills in for missing trailing values, so a shorter vector still binds
    // every column.
    static const QVariant none;
    for (int i = 0; i < m_types.size(); ++i) {
        const QVariant& value = i < values.size() ? values.at(i) : none;
        // A value already in stored form is bound as it is, skipping the conversion.
        if (StorageValue::isStoredForm(value, m_types.at(i)))
            stmt->bind(i + 1, value);
        else
            stmt->bind(i + 1, StorageValue::toStorage(value, m_types.at(i)));
    }
    stmt->step();
    return sqlite3_last_insert_rowid(core.handle());
}

void Database::updateRow(const QString& table, qint64 rowId, const QVariantMap& values) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    const TableDef def = m_core->requireDefinition(ref);
    QStringList sets;
    QList<QVariant> stored;
    // As in insertRow, the SET list follows column order; two matched values give "a = ?1, b = ?2"
    // with the rowid bound as ?3.
    for (const ColumnDef& column : def.columns) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            if (it.key().compare(column.name, Qt::CaseInsensitive) != 0)
                continue;
            stored << StorageValue::toStorage(it.value(), column.type);
            sets << QStringLiteral("%1 = ?%2").arg(q(column.name)).arg(stored.size());
        }
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (def.columnIndex(it.key()) < 0)
            throw DbError(DbErrorCode::NoSuchColumn,
                          QStringLiteral("Tabellen %1 har intet felt %2.").arg(def.name, it.key()));
    // With nothing to set, it returns without checking that the row exists.
    if (sets.isEmpty())
        return;
    StatementLease stmt(*m_core, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                                     .arg(qualified(ref), sets.join(QStringLiteral(", ")))
                                     .arg(stored.size() + 1));
    for (int i = 0; i < stored.size(); ++i)
        stmt->bind(i + 1, stored[i]);
    stmt->bind(int(stored.size()) + 1, rowId);
    stmt->step();
    // A statement that changed no row means the rowid no longer exists, reported as RowNotFound.
    if (m_core->changes() == 0)
        throw DbError(DbErrorCode::RowNotFound,
                      QStringLiteral("Posten i tabellen %1 er ændret eller slettet af en anden bruger.").arg(def.name));
}

// Unlike updateRow the change count is not checked, so deleting a missing row is not an error.
void Database::deleteRow(const QString& table, qint64 rowId) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    StatementLease stmt(*m_core, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(qualified(ref)));
    stmt->bind(1, rowId);
    stmt->step();
}

// Returns an empty vector when no row has this rowid. SELECT * leaves the rowid out, and each
// column is converted using the type found by name in the definition, or Unknown.
QVector<QVariant> Database::readRow(const QString& table, qint64 rowId) {
    m_core->ensureOpen();
    const TableRef ref = m_core->resolveExisting(table);
    const TableDef def = m_core->requireDefinition(ref);
    StatementLease stmt(*m_core, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(qualified(ref)));
    stmt->bind(1, rowId);
    QVector<QVariant> row;
    if (!stmt->step())
        return row;
    for (int c = 0; c < stmt->columnCount(); ++c) {
        const ColumnDef* column = def.column(stmt->columnName(c));
        row.append(StorageValue::fromStorage(stmt->value(c), column ? column->type : FieldType::Unknown));
    }
    return row;
}

void Database::startTransaction() {
    m_core->ensureOpen();
    // Only one level is allowed; nested work goes through savepoint, which in turn needs an open
    // transaction.
    if (m_core->inTransaction())
        throw DbError(DbErrorCode::Transaction, QStringLiteral("Der er allerede en aktiv transaktion."));
    m_core->execute(QStringLiteral("BEGIN"));
}

void Database::commit() {
    m_core->ensureOpen();
    if (!m_core->inTransaction())
        throw DbError(DbErrorCode::Transaction, QStringLiteral("Der er ingen aktiv transaktion."));
    m_core->execute(QStringLiteral("COMMIT"));
}

void Database::rollback() {
    m_core->ensureOpen();
    if (!m_core->inTransaction())
        throw DbError(DbErrorCode::Transaction, QStringLiteral("Der er ingen aktiv transaktion."));
    m_core->execute(QStringLiteral("ROLLBACK"));
    // afterRollback runs only once ROLLBACK has succeeded; if execute throws it is skipped.
    m_core->afterRollback();
}

bool Database::inTransaction() const {
    return m_core->inTransaction();
}

namespace {

// The name is spliced into SQL text, so only plain identifiers pass: "step_1" passes, while
// "1step" or "a b" throws.
QString savepointName(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw DbError(DbErrorCode::Transaction, QStringLiteral("%1 er ikke navnet på et gemmepunkt.").arg(name));
    return name;
}

} // namespace

void Database::savepoint(const QString& name) {
    m_core->ensureOpen();
    if (!m_core->inTransaction())
        throw DbError(DbErrorCode::Transaction, QStringLiteral("Der er ingen aktiv transaktion."));
    m_core->execute(QStringLiteral("SAVEPOINT ") + savepointName(name));
}

// Unlike savepoint, no open transaction is checked here; the statement's own outcome decides.
void Database::releaseSavepoint(const QString& name) {
    m_core->ensureOpen();
    m_core->execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(name));
}

void Database::rollbackToSavepoint(const QString& name) {
    m_core->ensureOpen();
    const QString point = savepointName(name);
    m_core->execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + point);
    // The savepoint stays open after a rollback to it; it is ended here, its changes undone.
    m_core->execute(QStringLiteral("RELEASE SAVEPOINT ") + point);
    // As in rollback, afterRollback follows only after both statements have succeeded.
    m_core->afterRollback();
}

int Database::addRollbackListener(std::function<void()> listener) {
    // The returned id is the key removeRollbackListener takes to unregister this listener.
    return m_core->addRollbackListener(std::move(listener));
}

void Database::removeRollbackListener(int id) {
    m_core->removeRollbackListener(id);
}

} // namespace vak
