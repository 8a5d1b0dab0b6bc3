#pragma once
// Arranges a cube's dimensions in row and column levels and sums its measures per row and column:
// the row and column member combinations, cells, and totals per row, per column and overall.
#include "platform/pivot/PivotCube.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

namespace vak {

enum class PivotAxis { None, Rows, Columns };

class PivotMap : public QObject {
    Q_OBJECT
public:
    explicit PivotMap(PivotCube* cube, QObject* parent = nullptr);

    PivotCube* cube() const { return m_cube; }

    // Levels by dimension name, outermost first.
    QStringList rows() const { return m_rows; }
    QStringList columns() const { return m_columns; }
    void setRows(const QStringList& dimensions);
    void setColumns(const QStringList& dimensions);
    // Puts a dimension at a level position of an axis (-1: last), taking it from where it was;
    // PivotAxis::None takes it out of the map. Unknown names throw PivotError.
    void placeDimension(const QString& dimension, PivotAxis axis, int position = -1);
    PivotAxis axisOf(const QString& dimension) const;

    // Rows without any fact are left out; otherwise every combination of the row members shows.
    bool hideEmptyRows() const { return m_hideEmptyRows; }
    void setHideEmptyRows(bool hide);

    // --- the arrangement (empty while the cube is inactive). A combination holds one member
    // index per level; with no level on an axis there is one empty combination.
    bool isReady() const { return m_ready; }
    int rowCount() const { return int(m_rowKeys.size()); }
    int columnCount() const { return int(m_columnKeys.size()); }
    const std::vector<int>& rowKey(int row) const { return m_rowKeys.at(size_t(row)); }
    const std::vector<int>& columnKey(int column) const { return m_columnKeys.at(size_t(column)); }
    QString rowMember(int row, int level) const;
    QString columnMember(int column, int level) const;
    int measureCount() const;

    bool hasCell(int row, int column) const;
    double cell(int row, int column, int measure) const;
    double rowTotal(int row, int measure) const;
    double columnTotal(int column, int measure) const;
    double grandTotal(int measure) const;

signals:
    // The levels or the figures changed.
    void changed();

private:
    void rebuild();
    std::vector<int> dimensionIndexes(const QStringList& names) const;
    std::vector<std::vector<int>> allCombinations(const std::vector<int>& dims) const;

    QPointer<PivotCube> m_cube;
    QStringList m_rows;
    QStringList m_columns;
    bool m_hideEmptyRows = false;

    bool m_ready = false;
    std::vector<std::vector<int>> m_rowKeys;
    std::vector<std::vector<int>> m_columnKeys;
    std::vector<int> m_rowDims;
    std::vector<int> m_columnDims;
    QHash<qint64, std::vector<double>> m_cells; // row * columnCount + column
    std::vector<std::vector<double>> m_rowTotals;
    std::vector<std::vector<double>> m_columnTotals;
    std::vector<double> m_grandTotals;
};

} // namespace vak
