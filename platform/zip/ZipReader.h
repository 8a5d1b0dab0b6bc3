#pragma once
// Reads the entries of a zip archive.
#include "platform/zip/ZipError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vak {

class ZipReader {
public:
    // Throws ZipError when the file is missing or no zip archive.
    explicit ZipReader(const QString& archivePath);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Entry names in archive order.
    QStringList names() const;
    bool contains(const QString& name) const;
    // The content of an entry; throws ZipError when there is none of the name.
    QByteArray read(const QString& name) const;
    // Writes an entry's content to a local file (replacing it).
    void extract(const QString& name, const QString& localPath) const;

private:
    void* m_zip = nullptr;
    QString m_path;
};

} // namespace vak
