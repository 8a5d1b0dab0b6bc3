/*
 * Small helpers for tests: a scratch folder under the system temporary folder, folders and server
 * settings read from environment variables, table rows built from name/value lists, and a wait for
 * a line of a child process's output.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextStream>

namespace vaktest {

ScratchDir::ScratchDir() : m_dir(QDir::tempPath() + QStringLiteral("/vaktest-XXXXXX")) {}

QString binDir() {
    // VAK_BIN_DIR when it is set and non-empty; otherwise the folder of the running test program.
    const QString env = qEnvironmentVariable("VAK_BIN_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() : env;
}

QString sourceDir() {
    return qEnvironmentVariable("VAK_SOURCE_DIR");
}

QMap<QString, QString> serverSettings() {
    QMap<QString, QString> result;
    QFile f(qEnvironmentVariable("VAK_TEST_SERVERS_ENV"));
    // A missing or unset file gives an empty map rather than an error.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines with no '=' and lines that start with one. Only the first '=' splits,
        // so "HOST = a=b" gives HOST mapped to "a=b".
        if (eq > 0)
            result.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return result;
}

QVariantMap row(std::initializer_list<std::pair<const char*, QVariant>> values) {
    QVariantMap map;
    for (const auto& [name, value] : values)
        map.insert(QString::fromUtf8(name), value);
    return map;
}

bool waitForOutputLine(QProcess& process, const QByteArray& line, int timeoutMs) {
    QByteArray output;
    // Output is gathered across reads, so a line split between two reads still matches, and the
    // newline means a line still being printed does not count yet.
    while (!output.contains(line + '\n')) {
        if (!process.waitForReadyRead(timeoutMs))
            return false;
        output += process.readAllStandardOutput();
    }
    return true;
}

} // namespace vaktest
