#pragma once
// Joining paths and listing files.
#include <QDateTime>
#include <QList>
#include <QString>

namespace vak {

// One file FindFiles found: its full path and, when asked for, its modification time.
struct FoundFile {
    QString path;
    QDateTime modified; // invalid unless times were asked for
};

// The paths of found files, in the same order.
QStringList filePaths(const QList<FoundFile>& files);

} // namespace vak

// folder + "/" + name; no second separator when the folder already ends with one,
// and name alone when the folder is empty.
QString JoinPath(const QString& folder, const QString& name);

// Appends to list the files of folder whose names match mask (case-insensitive "*" and "?",
// hidden files included, folders left out), as folder + "/" + name in the order the file
// system lists them, and returns list. With recursive, subfolders whose names match the
// mask are searched the same way. A folder that does not exist, or an empty folder name,
// adds nothing.
QList<vak::FoundFile>& FindFiles(const QString& folder, const QString& mask, bool recursive, bool withTimes,
                                 QList<vak::FoundFile>& list);

// The same into a new list.
QList<vak::FoundFile> FindFiles(const QString& folder, const QString& mask, bool recursive = false,
                                bool withTimes = false);
