/*
 * Decides from the key and the grid's cell editor whether a key leaves the current column. Ctrl or
 * Alt never leaves. Tab, Backtab, Up, Down, PageUp and PageDown always leave. Left or Right leaves
 * when no editor has focus, or when nothing is selected and the cursor is at the matching edge:
 * position 0 for Left, or the text length for Right, e.g. 3 in "abc".
 */
#include "entry/entrywindow/GridColumnExit.h"

#include "platform/ui/DBGrid.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vak {

bool KeyLeavesColumn(const DBGrid& grid, const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const QLineEdit* editor = grid.cellEditor();
        if (!editor || !editor->hasFocus())
            return true;
        if (editor->hasSelectedText())
            return false;
        return event.key() == Qt::Key_Left ? editor->cursorPosition() == 0
                                           : editor->cursorPosition() >= editor->displayText().size();
    }
    default:
        return false;
    }
}

} // namespace vak
