/*
 * Builds the files the swap tests run against: shell scripts that write their name into a marker
 * file when run, a settings file holding the publisher key, a manifest signed with that key whose
 * entry carries a download's bytes, and an installed program whose version record is rewritten
 * with objcopy. The remaining helpers write, read and inspect files and wait for a marker to fill,
 * which is how a test sees which program was started.
 */
#include "tests/swap/SwapFixtures.h"

#include "platform/util/VersionRecordFormat.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace swaptest {

void writePublisherKey(const QString& programFolder, const vaktest::SigningKey& key) {
    writeFile(programFolder + QStringLiteral("/Vaktavle3.ini"),
              "[UPDATE]\nPUBLISHERKEY=" + key.publicKey().toLatin1() + "\n");
}

QString writeManifest(const QString& folder, const vaktest::SigningKey& key, const QString& download,
                      const QString& role, const QString& version) {
    const QByteArray text =
        vaktest::ManifestText({{role, QStringLiteral("Vaktavle3.exe"), version, readFile(download)}});
    const QString manifest = folder + QStringLiteral("/Update.manifest");
    writeFile(manifest, text);
    // The signature covers exactly the bytes just written to the manifest, so the manifest must
    // not be rewritten after this.
    writeFile(manifest + QStringLiteral(".sig"), key.sign(text));
    return manifest;
}

bool writeProgramOfVersion(const QString& path, const QString& version) {
    const QString objcopy = QStandardPaths::findExecutable(QStringLiteral("objcopy"));
    // Without objcopy on the path this returns false before any file is written.
    if (objcopy.isEmpty())
        return false;
    const QString record = path + QStringLiteral(".record");
    // The length is given explicitly because the record holds embedded NUL bytes that a plain
    // C-string constructor would stop at.
    writeFile(record, QByteArray(VAK_VERSION_RECORD_MAGIC "\0" VAK_VERSION_RECORD_LANGUAGE "\\FileVersion", 28) + '\0' +
                          version.toLatin1() + '\0');
    // objcopy copies the built VaktavleExec to path, dropping any existing record section and
    // adding one from the temporary file; only exit code 0 counts as made.
    const bool made = QProcess::execute(objcopy, {QStringLiteral("--remove-section=" VAK_VERSION_RECORD_SECTION),
                                                  QStringLiteral("--add-section"),
                                                  QStringLiteral(VAK_VERSION_RECORD_SECTION "=") + record,
                                                  vaktest::binDir() + QStringLiteral("/VaktavleExec"), path}) == 0;
    // The temporary record is removed whether or not objcopy succeeded.
    QFile::remove(record);
    return made;
}

QByteArray programText(const QString& name, const QString& marker) {
    // The script overwrites the marker with the name and no newline, so the marker holds the name
    // of the last program started, e.g. exactly "new".
    return "#!/bin/sh\nprintf '%s' '" + name.toUtf8() + "' > '" + QFile::encodeName(marker) + "'\n";
}

void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
    f.close();
    // Permissions are set after closing, so a mode without owner write access does not stop the
    // write itself.
    f.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool executableForReaders(const QString& path) {
    const QFileDevice::Permissions p = QFile::permissions(path);
    // The owner must be able to run it; group and others must be able to run it exactly where they
    // can read it, so rwxr-xr-x passes and rwxr--r-- fails.
    return (p & QFileDevice::ExeOwner) && bool(p & QFileDevice::ReadGroup) == bool(p & QFileDevice::ExeGroup) &&
           bool(p & QFileDevice::ReadOther) == bool(p & QFileDevice::ExeOther);
}

QByteArray waitForFile(const QString& path, int timeoutMs) {
    // Waits for a non-empty file rather than for the file to exist, since the shell's redirection
    // creates the marker before printf writes to it; on timeout the result is empty.
    if (!QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, timeoutMs))
        return QByteArray();
    return readFile(path);
}

} // namespace swaptest
