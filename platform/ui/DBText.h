#pragma once
// A label showing a field's display text in the dataset's current row.
#include <QLabel>

namespace vak {

class DataSet;
class Field;
class FieldLink;

class DBText : public QLabel {
    Q_OBJECT
public:
    explicit DBText(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setDataField(const QString& fieldName);
    QString dataField() const;
    Field* field() const;

private:
    FieldLink* m_link;
};

} // namespace vak
