#pragma once
// The progress callbacks of the point-count exchange. The five numbers are, in this order: routes,
// points, counts, habitats, observations.
#include <QString>

#include <functional>

// Per number: below 0 leaves that bar, 0 steps it by one, above 0 sets its position. A non-empty text
// becomes the status text.
using TPktStepEvent =
    std::function<void(const QString& text, int routes, int points, int counts, int habitats, int observations)>;

// Per number not below 0: that bar's maximum becomes the number and its position 0. A non-empty text
// becomes the status text. stop answers true once the user has asked to cancel.
using TPktInitEvent = std::function<void(const QString& text, int routes, int points, int counts, int habitats,
                                         int observations, bool& stop)>;

// "Ruter: %d, Tællinger: %d, Observationer: %d" with the numbers handled so far.
inline QString PointCountSummary(int routes, int counts, int observations) {
    return QStringLiteral("Ruter: %1, Tællinger: %2, Observationer: %3").arg(routes).arg(counts).arg(observations);
}
