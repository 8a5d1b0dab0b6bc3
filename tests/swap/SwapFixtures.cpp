#include "tests/swap/SwapFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace swaptest {

void writePublisherKey(const QString& programFolder, const vaktest::SigningKey& key) {
    writeFile(programFolder + QStringLiteral("/Vaktavle3.ini"), "[UPDATE]\nPUBLISHERKEY=" + key.publicKey().toLatin1() + "\n");
}

QString writeManifest(const QString& folder, const vaktest::SigningKey& key, const QString& download,
                      const QString& role) {
    const QByteArray text =
        vaktest::ManifestText({{role, QStringLiteral("Vaktavle3.exe"), QStringLiteral("3.1.3.80"), readFile(download)}});
    const QString manifest = folder + QStringLiteral("/Update.manifest");
    writeFile(manifest, text);
    writeFile(manifest + QStringLiteral(".sig"), key.sign(text));
    return manifest;
}

QByteArray programText(const QString& name, const QString& marker) {
    return "#!/bin/sh\nprintf '%s' '" + name.toUtf8() + "' > '" + QFile::encodeName(marker) + "'\n";
}

void writeFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
    f.close();
    f.setPermissions(permissions);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool executableForReaders(const QString& path) {
    const QFileDevice::Permissions p = QFile::permissions(path);
    return (p & QFileDevice::ExeOwner) &&
           bool(p & QFileDevice::ReadGroup) == bool(p & QFileDevice::ExeGroup) &&
           bool(p & QFileDevice::ReadOther) == bool(p & QFileDevice::ExeOther);
}

QByteArray waitForFile(const QString& path, int timeoutMs) {
    if (!QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, timeoutMs))
        return QByteArray();
    return readFile(path);
}

} // namespace swaptest
