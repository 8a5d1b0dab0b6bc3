#include "platform/ui/DesktopOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace vak {

OpenerEnd OpenerEndOf(int exitCode, bool crashed) {
    if (crashed)
        return OpenerEnd::Failed;
    switch (exitCode) {
    case 0:
        return OpenerEnd::Shown;
    case 3:
        return OpenerEnd::NothingToShowIt;
    default:
        return OpenerEnd::Failed;
    }
}

bool OpenWithDesktop(const QUrl& url, std::function<void(OpenerEnd)> finished) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    // Not owned by anything: a viewer the opener waits for outlives the window that asked (and the
    // program), and the process object goes when the opener ends.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, finished = std::move(finished)](int exitCode, QProcess::ExitStatus status) {
                         if (finished)
                             finished(OpenerEndOf(exitCode, status != QProcess::NormalExit));
                         process->deleteLater();
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    return true;
}

} // namespace vak
