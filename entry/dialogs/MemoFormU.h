#pragma once
// The notes editor: the caller puts the text into Memo, shows the window modal and, after a modal
// result of OK, reads the text back. Closing after a change other than through its buttons asks
// whether to keep it.
#include "platform/ui/Form.h"

class QKeyEvent;
class QPlainTextEdit;

namespace vak {
class GradientButton;
}

class TMemoForm : public vak::Form {
    Q_OBJECT
public:
    explicit TMemoForm(QWidget* owner = nullptr);

    // Shows text in the editor, modal; true with the edited text in changed when the user confirmed
    // a change. The focus goes back where it was.
    static bool EditText(QWidget* owner, const QString& text, QString& changed);

    QPlainTextEdit* Memo;
    vak::GradientButton* BtnGem;
    vak::GradientButton* BtnCancel;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(int result);

    QString m_shownText;
    bool m_askBeforeClose = true;
};
