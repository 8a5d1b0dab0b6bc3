#pragma once
// Program files for the swap tests: small scripts that leave a marker when they run.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include "tests/support/SigningKey.h"

namespace swaptest {

constexpr QFileDevice::Permissions kReadWrite =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A program that writes its name into marker when it runs.
QByteArray programText(const QString& name, const QString& marker);

void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions = kReadWrite);
QByteArray readFile(const QString& path);

// Whether the file may be run by its owner, group and others alike, as far as they may read it.
bool executableForReaders(const QString& path);

// Waits up to timeoutMs for the file to appear and returns its contents.
QByteArray waitForFile(const QString& path, int timeoutMs = 10000);

// The publisher's key in the settings file of the program folder, and a manifest signed with a key
// (folder/Update.manifest and its signature) that names download as the program of the version.
// Returns the manifest's path.
void writePublisherKey(const QString& programFolder, const vaktest::SigningKey& key);
QString writeManifest(const QString& folder, const vaktest::SigningKey& key, const QString& download,
                      const QString& role = QStringLiteral("program"),
                      const QString& version = QStringLiteral("3.1.3.80"));

// An installed program whose version record gives the version: a built program with its record
// replaced (by objcopy). False when that cannot be made here.
bool writeProgramOfVersion(const QString& path, const QString& version);

} // namespace swaptest
