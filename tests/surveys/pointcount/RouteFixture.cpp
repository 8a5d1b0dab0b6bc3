/*
 * Seeds the point-count tables on top of the assessment data: municipalities, three routes with
 * their points, and one count for the third route. Everything is written through the data module's
 * LocalDatabase. The read helpers go through a separate Database opened on the fixture folder's
 * Data and System files, and return rows as maps keyed by lower-case column names. points() and
 * route() are both built on rows().
 */
#include "tests/surveys/pointcount/RouteFixture.h"

#include "platform/db/Database.h"

#include <QDate>
#include <QTime>

namespace surveytest {

RouteFixture::RouteFixture() {
    vak::Database& db = dm->LocalDatabase;
    // Each tuple is a municipality number, a name and a county number. Two municipalities share
    // county 70, so choosing that county lists both.
    const QList<std::tuple<int, const char*, int>> municipalities = {
        {751, "Aarhus", 70}, {727, "Odder", 70}, {101, "København", 15}};
    for (const auto& [number, name, county] : municipalities)
        db.insertRow(QStringLiteral("KOMMUNE"), {{QStringLiteral("Kommune"), number},
                                                 {QStringLiteral("Kommunenavn"), QString::fromUtf8(name)},
                                                 {QStringLiteral("AmtNr"), county}});
    // The new route's id is taken as the largest RuteID present right after the insert.
    auto addRoute = [&db](const QVariantMap& values) {
        db.insertRow(QStringLiteral("PKTRUTE"), values);
        return int(db.query(QStringLiteral("SELECT MAX(RuteID) FROM PKTRUTE")).rows.value(0).value(0).toInt());
    };
    // Coordinates follow from the point number, so point 3 gets 6200003 / 570003. A null QVariant
    // stores a point with no locality.
    auto addPoint = [&db](int route, int number, const QVariant& locality) {
        db.insertRow(QStringLiteral("PKTPUNKT"), {{QStringLiteral("RuteID"), route},
                                                  {QStringLiteral("Nummer"), number},
                                                  {QStringLiteral("Northing"), 6200000 + number},
                                                  {QStringLiteral("Easting"), 570000 + number},
                                                  {QStringLiteral("LokNr"), locality}});
    };
    Open = addRoute({{QStringLiteral("RuteNavn"), QStringLiteral("Fælledruten")},
                     {QStringLiteral("ObserID"), OwnerId},
                     {QStringLiteral("Season"), QStringLiteral("Y")},
                     {QStringLiteral("Amt"), 70},
                     {QStringLiteral("Kommune"), 751},
                     {QStringLiteral("AntalPunkter"), 4},
                     {QStringLiteral("Kommentar"), QStringLiteral("Langs søen")},
                     {QStringLiteral("Northing"), 6200000},
                     {QStringLiteral("Easting"), 570000}});
    // The third point has no locality. points() shows it as "-".
    const QList<QVariant> openLocalities = {101010, 101010, QVariant(), 202020};
    for (int n = 1; n <= 4; ++n)
        addPoint(Open, n, openLocalities[n - 1]);
    Dated = addRoute({{QStringLiteral("RuteNavn"), QStringLiteral("Dato rute")},
                      {QStringLiteral("ObserID"), OwnerId},
                      {QStringLiteral("Season"), QStringLiteral("V")},
                      {QStringLiteral("Amt"), 15},
                      {QStringLiteral("Kommune"), 101},
                      {QStringLiteral("AntalPunkter"), 3},
                      {QStringLiteral("FoersteDato"), QDate(2023, 12, 20)}});
    for (int n = 1; n <= 3; ++n)
        addPoint(Dated, n, QVariant());
    // Counted is inserted without Season, Amt or Kommune.
    Counted = addRoute({{QStringLiteral("RuteNavn"), QStringLiteral("Talt rute")},
                        {QStringLiteral("ObserID"), OwnerId},
                        {QStringLiteral("AntalPunkter"), 2},
                        {QStringLiteral("FoersteDato"), QDate(2024, 5, 10)},
                        {QStringLiteral("FoersteTid"), QTime(6, 30)},
                        {QStringLiteral("LastYear"), 2024},
                        {QStringLiteral("WebID"), 42}});
    addPoint(Counted, 1, 101010);
    addPoint(Counted, 2, QVariant());
    // This single PKTTAELLING row is Counted's stored count. The editor tests expect such a route
    // to be locked.
    db.insertRow(QStringLiteral("PKTTAELLING"),
                 {{QStringLiteral("RuteID"), Counted}, {QStringLiteral("Dato"), QDate(2024, 5, 10)}});
}

QList<QVariantMap> RouteFixture::rows(const QString& sql) const {
    // A new connection is opened on every call, on the same Data and System files the fixture
    // uses.
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    const vak::ResultSet result = db.query(sql);
    QList<QVariantMap> list;
    for (int r = 0; r < result.rows.size(); ++r) {
        QVariantMap values;
        for (int c = 0; c < result.columns.size(); ++c)
            values.insert(result.columns[c].name.toLower(), result.rows[r].value(c));
        list.append(values);
    }
    return list;
}

QStringList RouteFixture::points(int routeId) const {
    QStringList texts;
    for (const QVariantMap& p :
         rows(QStringLiteral("SELECT Nummer, LokNr FROM PKTPUNKT WHERE RuteID = %1 ORDER BY Nummer").arg(routeId))) {
        const QVariant locality = p.value(QStringLiteral("loknr"));
        // A null locality prints "-", so point 3 of Open reads "3:-". Any other value prints as
        // text, for example "1:101010".
        texts << QStringLiteral("%1:%2")
                     .arg(p.value(QStringLiteral("nummer")).toInt())
                     .arg(locality.isNull() ? QStringLiteral("-") : locality.toString());
    }
    return texts;
}

QVariantMap RouteFixture::route(int routeId) const {
    // value(0) gives an empty map when no route has that id.
    return rows(QStringLiteral("SELECT * FROM PKTRUTE WHERE RuteID = %1").arg(routeId)).value(0);
}

} // namespace surveytest
