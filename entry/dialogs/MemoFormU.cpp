/*
 * A notes editor. FormShow keeps the text as it was shown, and FormCloseQuery compares the text
 * against it on close. A close with changed text that does not come through a button asks
 * Yes/No/Cancel. Yes counts as OK and No as cancel, and Cancel keeps the window open. Both buttons
 * clear the ask flag first, so they close without asking. EditText wraps the whole round trip
 * modal.
 */
#include "entry/dialogs/MemoFormU.h"

#include "entry/FocusKeeper.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <QVBoxLayout>
#include <memory>

TMemoForm::TMemoForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("MemoForm"));
    setCaption(QStringLiteral("Bemærkninger"));
    resize(520, 340);

    Memo = new QPlainTextEdit(this);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The form watches the memo's key events through eventFilter below.
    Memo->installEventFilter(this);
    BtnGem = new vak::GradientButton(QStringLiteral("&Gem"), this);
    BtnCancel = new vak::GradientButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnGem);
    buttons->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Memo, 1);
    layout->addLayout(buttons);

    connect(BtnGem, &QPushButton::clicked, this, [this] { finish(vak::mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { finish(vak::mrCancel); });
}

void TMemoForm::finish(int result) {
    m_askBeforeClose = false;
    setModalResult(result);
    // Shown modal, the modal result alone is left to end the show; shown modeless, the window
    // closes itself.
    if (!isShowingModal())
        Close();
}

void TMemoForm::FormShow() {
    m_shownText = Memo->toPlainText();
    vak::CentreOnMainWindow(this);
    Memo->setFocus();
}

void TMemoForm::FormCloseQuery(bool& canClose) {
    // No question once a button has chosen, or when the text is unchanged.
    if (!m_askBeforeClose || Memo->toPlainText() == m_shownText)
        return;
    switch (vak::MessageDlg(QStringLiteral("Skal ændringerne gemmes?"), vak::DialogType::Confirmation,
                            vak::mbYesNoCancel)) {
    case vak::mrYes:
        m_askBeforeClose = false;
        setModalResult(vak::mrOk);
        break;
    case vak::mrNo:
        m_askBeforeClose = false;
        setModalResult(vak::mrCancel);
        break;
    default:
        canClose = false;
        break;
    }
}

void TMemoForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        BtnCancel->click(); // the cancel button answers Esc
        return;
    }
    vak::Form::keyPressEvent(event);
}

bool TMemoForm::eventFilter(QObject* watched, QEvent* event) {
    // Releasing Esc inside the memo goes through Close, and so through FormCloseQuery, which asks
    // about a changed text.
    if (watched == Memo && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && isVisible())
        Close();
    return vak::Form::eventFilter(watched, event);
}

bool TMemoForm::EditText(QWidget* owner, const QString& text, QString& changed) {
    vak::FocusKeeper focus;
    // The unique_ptr frees the form whenever EditText returns, including the early return.
    auto memo = std::make_unique<TMemoForm>(owner);
    memo->Memo->setPlainText(text);
    if (memo->ShowModal() != vak::mrOk)
        return false;
    changed = memo->Memo->toPlainText();
    // OK with the text left as it was still returns false.
    return changed != text;
}
