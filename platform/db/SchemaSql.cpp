/*
 * Builds the SQLite statement text for a logical table definition. CREATE TABLE gives each column
 * its type, NOT NULL, DEFAULT and MIN/MAX CHECK constraints. CREATE INDEX is made for each
 * declared index the row key does not cover, and a pair of AFTER INSERT/UPDATE triggers for each
 * text column with a forced case. rowKeyColumn and isRowKeyIndex decide which column becomes
 * INTEGER PRIMARY KEY AUTOINCREMENT and which index it covers, so createIndexes and indexNames
 * skip the same indexes. triggerNames and createTriggers filter columns by the same test, so the
 * name lists match what was created. validate rejects indexes that name unknown columns.
 */
#include "platform/db/SchemaSql.h"

#include "platform/db/DanishCollation.h"
#include "platform/db/DbError.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/StorageValue.h"

namespace vak::SchemaSql {

namespace {

QString q(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

QString qualified(const QString& schema, const QString& name) {
    return schema + QLatin1Char('.') + q(name);
}

// A bound on a numeric column that parses as a double goes into the CHECK as written, e.g. "10"
// stays 10. Any other bound, such as a number-like text on a string column, is formatted by
// StorageValue::defaultLiteral, the same way as DEFAULT values.
QString checkLiteral(const QString& text, FieldType type) {
    if (isIntegerType(type) || isFloatType(type)) {
        bool ok = false;
        text.toDouble(&ok);
        if (ok)
            return text;
    }
    return StorageValue::defaultLiteral(text, type);
}

QString columnSql(const TableDef& def, int index) {
    const ColumnDef& c = def.columns[index];
    QString sql = q(c.name) + QLatin1Char(' ');
    // The row key column gets only this clause, so a required flag, default or bound declared on
    // it is not emitted.
    if (index == rowKeyColumn(def))
        return sql + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    sql += columnType(c.type);
    if (c.required)
        sql += QStringLiteral(" NOT NULL");
    if (!c.defaultText.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + StorageValue::defaultLiteral(c.defaultText, c.type);
    // The constraint is named by quoting "MIN " plus the column name. NULL passes the check, so a
    // bound never rejects an empty value; only required adds NOT NULL. For column Age with minText
    // "18" this gives CONSTRAINT "MIN Age" CHECK (Age IS NULL OR Age >= 18), with names quoted by
    // quoteName.
    if (!c.minText.isEmpty())
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR %2 >= %3)")
                   .arg(q(QStringLiteral("MIN ") + c.name), q(c.name), checkLiteral(c.minText, c.type));
    if (!c.maxText.isEmpty())
        sql += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NULL OR %2 <= %3)")
                   .arg(q(QStringLiteral("MAX ") + c.name), q(c.name), checkLiteral(c.maxText, c.type));
    return sql;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Boolean is stored as INTEGER. Any type that none of the integer, float or binary tests match
// becomes TEXT.
QString columnType(FieldType type) {
    if (isIntegerType(type) || type == FieldType::Boolean)
        return QStringLiteral("INTEGER");
    if (isFloatType(type))
        return QStringLiteral("REAL");
    if (isBinaryType(type))
        return QStringLiteral("BLOB");
    return QStringLiteral("TEXT");
}

// The first AutoInc column wins. Any later AutoInc column gets no key role and takes columnSql's
// normal path.
int rowKeyColumn(const TableDef& def) {
    for (int i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].type == FieldType::AutoInc)
            return i;
    return -1;
}

// Only a one-field primary index can be covered by the row key. Its field must name the row id or
// match the row key column case-insensitively. A multi-field primary index gets a real unique
// index.
bool isRowKeyIndex(const TableDef& def, const IndexDef& index) {
    if (!index.isPrimary())
        return false;
    const QStringList fields = index.fieldList();
    if (fields.size() != 1)
        return false;
    if (def.namesRowId(fields[0]))
        return true;
    const int key = rowKeyColumn(def);
    return key >= 0 && sameName(fields[0], def.columns[key].name);
}

// Row-key indexes are skipped because their field may be the hidden row id, which is not in
// columns.
void validate(const TableDef& def) {
    for (const IndexDef& index : def.indexes) {
        if (isRowKeyIndex(def, index))
            continue;
        const QStringList fields = index.fieldList();
        if (fields.isEmpty())
            throw DbError(DbErrorCode::Syntax,
                          QStringLiteral("Indekset %1 til tabellen %2 har ingen felter.").arg(index.name, def.name));
        for (const QString& field : fields)
            if (def.columnIndex(field) < 0)
                throw DbError(
                    DbErrorCode::NoSuchColumn,
                    QStringLiteral("Indekset %1 til tabellen %2 nævner det ukendte felt %3.")
                        .arg(index.name.isEmpty() ? QStringLiteral("(primært)") : index.name, def.name, field));
    }
}

QString createTable(const QString& schema, const QString& table, const TableDef& def) {
    QStringList parts;
    for (int i = 0; i < def.columns.size(); ++i)
        parts << columnSql(def, i);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(qualified(schema, table), parts.join(QStringLiteral(", ")));
}

// A primary index gets "$primary" after the separator. For table Orders that is Orders$$primary,
// while an index ByDate becomes Orders$ByDate, and a declared index named primary becomes
// Orders$primary.
QString indexName(const QString& table, const IndexDef& index) {
    return table + QLatin1Char('$') + (index.isPrimary() ? QStringLiteral("$primary") : index.name);
}

IndexTerm indexTerm(const TableDef& def, const IndexDef& index, const QString& field) {
    const ColumnDef* column = def.column(field);
    if (!column)
        throw DbError(
            DbErrorCode::NoSuchColumn,
            QStringLiteral("Tabellen %1 har intet felt %2 til indekset %3.").arg(def.name, field, index.name));
    IndexTerm term;
    // Only unique or primary indexes on nullable, non-row-key columns are wrapped. ifnull(col,
    // x'') maps every NULL to one blob value, so two empty values collide in the UNIQUE index.
    // Without the wrap SQLite would treat them as distinct.
    term.emptyAsNull = (index.options & (IndexOption::Unique | IndexOption::Primary)) && !column->required &&
                       def.columnIndex(field) != rowKeyColumn(def);
    // The Danish collation is only added for text columns, so NOCASE on a numeric field leaves its
    // term unchanged.
    term.danish = (index.options & IndexOption::CaseInsensitive) && isTextType(column->type);
    term.expression = q(column->name);
    if (term.emptyAsNull)
        term.expression = QStringLiteral("ifnull(%1, x'')").arg(term.expression);
    if (term.danish)
        term.expression += QStringLiteral(" COLLATE ") + QLatin1String(DanishCollation::CollationName);
    return term;
}

QString createIndex(const QString& schema, const QString& table, const TableDef& def, const IndexDef& index) {
    const bool unique = index.options & (IndexOption::Unique | IndexOption::Primary);
    QStringList terms;
    for (const QString& field : index.fieldList()) {
        QString term = indexTerm(def, index, field).expression;
        // Descending is one flag for the whole index, because the parser rejects mixed directions.
        // DESC therefore goes on every term.
        if (index.options & IndexOption::Descending)
            term += QStringLiteral(" DESC");
        terms << term;
    }
    // The schema is placed on the index name and the table stays unqualified, which is how
    // SQLite's CREATE INDEX takes a schema.
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), qualified(schema, indexName(table, index)), q(table),
             terms.join(QStringLiteral(", ")));
}

