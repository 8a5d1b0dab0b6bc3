#pragma once
// Base of the program's windows: caption, modal result, show/close hooks, close actions (hide or free)
// and numbered window messages. Shown modeless with Show() or modal with ShowModal().
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowMessages.h"

#include <QApplication>
#include <QDialog>
#include <typeinfo>

namespace vak {

enum class CloseAction { None, Hide, Free, Minimize };

class Form : public QDialog, public MessageReceiver {
    Q_OBJECT
public:
    explicit Form(QWidget* owner = nullptr);
    ~Form() override;

    int ShowModal();
    void Show();
    void Close() { close(); }

    int ModalResult() const { return m_modalResult; }
    // A result other than mrNone closes a modal window.
    void setModalResult(int result);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }

    // The form's component name (used for per-form settings such as the window position).
    QString formName() const { return objectName(); }

    // True once the window has been closed with the free action (it is deleted when control
    // returns to the event loop).
    bool isBeingDestroyed() const { return m_beingDestroyed; }
    bool isShowingModal() const { return m_inModalLoop; }

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

signals:
    void closed();

protected:
    // Hooks in the order the window lives through them.
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& canClose) { Q_UNUSED(canClose); }
    virtual void FormClose(CloseAction& action) { Q_UNUSED(action); }

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    int m_modalResult = mrNone;
    bool m_closing = false;
    bool m_inModalLoop = false;
    bool m_beingDestroyed = false;
};

// The first top-level window whose class is exactly F (not a subclass) and that is not being
// destroyed.
template <class F> F* FindForm() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (typeid(*w) != typeid(F))
            continue;
        if (auto* form = dynamic_cast<Form*>(w); form && form->isBeingDestroyed())
            continue;
        return static_cast<F*>(w);
    }
    return nullptr;
}

} // namespace vak
