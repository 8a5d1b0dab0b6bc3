#include "core/IbaCountSnapshot.h"

#include "core/CaseInsensitiveFile.h"
#include "core/VakError.h"

#include <QDir>

namespace {

const QString SnapshotFolder = QStringLiteral("IBA/Taellinger");

} // namespace

QString IbaCountSnapshot::FolderPath(const QString& programFolder) {
    return vak::ExistingPathIgnoringCase(programFolder, SnapshotFolder);
}

QString IbaCountSnapshot::MakeFolder(const QString& programFolder) {
    const QString folder = FolderPath(programFolder);
    if (!QDir().mkpath(folder))
        throw EVakError(QStringLiteral("Mappen %1 kan ikke oprettes").arg(QDir::toNativeSeparators(folder)));
    return folder;
}

QString IbaCountSnapshot::FileName(int countId, int webId) {
    return webId > 0 ? QString::number(webId) + QStringLiteral(".bin")
                     : QLatin1Char('_') + QString::number(countId) + QStringLiteral(".bin");
}

QString IbaCountSnapshot::FilePath(const QString& programFolder, int countId, int webId) {
    return vak::ExistingFileIgnoringCase(FolderPath(programFolder) + QLatin1Char('/') + FileName(countId, webId));
}
