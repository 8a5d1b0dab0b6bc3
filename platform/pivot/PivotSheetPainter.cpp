/*
 * Measures a PivotSheet for a font and draws it with QPainter. The constructor fixes both fonts in
 * pixels. It takes each column's width from its non-spanning cells and each row's height from its
 * wrapped header texts, and keeps running edges in m_x and m_y. cellRect and paintRows then read
 * only those edges and the sheet. The sheet is held by reference, so it must outlive the painter.
 */
#include "platform/pivot/PivotSheetPainter.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

namespace vak {

namespace {

constexpr int Padding = 4;
constexpr int MinWidth = 40;
// This cap limits only how far header cells can widen a column. Value cells and row members can
// still widen it past the cap.
constexpr int MaxWidth = 140; // wider header texts wrap

bool isHeader(PivotCell::Kind kind) {
    return kind == PivotCell::DimensionName || kind == PivotCell::ColumnHeader || kind == PivotCell::TotalHeader;
}

QColor background(PivotCell::Kind kind) {
    switch (kind) {
    case PivotCell::DimensionName:
        return QColor(0xD8, 0xE4, 0xE4);
    case PivotCell::ColumnHeader:
    case PivotCell::RowHeader:
        return QColor(0xEC, 0xEC, 0xE4);
    case PivotCell::TotalHeader:
    case PivotCell::Total:
        return QColor(0xF4, 0xEE, 0xD4);
    default:
        return Qt::white;
    }
}

} // namespace

PivotSheetPainter::PivotSheetPainter(const PivotSheet& sheet, const QFont& font)
    : m_sheet(sheet), m_font(font), m_bold(font) {
    // The sheet is laid out in screen pixels; its text is drawn in the same pixels on every device,
    // so a printer's scale from screen to printer pixels applies once (a font in points would grow
    // with the printer's resolution a second time).
    const int pixels = qMax(1, QFontInfo(font).pixelSize());
    m_font.setPixelSize(pixels);
    m_bold.setPixelSize(pixels);
    m_bold.setBold(true);
    const QFontMetrics plain(m_font);
    const QFontMetrics bold(m_bold);
    const int rows = sheet.rowCount();
    const int columns = sheet.columnCount();
    // Every column starts at MinWidth. Covered cells and cells spanning several columns are
    // skipped, because their width is shared among columns, so a header over 3 leaves widens none
    // of them.
    std::vector<int> widths(size_t(columns), MinWidth);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const PivotCell& cell = sheet.cell(r, c);
            if (cell.covered || cell.columnSpan > 1)
                continue;
            const QFontMetrics& fm = isHeader(cell.kind) ? bold : plain;
            // The width is the text's advance plus padding on both sides plus one pixel. Header
            // texts use the bold metrics because they are drawn bold.
            int w = fm.horizontalAdvance(cell.text) + 2 * Padding + 1;
            if (isHeader(cell.kind))
                w = qMin(w, MaxWidth);
            widths[size_t(c)] = qMax(widths[size_t(c)], w);
        }
    // The edges are running sums: widths 40 and 60 give edges 0, 40 and 100, and width() is the
    // last edge.
    m_x.assign(size_t(columns) + 1, 0);
    for (int c = 0; c < columns; ++c)
        m_x[size_t(c) + 1] = m_x[size_t(c)] + widths[size_t(c)];

    // Every row is at least one line of the taller font plus padding. Only header rows can grow
    // past this.
    const int lineHeight = qMax(plain.height(), bold.height()) + 2 * Padding;
    std::vector<int> heights(size_t(rows), lineHeight);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const PivotCell& cell = sheet.cell(r, c);
            // Only single-row header kinds can raise a row; RowHeader and number cells cannot. The
            // wrap width is the full span, so a member over several leaves wraps less, and the
            // 10000 height leaves the wrapping free.
            if (cell.covered || cell.rowSpan > 1 || !isHeader(cell.kind))
                continue;
            const int w = m_x[size_t(c + cell.columnSpan)] - m_x[size_t(c)] - 2 * Padding;
            const QRect needed = bold.boundingRect(QRect(0, 0, w, 10000), Qt::TextWordWrap, cell.text);
            heights[size_t(r)] = qMax(heights[size_t(r)], needed.height() + 2 * Padding);
        }
    m_y.assign(size_t(rows) + 1, 0);
    for (int r = 0; r < rows; ++r)
        m_y[size_t(r) + 1] = m_y[size_t(r)] + heights[size_t(r)];
}

QRect PivotSheetPainter::cellRect(int row, int column) const {
    const PivotCell& cell = m_sheet.cell(row, column);
    // QRect's corner points are inclusive, hence the -1: a cell spanning columns 2 and 3 ends at
    // m_x[4] - 1.
    return QRect(QPoint(m_x[size_t(column)], m_y[size_t(row)]),
                 QPoint(m_x[size_t(column + cell.columnSpan)] - 1, m_y[size_t(row + cell.rowSpan)] - 1));
}

void PivotSheetPainter::paintRows(QPainter& painter, int first, int last, int top) const {
    // The early return avoids reading m_y at first when the range is empty or the sheet has no
    // rows.
    if (first > last || m_sheet.rowCount() == 0)
        return;
    painter.save();
    // shift moves the sheet's y of row first onto top: if row first starts at 300 and top is 20,
    // everything moves up by 280.
    const int shift = top - m_y[size_t(first)];
    // The clip is intersected with the painter's existing clip, so cells spanning in from above,
    // or past last, are cut at the range's edges.
    painter.setClipRect(QRect(0, top, width(), rowsHeight(first, last)), Qt::IntersectClip);
    // The loop starts at row 0 rather than first, so that row members whose run starts above the
    // range but reaches into it are still drawn.
    for (int r = 0; r <= last; ++r) {
        // Above the range only row members span downwards.
        const int columns = r < first ? m_sheet.headerColumnCount() : m_sheet.columnCount();
        for (int c = 0; c < columns; ++c) {
            const PivotCell& cell = m_sheet.cell(r, c);
            // Cells whose span ends above first are not drawn.
            if (cell.covered || r + cell.rowSpan - 1 < first)
                continue;
            const QRect rect = cellRect(r, c).translated(0, shift);
            painter.fillRect(rect, background(cell.kind));
            painter.setPen(QColor(0xA0, 0xA0, 0xA0));
            painter.drawLine(rect.topRight(), rect.bottomRight());
            painter.drawLine(rect.bottomLeft(), rect.bottomRight());
            const bool header = isHeader(cell.kind) || cell.kind == PivotCell::RowHeader;
            // Header kinds and totals are bold. RowHeader keeps the plain font but counts as a
            // header for top alignment.
            painter.setFont(isHeader(cell.kind) || cell.kind == PivotCell::Total ? m_bold : m_font);
            painter.setPen(Qt::black);
            const bool number = cell.kind == PivotCell::Value || cell.kind == PivotCell::Total;
            // Numbers are right-aligned. Headers spanning several rows are top-aligned, so a
            // member's text sits at the start of its run instead of its middle.
            const int align = (number ? Qt::AlignRight : Qt::AlignLeft) |
                              (header && cell.rowSpan > 1 ? Qt::AlignTop : Qt::AlignVCenter) | Qt::TextWordWrap;
            painter.drawText(rect.adjusted(Padding, Padding, -Padding, -Padding), align, cell.text);
        }
    }
    painter.restore();
}

void PivotSheetPainter::paintAll(QPainter& painter) const {
    // With top 0 and the whole range, shift is 0, so the sheet draws at its own coordinates.
    paintRows(painter, 0, m_sheet.rowCount() - 1, 0);
}

} // namespace vak
