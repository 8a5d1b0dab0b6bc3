#pragma once
// A line edit bound to a field: shows the field's display text (its edit text while focused),
// follows the field's edit mask, puts the dataset in edit state when the user types, and writes
// the text through the field's checks on Enter, when the focus leaves and when the dataset ends the
// edit (a post or move from code); a refused text keeps the focus in the edit, or stops the post or
// move. Esc gives back the field's value.
#include "platform/ui/DataAwareControl.h"
#include "platform/ui/EditMask.h"

#include <QLineEdit>

namespace vak {

class DBEdit : public DataAwareEditor<QLineEdit> {
    Q_OBJECT
public:
    explicit DBEdit(QWidget* parent = nullptr);

    bool updateRecord() override;

signals:
    void refused(const QString& message);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void load() override;

private:
    void onTextEdited();

    EditMask m_mask;
};

} // namespace vak
