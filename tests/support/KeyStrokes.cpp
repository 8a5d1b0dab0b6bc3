/*
 * Sends each key stroke through QTest to the widget that has the focus at that moment, or to the
 * active window when none does, and settles the event loop after every stroke.
 */
#include "tests/support/KeyStrokes.h"

#include <QApplication>
#include <QTest>

namespace vaktest {

void settle() {
    // Several rounds, because events handled in one round can post more events or deletes.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void KeyStrokes::press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), key, modifiers);
    settle();
}

void KeyStrokes::type(const QString& text) {
    for (const QChar c : text) {
        // The focus is looked up again for each character, since the previous stroke may have
        // moved it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClicks(focus ? focus : QApplication::activeWindow(), QString(c));
        settle();
    }
}

void KeyStrokes::enter(const QString& text) {
    type(text);
    press(Qt::Key_Tab);
}

} // namespace vaktest
