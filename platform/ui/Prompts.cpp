/*
 * Routes every prompt through one Prompts object, either the installed one or a static
 * DesktopPrompts, and picks the window each Qt dialog opens over. PromptOwner instances form a
 * stack through g_owner: each saves the previous owner and restores it when destroyed, so they
 * must end in reverse order of creation, as scoped objects do. DesktopPrompts builds a message box
 * from a button bit set, widens it to fit the caption, converts carriage-return line breaks, and
 * shows the box again each time its help button is pressed. The help handler is process-wide and
 * shared by every box.
 */
#include "platform/ui/Prompts.h"

#include "platform/ui/DesktopOpener.h"
#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vak {

namespace {
// Not owned; the caller keeps it alive for as long as it is installed.
Prompts* g_installed = nullptr;
std::function<void(int)> g_helpHandler;
// Held by QPointer, so if the owner window is deleted while its PromptOwner lives, prompts fall
// back to the active or modal window.
QPointer<QWidget> g_owner;

QWidget* dialogParent() {
    return PromptOwner::current();
}

// Whether the window is the modal window or one of its own windows, which the modal window leaves usable.
bool usableBeside(const QWidget* window, const QWidget* modal) {
    // Walks up from the window through the windows of its parents. For example, a tool window
    // whose parent is the modal dialog counts, while an unrelated main window does not.
    for (const QWidget* w = window; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
        if (w == modal)
            return true;
    return false;
}

// The program's texts break lines with a carriage return alone; Qt breaks them on line feeds.
QString displayText(const QString& text) {
    QString shown = text;
    // CR LF is replaced first, so it becomes one line break rather than two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString captionFor(DialogType type) {
    switch (type) {
    case DialogType::Warning:
        return QStringLiteral("Advarsel");
    case DialogType::Error:
        return QStringLiteral("Fejl");
    case DialogType::Information:
        return QStringLiteral("Information");
    case DialogType::Confirmation:
        return QStringLiteral("Bekræft");
    case DialogType::Custom:
        break;
    }
    // Custom boxes take the application name as their caption.
    return QApplication::applicationName();
}

// A box only as wide as a short text would leave its title bar too little room for the caption.
void makeRoomForCaption(QMessageBox& box) {
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(ScreenFit::captionWidth(&box), 0), grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::Icon iconFor(DialogType type) {
    switch (type) {
    case DialogType::Warning:
        return QMessageBox::Warning;
    case DialogType::Error:
        return QMessageBox::Critical;
    case DialogType::Information:
        return QMessageBox::Information;
    case DialogType::Confirmation:
        return QMessageBox::Question;
    case DialogType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

PromptOwner::PromptOwner(QWidget* owner) : m_previous(g_owner) {
    // A null owner keeps the current one. The destructor still restores the saved owner, so the
    // pair stays balanced.
    if (owner)
        g_owner = owner;
}

PromptOwner::~PromptOwner() {
    g_owner = m_previous;
}

QWidget* PromptOwner::current() {
    // A hidden owner is passed over, so a prompt asked from a window not yet shown, or already
    // hidden, goes to the active or modal window.
    if (g_owner && g_owner->window()->isVisible())
        return g_owner->window();
    QWidget* active = QApplication::activeWindow();
    QWidget* modal = QApplication::activeModalWidget();
    // The active window is used unless a modal window blocks it. When no window is active, the
    // modal window is used, which may be null.
    if (active && (!modal || usableBeside(active, modal)))
        return active;
    return modal;
}

Prompts& Prompts::instance() {
    static DesktopPrompts desktop;
    // The static desktop instance is constructed on the first call, even when another instance is
    // installed.
    return g_installed ? *g_installed : desktop;
}

void Prompts::setInstance(Prompts* prompts) {
    g_installed = prompts;
}

void Prompts::setHelpHandler(std::function<void(int)> handler) {
    g_helpHandler = std::move(handler);
}

QString Prompts::saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                       int& filterIndex) {
    // The chooser does not say which entry was picked, so the first one is answered.
    filterIndex = 1;
    return saveFileName(caption, folder, filter);
}

int MessageDlg(const QString& text, DialogType type, int buttons, int helpContext) {
    return Prompts::instance().messageDlg(text, type, buttons, helpContext);
}

void ShowMessage(const QString& text) {
    Prompts::instance().showMessage(text);
}

int DesktopPrompts::messageDlg(const QString& text, DialogType type, int buttons, int helpContext) {
    QMessageBox box(iconFor(type), captionFor(type), displayText(text), QMessageBox::NoButton, dialogParent());
    struct Choice {
        int bit;
        const char* caption;
        QMessageBox::ButtonRole role;
        int result;
    };
    // Each bit set in buttons adds one button with its caption, its role and the ModalResult it
    // returns. Buttons are added in the order of this table.
    static const Choice choices[] = {
        {mbYes, "&Ja", QMessageBox::YesRole, mrYes},
        {mbNo, "&Nej", QMessageBox::NoRole, mrNo},
        {mbOK, "OK", QMessageBox::AcceptRole, mrOk},
        {mbCancel, "Annuller", QMessageBox::RejectRole, mrCancel},
        {mbAbort, "&Afbryd", QMessageBox::RejectRole, mrAbort},
        {mbRetry, "&Prøv igen", QMessageBox::AcceptRole, mrRetry},
        {mbIgnore, "&Ignorer", QMessageBox::AcceptRole, mrIgnore},
    };
    QList<QPair<QAbstractButton*, int>> made;
    for (const Choice& c : choices) {
        if (buttons & c.bit)
            made.append({box.addButton(QString::fromUtf8(c.caption), c.role), c.result});
    }
    // When no known bit is set (for example, buttons is mbHelp alone), an OK button is still added
    // so the box can be closed.
    if (made.isEmpty())
        made.append({box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), mrOk});
    QAbstractButton* help =
        (buttons & mbHelp) ? box.addButton(QStringLiteral("&Hjælp"), QMessageBox::HelpRole) : nullptr;
    makeRoomForCaption(box);
    box.exec();
    // Help opens the topic and asks again.
    while (help && box.clickedButton() == help) {
        if (g_helpHandler)
            g_helpHandler(helpContext);
        box.exec();
    }
    for (const auto& [button, result] : made) {
        if (box.clickedButton() == button)
            return result;
    }
    // A box closed without a button answers Cancel if offered, else No, else OK. For example,
    // closing an mbYesNo box gives mrNo.
    return (buttons & mbCancel) ? mrCancel : (buttons & mbNo) ? mrNo : mrOk;
}

void DesktopPrompts::showMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), displayText(text), QMessageBox::Ok,
                    dialogParent());
    makeRoomForCaption(box);
    box.exec();
}