QStringList createIndexes(const QString& schema, const QString& table, const TableDef& def) {
    QStringList sql;
    for (const IndexDef& index : def.indexes)
        if (!isRowKeyIndex(def, index))
            sql << createIndex(schema, table, def, index);
    return sql;
}

QStringList indexNames(const QString& table, const TableDef& def) {
    QStringList names;
    for (const IndexDef& index : def.indexes)
        if (!isRowKeyIndex(def, index))
            names << indexName(table, index);
    return names;
}

QStringList triggerNames(const QString& table, const TableDef& def) {
    QStringList names;
    for (const ColumnDef& c : def.columns) {
        // Triggers are made only for text columns set to Upper or Lower.
        if (c.charCase == CharCase::Unchanged || !isTextType(c.type))
            continue;
        names << table + QStringLiteral("$case$") + c.name + QStringLiteral("$i");
        names << table + QStringLiteral("$case$") + c.name + QStringLiteral("$u");
    }
    return names;
}

QStringList createTriggers(const QString& schema, const QString& table, const TableDef& def) {
    QStringList sql;
    for (const ColumnDef& c : def.columns) {
        if (c.charCase == CharCase::Unchanged || !isTextType(c.type))
            continue;
        const QString fn = c.charCase == CharCase::Upper ? QStringLiteral("upper") : QStringLiteral("lower");
        const QString base = table + QStringLiteral("$case$") + c.name;
        // The WHEN condition lets the trigger act only while the value differs from its cased
        // form. For example, inserting 'abc' into an Upper column sets it to 'ABC'. That UPDATE
        // fires the $u trigger, whose WHEN is then false, so the chain stops. NULL IS NOT
        // upper(NULL) is false, so NULL values are left alone. The row is found by rowid.
        const QString body = QStringLiteral("WHEN NEW.%1 IS NOT %2(NEW.%1) BEGIN UPDATE %3 SET %1 = %2(NEW.%1) "
                                            "WHERE rowid = NEW.rowid; END")
                                 .arg(q(c.name), fn, q(table));
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 FOR EACH ROW %3")
                   .arg(qualified(schema, base + QStringLiteral("$i")), q(table), body);
        // UPDATE OF limits the update trigger to changes of this column.
        sql << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW %4")
                   .arg(qualified(schema, base + QStringLiteral("$u")), q(c.name), q(table), body);
    }
    return sql;
}

} // namespace vak::SchemaSql
