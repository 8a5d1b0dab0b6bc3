#include "core/ContextHelp.h"

#include "platform/ui/Prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace {
QString g_helpFile;
}

void SetHelpContext(QWidget* widget, int context) {
    if (widget)
        widget->setProperty(HelpContextProperty, context);
}

int GetHelpContext(const QWidget* widget) {
    return widget ? widget->property(HelpContextProperty).toInt() : 0;
}

void SetApplicationHelpFile(const QString& path) {
    g_helpFile = path;
    vak::Prompts::setHelpHandler([](int context) { ShowHelpTopic(context); });
}

QString ApplicationHelpFile() {
    return g_helpFile;
}

QString HelpTopicFile(const QString& helpFile, int context) {
    if (helpFile.isEmpty() || context <= 0)
        return {};
    const QFileInfo help(helpFile);
    if (help.isDir()) {
        const QDir folder(helpFile);
        for (const QString& name :
             {QString::number(context) + QStringLiteral(".htm"), QStringLiteral("index.htm")}) {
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
    if (g_helpFile.isEmpty())
        return false;
    const QFileInfo help(g_helpFile);
    const QString page = help.isDir() ? QDir(g_helpFile).filePath(QStringLiteral("index.htm"))
                                      : help.absoluteFilePath();
    return QFileInfo(page).isFile() && vak::Prompts::instance().openUrl(QUrl::fromLocalFile(page));
}

bool ShowContextHelp(QWidget* form, QWidget* control) {
    // A focused widget may be the inner part of a compound control: look outwards up to the form.
    for (QWidget* w = control; w && w != form; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (GetHelpContext(w) > 0)
            return ShowHelpTopic(GetHelpContext(w));
    }
    if (GetHelpContext(form) > 0)
        return ShowHelpTopic(GetHelpContext(form));
    return false;
}
