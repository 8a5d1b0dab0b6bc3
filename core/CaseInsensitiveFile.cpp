#include "core/CaseInsensitiveFile.h"

#include <QDir>
#include <QFileInfo>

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

} // namespace vak
