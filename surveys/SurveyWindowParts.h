#pragma once
// Small parts the survey windows share: actions added to a window and the house buttons that run
// them.
#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QWidget;
namespace vak {
class GradientButton;
}

// An action of the window (its shortcut works anywhere in it) with a hint, running execute.
QAction* NewWindowAction(QWidget* window, const QString& caption, const QString& hint,
                         const std::function<void()>& execute, const QKeySequence& shortcut = {});

// A house button that runs the action and follows its caption and enabled state.
vak::GradientButton* NewActionButton(QWidget* parent, QAction* action);

// Runs the action; an error is shown in the default error dialog, a key violation with the program's
// own text, and a silent abort shows nothing. False when the action failed.
bool RunShowingErrors(const std::function<void()>& action);
