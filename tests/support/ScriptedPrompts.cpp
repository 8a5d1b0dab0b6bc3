/*
 * Stands in for the program's prompts in tests. The object installs itself as the Prompts instance
 * for as long as it lives and records each call in `asked` with a kind word. It takes its answers
 * from the public queues and falls back to fixed defaults when a queue is empty. Open, save,
 * save-with-filter and folder choosers all draw from the one fileAnswers queue, in the order they
 * are called.
 */
#include "tests/support/ScriptedPrompts.h"

namespace vaktest {

ScriptedPrompts::ScriptedPrompts() {
    vak::Prompts::setInstance(this);
}

ScriptedPrompts::~ScriptedPrompts() {
    // Leaves no instance installed, whatever was installed before this object.
    vak::Prompts::setInstance(nullptr);
}

QStringList ScriptedPrompts::texts() const {
    QStringList result;
    for (const Asked& a : asked)
        result << a.text;
    return result;
}

int ScriptedPrompts::messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext) {
    asked.append({QStringLiteral("message"), text, type, buttons, helpContext});
    // A queued answer is returned as it is, whatever buttons were offered. Without one, any set
    // that holds Yes (for example Yes|No) answers mrYes, and any other set answers mrOk.
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    if (buttons & vak::mbYes)
        return vak::mrYes;
    return vak::mrOk;
}

void ScriptedPrompts::showMessage(const QString& text) {
    asked.append({QStringLiteral("show"), text, vak::DialogType::Custom, vak::mbOK, 0});
}

bool ScriptedPrompts::inputQuery(const QString&, const QString& prompt, QString& value) {
    asked.append({QStringLiteral("input"), prompt, vak::DialogType::Custom, 0, 0});
    if (inputAnswers.isEmpty())
        return false;
    const QString answer = inputAnswers.dequeue();
    // A null string cancels, while an empty non-null string is an accepted empty answer.
    if (answer.isNull())
        return false;
    value = answer;
    return true;
}

QString ScriptedPrompts::openFileName(const QString& caption, const QString& folder, const QString& filter) {
    lastFolder = folder;
    lastFilter = filter;
    asked.append({QStringLiteral("open"), caption, vak::DialogType::Custom, 0, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedPrompts::saveFileName(const QString& caption, const QString& folder, const QString& filter) {
    lastFolder = folder;
    lastFilter = filter;
    asked.append({QStringLiteral("save"), caption, vak::DialogType::Custom, 0, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedPrompts::saveFileNameAndFilter(const QString& caption, const QString& folder, const QString& filter,
                                               int& filterIndex) {
    // The filter index is taken here. saveFileName then records the call and takes the file
    // answer, so one call uses at most one entry from each of the two queues.
    filterIndex = filterAnswers.isEmpty() ? 1 : filterAnswers.dequeue();
    return saveFileName(caption, folder, filter);
}

QString ScriptedPrompts::folderName(const QString& caption, const QString& folder) {
    lastFolder = folder;
    asked.append({QStringLiteral("folder"), caption, vak::DialogType::Custom, 0, 0});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QDateTime ScriptedPrompts::now() {
    return clock.isValid() ? clock : QDateTime::currentDateTime();
}

bool ScriptedPrompts::openUrl(const QUrl& url, const std::function<void()>& failedLater) {
    asked.append({QStringLiteral("url"), url.toString(), vak::DialogType::Custom, 0, 0});
    openedUrls.append(url);
    // With desktopUrls the real desktop opener decides the result and may call failedLater.
    // Otherwise urlResult is returned and failedLater is not called. Either way the call is
    // recorded first.
    return desktopUrls ? vak::DesktopPrompts().openUrl(url, failedLater) : urlResult;
}

} // namespace vaktest
