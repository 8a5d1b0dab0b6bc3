#pragma once
// The route fixture with point-count species flags and a way to drive the count window: Gråand
// (01860) is listed for both seasons, Vibe (04930) for breeding counts, Skarv (00720) for winter
// counts. The clock stands at 15 June 2024.
#include "surveys/pointcount/frmTaellingU.h"
#include "tests/surveys/pointcount/RouteFixture.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace surveytest {

class CountWindowFixture : public RouteFixture {
public:
    CountWindowFixture();

    // A new count window on the count (0: new) of the route, shown and active.
    QPointer<TfrmTaelling> open(int countId, int routeId);

    // Typing into a box: focus, select all, delete, type.
    static void retype(QWidget* box, const QString& text);
    // The weather of page 1 typed box by box with Tab in between.
    static void typeWeather(TfrmTaelling& w, const QString& date, const QString& start, const QString& end,
                            const QString& clouds, const QString& rain, const QString& snow, const QString& wind,
                            const QString& sight);
    // Alt with the key sent to the widget; a button's mnemonic clicks a moment later.
    static void mnemonic(QWidget* widget, Qt::Key key);
    // Selects the habitat list's row of the point.
    static void selectPoint(TfrmTaelling& w, int point);
    // Ctrl (add) or Alt (remove) with the digit on the list's selected point.
    static void cross(TfrmTaelling& w, int code, bool add = true);
    // Types a number into the species grid's cell of the species and point.
    static void typeNumber(TfrmTaelling& w, const QString& species, int point, const QString& text);
    // The list's cells of the point, joined by "|" ("" for an empty cell).
    static QString listRow(TfrmTaelling& w, int point);

    // "point:code1,code2,..." of the stored habitat rows of the count, by point number.
    QStringList storedHabitats(int countId) const;
    // "point:species=number" of the stored observations of the count, by point and species.
    QStringList storedObservations(int countId) const;
    // The newest count of the route; 0 when it has none.
    int latestCount(int routeId) const;
};

void activate(QWidget* window);

// Runs the action on the modal window of class T once one is shown (made active first); gives up
// after a few hundred rounds of the event loop.
template <class T> void whenModal(std::function<void(T&)> action) {
    auto* timer = new QTimer;
    auto rounds = std::make_shared<int>(0);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, rounds, action = std::move(action)] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!modal && ++*rounds < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!modal) {
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className();
            return;
        }
        activate(modal);
        action(*modal);
    });
    timer->start();
}

} // namespace surveytest
