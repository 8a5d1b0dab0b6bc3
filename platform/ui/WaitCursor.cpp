/*
 * Pairs each setOverrideCursor with at most one restoreOverrideCursor through m_set, so restore
 * and the destructor never give back twice.
 */
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>

namespace vak {

WaitCursor::WaitCursor(Qt::CursorShape shape) {
    if (qApp) {
        QApplication::setOverrideCursor(shape);
        m_set = true;
    }
}

void WaitCursor::restore() {
    if (m_set)
        QApplication::restoreOverrideCursor();
    m_set = false;
}

} // namespace vak
