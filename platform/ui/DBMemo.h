#pragma once
// A multi-line text bound to a field: follows the dataset, puts it in edit state when the user
// types and writes the text through the field's checks when the focus leaves (a refused text
// keeps the focus) and when the dataset ends the edit from code. Esc gives back the field's value.
#include <QPlainTextEdit>

namespace vak {

class DataSet;
class Field;
class FieldLink;

class DBMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setDataField(const QString& fieldName);
    QString dataField() const;
    Field* field() const;
    FieldLink* link() const { return m_link; }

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
    void onTextChanged();

    FieldLink* m_link;
    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace vak
