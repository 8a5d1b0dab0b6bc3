#include "platform/ui/DefaultButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace vak {

namespace {

// Sees the Return and Enter keys that no control of the window used.
class DefaultButtonFilter : public QObject {
public:
    DefaultButtonFilter(QWidget* window, QPushButton* button) : QObject(window), m_window(window), m_button(button) {
        setObjectName(QStringLiteral("DefaultButtonFilter"));
    }

    QPushButton* button() const { return m_button; }
    void setButton(QPushButton* button) { m_button = button; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        const Qt::KeyboardModifiers held = key->modifiers();
        if (held != Qt::NoModifier && !(held == Qt::KeypadModifier && key->key() == Qt::Key_Enter))
            return false;
        QPushButton* target = m_button;
        // A push button with the focus gets the key: an auto-default or default one has clicked itself
        // before the key reached the window, so a focused one seen here is neither and is clicked now.
        if (auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
            focused && focused->window() == m_window)
            target = focused;
        if (!target || !target->isVisible())
            return false;
        if (target->isEnabled())
            target->click();
        return true;
    }

private:
    QWidget* m_window;
    QPointer<QPushButton> m_button;
};

DefaultButtonFilter* filterOf(const QWidget* window) {
    return window ? window->findChild<DefaultButtonFilter*>(QStringLiteral("DefaultButtonFilter"),
                                                            Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void SetDefaultButton(QWidget* window, QPushButton* button) {
    if (!window)
        return;
    if (QPushButton* old = DefaultButton(window); old && old != button)
        old->setDefault(false);
    if (DefaultButtonFilter* filter = filterOf(window)) {
        filter->setButton(button);
    } else {
        window->installEventFilter(new DefaultButtonFilter(window, button));
    }
    if (button)
        button->setDefault(true);
}

QPushButton* DefaultButton(const QWidget* window) {
    const DefaultButtonFilter* filter = filterOf(window);
    return filter ? filter->button() : nullptr;
}

} // namespace vak
