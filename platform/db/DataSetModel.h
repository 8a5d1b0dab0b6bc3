#pragma once
// A Qt table model over any dataset: one column per visible field in field order, display texts
// through the fields' text events, edits through the fields' checks, and the view's current row
// kept in step with the dataset's cursor.
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>

namespace vak {

class DataSet;
class Field;

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet = nullptr, QObject* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const { return m_dataSet; }
    Field* fieldAt(int column) const;
    int columnOf(const Field* field) const; // -1 when the field has no column

    // Keeps the selection model's current row and the dataset's cursor together: moving in the
    // view moves the dataset (posting a pending edit; a refused post keeps the old row), moving
    // the dataset moves the view. A view that moves its current row because the dataset adds or
    // removes a row does not move the dataset: the view follows the dataset's cursor instead.
    void bindSelection(QItemSelectionModel* selection);
    // True while the views hear of a row the dataset added or removed.
    bool changingRows() const { return m_changingRows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Moves the dataset to the row, puts it in edit state and sets the field's text; a refused
    // value (or a refused post of another row) gives false and editRefused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    // A refused edit or move; the message is empty for a silent abort.
    void editRefused(const QString& message);

private:
    void rebuildColumns();
    void onReset();
    void onFieldsChanged();
    void onRowChanged(int row);
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onCurrentRowChanged(int row);
    void onViewCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    bool moveDataSet(int row);
    void syncSelection();

    QPointer<DataSet> m_dataSet;
    QList<Field*> m_columns;
    QPointer<QItemSelectionModel> m_selection;
    QList<QMetaObject::Connection> m_connections;
    bool m_syncing = false;
    bool m_changingRows = false;
};

} // namespace vak
