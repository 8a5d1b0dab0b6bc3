/*
 * Loads Qt's own Danish qtbase translation from the first of three folders that has it and
 * installs it on the application, once per run. The translator is parented to the application, so
 * it lives as long as the application does.
 */
#include "platform/ui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace vak {

bool InstallDanishQtTranslations(const QString& programFolder) {
    // Once per run: the program's start may be gone through again (tests do).
    static QPointer<QTranslator> installed;
    // The QPointer turns null when the application that owned the translator is destroyed, so a
    // later application gets its own translation.
    if (installed)
        return true;
    if (!QCoreApplication::instance())
        return false;
    const QLocale danish(QLocale::Danish, QLocale::Denmark);
    const QStringList folders = {QDir(programFolder).filePath(QStringLiteral("translations")), programFolder,
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString& folder : folders) {
        // An empty folder path is skipped, for example when Qt reports no translations path.
        if (folder.isEmpty())
            continue;
        auto* translator = new QTranslator(QCoreApplication::instance());
        // Looks for qtbase_ files named after the Danish locale, such as qtbase_da.qm, in this one
        // folder.
        if (translator->load(danish, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return true;
        }
        // A translator that failed to load or install is deleted, so failed attempts leave nothing
        // on the application.
        delete translator;
    }
    return false;
}

} // namespace vak
