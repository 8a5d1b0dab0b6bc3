/*
 * Applies schema changes to tables kept in SQLite: creating and dropping tables and indexes,
 * altering, renaming, rebuilding, checking, emptying, and creating a table from a result. apply
 * dispatches a Translation to these methods. Most changes run inside inSavepoint, which opens a
 * savepoint, refreshes the schemas, runs the work and releases it; on an exception it rolls back
 * and rethrows, and schemaChanged is called either way. Changes that cannot be made in place go
 * through rebuild, which copies the rows into a temporary table, drops the old one and renames the
 * copy. In every change the stored definition is written last, so a failure anywhere rolls it back
 * with the SQL.
 */
#include "platform/db/SchemaEditor.h"

#include "platform/db/DatabaseCore.h"
#include "platform/db/SchemaSql.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/StorageValue.h"

#include <sqlite3.h>

namespace vak {

namespace {

// Quotes an identifier as SqlTokenizer does, for the statements built in this file.
QString q(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

// The schema, a dot and the quoted table name; every statement here names its table this way.
QString qualified(const TableRef& ref) {
    return ref.schema() + QLatin1Char('.') + q(ref.name);
}

// Table, column and field names are matched without regard to letter case throughout.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True when any field of the index names the column. DropColumn removes every such index before
// rebuilding.
bool indexUses(const IndexDef& index, const QString& column) {
    for (const QString& f : index.fieldList())
        if (sameName(f, column))
            return true;
    return false;
}

// A new table with one of these names goes to the System location rather than Data. Case is
// ignored, so "querydata" also matches.
bool belongsToSystem(const QString& name) {
    for (const char* n : {"SYSTEM", "QueryData", "QueryParam", "Import22"})
        if (sameName(name, QLatin1String(n)))
            return true;
    return false;
}

// A larger page cache for a schema while the object lives, the size it had given back at the end.
class LargerPageCache {
public:
    LargerPageCache(DatabaseCore& core, const QString& schema) : m_core(core), m_schema(schema) {
        SqliteStatement size(core.handle(), QStringLiteral("PRAGMA %1.cache_size").arg(schema));
        if (!size.step())
            return;
        m_size = size.value(0).toLongLong();
        core.execute(QStringLiteral("PRAGMA %1.cache_size=-65536").arg(schema));
        m_set = true;
    }
    // Errors are swallowed because the destructor may run while an exception unwinds, for example
    // when repair throws Corrupt.
    ~LargerPageCache() {
        if (!m_set)
            return;
        try {
            m_core.execute(QStringLiteral("PRAGMA %1.cache_size=%2").arg(m_schema).arg(m_size));
        } catch (...) {
        }
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    DatabaseCore& m_core;
    QString m_schema;
    // The size read at the start, put back exactly as read, whether it was in pages or KiB.
    qint64 m_size = 0;
    bool m_set = false;
};

} // namespace

SchemaEditor::SchemaEditor(DatabaseCore& core) : m_core(core) {}

// Layouts are read inside the savepoint: from the refresh on the files stay locked against other
// connections' changes until the savepoint ends.
template <typename F> void SchemaEditor::inSavepoint(F&& work) {
    // Nested calls, such as alter calling rebuild or rename, open a nested savepoint of the same
    // name. RELEASE and ROLLBACK TO act on the innermost one.
    m_core.execute(QStringLiteral("SAVEPOINT vak_schema"));
    try {
        m_core.refreshSchemas();
        work();
        m_core.execute(QStringLiteral("RELEASE vak_schema"));
    } catch (...) {
        // Called directly with its result ignored, so a failing rollback cannot replace the
        // exception being rethrown. schemaChanged then drops whatever was learned inside the
        // rolled-back work.
        sqlite3_exec(m_core.handle(), "ROLLBACK TO vak_schema; RELEASE vak_schema", nullptr, nullptr, nullptr);
        m_core.schemaChanged();
        throw;
    }
    // After success, the cached layouts are marked stale so that they are read again.
    m_core.schemaChanged();
}

// Only EmptyTable returns a count (rows deleted). Every other kind, including an unknown one,
// returns 0.
qint64 SchemaEditor::apply(const Translation& t) {
    switch (t.kind) {
    case Translation::Kind::CreateTable: {
        // A copy, because createTable takes the definition by value and overwrites its name.
        TableDef def = t.tableDef;
        createTable(t.target, def, t.engineOptions, t.ifNotExists);
        return 0;
    }
    case Translation::Kind::CreateIndex:
        createIndex(t.target, t.index, t.ifNotExists);
        return 0;
    case Translation::Kind::DropTable:
        dropTable(t.target, t.ifExists);
        return 0;
    case Translation::Kind::DropIndex:
        dropIndex(t.target, t.index.name, t.ifExists);
        return 0;
    case Translation::Kind::AlterTable:
        alter(t.target, t.alters, t.userMajorVersion, t.engineOptions);
        return 0;
    case Translation::Kind::RepairTable:
        repair(t.target);
        return 0;
    case Translation::Kind::UpgradeTable:
        upgrade(t.target);
        return 0;
    case Translation::Kind::EmptyTable:
        return empty(t.target);
    default:
        return 0;
    }
}

// An existing table keeps the place it resolves to; only an unresolved name is placed by
// belongsToSystem.
TableRef SchemaEditor::placeForNewTable(const TableRef& ref) const {
    const TableRef existing = m_core.resolve(ref);
    if (existing.location != DbLocation::Unresolved)
        return existing;
    return TableRef{belongsToSystem(ref.name) ? DbLocation::System : DbLocation::Data, ref.name};
}

// Indexes come first, then triggers, both generated from the definition. This runs after create,
// rename and rebuild.
void SchemaEditor::layOut(const TableRef& ref, const TableDef& def) {
    for (const QString& sql : SchemaSql::createIndexes(ref.schema(), ref.name, def))
        m_core.execute(sql);
    for (const QString& sql : SchemaSql::createTriggers(ref.schema(), ref.name, def))
        m_core.execute(sql);
}

// The first check, before the savepoint, only spares the savepoint when the table is already
// there. The check inside repeats it after the schemas are refreshed.
void SchemaEditor::createTable(const TableRef& ref, TableDef def, const QStringList& options, bool ifNotExists) {
    m_core.ensureOpen();
    if (ifNotExists && m_core.exists(placeForNewTable(ref)))
        return;
    inSavepoint([&] {
        const TableRef place = placeForNewTable(ref);
        if (m_core.exists(place)) {
            if (ifNotExists)
                return;
            throw DbError(DbErrorCode::TableExists,
                          QStringLiteral("Tabellen %1 findes allerede.").arg(place.displayName()));
        }
        // The definition takes the name as resolved, so the stored definition and the SQL table
        // agree.
        def.name = place.name;
        SchemaSql::validate(def);
        m_core.execute(SchemaSql::createTable(place.schema(), place.name, def));
        layOut(place, def);
        m_core.storeDefinition(place, def, options);
    });
}

void SchemaEditor::dropTable(const TableRef& ref, bool ifExists) {
    m_core.ensureOpen();
    // ifExists skips a missing or unresolved table before the savepoint. Inside it, the same case
    // throws NoSuchTable when ifExists is false.
    if (ifExists && !m_core.exists(m_core.resolve(ref)))
        return;
    inSavepoint([&] {
        const TableRef place = m_core.resolve(ref);
        if (place.location == DbLocation::Unresolved || !m_core.exists(place)) {
            if (ifExists)
                return;
            throw DbError(DbErrorCode::NoSuchTable, QStringLiteral("Tabellen %1 findes ikke.").arg(ref.displayName()));
        }
        m_core.execute(QStringLiteral("DROP TABLE ") + qualified(place));
        m_core.removeDefinition(place);
    });
}

void SchemaEditor::createIndex(const TableRef& ref, const IndexDef& index, bool ifNotExists) {
    if (ifNotExists && m_core.requireDefinition(ref).indexIndex(index.name) >= 0)
        return;
    inSavepoint([&] {
        const TableRef place = m_core.resolveExisting(ref);
        TableDef def = m_core.requireDefinition(place);
        if (def.indexIndex(index.name) >= 0) {
            if (ifNotExists)
                return;
            throw DbError(
                DbErrorCode::General,
                QStringLiteral("Indekset %1 til tabellen %2 findes allerede.").arg(index.name, place.displayName()));
        }
        // The index is appended before the SQL is generated, because createIndex reads it from the
        // definition.
        def.indexes.append(index);
        m_core.execute(SchemaSql::createIndex(place.schema(), place.name, def, index));
        m_core.storeDefinition(place, def, m_core.engineOptions(place));
    });
}

void SchemaEditor::dropIndex(const TableRef& ref, const QString& name, bool ifExists) {
    // An empty name, a missing index or the primary index all end in an error. ifExists excuses
    // only a missing table or a missing index, never an attempt to drop the primary index.
    inSavepoint([&] {
        const TableRef place = m_core.resolve(ref);
        const std::optional<TableDef> found =
            place.location == DbLocation::Unresolved ? std::nullopt : m_core.definition(place);
        const int i = found ? found->indexIndex(name) : -1;
        if (name.isEmpty() || i < 0 || found->indexes[i].isPrimary()) {
            if (ifExists && (!found || i < 0))
                return;
            if (!found)
                throw DbError(DbErrorCode::NoSuchTable,
                              QStringLiteral("Tabellen %1 findes ikke.").arg(ref.displayName()));
            throw DbError(DbErrorCode::NoSuchIndex,
                          QStringLiteral("Tabellen %1 har intet sekundært indeks %2.").arg(place.displayName(), name));
        }
        TableDef def = *found;
        const IndexDef index = def.indexes.takeAt(i);
        // IF EXISTS lets the definition lose an index even when SQLite has no matching index.
        m_core.execute(QStringLiteral("DROP INDEX IF EXISTS %1.%2")
                           .arg(place.schema(), q(SchemaSql::indexName(place.name, index))));
        m_core.storeDefinition(place, def, m_core.engineOptions(place));
    });
}

void SchemaEditor::alter(const TableRef& ref, const QList<AlterAction>& actions, std::optional<quint32> version,
                         const QStringList& options) {
    // current follows RenameTable actions, so later actions, the version and the options apply
    // under the new name.
    inSavepoint([&] {
        TableRef current = m_core.resolveExisting(ref);
        for (const AlterAction& a : actions) {
            // Read again for each action, because an earlier action may have rebuilt or renamed
            // the table.
            TableDef def = m_core.requireDefinition(current);
            // AddColumn looks up the name being added, to detect a clash. Every other kind looks
            // up the column it names.
            const int existing = def.columnIndex(a.kind == AlterAction::Kind::AddColumn ? a.column.name : a.name);
            switch (a.kind) {
            case AlterAction::Kind::AddColumn: {
                if (existing >= 0) {
                    if (a.ifNotExists)
                        break;
                    throw DbError(DbErrorCode::General, QStringLiteral("Tabellen %1 har allerede et felt %2.")
                                                            .arg(current.displayName(), a.column.name));
                }
                // A column is added in place only when it is not AutoInc, not required without a
                // default, and has no default starting with CURRENT_. Every other case rebuilds
                // the table.
                const bool native = a.column.type != FieldType::AutoInc &&
                                    !(a.column.required && a.column.defaultText.isEmpty()) &&
                                    !a.column.defaultText.startsWith(QLatin1String("CURRENT_"), Qt::CaseInsensitive);
                // A required column without a default can only join a table with no rows.
                // Otherwise the existing rows would have no value for it.
                if (a.column.required && a.column.defaultText.isEmpty()) {
                    SqliteStatement count(m_core.handle(),
                                          QStringLiteral("SELECT count(*) FROM ") + qualified(current));
                    count.step();
                    if (count.int64(0) > 0)
                        throw DbError(DbErrorCode::RequiredField,
                                      QStringLiteral("Det obligatoriske felt %1 kan ikke tilføjes tabellen %2, som "
                                                     "indeholder poster, uden en standardværdi.")
                                          .arg(a.column.name, current.displayName()));
                }
                def.columns.append(a.column);
                if (native) {
                    TableDef single;
                    single.columns << a.column;
                    const QString create = SchemaSql::createTable(current.schema(), current.name, single);
                    // The column's SQL is cut from a one-column CREATE TABLE: the text after the
                    // first '(' without its last character. If the statement ends "(\"A\"
                    // INTEGER)", this yields "\"A\" INTEGER".
                    const QString columnSql = create.mid(create.indexOf(QLatin1Char('(')) + 1).chopped(1);
                    m_core.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(qualified(current), columnSql));
                    // Only the new column's triggers are created; those of existing columns stay
                    // as they are.
                    for (const QString& sql : SchemaSql::createTriggers(current.schema(), current.name, single))
                        m_core.execute(sql);
                    m_core.storeDefinition(current, def, m_core.engineOptions(current));
                } else {
                    rebuild(current, def);
                }
                break;
            }
            case AlterAction::Kind::DropColumn: {
                if (existing < 0) {
                    if (a.ifExists)
                        break;
                    throw DbError(DbErrorCode::NoSuchColumn,
                                  QStringLiteral("Tabellen %1 har intet felt %2.").arg(current.displayName(), a.name));
                }
                // The column is removed first, then every index that uses it. The loop walks
                // backwards so that removeAt does not shift indexes not yet visited.
                def.columns.removeAt(existing);
                if (def.columns.isEmpty())
                    throw DbError(
                        DbErrorCode::General,
                        QStringLiteral("Det sidste felt i tabellen %1 kan ikke fjernes.").arg(current.displayName()));
                for (int i = int(def.indexes.size()) - 1; i >= 0; --i)
                    if (indexUses(def.indexes[i], a.name))
                        def.indexes.removeAt(i);
                rebuild(current, def);
                break;
            }
            case AlterAction::Kind::RedefineColumn:
            case AlterAction::Kind::RenameColumn: {
                if (existing < 0) {
                    if (a.ifExists)
                        break;
                    throw DbError(DbErrorCode::NoSuchColumn,
                                  QStringLiteral("Tabellen %1 har intet felt %2.").arg(current.displayName(), a.name));
                }
                // RedefineColumn takes the whole new definition. RenameColumn keeps the old
                // definition and changes only the name.
                const QString oldName = def.columns[existing].name;
                ColumnDef column = a.kind == AlterAction::Kind::RenameColumn ? def.columns[existing] : a.column;
                if (a.kind == AlterAction::Kind::RenameColumn)
                    column.name = a.newName;
                // A change of letter case alone is allowed. Any other new name must not match
                // another column.
                if (!sameName(column.name, oldName) && def.columnIndex(column.name) >= 0)
                    throw DbError(
                        DbErrorCode::General,
                        QStringLiteral("Tabellen %1 har allerede et felt %2.").arg(current.displayName(), column.name));
                def.columns[existing] = column;
                // Index fields naming the old column are renamed and joined again with ';'.
                for (IndexDef& index : def.indexes) {
                    QStringList fields = index.fieldList();
                    for (QString& f : fields)
                        if (sameName(f, oldName))
                            f = column.name;
                    index.fields = fields.join(QLatin1Char(';'));
                }
                // The map goes from the lowercased new name to the old name, so rebuild copies the
                // column's data from where it was.
                rebuild(current, def, {{column.name.toLower(), oldName}});
                break;
            }
            case AlterAction::Kind::RenameTable:
                rename(current, a.newName);
                current = TableRef{current.location, a.newName};
                break;
            }
        }
        // The version and options are applied once, after all actions. New options are merged into
        // the stored ones without duplicates.
        if (version)
            m_core.setUserMajorVersion(current, *version);
        if (!options.isEmpty()) {
            QStringList merged = m_core.engineOptions(current);
            for (const QString& o : options)
                if (!merged.contains(o))
                    merged << o;
            m_core.storeDefinition(current, m_core.requireDefinition(current), merged);
        }
    });
}

// Index and trigger names derive from the table name, so they are dropped under the old name and
// laid out again under the new one.
void SchemaEditor::rename(const TableRef& ref, const QString& newName) {
    inSavepoint([&] {
        const TableRef place = m_core.resolveExisting(ref);
        const TableRef target{place.location, newName};
        // An identical name changes nothing. A name differing only in case is skipped in the
        // existence check and renamed through an intermediate name.
        if (place.name == newName)
            return;
        if (!sameName(place.name, newName) && m_core.exists(target))
            throw DbError(DbErrorCode::TableExists,
                          QStringLiteral("Tabellen %1 findes allerede.").arg(target.displayName()));
        TableDef def = m_core.requireDefinition(place);
        const QStringList options = m_core.engineOptions(place);
        for (const QString& name : SchemaSql::indexNames(place.name, def))
            m_core.execute(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(place.schema(), q(name)));
        for (const QString& name : SchemaSql::triggerNames(place.name, def))
            m_core.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1.%2").arg(place.schema(), q(name)));
        TableRef from = place;
        if (sameName(place.name, newName)) { // a change of letter case only goes through another name
            const TableRef between{place.location, QStringLiteral("vak$rename$") + newName};
            m_core.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified(place), q(between.name)));
            from = between;
        }
        m_core.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified(from), q(newName)));
        // The old definition is removed before the new one is stored under the new name.
        m_core.removeDefinition(place);
        def.name = newName;
        layOut(target, def);
        m_core.storeDefinition(target, def, options);
    });
}

