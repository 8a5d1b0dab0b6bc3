#pragma once
// How the data-aware controls tell the user that a value or a move was refused: the message of
// the dataset layer's exception in an error box of the prompt service, shown once control is back
// in the event loop (never inside a focus change or a mouse press), and then a follow-up such as
// giving the focus back to the refusing editor.
#include <QString>

#include <exception>
#include <functional>

class QObject;

namespace vak {

// The user's message of an exception thrown by a field check, an event handler or the dataset;
// empty for a silent abort.
QString refusalMessage(const std::exception& error);

// Shows the message (nothing for an empty one), over the window of `context` when it is a widget,
// and then runs `after`, both later in the event loop and only while `context` lives.
void showRefusalLater(QObject* context, const QString& message, std::function<void()> after = {});

} // namespace vak
