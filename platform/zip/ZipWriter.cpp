/*
 * Collects local files into a libzip archive that is opened on first use and written when commit
 * closes the handle. addFile checks the name and the file before opening, so a rejected first call
 * opens nothing; libzip reads the files only at close. commit connects the optional progress
 * callback to libzip's progress and cancel hooks through m_stopped. A failed close becomes a
 * ZipError, flagged as cancelled when the stop came from the callback. After commit, whether it
 * succeeds or fails, m_zip is null, so a later addFile starts a new truncated archive.
 */
#include "platform/zip/ZipWriter.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

namespace vak {

namespace {

zip_t* handle(void* zip) {
    return static_cast<zip_t*>(zip);
}

QString errorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

// Refuses a name that is empty, starts with "/", contains "\", is absolute by Qt's rules, or has
// an empty, "." or ".." part; "a//b", "a/" and "a/../b" all fail.
bool isSafeName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        QDir::isAbsolutePath(name))
        return false;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    }
    return true;
}

} // namespace

ZipWriter::ZipWriter(const QString& archivePath) : m_path(archivePath) {}

ZipWriter::~ZipWriter() {
    if (m_zip)
        zip_discard(handle(m_zip));
}

void ZipWriter::open() {
    if (m_zip)
        return;
    const QFileInfo target(m_path);
    // The folder is checked first, so a missing folder gets its own message rather than libzip's.
    if (!target.absoluteDir().exists())
        throw ZipError(QStringLiteral("Mappen til arkivet %1 findes ikke.").arg(m_path));
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive even when a file already exists at the path.
    m_zip = zip_open(QFile::encodeName(m_path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!m_zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = errorText(&error);
        zip_error_fini(&error);
        throw ZipError(QStringLiteral("Arkivet %1 kan ikke skrives: %2").arg(m_path, text));
    }
}

void ZipWriter::addFile(const QString& localPath, const QString& nameInArchive) {
    if (!isSafeName(nameInArchive))
        throw ZipError(QStringLiteral("Ugyldigt navn i arkivet: '%1'").arg(nameInArchive));
    if (!QFileInfo(localPath).isFile())
        throw ZipError(QStringLiteral("Filen %1 kan ikke læses.").arg(localPath));
    open();
    // Start 0 and length -1 take the whole file; its content is read only when zip_close runs.
    zip_source_t* source = zip_source_file(handle(m_zip), QFile::encodeName(localPath).constData(), 0, -1);
    if (!source)
        throw ZipError(
            QStringLiteral("Filen %1 kan ikke læses: %2").arg(localPath, errorText(zip_get_error(handle(m_zip)))));
    if (zip_file_add(handle(m_zip), nameInArchive.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) <
        0) {
        // After a failed add the source is still this code's to free; after a successful add the
        // archive owns it.
        zip_source_free(source);
        throw ZipError(QStringLiteral("Filen %1 kan ikke lægges i arkivet: %2")
                           .arg(localPath, errorText(zip_get_error(handle(m_zip)))));
    }
}

int ZipWriter::count() const {
    return m_zip ? int(zip_get_num_entries(handle(m_zip), 0)) : 0;
}

void ZipWriter::commit() {
    open();
    zip_t* zip = handle(m_zip);
    // Reset, so a stop from an earlier commit does not cancel this one.
    m_stopped = false;
    if (m_progress) {
        // 0.005 asks libzip for a call at each change of about half a percent of the work.
        zip_register_progress_callback_with_state(
            zip, 0.005,
            [](zip_t*, double done, void* self) {
                auto* writer = static_cast<ZipWriter*>(self);
                // Once the callback has asked to stop, it is not called again. The cancel callback
                // below then returns 1 and libzip aborts the close.
                if (!writer->m_stopped && !writer->m_progress(done))
                    writer->m_stopped = true;
            },
            nullptr, this);
        zip_register_cancel_callback_with_state(
            zip, [](zip_t*, void* self) { return static_cast<ZipWriter*>(self)->m_stopped ? 1 : 0; }, nullptr, this);
    }
    if (zip_close(zip) == 0) {
        // A successful zip_close frees the handle, so here it is only forgotten.
        m_zip = nullptr;
        return;
    }
    // The error is read before zip_discard frees the handle that holds it.
    const QString text = errorText(zip_get_error(zip));
    const bool cancelled = m_stopped || zip_error_code_zip(zip_get_error(zip)) == ZIP_ER_CANCELLED;
    zip_discard(zip);
    // Cleared so the destructor does not discard the freed handle a second time.
    m_zip = nullptr;
    if (cancelled)
        throw ZipError(QStringLiteral("Skrivningen af arkivet %1 blev afbrudt.").arg(m_path), true);
    throw ZipError(QStringLiteral("Arkivet %1 kan ikke skrives: %2").arg(m_path, text));
}

} // namespace vak