void SchemaEditor::setUserMajorVersion(const TableRef& ref, quint32 version) {
    inSavepoint([&] { m_core.setUserMajorVersion(m_core.resolveExisting(ref), version); });
}

void SchemaEditor::rebuild(const TableRef& ref, const TableDef& newDef, const QMap<QString, QString>& sourceOf) {
    inSavepoint([&] {
        const TableRef place = m_core.resolveExisting(ref);
        const TableDef oldDef = m_core.requireDefinition(place);
        TableDef def = newDef;
        def.name = place.name;
        def.userMajorVersion = oldDef.userMajorVersion;
        SchemaSql::validate(def);
        const QStringList options = m_core.engineOptions(place);
        // The copy is built under this prefixed name in the same location, then renamed to the
        // table's name.
        const TableRef temporary{place.location, QStringLiteral("vak$rebuild$") + place.name};
        QStringList targets, sources;
        const int oldKey = SchemaSql::rowKeyColumn(oldDef);
        const int newKey = SchemaSql::rowKeyColumn(def);
        bool keyCopied = false;
        for (int i = 0; i < def.columns.size(); ++i) {
            const QString name = def.columns[i].name;
            // The source is the sourceOf entry for the lowercased name, or else the same name. A
            // column with no source in the old table is not copied and takes its default.
            const QString source = sourceOf.value(name.toLower(), name);
            if (oldDef.columnIndex(source) < 0)
                continue;
            targets << q(name);
            sources << q(oldDef.columns[oldDef.columnIndex(source)].name);
            keyCopied = keyCopied || i == newKey;
        }
        // When no row key is copied and either table lacks a row-key column, rowid is copied first
        // so that row ids survive. For example, dropping a column from a keyless table copies
        // rowid along with the remaining columns.
        if (!keyCopied && (newKey < 0 || oldKey < 0)) { // keep the row ids
            targets.prepend(QStringLiteral("rowid"));
            sources.prepend(QStringLiteral("rowid"));
        }
        qint64 sequence = -1;
        // The old autoincrement counter is read from sqlite_sequence, except for memory tables. It
        // stays -1 when no row exists.
        if (place.location != DbLocation::Memory && oldKey >= 0) {
            SqliteStatement seq(
                m_core.handle(),
                QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE name = ?1").arg(place.schema()));
            seq.bind(1, place.name);
            if (seq.step())
                sequence = seq.int64(0);
        }
        m_core.execute(SchemaSql::createTable(place.schema(), temporary.name, def));
        m_core.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                           .arg(qualified(temporary), targets.join(QStringLiteral(", ")),
                                sources.join(QStringLiteral(", ")), qualified(place)));
        // The old table is dropped before the rename, and layOut runs after it, because index
        // names come from the table name.
        m_core.execute(QStringLiteral("DROP TABLE ") + qualified(place));
        m_core.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(qualified(temporary), q(place.name)));
        layOut(place, def);
        // max keeps whichever is larger: the counter left by the copied rows or the one read
        // before, so the counter does not go back.
        if (sequence >= 0 && newKey >= 0) {
            SqliteStatement seq(m_core.handle(), QStringLiteral("UPDATE %1.sqlite_sequence SET seq = max(seq, ?2) "
                                                                "WHERE name = ?1")
                                                     .arg(place.schema()));
            seq.bind(1, place.name);
            seq.bind(2, sequence);
            seq.step();
        }
        m_core.storeDefinition(place, def, options);
    });
}

