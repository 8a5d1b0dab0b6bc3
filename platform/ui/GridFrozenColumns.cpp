/*
 * Builds a second table view over the grid's own model and delegate, and keeps it laid over the
 * grid's leftmost columns. The constructor ties the two vertical scroll bars together in both
 * directions and sends presses in the overlay back to the grid. updateLayout copies the grid's
 * column widths, row height, header height and frame only at the moment it is called, so it must
 * run again whenever any of them change. frozenWidth sums the grid's widths of the frozen columns
 * and so sets how wide the overlay is.
 */
#include "platform/ui/GridFrozenColumns.h"

#include "platform/ui/DBGrid.h"

#include <QHeaderView>
#include <QScrollBar>

namespace vak {

GridFrozenColumns::GridFrozenColumns(DBGrid* grid) : QTableView(grid), m_grid(grid) {
    setModel(grid->model());
    setItemDelegate(grid->itemDelegate());
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(grid->horizontalHeader()->defaultAlignment());
    setWordWrap(false);

    // Each scroll bar sets the other. QScrollBar::setValue emits nothing when the value is
    // unchanged, so this pair does not loop.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    connect(this, &QAbstractItemView::pressed, grid, [grid](const QModelIndex& index) {
        // The column is the larger of selectedIndex() and frozenColumns(). For example, with 2
        // frozen columns and selectedIndex 0, the grid moves to column 2 of the pressed row.
        const int column = std::max(grid->selectedIndex(), grid->frozenColumns());
        grid->setCurrentIndex(grid->model()->index(index.row(), column));
        grid->setFocus();
    });
}

int GridFrozenColumns::frozenWidth() const {
    int width = 0;
    for (int c = 0; c < m_count; ++c)
        width += m_grid->columnWidth(c);
    return width;
}

void GridFrozenColumns::updateLayout(int count) {
    // The count is clamped to the model's columns, so asking for 5 on a 3-column model freezes 3.
    // Zero or less hides the overlay and leaves its column setup as it was.
    m_count = std::min(count, m_grid->model()->columnCount());
    setVisible(m_count > 0);
    if (m_count <= 0)
        return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        setColumnHidden(c, c >= m_count);
        if (c < m_count)
            setColumnWidth(c, m_grid->columnWidth(c));
    }
    verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    horizontalHeader()->setFixedHeight(m_grid->horizontalHeader()->height());
    // The overlay is a child of the grid, so it is placed in grid coordinates: past the frame,
    // past the row header when that shows, and tall enough to cover the column header and the
    // viewport.
    const int left =
        m_grid->frameWidth() + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    const int top = m_grid->frameWidth();
    setGeometry(left, top, frozenWidth(),
                m_grid->viewport()->height() +
                    (m_grid->horizontalHeader()->isVisible() ? m_grid->horizontalHeader()->height() : 0));
    // A value set while the overlay was hidden or shorter may have been clamped to its smaller
    // range. Copying the grid's value again lines the rows up.
    verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
    // Keeps the overlay above the grid's other children, so it covers the leftmost columns.
    raise();
}

} // namespace vak
