#pragma once
// Collects, instead of showing, the warning boxes (OK only) of the rules that run while the object
// lives, so that a routine can report them in its own error message; everything else the rules ask
// goes to the prompt service that was in use before.
#include "platform/ui/Prompts.h"

#include <QStringList>

class WarningCapture : public vak::Prompts {
public:
    WarningCapture();
    ~WarningCapture() override;
    WarningCapture(const WarningCapture&) = delete;
    WarningCapture& operator=(const WarningCapture&) = delete;

    // The texts collected so far, oldest first.
    const QStringList& warnings() const { return m_warnings; }
    // Forgets the texts collected so far.
    void clear() { m_warnings.clear(); }

    int messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext = 0) override;
    void showMessage(const QString& text) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString folderName(const QString& caption, const QString& folder) override;
    bool ctrlHeld() override;
    bool debuggerAttached() override;
    QDateTime now() override;
    bool openUrl(const QUrl& url, const std::function<void()>& failedLater = {}) override;

private:
    vak::Prompts& m_previous;
    QStringList m_warnings;
};
