/*
 * Lays a ready PivotMap out as a grid of PivotCells, as fromMap does: it sizes the grid from the
 * map's levels, combinations and measures, then fills the column-level header rows, the name row,
 * one body row per row combination and a last row of column totals. put writes one cell and flags
 * every other cell of its span as covered. putNumber stores the formatted text together with the
 * raw number. runLength finds how many neighbouring combinations share a member, so each member
 * becomes one spanning header cell.
 */
#include "platform/pivot/PivotSheet.h"

#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotMap.h"
#include "platform/pivot/PivotNumberFormat.h"
#include "platform/pivot/PivotTexts.h"

#include <QStringList>

#include <algorithm>

namespace vak {

namespace {

// How many combinations from `first` on share the members of levels 0..level.
template <class KeyOf> int runLength(int first, int count, int level, KeyOf keyOf) {
    // Only the first level+1 entries of each key are compared, and only neighbouring keys. With
    // keys (0,0),(0,1),(1,0), a run at level 0 from index 0 has length 2; at level 1 each run has
    // length 1.
    int n = 1;
    const std::vector<int>& key = keyOf(first);
    while (first + n < count) {
        const std::vector<int>& next = keyOf(first + n);
        if (!std::equal(key.begin(), key.begin() + level + 1, next.begin()))
            break;
        ++n;
    }
    return n;
}

} // namespace

// The top-left cell of a span holds the kind, the text and the spans, and each other cell of the
// rowSpan × columnSpan block is only flagged covered. The span must lie inside the sheet, because
// at() indexes the vector directly.
void PivotSheet::put(int row, int column, PivotCell::Kind kind, const QString& text, int rowSpan, int columnSpan) {
    PivotCell& c = at(row, column);
    c.kind = kind;
    c.text = text;
    c.rowSpan = rowSpan;
    c.columnSpan = columnSpan;
    for (int r = row; r < row + rowSpan; ++r)
        for (int k = column; k < column + columnSpan; ++k)
            if (r != row || k != column)
                at(r, k).covered = true;
}

// The number is kept in value next to its formatted text, so readers of the sheet get the figure
// itself as well as the text.
void PivotSheet::putNumber(int row, int column, PivotCell::Kind kind, double value, const QString& format) {
    put(row, column, kind, FormatPivotNumber(value, format));
    at(row, column).value = value;
}

QStringList PivotSheet::rowTexts(int row) const {
    QStringList texts;
    for (int c = 0; c < m_columns; ++c)
        texts << (cell(row, c).covered ? QString() : cell(row, c).text);
    return texts;
}

PivotSheet PivotSheet::fromMap(const PivotMap& map, const Options& options) {
    PivotSheet s;
    // A map that is not ready gives a default sheet with zero rows and columns, so
    // footerRowCount() reports 0.
    if (!map.isReady())
        return s;
    const PivotCube& cube = *map.cube();
    const QStringList rowDims = map.rows();
    const QStringList columnDims = map.columns();
    const int measures = map.measureCount();
    const int rowLevels = int(rowDims.size());
    const int columnLevels = int(columnDims.size());
    const bool bodyRows = rowLevels > 0;
    const bool totalColumns = columnLevels > 0;
    // There is one leaf column per measure under each column combination: 3 combinations and 2
    // measures give 6 leaves, with measure m of combination c at first + c * measures + m.
    const int leaves = map.columnCount() * measures;

    // There is one header row per column level plus the name row. At least one header column
    // always exists, because the column-level names and the total label need a place even with no
    // row level.
    s.m_headerRows = columnLevels + 1;
    s.m_headerColumns = qMax(rowLevels, 1);
    // Row-total columns, one per measure, are added only when there is a column level. With 2 row
    // levels, 3 column combinations and 2 measures the width is 2 + 6 + 2 = 10.
    s.m_columns = s.m_headerColumns + leaves + (totalColumns ? measures : 0);
    // Body rows exist only when there are row levels. Without them, the rows are the header rows
    // and the single column-total row.
    s.m_rows = s.m_headerRows + (bodyRows ? map.rowCount() : 0) + 1;
    s.m_cells.assign(size_t(s.m_rows * s.m_columns), PivotCell{});
    auto nameText = [&](const QString& name) { return options.showDimensionNames ? name : QString(); };

    // Column levels: the dimension's name in the corner, members spanning their leaves.
    const int first = s.m_headerColumns;
    // For each column level, the dimension name spans every header column of that row. Each run of
    // combinations that share members of levels 0 to level becomes one header spanning n ×
    // measures columns.
    for (int level = 0; level < columnLevels; ++level) {
        s.put(level, 0, PivotCell::DimensionName, nameText(columnDims.at(level)), 1, s.m_headerColumns);
        for (int c = 0; c < map.columnCount();) {
            const int n = runLength(c, map.columnCount(), level,
                                    [&](int i) -> const std::vector<int>& { return map.columnKey(i); });
            s.put(level, first + c * measures, PivotCell::ColumnHeader, map.columnMember(c, level), 1, n * measures);
            c += n;
        }
    }
    // The row-total label spans all column-level rows and one column per measure, and sits above
    // the measure names of the name row.
    if (totalColumns)
        s.put(0, first + leaves, PivotCell::TotalHeader, PivotTexts::RowTotalName(), columnLevels, measures);

    // The name row: row dimensions, then the measure of every leaf.
    const int nameRow = columnLevels;
    for (int level = 0; level < rowLevels; ++level)
        s.put(nameRow, level, PivotCell::DimensionName, nameText(rowDims.at(level)));
    // The loop also runs over the row-total columns, and leaf % measures cycles through the
    // measures: with 2 measures, leaf 5 shows measure 1.
    for (int leaf = 0; leaf < leaves + (totalColumns ? measures : 0); ++leaf)
        s.put(nameRow, first + leaf, PivotCell::ColumnHeader, cube.measures().at(leaf % measures).fieldName);

    // One row per row combination.
    if (bodyRows) {
        for (int r = 0; r < map.rowCount(); ++r) {
            const int row = s.m_headerRows + r;
            for (int level = 0; level < rowLevels; ++level) {
                // A row member is written only at the first row of its run and spans the run
                // downward. The later rows of that run are covered by this span, so they are
                // skipped.
                const bool startsRun = r == 0 || !std::equal(map.rowKey(r).begin(), map.rowKey(r).begin() + level + 1,
                                                             map.rowKey(r - 1).begin());
                if (!startsRun)
                    continue;
                const int n = runLength(r, map.rowCount(), level,
                                        [&](int i) -> const std::vector<int>& { return map.rowKey(i); });
                s.put(row, level, PivotCell::RowHeader, map.rowMember(r, level), n, 1);
            }
            // Without a fact and with showZeroCells off, the cell is not written and stays Blank
            // with a null value.
            for (int c = 0; c < map.columnCount(); ++c)
                for (int m = 0; m < measures; ++m)
                    if (map.hasCell(r, c) || options.showZeroCells)
                        s.putNumber(row, first + c * measures + m, PivotCell::Value, map.cell(r, c, m),
                                    cube.measures().at(m).format);
            if (totalColumns)
                for (int m = 0; m < measures; ++m)
                    s.putNumber(row, first + leaves + m, PivotCell::Total, map.rowTotal(r, m),
                                cube.measures().at(m).format);
        }
    }

    // The column totals.
    const int last = s.m_rows - 1;
    // The column-total label fills every header column of the last row.
    s.put(last, 0, PivotCell::TotalHeader, PivotTexts::ColumnTotalName(), 1, s.m_headerColumns);
    for (int c = 0; c < map.columnCount(); ++c)
        for (int m = 0; m < measures; ++m)
            s.putNumber(last, first + c * measures + m, PivotCell::Total, map.columnTotal(c, m),
                        cube.measures().at(m).format);
    // Grand totals are written only where the row-total columns exist, at the crossing of the last
    // row with those columns.
    if (totalColumns)
        for (int m = 0; m < measures; ++m)
            s.putNumber(last, first + leaves + m, PivotCell::Total, map.grandTotal(m), cube.measures().at(m).format);
    return s;
}

} // namespace vak
