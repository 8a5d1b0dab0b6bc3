#pragma once
// Numbered window messages between windows: PostMessage queues one, SendMessage delivers it at once.
#include <QEvent>
#include <QtGlobal>

class QObject;

namespace vak {

inline constexpr int WM_USER = 1024;

// A window that takes numbered messages.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // Returns a result for SendMessage; the result of a posted message is dropped.
    virtual qintptr windowMessage(int message, qintptr wParam, qintptr lParam) = 0;
};

// The queued form of a message.
class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(int message, qintptr wParam, qintptr lParam);
    static QEvent::Type eventType();
    int message() const { return m_message; }
    qintptr wParam() const { return m_wParam; }
    qintptr lParam() const { return m_lParam; }

private:
    int m_message;
    qintptr m_wParam;
    qintptr m_lParam;
};

// Queues the message for the target; false when the target is null.
bool PostMessage(QObject* target, int message, qintptr wParam = 0, qintptr lParam = 0);
// Delivers the message now; 0 when the target takes no messages.
qintptr SendMessage(QObject* target, int message, qintptr wParam = 0, qintptr lParam = 0);
// For event() overrides: delivers a queued message to `self`; true when the event was one.
bool DispatchWindowMessage(QObject* self, QEvent* event);

} // namespace vak