void SchemaEditor::repair(const TableRef& ref) {
    // Runs outside a savepoint. A table still sound since its last repair returns at once.
    const TableRef place = m_core.resolveExisting(ref);
    // A start-up pass repairs every table twice in a row; the second finds what the first left.
    if (m_core.soundSinceRepair(place))
        return;
    // The check walks the table beside each of its indexes: with SQLite's small default cache a large
    // table's pages are read from the file again and again.
    std::optional<LargerPageCache> cache;
    // Only file tables get the larger cache. The old size returns when cache goes out of scope, on
    // a throw as well.
    if (place.location != DbLocation::Memory)
        cache.emplace(m_core, place.schema());
    // integrity_check limited to this table. A single "ok" row means no problems, so the list
    // comes back empty.
    auto problems = [&] {
        QStringList found;
        SqliteStatement check(m_core.handle(),
                              QStringLiteral("PRAGMA %1.integrity_check(%2)").arg(place.schema(), q(place.name)));
        while (check.step())
            found << check.value(0).toString();
        if (found == QStringList{QStringLiteral("ok")})
            found.clear();
        return found;
    };
    // The indexes are rebuilt when the check finds them wrong (also when their order changed).
    if (!problems().isEmpty()) {
        // REINDEX, then a second check; anything still found throws Corrupt with every message
        // joined.
        m_core.execute(QStringLiteral("REINDEX ") + qualified(place));
        const QStringList remaining = problems();
        if (!remaining.isEmpty())
            throw DbError(DbErrorCode::Corrupt, QStringLiteral("Tabellen %1 er beskadiget og kunne ikke repareres: %2")
                                                    .arg(place.displayName(), remaining.join(QStringLiteral("; "))));
    }
    // Fresh statistics let the query planner choose indexes by their real selectivity.
    if (place.location != DbLocation::Memory)
        m_core.execute(QStringLiteral("ANALYZE ") + qualified(place));
    // Recorded so that soundSinceRepair skips this table on the next call.
    m_core.markRepaired(place);
}

