#pragma once
// A line edit bound to a field: shows the field's display text (its edit text while focused),
// follows the field's edit mask, puts the dataset in edit state when the user types, and writes
// the text through the field's checks on Enter, when the focus leaves and when the dataset ends the
// edit (a post or move from code); a refused text keeps the focus in the edit, or stops the post or
// move. Esc gives back the field's value.
#include "platform/ui/EditMask.h"

#include <QLineEdit>

namespace vak {

class DataSet;
class Field;
class FieldLink;

class DBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    void setDataField(const QString& fieldName);
    QString dataField() const;
    Field* field() const;
    FieldLink* link() const { return m_link; }

    // True while typed text waits to be written.
    bool isDirty() const { return m_dirty; }
    // Writes waiting text through the field; false when it was refused.
    bool updateRecord();
    // Shows the field's value again, dropping typed text.
    void reset();

signals:
    void refused(const QString& message);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void load();
    void onTextEdited();

    FieldLink* m_link;
    EditMask m_mask;
    bool m_dirty = false;
    bool m_loading = false;
};

} // namespace vak
