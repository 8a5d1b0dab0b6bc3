#include "platform/ui/Form.h"

#include "platform/ui/ScreenFit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QShowEvent>

namespace vak {

Form::Form(QWidget* owner) : QDialog(owner) {
    // A window of its own (not a tool window): title bar with the usual buttons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    ScreenFit::install();
}

Form::~Form() = default;

int Form::ShowModal() {
    m_modalResult = mrNone;
    m_inModalLoop = true;
    // A window that frees itself on close can be gone when its loop returns (its deferred delete may
    // run inside a loop nested in the caller's).
    const QPointer<Form> self(this);
    const int result = exec();
    if (self)
        m_inModalLoop = false;
    return result;
}

void Form::Show() {
    show();
    raise();
    activateWindow();
}

void Form::setModalResult(int result) {
    m_modalResult = result;
    if (result != mrNone && m_inModalLoop && !m_closing)
        close();
}

qintptr Form::windowMessage(int, qintptr, qintptr) {
    return 0;
}

bool Form::event(QEvent* event) {
    if (DispatchWindowMessage(this, event))
        return true;
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

void Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void Form::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        m_modalResult = mrNone;
        event->ignore();
        return;
    }
    CloseAction action = CloseAction::Hide;
    FormClose(action);
    if (action == CloseAction::None) {
        m_modalResult = mrNone;
        event->ignore();
        return;
    }
    event->accept();
    m_closing = true;
    if (action == CloseAction::Minimize && !m_inModalLoop) {
        showMinimized();
    } else {
        QDialog::done(m_modalResult == mrNone ? mrCancel : m_modalResult);
    }
    m_closing = false;
    emit closed();
    if (action == CloseAction::Free) {
        m_beingDestroyed = true;
        deleteLater();
    }
}

void Form::keyPressEvent(QKeyEvent* event) {
    // Esc and Enter do nothing by themselves; windows that want them bind them as actions.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Form::done(int result) {
    // accept()/reject() and a modal result end up here: close through the hooks.
    m_modalResult = result;
    if (!m_closing)
        close();
}

} // namespace vak
