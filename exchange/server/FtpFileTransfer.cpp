/*
 * Each call opens its own TFtpSession, connects, changes into "web" and then the given folder, and
 * does one transfer. The session disconnects when it goes out of scope, also when the transfer
 * throws.
 */
#include "exchange/server/FtpFileTransfer.h"

#include "exchange/server/FtpSession.h"
#include "platform/util/FileUtilsU.h"

#include <QDir>

void FtpUploadFile(TVakDataModule& dataModule, const QString& localFolder, const QString& localFileName,
                   const QString& serverName, const QString& serverFolder) {
    TFtpSession session(dataModule);
    session.Connect();
    QDir().mkpath(localFolder);
    session.Client().changeDir(QStringLiteral("web"));
    // changeDir works relative to "web", so serverFolder is taken below it and not from the
    // server's root.
    session.Client().changeDir(serverFolder);
    session.Client().put(JoinPath(localFolder, localFileName), serverName);
}

void FtpDownloadFile(TVakDataModule& dataModule, const QString& serverFolder, const QString& serverFileName,
                     const QString& localFileName, const QString& localFolder) {
    TFtpSession session(dataModule);
    session.Connect();
    // The local folder is created only after connecting, so a refused login leaves no new folder
    // behind.
    QDir().mkpath(localFolder);
    session.Client().changeDir(QStringLiteral("web"));
    session.Client().changeDir(serverFolder);
    session.Client().get(serverFileName, JoinPath(localFolder, localFileName));
}

bool FtpDeleteFile(TVakDataModule& dataModule, const QString& serverFolder, const QString& serverFileName) {
    TFtpSession session(dataModule);
    session.Connect();
    session.Client().changeDir(QStringLiteral("web"));
    session.Client().changeDir(serverFolder);
    return session.Client().remove(serverFileName);
}
