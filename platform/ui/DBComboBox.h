#pragma once
// A combo box bound to a field, writing the chosen or typed text. Not editable (the default):
// a choice from the list writes at once and a text outside the list shows as no choice.
// Editable: typing puts the dataset in edit state and the text is written on Enter, when the
// focus leaves (a refused text keeps the focus) and when the dataset ends the edit from code.
#include <QComboBox>

namespace vak {

class DataSet;
class Field;
class FieldLink;

class DBComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setDataField(const QString& fieldName);
    QString dataField() const;
    Field* field() const;
    FieldLink* link() const { return m_link; }

    void setItems(const QStringList& items);
    QStringList items() const;

    bool isDirty() const { return m_dirty; }
    bool updateRecord();
    void reset();

signals:
    void refused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    bool write(const QString& text);
    void onActivated(int index);
    void onTextEdited();

    FieldLink* m_link;
    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace vak
