/*
 * Builds the SQL, as lists of lines, that gives TRIM input from point counts. There are three
 * queries: species totals per route and year, the routes where the species was seen, and every
 * counted route-year. Each is limited by season (:SEASON), a year range (:Y1, :Y2) and optionally
 * a county list. SpeciesClause is built first and spliced into the species queries.
 * FillMissingYears then completes the totals table, so that each listed route has a row for every
 * year in the range, and it can cap large counts.
 */
#include "surveys/pointcount/TrimQueries.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/MemTable.h"

#include <QSet>

namespace vak::trim {

namespace {

// Species numbers in one group are queried together as if they were a single species.
const QList<QStringList>& speciesGroups() {
    static const QList<QStringList> groups{
        {QStringLiteral("00720"), QStringLiteral("00721"), QStringLiteral("00722")},
        {QStringLiteral("15670"), QStringLiteral("15671"), QStringLiteral("15673")},
        {QStringLiteral("16630"), QStringLiteral("16631"), QStringLiteral("16634"), QStringLiteral("16635")},
    };
    return groups;
}

// The county list goes in as text, so "1,2" gives " AND R.Amt in (1,2) ".
QString countyFilter(const QString& counties, bool parenthesised) {
    if (counties.isEmpty())
        return {};
    return parenthesised ? QStringLiteral(" AND (R.Amt in (%1)) ").arg(counties)
                         : QStringLiteral(" AND R.Amt in (%1) ").arg(counties);
}

} // namespace

QString SpeciesClause(const QString& speciesNumber, bool& usesParam) {
    usesParam = false;
    for (const QStringList& group : speciesGroups()) {
        // Membership is a substring test on the space-joined group, so "15671" matches the second
        // group. It gives "(A.ARTNR = '15670' OR A.ARTNR = '15671' OR A.ARTNR = '15673') AND ".
        if (!speciesNumber.isEmpty() && group.join(QLatin1Char(' ')).contains(speciesNumber)) {
            QStringList tests;
            for (const QString& member : group)
                tests.append(QStringLiteral("A.ARTNR = '%1'").arg(member));
            return QStringLiteral("(") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(") AND ");
        }
    }
    // Any other species, or an empty number, uses the :ART parameter, and usesParam tells the
    // caller to bind it.
    usesParam = true;
    return QStringLiteral("(A.ARTNR = :ART) AND ");
}

QStringList TotalsQuery(const QString& speciesClause, const QString& counties) {
    // The species clause ends with " AND ", so it can sit between the other conditions.
    QStringList sql{
        QStringLiteral("SELECT T.RID, T.tyear AS AArstal, SUM(O.ANTAL) AS TOTAL "),
        QStringLiteral("FROM PKTOBS O, PKTTAELLING T, ARTDATA A, PKTRUTE R "),
        QStringLiteral("WHERE (O.TID=T.TID) AND "),
        speciesClause,
        QStringLiteral("(A.ARTNR = O.ARTNR) AND (R.SEASON=:SEASON) AND (T.RID = R.RID) AND "),
        QStringLiteral("(T.tyear BETWEEN :Y1 AND :Y2)"),
    };
    if (!counties.isEmpty())
        sql.append(countyFilter(counties, false));
    // Grouping and ordering by route and then year gives one total per route-year.
    sql.append(QStringLiteral("GROUP BY T.RID, AArstal "));
    sql.append(QStringLiteral("ORDER BY T.RID, AArstal "));
    return sql;
}

QStringList RoutesQuery(const QString& speciesClause, const QString& counties) {
    QStringList sql{
        QStringLiteral("SELECT DISTINCT(R.RID) FROM PKTRUTE R, PKTTAELLING T, PKTOBS O, ARTDATA A "),
        QStringLiteral("WHERE (R.SEASON=:SEASON) AND (T.TID=O.TID) AND (T.RID=R.RID) AND (O.ARTNR = A.ARTNR) AND "),
        speciesClause,
        QStringLiteral("(T.tyear BETWEEN :Y1 AND :Y2)"),
    };
    if (!counties.isEmpty())
        sql.append(countyFilter(counties, true));
    sql.append(QStringLiteral("ORDER BY R.RID"));
    return sql;
}

QStringList RouteYearsQuery(const QString& counties) {
    QStringList sql{
        QStringLiteral("SELECT T.TID, T.RID, T.tyear AS AArstal FROM PKTRUTE R, PKTTAELLING T"),
        QStringLiteral("WHERE (R.SEASON=:SEASON) AND (T.RID=R.RID) AND "),
        QStringLiteral("(T.tyear BETWEEN :Y1 AND :Y2)"),
    };
    if (!counties.isEmpty())
        sql.append(countyFilter(counties, true));
    return sql;
}

void FillMissingYears(MemTable& table, DataSet& routes, int endYear, int startYear, DataSet& routeYears,
                      const CountCap& cap, const std::function<void(int route)>& routeDone) {
    // The SiteId index lets locate find an existing route-year row.
    table.setIndexName(QStringLiteral("SiteId"));
    // These are the route-year pairs that have a count at all, whether or not the species was
    // seen.
    QSet<QPair<int, int>> counted;
    Field* countedRoute = routeYears.fieldByName(QStringLiteral("RID"));
    Field* countedYear = routeYears.fieldByName(QStringLiteral("AArstal"));
    for (routeYears.first(); !routeYears.eof(); routeYears.next())
        counted.insert({countedRoute->asInteger(), countedYear->asInteger()});

    Field* routeId = routes.fieldByName(QStringLiteral("RID"));
    for (routes.first(); !routes.eof(); routes.next()) {
        const int route = routeId->asInteger();
        for (int year = startYear; year <= endYear; ++year) {
            // A route-year that already has a total keeps it.
            if (table.locate(QStringLiteral("SiteId;TimePointID"), {route, year}))
                continue;
            table.append();
            table.fieldByName(QStringLiteral("SiteId"))->setValue(route);
            table.fieldByName(QStringLiteral("TimePointID"))->setValue(year);
            // A missing year gets 0 when the route was counted that year but the species had no
            // observations. It gets -1 when the route was not counted at all.
            table.fieldByName(QStringLiteral("CountValue"))->setValue(counted.contains({route, year}) ? 0 : -1);
            table.fieldByName(QStringLiteral("WeightValue"))->setValue(1);
            table.fieldByName(QStringLiteral("Covariate1Category"))->setValue(0);
            table.fieldByName(QStringLiteral("Covariate2Category"))->setValue(0);
            table.post();
        }
        // The callback runs once per route, after all its years are filled, and can serve as
        // progress.
        if (routeDone)
            routeDone(route);
    }

    if (!cap.enabled)
        return;
    Field* count = table.fieldByName(QStringLiteral("CountValue"));
    for (table.first(); !table.eof(); table.next()) {
        // Any count above cap.above is set to cap.becomes, e.g. with above 100 and becomes 100 a
        // total of 150 becomes 100. Filled -1 and 0 rows are only changed when above is negative.
        if (count->asInteger() > cap.above) {
            table.edit();
            count->setValue(cap.becomes);
            table.post();
        }
    }
}

} // namespace vak::trim
