#pragma once
// The locality memory table's layout and searches: the query it is built from, its four
// case-insensitive search indexes, and the ranges the locality lookup shows by name, number or
// coordinate, over every locality once or over the rows of one locality group.
#include <QString>
#include <QStringList>

namespace vak {

class Database;
class DataSet;
class MemTable;

class LocalityLookup {
public:
    // The source query: every locality once per group link, with the group's data.
    static QString QuerySql();
    // Locality number and the name of its municipality group (group type 5), by locality number.
    static QString MunicipalitySql();
    // The columns the table has beyond those of LOKALITETDATA, in order.
    static QStringList GroupColumns();
    // Index names; NameIndex is current after a build.
    static inline const QString NameIndex = QStringLiteral("NSEARCH");
    static inline const QString NumberIndex = QStringLiteral("NSEARCH_NR");
    static inline const QString NorthIndex = QStringLiteral("NSEARCH_NORD");
    static inline const QString EastIndex = QStringLiteral("NSEARCH_OST");
    // Replaces the table's index definitions with the four search indexes.
    static void DefineIndexes(MemTable& table);
    // True when the table has the columns of LOKALITETDATA (given) and the group columns, and the
    // four indexes: the layout a saved file must have to be used.
    static bool HasLayout(const MemTable& table, const QStringList& localityColumns);

    // The index a search in the column uses: LOKNR, UTM32NORD and UTM32OST search by number with
    // their own index, LOKNAVN by name; empty for any other column.
    static QString IndexForColumn(const QString& column);
    static bool IsNumberColumn(const QString& column);

    // Shows the localities whose name begins with `typed` (any case), or, in a number column, whose
    // number or coordinate is at least `typed` (empty: any); with allGroups each locality once,
    // otherwise only the rows of group `groupId`. Returns false, changing nothing but cancelling the
    // range, when a number column gets a text that is not a whole number.
    static bool ApplyRange(DataSet& table, const QString& column, const QString& typed, bool allGroups, int groupId);

    // Counts a pick of the locality in its usage counter (lower HITS sorts first).
    static void CountPick(Database& database, int locality);
};

} // namespace vak
