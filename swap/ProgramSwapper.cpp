#include "swap/ProgramSwapper.h"

#include "platform/util/ProgramFolderLock.h"
#include "platform/util/SafeSaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vak {

ProgramSwapper::ProgramSwapper(const QString& sourceFile, const QString& destFile)
    : m_source(sourceFile), m_dest(destFile) {}

QString ProgramSwapper::errorText() const {
    return QStringLiteral("Unable to move %1 to %2").arg(m_source, m_dest);
}

bool ProgramSwapper::makeExecutable() const {
    QFileDevice::Permissions permissions = QFile::permissions(m_source) | QFileDevice::ExeOwner;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    return QFile::setPermissions(m_source, permissions);
}

// Copies the source to a temporary file in the destination's folder and renames that over
// the destination, then removes the source.
bool ProgramSwapper::copyAcross() const {
    try {
        vak::SafeSaveFile::copyFile(m_source, m_dest, true);
    } catch (const vak::FileWriteError&) {
        return false; // replace() tells why the file could not be moved
    }
    if (!QFile::remove(m_source))
        qWarning("The downloaded file %s stays behind", qPrintable(m_source));
    return true;
}

bool ProgramSwapper::replace() {
    if (!QFileInfo(m_source).isFile()) {
        qWarning("%s: the file does not exist", qPrintable(m_source));
        return false;
    }
    if (!makeExecutable()) {
        qWarning("%s: cannot make the file executable", qPrintable(m_source));
        return false;
    }
    if (std::rename(QFile::encodeName(m_source).constData(), QFile::encodeName(m_dest).constData()) == 0)
        return true;
    const int error = errno;
    if (error == EXDEV && copyAcross())
        return true;
    qWarning("%s: %s", qPrintable(errorText()), std::strerror(error));
    return false;
}

bool ProgramSwapper::start() const {
    QProcess process;
    // An absolute path, so that a bare name is never looked up on the search path.
    process.setProgram(QFileInfo(m_dest).absoluteFilePath());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(StartedBySwapVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    return process.startDetached();
}

} // namespace vak
