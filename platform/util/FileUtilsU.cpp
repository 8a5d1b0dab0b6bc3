/*
 * Lists the files whose names match a mask by walking folders with QDirIterator and, when asked,
 * their subfolders, and joins folder and file names into paths. The public FindFiles turns away an
 * empty folder name, builds the FileMask once, and hands it to findInto, which appends matches to
 * the caller's list and then descends.
 */
#include "platform/util/FileUtilsU.h"

#include "platform/util/FileMask.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace vak {

QStringList filePaths(const QList<FoundFile>& files) {
    QStringList paths;
    paths.reserve(files.size());
    for (const FoundFile& f : files)
        paths.append(f.path);
    return paths;
}

} // namespace vak

namespace {

constexpr QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

void findInto(const QString& folder, const vak::FileMask& mask, bool recursive, bool withTimes,
              QList<vak::FoundFile>& list) {
    QStringList subfolders;
    QDirIterator it(folder, kAllEntries);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // The mask is tested on folders too, so with recursive only subfolders whose own names
        // match are searched.
        if (!mask.matches(entry.fileName()))
            continue;
        if (entry.isFile()) {
            vak::FoundFile found{folder + QLatin1Char('/') + entry.fileName(), {}};
            if (withTimes)
                found.modified = entry.lastModified();
            list.append(found);
        } else if (recursive && entry.isDir() && !entry.isSymLink()) { // a linked folder could loop
            subfolders.append(entry.fileName());
        }
    }
    // Subfolders are searched after all entries of this folder, so a folder's files come before
    // those of its subfolders in the list.
    for (const QString& sub : subfolders)
        findInto(JoinPath(folder, sub), mask, recursive, withTimes, list);
}

} // namespace

QString JoinPath(const QString& folder, const QString& name) {
    // ("a", "b") and ("a/", "b") both give "a/b"; ("", "b") gives "b".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// Entries already in list stay; found files go after them.
QList<vak::FoundFile>& FindFiles(const QString& folder, const QString& mask, bool recursive, bool withTimes,
                                 QList<vak::FoundFile>& list) {
    if (folder.isEmpty())
        return list;
    findInto(folder, vak::FileMask(mask), recursive, withTimes, list);
    return list;
}

QList<vak::FoundFile> FindFiles(const QString& folder, const QString& mask, bool recursive, bool withTimes) {
    QList<vak::FoundFile> list;
    FindFiles(folder, mask, recursive, withTimes, list);
    return list;
}
