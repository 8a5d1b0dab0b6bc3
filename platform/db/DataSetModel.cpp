/*
 * Presents a DataSet as a flat Qt table whose columns are the dataset's visible fields. setDataSet
 * connects the dataset's reset, field, row and cursor signals to handlers that turn each one into
 * the matching model notification. Cells are read through the dataset's text accessors. Writes
 * move the cursor, enter edit state and set the field's text or value, and a thrown error becomes
 * editRefused instead of escaping. bindSelection links a selection model's current index and the
 * dataset cursor both ways. m_syncing stops each side echoing the other, and m_changingRows keeps
 * view moves caused by added or removed rows from moving the dataset.
 */
#include "platform/db/DataSetModel.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"

#include <QFont>
#include <QScopedValueRollback>

namespace vak {

namespace {

QString messageOf(const std::exception& e) {
    // A DataSetError gives its own message; any other exception gives what() decoded as UTF-8.
    if (const auto* d = dynamic_cast<const DataSetError*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent) {
    setDataSet(dataSet);
}

void DataSetModel::setDataSet(DataSet* dataSet) {
    // The reset brackets the whole switch, so views never see new rows with old columns. The old
    // connections go first, so a previous dataset no longer drives this model.
    beginResetModel();
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSet = dataSet;
    if (dataSet) {
        m_connections << connect(dataSet, &DataSet::dataReset, this, &DataSetModel::onReset)
                      << connect(dataSet, &DataSet::fieldsChanged, this, &DataSetModel::onFieldsChanged)
                      << connect(dataSet, &DataSet::rowChanged, this, &DataSetModel::onRowChanged)
                      << connect(dataSet, &DataSet::rowInserted, this, &DataSetModel::onRowInserted)
                      << connect(dataSet, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved)
                      << connect(dataSet, &DataSet::currentRowChanged, this, &DataSetModel::onCurrentRowChanged)
                      << connect(dataSet, &QObject::destroyed, this, [this] {
                             // The dataset's fields are gone already: views asking during the reset
                             // find no columns.
                             m_columns.clear();
                             m_dataSet = nullptr;
                             // Disconnects everything and resets to a model with no rows or
                             // columns.
                             setDataSet(nullptr);
                         });
    }
    rebuildColumns();
    endResetModel();
    // This runs after the reset, so the selection lands on the dataset's current row in the
    // rebuilt model.
    syncSelection();
}

void DataSetModel::rebuildColumns() {
    m_columns.clear();
    if (!m_dataSet)
        return;
    // Columns follow the order of fields(), keeping only visible fields.
    for (Field* f : m_dataSet->fields())
        if (f->visible())
            m_columns.append(f);
}

Field* DataSetModel::fieldAt(int column) const {
    // QList::value gives nullptr for a column out of range, which callers treat as no field.
    return m_columns.value(column);
}

int DataSetModel::columnOf(const Field* field) const {
    return int(m_columns.indexOf(const_cast<Field*>(field)));
}

void DataSetModel::bindSelection(QItemSelectionModel* selection) {
    // All connections from the previous selection model to this model are dropped.
    if (m_selection)
        disconnect(m_selection, nullptr, this, nullptr);
    m_selection = selection;
    if (selection)
        connect(selection, &QItemSelectionModel::currentChanged, this, &DataSetModel::onViewCurrentChanged);
    syncSelection();
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    // A flat table: any valid parent has no children.
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->viewCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    Field* field = fieldAt(index.column());
    if (!m_dataSet || !field || !index.isValid())
        return {};
    try {
        switch (role) {
        case Qt::DisplayRole:
            return m_dataSet->displayTextAt(index.row(), *field);
        case Qt::EditRole:
            return m_dataSet->textAt(index.row(), *field);
        case Qt::TextAlignmentRole:
            return isNumericType(field->dataType()) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                    : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
        }
    } catch (const std::exception& e) {
        // Errors from text events show as "#" followed by the message in the display role and as
        // nothing otherwise, so painting never throws.
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("#") + messageOf(e)) : QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical)
        return QAbstractTableModel::headerData(section, orientation, role);
    Field* field = fieldAt(section);
    if (!field)
        return {};
    if (role == Qt::DisplayRole)
        return field->displayLabel();
    if (role == Qt::FontRole && field->required()) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Field* field = fieldAt(index.column());
    if (!index.isValid() || !field || !m_dataSet)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A cell is editable only when the dataset can be modified and the field is a writable data
    // field.
    if (m_dataSet->canModify() && field->isDataField() && !field->readOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    Field* field = fieldAt(index.column());
    if (role != Qt::EditRole || !field || !m_dataSet || !m_dataSet->isActive())
        return false;
    // An editor closed without a change leaves the row alone.
    if (value.typeId() == QMetaType::QString && value.toString() == m_dataSet->textAt(index.row(), *field))
        return true;
    try {
        // Moving the cursor may post a pending edit on another row, which can throw before this
        // row is touched.
        if (m_dataSet->currentRow() != index.row())
            m_dataSet->setCurrentRow(index.row());
        m_dataSet->edit();
        if (value.typeId() == QMetaType::QString)
            field->setText(value.toString());
        else
            field->setValue(value);
        return true;
    } catch (const SilentAbort&) {
        // A silent abort reports an empty message.
        emit editRefused(QString());
    } catch (const std::exception& e) {
        emit editRefused(messageOf(e));
    }
    return false;
}

void DataSetModel::onReset() {
    beginResetModel();
    endResetModel();
    syncSelection();
}

void DataSetModel::onFieldsChanged() {
    beginResetModel();
    rebuildColumns();
    endResetModel();
    syncSelection();
}

void DataSetModel::onRowChanged(int row) {
    // The whole row, from the first to the last column, is reported changed.
    if (row >= 0 && !m_columns.isEmpty())
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

void DataSetModel::onRowInserted(int row) {
    // The rollback restores the flag on exit, so onViewCurrentChanged ignores current-index moves
    // made by the view during begin and end.
    const QScopedValueRollback changing(m_changingRows, true);
    beginInsertRows({}, row, row);
    endInsertRows();
}

void DataSetModel::onRowRemoved(int row) {
    const QScopedValueRollback changing(m_changingRows, true);
    beginRemoveRows({}, row, row);
    endRemoveRows();
}

void DataSetModel::onCurrentRowChanged(int) {
    syncSelection();
}

void DataSetModel::syncSelection() {
    // m_syncing stops re-entry from the selection's own currentChanged.
    if (!m_selection || m_syncing || !m_dataSet)
        return;
    const int row = m_dataSet->currentRow();
    const QModelIndex current = m_selection->currentIndex();
    // With no current row or no columns, the view has no current index either.
    if (row < 0 || m_columns.isEmpty()) {
        m_syncing = true;
        m_selection->clearCurrentIndex();
        m_syncing = false;
        return;
    }
    if (current.isValid() && current.row() == row)
        return;
    // The view keeps its column, clamped to the last column: column 7 with 5 columns becomes 4.
    const int column = current.isValid() ? std::min(current.column(), int(m_columns.size()) - 1) : 0;
    m_syncing = true;
    m_selection->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

bool DataSetModel::moveDataSet(int row) {
    try {
        m_dataSet->setCurrentRow(row);
        return true;
    } catch (const SilentAbort&) {
        emit editRefused(QString());
    } catch (const std::exception& e) {
        emit editRefused(messageOf(e));
    }
    return false;
}

void DataSetModel::onViewCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (m_syncing || !m_dataSet || !m_dataSet->isActive() || !current.isValid())
        return;
    // A view leaves a removed row on its own; the dataset's cursor, told next, decides where it goes.
    if (m_changingRows || current.row() == m_dataSet->currentRow())
        return;
    m_syncing = true;
    // m_syncing is set around the move, so the dataset's cursor signal does not reposition the
    // view mid-move.
    const bool moved = moveDataSet(current.row());
    m_syncing = false;
    if (!moved)
        syncSelection();
}

} // namespace vak
