#pragma once
// Gives the focus back to the widget that had it once a modal window opened in between has
// closed (the offscreen and some desktop platforms leave it nowhere).
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace vak {

class FocusKeeper {
public:
    FocusKeeper() : m_focus(QApplication::focusWidget()) {}
    ~FocusKeeper() {
        if (!m_focus)
            return;
        QWidget* window = m_focus->window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        m_focus->setFocus();
    }
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    QPointer<QWidget> m_focus;
};

} // namespace vak
