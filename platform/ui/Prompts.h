#pragma once
// The program's single way to ask the user something, read the Ctrl key, read the clock or hand a
// document to the desktop. Windows call Prompts::instance(); tests install a scripted instance.
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace vak {

// Results of modal windows and message boxes.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

enum class DialogType { Warning, Error, Information, Confirmation, Custom };

// Button sets of a message box (bit set).
enum DialogButton : int {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    // A help button that opens the box's help context and leaves the box open.
    mbHelp = 128,
};
inline constexpr int mbYesNo = mbYes | mbNo;
inline constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr int mbOKCancel = mbOK | mbCancel;

class Prompts {
public:
    virtual ~Prompts() = default;

    // The instance in use; a desktop implementation unless one was installed.
    static Prompts& instance();
    // Installs an instance (not owned); nullptr restores the desktop implementation.
    static void setInstance(Prompts* prompts);
    // What a message box's help button does with its help context; none by default.
    static void setHelpHandler(std::function<void(int helpContext)> handler);

    // A message box of the given type with the given buttons; returns the ModalResult pressed.
    virtual int messageDlg(const QString& text, DialogType type, int buttons, int helpContext = 0) = 0;
    // A plain message box with OK.
    virtual void showMessage(const QString& text) = 0;
    // An input box; false when cancelled. `value` is the start value and receives the answer.
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // File and folder choosers; empty when cancelled.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    // A save chooser that also tells which entry of `filter` (1-based) was picked. The default asks
    // saveFileName and answers the first entry.
    virtual QString saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                          int& filterIndex);
    virtual QString folderName(const QString& caption, const QString& folder) = 0;

    // Whether a Ctrl key is held down now.
    virtual bool ctrlHeld() = 0;
    // Whether a debugger is attached to this process.
    virtual bool debuggerAttached() = 0;
    // Local time now.
    virtual QDateTime now() = 0;
    // Opens a web page or document with the desktop's handler; false when nothing could open it. The
    // handler may find that nothing can show it only after it started: then failedLater is called.
    virtual bool openUrl(const QUrl& url, const std::function<void()>& failedLater = {}) = 0;
};

// Which window the prompts open over. By default the active window, unless a modal window blocks it,
// and then the topmost modal window; while a PromptOwner lives, the window that asks. The active window
// alone is not enough: right after a window opens or a box closes, the window system may not have
// activated the asking window yet, and a box without an owner is placed wherever the window system
// likes rather than centred on its window.
class PromptOwner {
public:
    explicit PromptOwner(QWidget* owner);
    ~PromptOwner();
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;

    // The window a prompt asked now belongs to; none when no window shows.
    static QWidget* current();

private:
    QPointer<QWidget> m_previous;
};

// Shorthands over Prompts::instance().
int MessageDlg(const QString& text, DialogType type, int buttons, int helpContext = 0);
void ShowMessage(const QString& text);

// The desktop implementation: Qt dialogs with Danish buttons.
class DesktopPrompts : public Prompts {
public:
    int messageDlg(const QString& text, DialogType type, int buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                  int& filterIndex) override;
    QString folderName(const QString& caption, const QString& folder) override;
    bool ctrlHeld() override;
    bool debuggerAttached() override;
    QDateTime now() override;
    bool openUrl(const QUrl& url, const std::function<void()>& failedLater = {}) override;
};

} // namespace vak
