/*
 * Splits a typed target into an absolute folder and a base name, and joins the two back with a
 * chosen extension.
 */
#include "entry/export/ExportTarget.h"

#include <QDir>
#include <QFileInfo>

TExportTarget TExportTarget::Split(const QString& target) {
    const QString path = QDir::fromNativeSeparators(target.trimmed());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : path.left(slash + 1);
    QString name = path.mid(slash + 1);
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name = name.left(dot);
    TExportTarget result;
    // A target without a separator resolves against the current folder; cleanPath drops the
    // trailing "/" that left(slash + 1) kept, except on a root such as "/".
    result.Folder = QDir::cleanPath(QFileInfo(folder.isEmpty() ? QStringLiteral(".") : folder).absoluteFilePath());
    result.BaseName = name;
    return result;
}

QString TExportTarget::FileName(const QString& extension) const {
    // A root folder already ends with the separator, so none is added a second time.
    return (Folder.endsWith(QLatin1Char('/')) ? Folder : Folder + QLatin1Char('/')) + BaseName + extension;
}
