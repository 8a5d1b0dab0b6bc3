#pragma once
// Program files for the swap tests: small scripts that leave a marker when they run.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace swaptest {

constexpr QFileDevice::Permissions kReadWrite =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A program that writes its name into marker when it runs.
QByteArray programText(const QString& name, const QString& marker);

void writeFile(const QString& path, const QByteArray& data,
               QFileDevice::Permissions permissions = kReadWrite);
QByteArray readFile(const QString& path);

// Whether the file may be run by its owner, group and others alike, as far as they may read it.
bool executableForReaders(const QString& path);

// Waits up to timeoutMs for the file to appear and returns its contents.
QByteArray waitForFile(const QString& path, int timeoutMs = 10000);

} // namespace swaptest
