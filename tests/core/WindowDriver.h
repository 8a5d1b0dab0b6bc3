#pragma once
// Driving windows in tests: clicks on list rows, work inside the next modal window, and a stand-in
// for the main window that counts the messages it gets.
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace setuptest {

// Counts the window messages posted to it.
class MessageSink : public QObject, public vak::MessageReceiver {
public:
    QList<int> messages;
    qintptr windowMessage(int message, qintptr, qintptr) override {
        messages.append(message);
        return 0;
    }
    bool event(QEvent* e) override { return vak::DispatchWindowMessage(this, e) || QObject::event(e); }
    int count(int message) const { return int(messages.count(message)); }
};

// A mouse click on a row of a list.
inline void clickRow(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

inline QStringList rowTexts(const QTreeWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(0);
    return texts;
}

// Runs `work` on the next modal window of class W once it is shown (within five seconds).
template <class W> void onNextModal(std::function<void(W&)> work) {
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, work] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) {
            if (clock->elapsed() > 5000) {
                timer->stop();
                timer->deleteLater();
                delete clock;
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        delete clock;
        // Keys go to the focus widget of the active window: on a loaded machine the new window may
        // not be active yet.
        window->activateWindow();
        (void)QTest::qWaitForWindowActive(window, 2000);
        work(*window);
    });
    timer->start(10);
}

} // namespace setuptest
