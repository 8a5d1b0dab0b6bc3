/*
 * Builds the locality lookup: the SQL that copies localities and their groups into a memory table,
 * that table's four name-led indexes, and the ranges that narrow it to what is typed. HasLayout
 * checks that an existing memory table still has the columns and indexes that QuerySql and
 * DefineIndexes give it. ApplyRange picks the index from the searched column and sets a range on
 * it.
 */
#include "core/LocalityLookup.h"

#include "platform/db/Database.h"
#include "platform/db/MemTable.h"

#include <climits>

namespace vak {

namespace {

// Range bounds are padded to this width.
constexpr int NameWidth = 50; // LOKALITETDATA.LOKNAVN

// Every index starts with LOKNAVN and ends with GRPID and lunique; "LOKNR" gives
// LOKNAVN;LOKNR;GRPID;lunique.
QStringList indexFields(const QString& middle) {
    QStringList fields{QStringLiteral("LOKNAVN")};
    if (!middle.isEmpty())
        fields << middle;
    return fields << QStringLiteral("GRPID") << QStringLiteral("lunique");
}

// Field lists are written with a trailing semicolon.
QString fieldText(const QStringList& fields) {
    return fields.join(QLatin1Char(';')) + QLatin1Char(';');
}

bool containsName(const QStringList& names, const QString& name) {
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

// One row for each link between a locality and a group, leaving out rows with showstatus 1.
// lunique is always 1, and lgname and lkommune both hold the group name.
QString LocalityLookup::QuerySql() {
    return QStringList{
        QStringLiteral("SELECT L.*, LG.id as GRPID, LG.refkode, lg.navn as lgname, lg.navn as lkommune, "
                       "LG.grptype, 1 as lunique "),
        QStringLiteral("INTO \"MEMORY/QLOK\""),
        QStringLiteral("FROM LOKALITETDATA L, LOKGRPLINK LL, LOKGRP LG"),
        QStringLiteral("WHERE (L.loknr = LL.Loknr) and (LL.grpid = LG.id) and (showstatus <> 1)"),
    }
        .join(QLatin1Char('\n'));
}

QString LocalityLookup::MunicipalitySql() {
    return QStringList{
        QStringLiteral("SELECT LL.loknr, lg.navn as lgname "),
        QStringLiteral("FROM LOKGRPLINK LL, LOKGRP LG "),
        QStringLiteral("WHERE (LL.grpid = LG.id) AND (LG.grptype= 5) ORDER BY LL.loknr "),
    }
        .join(QLatin1Char('\n'));
}

// Listed in the order QuerySql appends them, because HasLayout compares columns by position.
QStringList LocalityLookup::GroupColumns() {
    return {QStringLiteral("GRPID"),    QStringLiteral("refkode"), QStringLiteral("lgname"),
            QStringLiteral("lkommune"), QStringLiteral("grptype"), QStringLiteral("lunique")};
}

// Cleared first, so calling it again replaces the four definitions rather than adding more.
void LocalityLookup::DefineIndexes(MemTable& table) {
    table.clearIndexDefs();
    table.addIndexDef(NameIndex, fieldText(indexFields({})), IndexOption::CaseInsensitive);
    table.addIndexDef(NumberIndex, fieldText(indexFields(QStringLiteral("LOKNR"))), IndexOption::CaseInsensitive);
    table.addIndexDef(NorthIndex, fieldText(indexFields(QStringLiteral("UTM32NORD"))), IndexOption::CaseInsensitive);
    table.addIndexDef(EastIndex, fieldText(indexFields(QStringLiteral("UTM32OST"))), IndexOption::CaseInsensitive);
}

// A missing index has an empty name and fails the check, as does any column out of place.
bool LocalityLookup::HasLayout(const MemTable& table, const QStringList& localityColumns) {
    QStringList names;
    for (const ColumnDef& def : table.fieldDefs())
        names << def.name;
    const QStringList expected = QStringList(localityColumns) << GroupColumns();
    if (names.size() != expected.size())
        return false;
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(expected[i], Qt::CaseInsensitive) != 0)
            return false;
    const QList<std::pair<QString, QString>> indexes = {
        {NameIndex, QString()},
        {NumberIndex, QStringLiteral("LOKNR")},
        {NorthIndex, QStringLiteral("UTM32NORD")},
        {EastIndex, QStringLiteral("UTM32OST")},
    };
    for (const auto& [name, middle] : indexes) {
        const IndexDef def = table.indexDef(name);
        if (def.name.isEmpty() ||
            def.fieldList()
                    .join(QLatin1Char(';'))
                    .compare(indexFields(middle).join(QLatin1Char(';')), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// Returns an empty name for any other column; it knows only the three columns of IsNumberColumn
// plus LOKNAVN.
QString LocalityLookup::IndexForColumn(const QString& column) {
    if (column.compare(QStringLiteral("LOKNR"), Qt::CaseInsensitive) == 0)
        return NumberIndex;
    if (column.compare(QStringLiteral("LOKNAVN"), Qt::CaseInsensitive) == 0)
        return NameIndex;
    if (column.compare(QStringLiteral("UTM32NORD"), Qt::CaseInsensitive) == 0)
        return NorthIndex;
    if (column.compare(QStringLiteral("UTM32OST"), Qt::CaseInsensitive) == 0)
        return EastIndex;
    return {};
}

bool LocalityLookup::IsNumberColumn(const QString& column) {
    return containsName({QStringLiteral("LOKNR"), QStringLiteral("UTM32NORD"), QStringLiteral("UTM32OST")}, column);
}

bool LocalityLookup::ApplyRange(DataSet& table, const QString& column, const QString& typed, bool allGroups,
                                int groupId) {
    // The guard turns controls back on at every return, including the false one.
    table.disableControls();
    struct EnableAtEnd {
        DataSet& t;
        ~EnableAtEnd() { t.enableControls(); }
    } enable{table};
    // The previous range is dropped first, so text that is not a number leaves the table with no
    // range.
    table.cancelRange();

    if (!IsNumberColumn(column)) {
        table.setIndexName(NameIndex);
        const QString lower = typed;
        // Names that start with the typed text sort between lower and upper: "Sø" gives "Sø"
        // followed by 48 copies of the padding character.
        const QString upper = (typed + QString(NameWidth, QChar(0x00E5))).left(NameWidth);
        // For all groups the range runs from group 0 to INT_MAX with lunique 1; otherwise both
        // ends use the one group.
        if (allGroups)
            table.setRange({lower, 0, 1}, {upper, INT_MAX, 1}, KeyRange::PerField);
        else
            table.setRange({lower, groupId}, {upper, groupId}, KeyRange::PerField);
        return true;
    }

    // Empty text starts the range at INT_MIN, so every number qualifies; "12" runs from 12 up to
    // INT_MAX, a lower bound rather than a match.
    int number = INT_MIN;
    if (!typed.trimmed().isEmpty()) {
        bool ok = false;
        number = typed.trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    table.setIndexName(IndexForColumn(column));
    // Any name: from blanks to a text that sorts after every name in the Danish order (a character
    // of code 255 would not: it sorts as "y", before æ, ø and å).
    const QString lowestName(NameWidth, QLatin1Char(' '));
    const QString highestName(NameWidth, QChar(0xFFFF));
    if (allGroups)
        table.setRange({lowestName, number, 0, 1}, {highestName, INT_MAX, INT_MAX, 1}, KeyRange::PerField);
    else
        table.setRange({lowestName, number, groupId}, {highestName, INT_MAX, groupId}, KeyRange::PerField);
    return true;
}

void LocalityLookup::CountPick(Database& database, int locality) {
    Params params;
    params.set(QStringLiteral("LOKNR"), locality);
    // Each pick lowers the locality's HITS by one; a number with no matching row changes nothing.
    database.exec(QStringLiteral("UPDATE LOKALITETDATA SET HITS = HITS-1 WHERE LOKNR = :LOKNR"), params);
}

} // namespace vak
