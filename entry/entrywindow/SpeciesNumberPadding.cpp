/*
 * Pads species numbers when the cursor leaves a padded column and catches three ways out. The
 * grid's key handler calls keyPressed, which commits the editor and then pads. A press on the
 * viewport reaches eventFilter before the click moves the cell. Any other exit arrives through
 * columnExit. Applies chooses the columns, and Attempt runs the padding and reports its errors.
 */
#include "entry/entrywindow/SpeciesNumberPadding.h"

#include "entry/entrywindow/EntryRowCommands.h"
#include "entry/entrywindow/GridColumnExit.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <QMouseEvent>

namespace vak {

SpeciesNumberPadding::SpeciesNumberPadding(DBGrid* grid, Applies applies, Attempt attempt)
    : QObject(grid), m_grid(grid), m_applies(std::move(applies)), m_attempt(std::move(attempt)) {
    grid->viewport()->installEventFilter(this);
    QObject::connect(grid, &DBGrid::columnExit, this, [this](Field* field) {
        // A column left by a key or a click was padded before the move; this is any other way out.
        if (field && m_applies(*field) && field->dataSet() && field->dataSet()->isEditing()) {
            try {
                EntryRowCommands::padSpeciesNumber(*field);
            } catch (const std::exception&) {
            }
        }
    });
}

bool SpeciesNumberPadding::keyPressed(const QKeyEvent& event) {
    // Keys that stay in the column pass on untouched.
    if (!KeyLeavesColumn(*m_grid, event))
        return true;
    if (!m_grid->commitEditor())
        return false;
    pad();
    return true;
}

void SpeciesNumberPadding::pad() {
    Field* field = m_grid->selectedField();
    if (!field || !m_applies(*field) || !m_grid->commitEditor())
        return;
    m_attempt([field] { EntryRowCommands::padSpeciesNumber(*field); });
}

bool SpeciesNumberPadding::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A click on another cell leaves the column.
        const QModelIndex index = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid() && index != m_grid->currentIndex() && m_grid->selectedField())
            pad();
    }
    // False lets the click reach the grid and move the cell.
    return false;
}

} // namespace vak