bool DesktopPrompts::inputQuery(const QString& caption, const QString& prompt, QString& value) {
    bool ok = false;
    const QString answer = QInputDialog::getText(dialogParent(), caption, prompt, QLineEdit::Normal, value, &ok);
    // On cancel, value is left as it was.
    if (ok)
        value = answer;
    return ok;
}

QString DesktopPrompts::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter);
}

QString DesktopPrompts::saveFileName(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getSaveFileName(dialogParent(), caption, folder, filter);
}

QString DesktopPrompts::saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                              int& filterIndex) {
    QString selected;
    const QString name = QFileDialog::getSaveFileName(dialogParent(), caption, folder, filter, &selected);
    // The picked entry's 1-based position in the ";;"-separated filter. An entry that is not found
    // gives -1, which is clamped to 0 and answered as 1. For example, picking the second entry of
    // "Text (*.txt);;All (*)" gives 2.
    filterIndex = qMax(0, int(filter.split(QStringLiteral(";;")).indexOf(selected))) + 1;
    return name;
}

QString DesktopPrompts::folderName(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
}

bool DesktopPrompts::ctrlHeld() {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool DesktopPrompts::debuggerAttached() {
    // Linux reports a tracer in /proc/self/status.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!status.atEnd()) {
        const QByteArray line = status.readLine();
        // The number after the 10-character "TracerPid:" prefix is the tracer's process id, and 0
        // means none. Where the file cannot be opened, the answer is false.
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toInt() != 0;
    }
    return false;
}

QDateTime DesktopPrompts::now() {
    return QDateTime::currentDateTime();
}

bool DesktopPrompts::openUrl(const QUrl& url, const std::function<void()>& failedLater) {
    // Only an opener that found nothing to show the page is told; a viewer that ran and failed is not that.
    return OpenWithDesktop(url, [failedLater](OpenerEnd end) {
        if (end == OpenerEnd::NothingToShowIt && failedLater)
            failedLater();
    });
}

} // namespace vak