void SchemaEditor::upgrade(const TableRef& ref) {
    const TableRef place = m_core.resolveExisting(ref);
    // Memory tables are skipped. For the others, the only check is that user_version equals
    // StorageFormat; nothing is converted.
    if (place.location == DbLocation::Memory)
        return;
    SqliteStatement version(m_core.handle(), QStringLiteral("PRAGMA %1.user_version").arg(place.schema()));
    version.step();
    if (version.int64(0) != DatabaseCore::StorageFormat)
        throw DbError(DbErrorCode::NotOurFile,
                      QStringLiteral("Tabellen %1 har et lagringsformat, som dette program ikke kan opgradere.")
                          .arg(place.displayName()));
}

qint64 SchemaEditor::empty(const TableRef& ref) {
    const TableRef place = m_core.resolveExisting(ref);
    // Not in a savepoint. The count of deleted rows comes from changes() immediately after the
    // DELETE.
    m_core.execute(QStringLiteral("DELETE FROM ") + qualified(place));
    return m_core.changes();
}

QList<qint64> SchemaEditor::createFromResult(const TableRef& ref, const ResultSet& result) {
    TableDef def;
    def.name = ref.name;
    for (ColumnDef column : result.columns) {
        QString name = column.name;
        // A duplicate name gets the first free suffix. Three columns named Navn become Navn,
        // Navn_1 and Navn_2.
        for (int n = 1; def.columnIndex(name) >= 0; ++n)
            name = column.name + QLatin1Char('_') + QString::number(n);
        column.name = name;
        // Constraints, defaults and case rules are cleared, so the result's values can be inserted
        // as they are.
        column.required = false;
        column.defaultText.clear();
        column.charCase = CharCase::Unchanged;
        column.minText.clear();
        column.maxText.clear();
        // AutoInc becomes Integer, so the copied values are kept rather than generated.
        if (column.type == FieldType::AutoInc)
            column.type = FieldType::Integer;
        def.columns.append(column);
    }
    QList<qint64> rowIds;
    inSavepoint([&] {
        // Drop and create share the savepoint with the inserts, so the old table is replaced only
        // if every row goes in.
        dropTable(ref, true);
        createTable(ref, def, {}, false);
        const TableRef place = m_core.resolveExisting(ref);
        QStringList marks;
        for (int i = 0; i < def.columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i + 1);
        SqliteStatement insert(
            m_core.handle(),
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(qualified(place), marks.join(QStringLiteral(", "))));
        QList<FieldType> types;
        for (const ColumnDef& column : def.columns)
            types << column.type;
        // A row shorter than the columns gets an invalid QVariant for each missing value.
        static const QVariant none;
        rowIds.reserve(result.rows.size());
        for (const QVector<QVariant>& row : result.rows) {
            for (int i = 0; i < types.size(); ++i) {
                const QVariant& value = i < row.size() ? row.at(i) : none;
                // A value already in its stored form is bound unchanged; any other value is
                // converted for its column type.
                if (StorageValue::isStoredForm(value, types.at(i)))
                    insert.bind(i + 1, value);
                else
                    insert.bind(i + 1, StorageValue::toStorage(value, types.at(i)));
            }
            insert.step();
            // The row ids are collected in the order of result.rows.
            rowIds << sqlite3_last_insert_rowid(m_core.handle());
            // Every parameter is bound again for the next row.
            sqlite3_reset(insert.handle());
        }
    });
    return rowIds;
}

} // namespace vak
