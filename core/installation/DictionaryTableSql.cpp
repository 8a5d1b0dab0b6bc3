/*
 * Turns a dictionary table's field and index definitions into SQL text. Each field becomes a
 * quoted column with its type, NOT NULL and default. A primary index becomes a PRIMARY KEY clause
 * inside the CREATE TABLE, and every other index becomes its own CREATE INDEX statement. Both
 * kinds of statement use IF NOT EXISTS, so running them again over an existing table or index
 * changes nothing.
 */
#include "core/installation/DictionaryTableSql.h"

#include "core/DataDictU.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/db/TableDef.h"

#include <stdexcept>

namespace vak {

namespace {

QString quoted(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

// The type comes from the field's DataType alone, plus Size for strings: a String of Size 40 gives
// VARCHAR(40). DateTime and TimeStamp share TIMESTAMP. A type without a case throws logic_error
// naming the field, so no statement list is built with a typeless column.
QString typeWord(const TFldDef& field) {
    switch (field.DataType) {
    case FieldType::String:
        return QStringLiteral("VARCHAR(%1)").arg(field.Size);
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
        return QStringLiteral("INTEGER");
    case FieldType::LargeInt:
        return QStringLiteral("LARGEINT");
    case FieldType::AutoInc:
        return QStringLiteral("AUTOINC");
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::DateTime:
    case FieldType::TimeStamp:
        return QStringLiteral("TIMESTAMP");
    case FieldType::Memo:
        return QStringLiteral("MEMO");
    default:
        throw std::logic_error("The dictionary declares a field type without a column type: " +
                               field.Name.toStdString());
    }
}

// A Boolean default of true or false, in any case, is written bare and upper-cased ("true" gives
// TRUE). Every other default is quoted as a string literal, including a Boolean default such as
// "1".
QString defaultValue(const TFldDef& field) {
    const QString upper = field.Default.toUpper();
    if (field.DataType == FieldType::Boolean && (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")))
        return upper;
    return SqlTokenizer::quoteString(field.Default);
}

// Parts follow in a fixed order. For a required String NAVN of Size 30 with default x, the result
// is the quoted name, then VARCHAR(30), then NOT NULL, then DEFAULT with x quoted. An empty
// Default adds no DEFAULT clause.
QString columnText(const TFldDef& field) {
    QString text = quoted(field.Name) + QLatin1Char(' ') + typeWord(field);
    if (field.Required)
        text += QStringLiteral(" NOT NULL");
    if (!field.Default.isEmpty())
        text += QStringLiteral(" DEFAULT ") + defaultValue(field);
    return text;
}

// "A;B" or "\"A\",\"B\"" as a list of quoted names.
QString fieldList(const TIndexDef& index) {
    // IndexDef splits the index's field text into names; each is quoted on its own and joined with
    // ", ".
    QStringList names;
    for (const QString& name : IndexDef{index.Name, index.Fields, index.Options}.fieldList())
        names << quoted(name);
    return names.join(QStringLiteral(", "));
}

} // namespace

QStringList DictionaryTableStatements(const TDictionaryTable& table, const QString& tableName,
                                      quint32 userMajorVersion) {
    QStringList parts;
    for (const TFldDef& field : table.FieldDefs())
        parts << columnText(field);
    QStringList indexes;
    for (const TIndexDef& index : table.IndexDefs()) {
        // The primary index goes into the column list rather than into a separate statement, so it
        // is created together with the table.
        if (index.Options & dict::Primary) {
            // Over "RecordID" the key is the row id; the catalogue keeps the index as declared.
            parts << QStringLiteral("PRIMARY KEY (") + fieldList(index) + QStringLiteral(") COMPRESS NONE");
            continue;
        }
        // The flags combine: an index that is both unique and case-insensitive gives CREATE UNIQUE
        // NOCASE INDEX.
        QString kind;
        if (index.Options & dict::Unique)
            kind += QStringLiteral("UNIQUE ");
        if (index.Options & dict::CaseInsensitive)
            kind += QStringLiteral("NOCASE ");
        indexes << QStringLiteral("CREATE ") + kind + QStringLiteral("INDEX IF NOT EXISTS ") + quoted(index.Name) +
                       QStringLiteral(" ON ") + quoted(tableName) + QStringLiteral(" (") + fieldList(index) +
                       QLatin1Char(')');
    }
    // The locale and the user major version go inside the parentheses, after the last column or
    // key clause.
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(tableName) + QStringLiteral(" (") +
                           parts.join(QStringLiteral(", ")) + QStringLiteral(" LOCALE CODE 0 USER MAJOR VERSION ") +
                           QString::number(userMajorVersion) + QLatin1Char(')');
    // CREATE TABLE comes first because every index statement names the table it creates.
    return QStringList{create} + indexes;
}

} // namespace vak
