/*
 * Lays a cube's facts out as a table. Row and column levels are lists of dimension names, and each
 * row or column is a key holding one member index per level. rebuild runs on every setter and
 * whenever the cube activates or deactivates. It sums the measures of facts that share a row key
 * and a column key, and derives the row, column and grand totals from those sums. changed is
 * emitted at the end of each rebuild that completes, even when the inactive cube leaves everything
 * empty. Cells are stored sparsely, keyed by row × columnCount + column.
 */
#include "platform/pivot/PivotMap.h"

#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotTexts.h"

#include <algorithm>
#include <map>
#include <set>

namespace vak {

PivotMap::PivotMap(PivotCube* cube, QObject* parent) : QObject(parent), m_cube(cube) {
    connect(cube, &PivotCube::activeChanged, this, &PivotMap::rebuild);
    rebuild();
}

// With a cube, an unknown name throws before anything is stored, so the old levels stay. Without a
// cube, the names are stored unchecked.
void PivotMap::setRows(const QStringList& dimensions) {
    if (m_cube)
        dimensionIndexes(dimensions);
    m_rows = dimensions;
    rebuild();
}

void PivotMap::setColumns(const QStringList& dimensions) {
    if (m_cube)
        dimensionIndexes(dimensions);
    m_columns = dimensions;
    rebuild();
}

void PivotMap::setHideEmptyRows(bool hide) {
    m_hideEmptyRows = hide;
    rebuild();
}

PivotAxis PivotMap::axisOf(const QString& dimension) const {
    if (m_rows.contains(dimension, Qt::CaseInsensitive))
        return PivotAxis::Rows;
    if (m_columns.contains(dimension, Qt::CaseInsensitive))
        return PivotAxis::Columns;
    return PivotAxis::None;
}

// The name is resolved to the cube's own spelling and removed from whichever axis holds it.
// Example: rows [A,B,C] with A dropped at position 2 (before C as shown) become [B,C], the
// position becomes 1, and the result is [B,A,C]. A position of -1 or past the end appends; None
// only removes.
void PivotMap::placeDimension(const QString& dimension, PivotAxis axis, int position) {
    const int index = m_cube ? m_cube->dimensionIndex(dimension) : -1;
    if (index < 0)
        throw PivotError(PivotTexts::UnknownDimension().arg(dimension));
    const QString name = m_cube->dimensions().at(index).name;
    for (QStringList* list : {&m_rows, &m_columns}) {
        const int at = int(list->indexOf(name));
        if (at >= 0) {
            list->removeAt(at);
            // Moving within the same axis: the position counts the levels as they were shown.
            if (list == (axis == PivotAxis::Rows ? &m_rows : &m_columns) && position > at)
                --position;
        }
    }
    if (axis != PivotAxis::None) {
        QStringList& list = axis == PivotAxis::Rows ? m_rows : m_columns;
        list.insert(position < 0 || position > list.size() ? list.size() : position, name);
    }
    rebuild();
}

QString PivotMap::rowMember(int row, int level) const {
    return m_cube->members(m_rowDims.at(size_t(level))).at(m_rowKeys.at(size_t(row)).at(size_t(level)));
}

QString PivotMap::columnMember(int column, int level) const {
    return m_cube->members(m_columnDims.at(size_t(level))).at(m_columnKeys.at(size_t(column)).at(size_t(level)));
}

int PivotMap::measureCount() const {
    return m_cube ? int(m_cube->measures().size()) : 0;
}

// A missing cell means no fact had that row and column pair; cell then returns 0.
bool PivotMap::hasCell(int row, int column) const {
    return m_cells.contains(qint64(row) * columnCount() + column);
}

double PivotMap::cell(int row, int column, int measure) const {
    const auto it = m_cells.constFind(qint64(row) * columnCount() + column);
    return it == m_cells.constEnd() ? 0.0 : it->at(size_t(measure));
}

double PivotMap::rowTotal(int row, int measure) const {
    return m_rowTotals.at(size_t(row)).at(size_t(measure));
}

double PivotMap::columnTotal(int column, int measure) const {
    return m_columnTotals.at(size_t(column)).at(size_t(measure));
}

double PivotMap::grandTotal(int measure) const {
    return m_grandTotals.at(size_t(measure));
}

std::vector<int> PivotMap::dimensionIndexes(const QStringList& names) const {
    std::vector<int> dims;
    for (const QString& name : names) {
        const int index = m_cube->dimensionIndex(name);
        if (index < 0)
            throw PivotError(PivotTexts::UnknownDimension().arg(name));
        dims.push_back(index);
    }
    return dims;
}

// Builds every combination of members, with the last level varying fastest. Example: 2 and 3
// members give (0,0),(0,1),(0,2),(1,0),… for 6 keys. No levels gives one empty key, and a level
// without members gives none.
std::vector<std::vector<int>> PivotMap::allCombinations(const std::vector<int>& dims) const {
    std::vector<std::vector<int>> keys{{}};
    for (int dim : dims) {
        std::vector<std::vector<int>> longer;
        for (const std::vector<int>& key : keys)
            for (int m = 0; m < m_cube->members(dim).size(); ++m) {
                longer.push_back(key);
                longer.back().push_back(m);
            }
        keys = std::move(longer);
    }
    return keys;
}

void PivotMap::rebuild() {
    m_ready = false;
    m_rowKeys.clear();
    m_columnKeys.clear();
    m_cells.clear();
    m_rowTotals.clear();
    m_columnTotals.clear();
    m_grandTotals.clear();
    // With an inactive cube or no cube, the containers stay empty and m_ready stays false.
    if (m_cube && m_cube->isActive()) {
        // An unknown level name throws here, after the containers were cleared, so the map is left
        // empty and not ready.
        m_rowDims = dimensionIndexes(m_rows);
        m_columnDims = dimensionIndexes(m_columns);
        const size_t measures = size_t(measureCount());
        auto keyOf = [this](int fact, const std::vector<int>& dims) {
            std::vector<int> key;
            for (int d : dims)
                key.push_back(m_cube->member(fact, d));
            return key;
        };
        // Sums per combination pair; member numbers follow value order, so ordered keys do too.
        std::map<std::pair<std::vector<int>, std::vector<int>>, std::vector<double>> sums;
        std::set<std::vector<int>> rowsSeen;
        std::set<std::vector<int>> columnsSeen;
        for (int f = 0; f < m_cube->factCount(); ++f) {
            auto key = std::make_pair(keyOf(f, m_rowDims), keyOf(f, m_columnDims));
            std::vector<double>& sum = sums[key];
            // The first fact for a key zero-fills its sums; for later facts the resize does
            // nothing.
            sum.resize(measures, 0.0);
            for (size_t m = 0; m < measures; ++m)
                sum[m] += m_cube->value(f, int(m));
            rowsSeen.insert(key.first);
            columnsSeen.insert(key.second);
        }
        // Rows either list only the keys that facts produced or every member combination,
        // including empty ones. Columns always come from facts.
        if (m_hideEmptyRows)
            m_rowKeys.assign(rowsSeen.begin(), rowsSeen.end());
        else
            m_rowKeys = allCombinations(m_rowDims);
        m_columnKeys.assign(columnsSeen.begin(), columnsSeen.end());
        // Without facts, each axis gets one empty key, so the table keeps one row and one column.
        if (m_columnKeys.empty())
            m_columnKeys.push_back({});
        if (m_rowKeys.empty())
            m_rowKeys.push_back({});

        std::map<std::vector<int>, int> rowIndex;
        std::map<std::vector<int>, int> columnIndex;
        for (size_t i = 0; i < m_rowKeys.size(); ++i)
            rowIndex[m_rowKeys[i]] = int(i);
        for (size_t i = 0; i < m_columnKeys.size(); ++i)
            columnIndex[m_columnKeys[i]] = int(i);
        m_rowTotals.assign(m_rowKeys.size(), std::vector<double>(measures, 0.0));
        m_columnTotals.assign(m_columnKeys.size(), std::vector<double>(measures, 0.0));
        m_grandTotals.assign(measures, 0.0);
        // Each sum fills its cell and adds to its row, column and grand totals, so totals only
        // ever cover facts that were read.
        for (const auto& [key, sum] : sums) {
            const int r = rowIndex.at(key.first);
            const int c = columnIndex.at(key.second);
            // Example: with 3 columns, row 2 column 1 is stored under 7.
            m_cells.insert(qint64(r) * qint64(m_columnKeys.size()) + c, sum);
            for (size_t m = 0; m < measures; ++m) {
                m_rowTotals[size_t(r)][m] += sum[m];
                m_columnTotals[size_t(c)][m] += sum[m];
                m_grandTotals[m] += sum[m];
            }
        }
        m_ready = true;
    }
    emit changed();
}

} // namespace vak
