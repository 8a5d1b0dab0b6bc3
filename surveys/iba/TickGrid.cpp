/*
 * Builds a single-selection table whose column 0 holds a check-state item, followed by titled text
 * columns and hidden columns whose items keep per-row values under Qt::UserRole. m_visibleColumns
 * (the tick column plus the titles) splits the columns. addRow fills columns below it with text
 * and columns from it on with values, and value() finds a hidden column by adding the index to it.
 * Clicks on column 0 and an unmodified Space press both go through toggle, which ignores rows out
 * of range.
 */
#include "surveys/iba/TickGrid.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace {
// Qt::ItemIsUserCheckable is left out, so the view does not flip the check state by itself. The
// cellClicked handler and Space are the only user paths that change a tick.
constexpr Qt::ItemFlags CellFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

TickGrid::TickGrid(const QStringList& titles, int hiddenColumns, QWidget* parent)
    : QTableWidget(0, 1 + int(titles.size()) + hiddenColumns, parent), m_visibleColumns(1 + int(titles.size())) {
    // The empty first label leaves the tick column without a title.
    setHorizontalHeaderLabels(QStringList{QString()} + titles);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    setColumnWidth(0, fontMetrics().height() + 12);
    horizontalHeader()->setStretchLastSection(false);
    for (int column = m_visibleColumns; column < columnCount(); ++column)
        setColumnHidden(column, true);
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == 0)
            toggle(row);
    });
}

int TickGrid::addRow(bool ticked, const QStringList& texts, const QVariantList& values) {
    const int row = rowCount();
    insertRow(row);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(CellFlags);
    tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    setItem(row, 0, tick);
    for (int column = 1; column < columnCount(); ++column) {
        auto* item = new QTableWidgetItem;
        item->setFlags(CellFlags);
        // QList::value returns an empty entry for a missing index, so short text or value lists
        // leave cells blank instead of failing.
        if (column < m_visibleColumns)
            item->setText(texts.value(column - 1));
        else
            item->setData(Qt::UserRole, values.value(column - m_visibleColumns));
        setItem(row, column, item);
    }
    return row;
}

bool TickGrid::isTicked(int row) const {
    const QTableWidgetItem* tick = item(row, 0);
    // A missing item, such as a row out of range, reads as unticked.
    return tick && tick->checkState() == Qt::Checked;
}

void TickGrid::setTicked(int row, bool ticked) {
    if (QTableWidgetItem* tick = item(row, 0))
        tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void TickGrid::toggle(int row) {
    if (row >= 0 && row < rowCount())
        setTicked(row, !isTicked(row));
}

QVariant TickGrid::value(int row, int index) const {
    // Index 0 is the first hidden column. With m_visibleColumns = 3, value(r, 1) reads column 4.
    // An index past the last column gives a null QVariant.
    const QTableWidgetItem* cell = item(row, m_visibleColumns + index);
    return cell ? cell->data(Qt::UserRole) : QVariant();
}

void TickGrid::setRowColor(int row, const QColor& background) {
    for (int column = 0; column < columnCount(); ++column)
        if (QTableWidgetItem* cell = item(row, column))
            cell->setBackground(background);
}

void TickGrid::keyPressEvent(QKeyEvent* event) {
    // Only an unmodified Space on an existing current row is taken here; every other key keeps the
    // table's default handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && currentRow() >= 0) {
        toggle(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
