#pragma once
// The SQLite statements that lay out a logical table: the table itself (the auto-increment column, or
// else the hidden row id, is the row key), one index per declared index (named "<table>$<index>" so
// index names stay unique per table inside a file) and triggers for upper/lower-case columns.
// Unique indexes treat empty (null) values as equal, like the original engine; case-insensitive
// indexes compare text with the DANISH collation.
#include "platform/db/TableDef.h"

#include <QStringList>

namespace vak::SchemaSql {

QString columnType(FieldType type);
// The column that serves as the row key (the first auto-increment column); -1 when none.
int rowKeyColumn(const TableDef& def);
// True when the index needs no SQLite index of its own (primary index on the row key or "RecordID").
bool isRowKeyIndex(const TableDef& def, const IndexDef& index);

QString createTable(const QString& schema, const QString& table, const TableDef& def);
QString indexName(const QString& table, const IndexDef& index);
// How an index keeps one of its fields: the expression it is built on (the column, as
// ifnull(column, x'') where empty values count as equal, with the DANISH collation where text is
// compared without regard to case).
struct IndexTerm {
    QString expression;
    bool emptyAsNull = false;
    bool danish = false;
};
IndexTerm indexTerm(const TableDef& def, const IndexDef& index, const QString& field);
QString createIndex(const QString& schema, const QString& table, const TableDef& def, const IndexDef& index);
QStringList createIndexes(const QString& schema, const QString& table, const TableDef& def);
QStringList createTriggers(const QString& schema, const QString& table, const TableDef& def);
// Names of the indexes and triggers createIndexes / createTriggers make, for dropping them.
QStringList indexNames(const QString& table, const TableDef& def);
QStringList triggerNames(const QString& table, const TableDef& def);

// Checks that every index names existing columns; throws DbError otherwise.
void validate(const TableDef& def);

} // namespace vak::SchemaSql
