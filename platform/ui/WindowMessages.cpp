/*
 * Carries numbered messages to objects that implement MessageReceiver: PostMessage wraps one in a
 * WindowMessageEvent for the event queue, and the receiver's event() passes it to
 * DispatchWindowMessage, which calls windowMessage; SendMessage calls windowMessage directly.
 */
#include "platform/ui/WindowMessages.h"

#include <QCoreApplication>
#include <QObject>

namespace vak {

WindowMessageEvent::WindowMessageEvent(int message, qintptr wParam, qintptr lParam)
    : QEvent(eventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

QEvent::Type WindowMessageEvent::eventType() {
    // The type is registered once, on first use, so every message event and every check compares
    // against the same value; the language initializes the static only once, even across threads.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool PostMessage(QObject* target, int message, qintptr wParam, qintptr lParam) {
    if (!target)
        return false;
    QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
    return true;
}

qintptr SendMessage(QObject* target, int message, qintptr wParam, qintptr lParam) {
    auto* receiver = dynamic_cast<MessageReceiver*>(target);
    return receiver ? receiver->windowMessage(message, wParam, lParam) : 0;
}

bool DispatchWindowMessage(QObject* self, QEvent* event) {
    if (event->type() != WindowMessageEvent::eventType())
        return false;
    auto* e = static_cast<WindowMessageEvent*>(event);
    // The event is claimed even when self takes no messages, so it is not passed on any further.
    if (auto* receiver = dynamic_cast<MessageReceiver*>(self))
        receiver->windowMessage(e->message(), e->wParam(), e->lParam());
    return true;
}

} // namespace vak
