#pragma once
// Writes a zip archive of local files. Files are collected first and the archive is written in one
// go by commit(): into a temporary file beside the destination that takes the destination's place
// only when it is complete, so a failed or stopped commit leaves the destination as it was and no
// partial file behind. Names in the archive are relative paths with "/" (UTF-8).
#include "platform/zip/ZipError.h"

#include <QString>

#include <functional>

namespace vak {

class ZipWriter {
public:
    // Called while the archive is written with the part done (0 to 1); returning false stops it.
    using Progress = std::function<bool(double done)>;

    explicit ZipWriter(const QString& archivePath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    QString archivePath() const { return m_path; }

    // Adds a local file under the name; the file is read when commit() runs. A name given twice
    // keeps the last file. Throws ZipError for a name that is absolute or climbs out ("..").
    void addFile(const QString& localPath, const QString& nameInArchive);
    int count() const;

    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Writes the archive (replacing an existing file at the path). Throws ZipError; cancelled()
    // tells a stop by the progress callback.
    void commit();

private:
    void open();

    QString m_path;
    void* m_zip = nullptr;
    Progress m_progress;
    bool m_stopped = false;
};

} // namespace vak
