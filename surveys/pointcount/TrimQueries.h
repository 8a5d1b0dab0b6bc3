#pragma once
// The server queries and the gap filling behind the TRIM export of one species.
#include <QString>
#include <QStringList>

#include <functional>

namespace vak {
class DataSet;
class MemTable;
} // namespace vak

namespace vak::trim {

// The species condition of the queries, ending in " AND ". The three species groups count as one
// species each and name their members; any other species is the parameter ART (usesParam set).
QString SpeciesClause(const QString& speciesNumber, bool& usesParam);

// Query lines; counties is the comma list of county numbers, empty for no county filter.
QStringList TotalsQuery(const QString& speciesClause, const QString& counties);
QStringList RoutesQuery(const QString& speciesClause, const QString& counties);
QStringList RouteYearsQuery(const QString& counties);

// Counts above a limit are written as a smaller number.
struct CountCap {
    bool enabled = false;
    int above = 99;
    int becomes = 99;
};

// Adds the missing years of every route to the working table (ordered by its index "SiteId"): 0 when the
// route was counted that year, -1 when not; then applies the cap. routeDone runs after each route.
void FillMissingYears(MemTable& table, DataSet& routes, int endYear, int startYear, DataSet& routeYears,
                      const CountCap& cap, const std::function<void(int route)>& routeDone);

} // namespace vak::trim
