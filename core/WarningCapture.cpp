/*
 * Installs itself as the global prompt service for its lifetime and restores the service it
 * replaced when destroyed. Warning boxes with a lone OK button are stored as text and answered
 * with OK. Every other call goes unchanged to the service that was current at construction.
 */
#include "core/WarningCapture.h"

WarningCapture::WarningCapture() : m_previous(vak::Prompts::instance()) {
    vak::Prompts::setInstance(this);
}

WarningCapture::~WarningCapture() {
    // The destructor restores the service seen at construction, not the one current now, so nested
    // captures must end in reverse order of creation.
    vak::Prompts::setInstance(&m_previous);
}

int WarningCapture::messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext) {
    if (type == vak::DialogType::Warning && buttons == vak::mbOK) {
        m_warnings.append(text);
        return vak::mrOk;
    }
    return m_previous.messageDlg(text, type, buttons, helpContext);
}

void WarningCapture::showMessage(const QString& text) {
    m_previous.showMessage(text);
}

bool WarningCapture::inputQuery(const QString& caption, const QString& prompt, QString& value) {
    return m_previous.inputQuery(caption, prompt, value);
}

QString WarningCapture::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    return m_previous.openFileName(caption, folder, filter);
}

QString WarningCapture::saveFileName(const QString& caption, const QString& folder, const QString& filter) {
    return m_previous.saveFileName(caption, folder, filter);
}

QString WarningCapture::folderName(const QString& caption, const QString& folder) {
    return m_previous.folderName(caption, folder);
}

bool WarningCapture::ctrlHeld() {
    return m_previous.ctrlHeld();
}

bool WarningCapture::debuggerAttached() {
    return m_previous.debuggerAttached();
}

QDateTime WarningCapture::now() {
    return m_previous.now();
}

bool WarningCapture::openUrl(const QUrl& url, const std::function<void()>& failedLater) {
    return m_previous.openUrl(url, failedLater);
}
