/*
 * Builds the per-database table names from a table kind and a database name, and checks database
 * names, both new ones and ones read back from storage.
 */
#include "core/NamedDatabaseSettings.h"

#include "platform/db/SqlTokenizer.h"

namespace {
QString kindWord(int kind) {
    switch (kind) {
    case tkTurData:
        return QStringLiteral("turdata");
    case tkFugleData:
        return QStringLiteral("fugledata");
    case tkDataEntry:
        return QStringLiteral("dataentry");
    case tkYngleData:
        return QStringLiteral("yngledata");
    case tkYnglePar:
        return QStringLiteral("ynglepar");
    default:
        return {};
    }
}
} // namespace

void TVaktavleDatabaseSettings::SetName(const QString& name) {
    m_name = name;
}

QString TVaktavleDatabaseSettings::TableNameFor(int kind, const QString& databaseName) {
    const QString word = kindWord(kind);
    // An unknown kind gives an empty name whatever the database name, and an empty database name
    // gives the bare word: kind 2 with "" is "fugledata", and with "Syd" it is "fugledata_Syd".
    if (word.isEmpty() || databaseName.isEmpty())
        return word;
    return word + QLatin1Char('_') + databaseName;
}

QString TVaktavleDatabaseSettings::TableName(int kind) const {
    return TableNameFor(kind, m_name);
}

QString TVaktavleDatabaseSettings::QuotedTableName(int kind) const {
    return vak::SqlTokenizer::quoteName(TableName(kind));
}

bool IsValidDatabaseName(const QString& name) {
    // Blanks around the name would be lost in the settings file, which trims its keys.
    if (name.trimmed() != name || name.isEmpty() || name.contains(QStringLiteral("..")))
        return false;
    static const QString refused = QStringLiteral("/\\\"'`=[];:*?<>|");
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || refused.contains(c))
            return false;
    }
    return true;
}

bool IsStoredDatabaseName(const QString& name) {
    // Looser than IsValidDatabaseName: "a..b" or a name holding quotes passes here, so names
    // already stored stay usable; "." and ".." are refused only as the whole name.
    if (name.trimmed() != name || name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return false;
    }
    return true;
}
