#pragma once
// A map laid out as a sheet of cells, as the grid shows it and the exports write it: column level
// headers with the dimension names at the left, a row of row-dimension and measure names, one row
// per row combination with its members at the left, the row totals at the end of each row and a
// last row of column totals.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace vak {

class PivotMap;

struct PivotCell {
    enum Kind { Blank, DimensionName, ColumnHeader, RowHeader, Value, TotalHeader, Total };
    Kind kind = Blank;
    QString text;
    QVariant value; // the number of a value or total cell; null elsewhere
    int rowSpan = 1;
    int columnSpan = 1;
    bool covered = false; // inside another cell's span
};

class PivotSheet {
public:
    struct Options {
        bool showZeroCells = true; // cells without facts show 0, else stay empty
        bool showDimensionNames = true;
    };

    PivotSheet() = default;
    // An empty sheet while the map is not ready.
    static PivotSheet fromMap(const PivotMap& map, const Options& options);

    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    int headerRowCount() const { return m_headerRows; }       // rows above the row combinations
    int headerColumnCount() const { return m_headerColumns; } // columns of row members
    int footerRowCount() const { return m_rows > 0 ? 1 : 0; } // the column totals
    const PivotCell& cell(int row, int column) const { return m_cells[size_t(row * m_columns + column)]; }
    // The texts of one row, covered cells as empty texts.
    QStringList rowTexts(int row) const;

private:
    PivotCell& at(int row, int column) { return m_cells[size_t(row * m_columns + column)]; }
    void put(int row, int column, PivotCell::Kind kind, const QString& text, int rowSpan = 1, int columnSpan = 1);
    void putNumber(int row, int column, PivotCell::Kind kind, double value, const QString& format);

    int m_rows = 0;
    int m_columns = 0;
    int m_headerRows = 0;
    int m_headerColumns = 0;
    std::vector<PivotCell> m_cells;
};

} // namespace vak
