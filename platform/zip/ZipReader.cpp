/*
 * Opens a zip archive read-only through libzip and serves its entries by name. The constructor
 * either leaves an open handle in m_zip or throws, so every other method uses m_zip without
 * checking it. read pulls a whole entry into memory after checking its size, and extract writes
 * that content to a local file through SafeSaveFile.
 */
#include "platform/zip/ZipReader.h"

#include "platform/util/SafeSaveFile.h"

#include <QFile>

#include <zip.h>

namespace vak {

namespace {

// The header keeps the libzip handle as void*, so every call casts it back here.
zip_t* handle(void* zip) {
    return static_cast<zip_t*>(zip);
}

} // namespace

ZipReader::ZipReader(const QString& archivePath) : m_path(archivePath) {
    int code = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open. A failure leaves its
    // error code in code, which is turned into text below.
    m_zip = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("Arkivet %1 kan ikke læses: %2").arg(archivePath, text));
    }
}

ZipReader::~ZipReader() {
    // zip_discard closes the read-only handle without writing anything.
    if (m_zip)
        zip_discard(handle(m_zip));
}

QStringList ZipReader::names() const {
    QStringList result;
    const zip_int64_t n = zip_get_num_entries(handle(m_zip), 0);
    for (zip_int64_t i = 0; i < n; ++i)
        result.append(QString::fromUtf8(zip_get_name(handle(m_zip), zip_uint64_t(i), ZIP_FL_ENC_GUESS)));
    return result;
}

bool ZipReader::contains(const QString& name) const {
    return zip_name_locate(handle(m_zip), name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
}

QByteArray ZipReader::read(const QString& name) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known before the buffer is allocated. An absent entry and an entry without
    // a known size are reported alike.
    if (zip_stat(handle(m_zip), name.toUtf8().constData(), ZIP_FL_ENC_UTF_8, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        throw ZipError(QStringLiteral("Arkivet %1 indeholder ikke %2.").arg(m_path, name));
    zip_file_t* file = zip_fopen(handle(m_zip), name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    if (!file)
        throw ZipError(QStringLiteral("%1 i arkivet %2 kan ikke læses.").arg(name, m_path));
    QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, data.data(), stat.size);
    // The entry is closed before the count is checked, so a failed read does not leave it open.
    zip_fclose(file);
    if (got < 0 || zip_uint64_t(got) != stat.size)
        throw ZipError(QStringLiteral("%1 i arkivet %2 kan ikke læses.").arg(name, m_path));
    return data;
}

void ZipReader::extract(const QString& name, const QString& localPath) const {
    const QByteArray data = read(name);
    SafeSaveFile out(localPath);
    // Each failing step is reported as one error naming the local file: opening, a short write, or
    // the commit.
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw ZipError(QStringLiteral("Filen %1 kan ikke skrives.").arg(localPath));
}

} // namespace vak
