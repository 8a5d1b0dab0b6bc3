#pragma once
// Measures a sheet's columns and rows for a font and draws rows of it on any painter: the grid on
// screen, an image, a printed page. Long header texts wrap onto more lines.
#include "platform/pivot/PivotSheet.h"

#include <QFont>
#include <QRect>

#include <vector>

class QPainter;

namespace vak {

class PivotSheetPainter {
public:
    PivotSheetPainter(const PivotSheet& sheet, const QFont& font);

    const PivotSheet& sheet() const { return m_sheet; }
    int width() const { return m_x.back(); }
    int height() const { return m_y.back(); }
    int columnX(int column) const { return m_x[size_t(column)]; }
    int rowY(int row) const { return m_y[size_t(row)]; }
    int rowHeight(int row) const { return m_y[size_t(row) + 1] - m_y[size_t(row)]; }
    int rowsHeight(int first, int last) const { return m_y[size_t(last) + 1] - m_y[size_t(first)]; }
    // The cell's rectangle with its spans, in sheet coordinates.
    QRect cellRect(int row, int column) const;

    // Draws rows first..last with the top of `first` at `top` (x as in the sheet), cells spanning
    // into the range included and cut at its edges.
    void paintRows(QPainter& painter, int first, int last, int top) const;
    // The whole sheet at the painter's origin.
    void paintAll(QPainter& painter) const;

private:
    const PivotSheet& m_sheet;
    QFont m_font;
    QFont m_bold;
    std::vector<int> m_x; // column edges, columnCount + 1
    std::vector<int> m_y; // row edges, rowCount + 1
};

} // namespace vak
