#pragma once
// Driving lookup windows in tests: actions run inside a modal window's loop, key strokes to a
// widget, and the texts a dataset shows.
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

#include <gtest/gtest.h>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace entrytest {

// Runs the action once the modal loop about to start is running; a modal window the action left
// open is closed after it, so a failing test cannot hang.
inline void whileModal(std::function<void()> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        action();
        if (modal && QApplication::activeModalWidget() == modal) {
            ADD_FAILURE() << "the modal window stayed open";
            modal->close();
        }
    });
}

// Types the text into the widget, one key stroke per character.
inline void typeText(QWidget* widget, const QString& text) {
    QTest::keyClicks(widget, text);
}

inline void key(QWidget* widget, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(widget, k, modifiers);
}

// The display texts of one field over the rows the dataset shows, in order.
inline QStringList shown(vak::DataSet& ds, const QString& fieldName) {
    QStringList texts;
    const vak::Field* f = ds.fieldByName(fieldName);
    for (int row = 0; row < ds.viewCount(); ++row)
        texts << ds.displayTextAt(row, *f);
    return texts;
}

// Lets windows freed on close go.
inline void freeClosedWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace entrytest
