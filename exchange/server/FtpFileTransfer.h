#pragma once
// Putting and getting single files below the update server's folder "web" with the data module's
// FTP client (held from connecting to disconnecting).
#include <QString>

class TVakDataModule;

// Puts localFolder/localFileName onto the server as web/<serverFolder>/<serverName>, replacing a
// file there. serverFolder may be a path such as "download/repfiles". Throws vak::FtpError.
void FtpUploadFile(TVakDataModule& dataModule, const QString& localFolder, const QString& localFileName,
                   const QString& serverName, const QString& serverFolder);

// Gets web/<serverFolder>/<serverFileName> into localFolder/localFileName (the folder is created when
// missing; an existing file is replaced once the whole file has arrived). Throws vak::FtpError.
void FtpDownloadFile(TVakDataModule& dataModule, const QString& serverFolder, const QString& serverFileName,
                     const QString& localFileName, const QString& localFolder);

// Deletes web/<serverFolder>/<serverFileName> when it is there; false when it was not. Throws vak::FtpError.
bool FtpDeleteFile(TVakDataModule& dataModule, const QString& serverFolder, const QString& serverFileName);
