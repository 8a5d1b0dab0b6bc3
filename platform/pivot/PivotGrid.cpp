/*
 * A scroll area that holds a PivotSheet built from its map and a PivotSheetPainter that measures
 * and draws that sheet in the widget's font. The map's changed signal and each option setter
 * rebuild both objects and then reset the scroll ranges. Painting draws the body rows clipped
 * between the header band and the footer, then the headers at the top, then the total row at
 * footerTop when totals are fixed. Header rows move only horizontally.
 */
#include "platform/pivot/PivotGrid.h"

#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotSheetPainter.h"

#include <QPainter>
#include <QScrollBar>

namespace vak {

PivotGrid::PivotGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    viewport()->setBackgroundRole(QPalette::Base);
    // A painter exists from the start, so sizeHint and painting have one before any map is set.
    m_painter = std::make_unique<PivotSheetPainter>(m_sheet, font());
}

PivotGrid::~PivotGrid() = default;

void PivotGrid::setMap(PivotMap* map) {
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    if (m_map)
        connect(m_map, &PivotMap::changed, this, &PivotGrid::rebuild);
    rebuild();
}

void PivotGrid::setShowZeroCells(bool show) {
    m_options.showZeroCells = show;
    rebuild();
}

void PivotGrid::setShowDimensionNames(bool show) {
    m_options.showDimensionNames = show;
    rebuild();
}

void PivotGrid::setFixedColumnTotals(bool fixed) {
    m_fixedTotals = fixed;
    rebuild();
}

void PivotGrid::rebuild() {
    // The old painter is released before the sheet it was built on is replaced.
    m_painter.reset();
    m_sheet = m_map ? PivotSheet::fromMap(*m_map, m_options) : PivotSheet();
    m_painter = std::make_unique<PivotSheetPainter>(m_sheet, font());
    updateScrollBars();
    viewport()->update();
}

int PivotGrid::bodyTop() const {
    return m_sheet.rowCount() ? m_painter->rowY(m_sheet.headerRowCount()) : 0;
}

// -1 means there is no fixed footer. Example: footer row at y 400, scrolled by 100, a view 600
// high and a row 20 high gives min(300, 580) = 300. Scrolled so that the natural position is 700,
// the result is 580.
int PivotGrid::footerTop() const {
    if (!m_fixedTotals || m_sheet.rowCount() == 0)
        return -1;
    const int footer = m_sheet.rowCount() - 1;
    const int natural = m_painter->rowY(footer) - verticalScrollBar()->value();
    // Right below the last row while everything fits, else at the bottom of the view.
    return qMin(natural, viewport()->height() - m_painter->rowHeight(footer));
}

// Each range is the content size minus the viewport size, never below 0.
void PivotGrid::updateScrollBars() {
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, qMax(0, m_painter->width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, qMax(0, m_painter->height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

// Returns viewport coordinates. Header rows shift only horizontally, and a fixed footer moves to
// footerTop. Body rows are clipped to the band between bodyTop and the footer (or the bottom of
// the view), so a partly hidden row gives a partial rectangle and a hidden one gives an empty
// rectangle.
QRect PivotGrid::visualCellRect(int row, int column) const {
    if (row < 0 || row >= m_sheet.rowCount() || column < 0 || column >= m_sheet.columnCount())
        return {};
    QRect rect = m_painter->cellRect(row, column).translated(-horizontalScrollBar()->value(), 0);
    if (row < m_sheet.headerRowCount())
        return rect;
    if (m_fixedTotals && row == m_sheet.rowCount() - 1)
        return rect.translated(0, footerTop() - rect.top());
    rect.translate(0, -verticalScrollBar()->value());
    const int bottom = m_fixedTotals ? footerTop() : viewport()->height();
    return rect.intersected(QRect(rect.left(), bodyTop(), rect.width(), bottom - bodyTop()));
}

QSize PivotGrid::sizeHint() const {
    // The content size is capped at 900×500, with the frame and 20 px added.
    const int frame = 2 * frameWidth() + 20;
    return QSize(qMin(m_painter->width(), 900) + frame, qMin(m_painter->height(), 500) + frame);
}

void PivotGrid::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    const int rows = m_sheet.rowCount();
    if (rows == 0)
        return;
    painter.translate(-horizontalScrollBar()->value(), 0);
    const int headers = m_sheet.headerRowCount();
    // With fixed totals, the last row is left out of the body and drawn on its own as the footer.
    const int lastBody = m_fixedTotals ? rows - 2 : rows - 1;
    const int footer = footerTop();
    painter.save();
    // The clip starts at the scroll value because the painter has already been translated left by
    // that amount.
    painter.setClipRect(QRect(horizontalScrollBar()->value(), bodyTop(), viewport()->width(),
                              (footer >= 0 ? footer : viewport()->height()) - bodyTop()));
    m_painter->paintRows(painter, headers, lastBody, bodyTop() - verticalScrollBar()->value());
    painter.restore();
    m_painter->paintRows(painter, 0, headers - 1, 0);
    if (footer >= 0)
        m_painter->paintRows(painter, rows - 1, rows - 1, footer);
}

void PivotGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

} // namespace vak
