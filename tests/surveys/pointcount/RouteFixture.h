#pragma once
// The assessment installation with point-count data on top: municipalities of Århus and København
// counties, and three routes of the owner.
//
// Open: "Fælledruten" (breeding season, Århus 70 / Aarhus 751, route at 6200000/570000, comment
// "Langs søen") with points 1-4 on localities 101010, 101010, none, 202020, coordinates 6200001..4 /
// 570001..4. Dated: "Dato rute" (winter) with a first count date but no count, points 1-3 with no
// locality. Counted: "Talt rute" (no county, season or municipality), first count 10 May 2024 06:30,
// last year 2024, server id 42, points 1-2 and one stored count.
#include "tests/surveys/assessments/AssessmentFixture.h"

namespace surveytest {

class RouteFixture : public AssessmentFixture {
public:
    RouteFixture();

    int Open = 0;
    int Dated = 0;
    int Counted = 0;

    // Rows of a statement on a connection of its own, each as lower-case column -> value.
    QList<QVariantMap> rows(const QString& sql) const;
    // The route's points as "number:locality" texts in number order (an empty locality shows as "-").
    QStringList points(int routeId) const;
    QVariantMap route(int routeId) const;
};

} // namespace surveytest
