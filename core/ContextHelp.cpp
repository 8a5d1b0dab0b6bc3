/*
 * Help contexts are stored as a widget property, and one application help path is kept, naming
 * either a folder of HTML pages or a single help file. A topic in a folder is "<context>.htm",
 * falling back to "index.htm"; a single file answers every topic. ShowHelp tries the focused
 * control's topic, then the start page, and tells the user when neither exists or nothing can open
 * it.
 */
#include "core/ContextHelp.h"

#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace {

// Set by SetApplicationHelpFile; empty means no help is installed.
QString g_helpFile;

// The help context of the control, of the nearest widget around it inside the form, or of the form;
// 0 when none has one.
int contextOf(QWidget* form, QWidget* control) {
    // A focused widget may be the inner part of a compound control: look outwards up to the form.
    for (QWidget* w = control; w && w != form; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // The first positive context on the way out wins; the walk stops at the form or at any
        // window.
        if (GetHelpContext(w) > 0)
            return GetHelpContext(w);
    }
    return GetHelpContext(form);
}

QString startPage() {
    if (g_helpFile.isEmpty())
        return {};
    const QFileInfo help(g_helpFile);
    // Does not check that the page exists; callers do.
    return help.isDir() ? QDir(g_helpFile).filePath(QStringLiteral("index.htm")) : help.absoluteFilePath();
}

} // namespace

void SetHelpContext(QWidget* widget, int context) {
    if (widget)
        widget->setProperty(HelpContextProperty, context);
}

int GetHelpContext(const QWidget* widget) {
    return widget ? widget->property(HelpContextProperty).toInt() : 0;
}

void SetApplicationHelpFile(const QString& path) {
    g_helpFile = path;
    // Also routes help requests raised through Prompts to the topic lookup.
    vak::Prompts::setHelpHandler([](int context) { ShowHelpTopic(context); });
}

QString ApplicationHelpFile() {
    return g_helpFile;
}

QString HelpTopicFile(const QString& helpFile, int context) {
    // A context of 0 or less means none, so no page.
    if (helpFile.isEmpty() || context <= 0)
        return {};
    const QFileInfo help(helpFile);
    if (help.isDir()) {
        const QDir folder(helpFile);
        // E.g. context 17001 looks for "17001.htm" and then "index.htm".
        for (const QString& name : {QString::number(context) + QStringLiteral(".htm"), QStringLiteral("index.htm")}) {
            if (folder.exists(name))
                return folder.filePath(name);
        }
        return {};
    }
    return help.isFile() ? help.absoluteFilePath() : QString();
}

bool ShowHelpTopic(int context) {
    const QString file = HelpTopicFile(g_helpFile, context);
    return !file.isEmpty() && vak::Prompts::instance().openUrl(QUrl::fromLocalFile(file));
}

bool ShowHelpStartPage() {
    const QString page = startPage();
    // The existence check is needed because startPage does not make one.
    return !page.isEmpty() && QFileInfo(page).isFile() && vak::Prompts::instance().openUrl(QUrl::fromLocalFile(page));
}

bool ShowContextHelp(QWidget* form, QWidget* control) {
    const int context = contextOf(form, control);
    return context > 0 && ShowHelpTopic(context);
}

QString CannotShowMessage(const QString& what) {
    return what + QStringLiteral(" kan ikke åbnes, da der ikke er noget program til at vise den.");
}

bool OpenOrTell(const QUrl& url) {
    // The same message is shown when openUrl returns false.
    const auto tell = [url] {
        const QString what = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
        vak::MessageDlg(CannotShowMessage(what), vak::DialogType::Information, vak::mbOK);
    };
    if (vak::Prompts::instance().openUrl(url, tell))
        return true;
    tell();
    return false;
}

bool ShowHelp(QWidget* form, QWidget* control) {
    const int context = contextOf(form, control);
    QString page = HelpTopicFile(g_helpFile, context);
    if (page.isEmpty())
        page = startPage();
    if (!page.isEmpty() && QFileInfo(page).isFile())
        return OpenOrTell(QUrl::fromLocalFile(page));
    // The help folder is the program folder's "Help"; without it the help document stands beside it.
    const QFileInfo help(g_helpFile);
    // E.g. a help file "/p/help.htm" that does not exist is reported as a missing folder
    // "/p/Help"; a folder path is reported as it is.
    const QString folder =
        g_helpFile.isEmpty() || help.isDir() ? g_helpFile : help.absolutePath() + QStringLiteral("/Help");
    vak::MessageDlg(folder.isEmpty() ? QStringLiteral("Hjælpen er ikke installeret.")
                                     : QStringLiteral("Hjælpen er ikke installeret: mappen ") +
                                           QDir::toNativeSeparators(folder) + QStringLiteral(" findes ikke."),
                    vak::DialogType::Information, vak::mbOK);
    return false;
}
