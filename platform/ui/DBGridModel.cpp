#include "platform/ui/DBGridModel.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <QBrush>
#include <QHeaderView>

namespace vak {

DBGridModel::DBGridModel(DBGrid* grid) : DataSetModel(nullptr, grid), m_grid(grid) {}

namespace {

QString indicatorText(DataSetState state) {
    switch (state) {
    case DataSetState::Edit:
        return QStringLiteral("I");
    case DataSetState::Insert:
        return QStringLiteral("*");
    default:
        return QString(QChar(0x25B6)); // a right-pointing triangle
    }
}

} // namespace

QVariant DBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role != Qt::DisplayRole)
            return role == Qt::TextAlignmentRole ? QVariant(int(Qt::AlignCenter)) : QVariant();
        const DataSet* ds = dataSet();
        return ds && section == ds->currentRow() ? indicatorText(ds->state()) : QString();
    }
    Field* field = fieldAt(section);
    if (!field)
        return {};
    switch (role) {
    case Qt::FontRole:
        return m_grid->titleAppearance(*field).font;
    case Qt::ForegroundRole: {
        const QColor c = m_grid->titleAppearance(*field).textColor;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor c = m_grid->titleAppearance(*field).background;
        return c.isValid() ? QVariant(QBrush(c)) : QVariant();
    }
    default:
        return DataSetModel::headerData(section, orientation, role);
    }
}

void DBGridModel::updateIndicator() {
    const int row = dataSet() ? dataSet()->currentRow() : -1;
    const int rows = rowCount();
    // The marker column has a fixed width, so only its two sections are repainted. A model-wide
    // headerDataChanged would make every view over the model lay out all its items again (a full
    // repaint of the grid, its scroll bars and its frozen columns on every move).
    QHeaderView* header = m_grid->verticalHeader();
    if (!header->isHidden()) {
        if (m_indicatedRow >= 0 && m_indicatedRow < rows && m_indicatedRow != row)
            header->headerDataChanged(Qt::Vertical, m_indicatedRow, m_indicatedRow);
        if (row >= 0 && row < rows)
            header->headerDataChanged(Qt::Vertical, row, row);
    }
    m_indicatedRow = row;
}

void DBGridModel::updateTitles() {
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace vak
