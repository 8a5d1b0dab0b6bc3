#pragma once
// A multi-line text bound to a field: follows the dataset, puts it in edit state when the user
// types and writes the text through the field's checks when the focus leaves (a refused text
// keeps the focus) and when the dataset ends the edit from code. Esc gives back the field's value.
#include "platform/ui/DataAwareControl.h"

#include <QPlainTextEdit>

namespace vak {

class DBMemo : public DataAwareEditor<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);

    bool updateRecord() override;

signals:
    void refused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void load() override;

private:
    void onTextChanged();
};

} // namespace vak
