/*
 * Removes folder trees and runs a command synchronously, its console streams shared with this
 * process.
 */
#include "platform/util/VakUtilsU.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

bool DeleteFolder(const QString& path) {
    // The empty path is refused because QDir("") means the current folder, which would otherwise
    // be removed.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return false;
    return QDir(path).removeRecursively();
}

void RunAndWait(const QString& commandLine, ShowWindow showWindow) {
    Q_UNUSED(showWindow);
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return;
    const QString program = parts.takeFirst();
    QProcess process;
    // Forwarding means no pipe can fill while this waits without a time limit.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, parts);
    if (!process.waitForStarted(-1))
        return;
    process.waitForFinished(-1);
}
