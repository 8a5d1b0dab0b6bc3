/*
 * Helpers for survey windows: a window action with a shortcut, a button that mirrors an action,
 * and a wrapper that runs an action and shows its error.
 */
#include "surveys/SurveyWindowParts.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/GradientButton.h"

#include <QAction>
#include <QWidget>

QAction* NewWindowAction(QWidget* window, const QString& caption, const QString& hint,
                         const std::function<void()>& execute, const QKeySequence& shortcut) {
    auto* action = new QAction(caption, window);
    action->setToolTip(hint);
    action->setShortcut(shortcut);
    // WindowShortcut fires only for actions added to the window, which addAction below does; the
    // window also owns the action.
    action->setShortcutContext(Qt::WindowShortcut);
    // execute is copied into the slot, so the caller's function object need not outlive the
    // action.
    QObject::connect(action, &QAction::triggered, window, [execute] { execute(); });
    window->addAction(action);
    return action;
}

vak::GradientButton* NewActionButton(QWidget* parent, QAction* action) {
    auto* button = new vak::GradientButton(action->text(), parent);
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button copies the action's text, hint and enabled state now and again at each change of
    // the action.
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setText(action->text());
        button->setToolTip(action->toolTip());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

bool RunShowingErrors(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const vak::SilentAbort&) {
        return false;
    } catch (...) {
        try {
            // If TranslateKeyViolation throws for the exception, the default dialog shows what it
            // threw; if it returns, nothing more is shown here.
            TVakDataModule::TranslateKeyViolation(std::current_exception());
        } catch (...) {
            ShowDefaultErrorDialog();
        }
        return false;
    }
}
