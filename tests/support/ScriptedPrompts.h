#pragma once
// A Prompts implementation for tests: answers come from queues, everything asked is recorded.
#include "platform/ui/Prompts.h"

#include <QList>
#include <QQueue>

namespace vaktest {

class ScriptedPrompts : public vak::Prompts {
public:
    struct Asked {
        QString kind; // "message", "show", "input", "open", "save", "folder", "url"
        QString text;
        vak::DialogType type = vak::DialogType::Custom;
        int buttons = 0;
        int helpContext = 0;
    };

    // Installs itself for its lifetime.
    ScriptedPrompts();
    ~ScriptedPrompts() override;

    // Answers in order; when a queue is empty: message boxes answer mrOk/mrYes (first button of
    // the set), input boxes cancel, file choosers cancel.
    QQueue<int> messageAnswers;
    QQueue<QString> inputAnswers; // a null QString cancels
    QQueue<QString> fileAnswers;
    QQueue<int> filterAnswers; // filter entry (1-based) picked with a save-and-filter answer; empty: 1
    bool ctrl = false;
    bool debugger = false;
    QDateTime clock; // invalid = real time
    bool urlResult = true;
    // URLs go to the desktop's opener, as in the program (urlResult is then not used).
    bool desktopUrls = false;

    QList<Asked> asked;
    QList<QUrl> openedUrls;
    QString lastFolder; // start folder and filter of the last file chooser
    QString lastFilter;

    // Texts of everything asked, in order.
    QStringList texts() const;
    QString lastText() const { return asked.isEmpty() ? QString() : asked.last().text; }

    int messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                  int& filterIndex) override;
    QString folderName(const QString& caption, const QString& folder) override;
    bool ctrlHeld() override { return ctrl; }
    bool debuggerAttached() override { return debugger; }
    QDateTime now() override;
    bool openUrl(const QUrl& url, const std::function<void()>& failedLater = {}) override;
};

} // namespace vaktest
