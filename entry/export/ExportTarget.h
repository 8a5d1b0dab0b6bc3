#pragma once
// The folder and base name a typed export target stands for: the folder without a trailing
// separator (relative targets resolve in the current folder) and the file name cut before its first
// "." when it has an extension ("x.y.z" gives "x").
#include <QString>

struct TExportTarget {
    QString Folder;
    QString BaseName; // empty: no usable file name

    static TExportTarget Split(const QString& target);
    // Folder + "/" + base name + extension.
    QString FileName(const QString& extension = {}) const;
};
