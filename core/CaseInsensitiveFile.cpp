/*
 * Both functions use the path as spelled when it exists and list a folder only when it does not,
 * taking the first entry in name order that equals the wanted name without regard to case.
 */
#include "core/CaseInsensitiveFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vak {

QString ExistingFileIgnoringCase(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir folder = info.dir();
    const QString name = info.fileName();
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& candidate : files) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return folder.filePath(candidate);
    }
    return path;
}

QString ExistingPathIgnoringCase(const QString& base, const QString& relative) {
    QString path = QDir::cleanPath(base);
    bool matching = true;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QString spelled = path + QLatin1Char('/') + part;
        // Once a part has no match, later parts are joined as spelled without listing folders,
        // since no folder below a missing one can exist.
        if (matching && !QFileInfo::exists(spelled)) {
            const QDir folder(path);
            const QStringList entries =
                folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
            const auto found = std::find_if(entries.begin(), entries.end(), [&part](const QString& entry) {
                return entry.compare(part, Qt::CaseInsensitive) == 0;
            });
            // E.g. base "/d" and relative "iba/Taellinger", with "/d/IBA" on disk: the path
            // becomes "/d/IBA", and "Taellinger" is then looked up inside it.
            if (found != entries.end()) {
                path = folder.filePath(*found);
                continue;
            }
            matching = false;
        }
        path = spelled;
    }
    return path;
}

} // namespace vak
