// The report layouts of the stored queries, from the update server's folder web/download/repfiles.
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/FtpSession.h"
#include "exchange/sync/StoredQueryExchange.h"

namespace {

// A name the server lists becomes a local file name only when it is a plain name with the extension.
bool isLayoutName(const QString& name, const QString& extension) {
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive);
}

} // namespace

void DownloadReportLayouts(TVakDataModule& dm, const TSyncProgressEvent& progress) {
    // Held from connecting until the session ends, also after an error.
    TFtpSession session(dm);
    session.Connect();
    vak::FtpClient& ftp = session.Client();
    ftp.changeDir(QStringLiteral("web"));
    ftp.changeDir(QStringLiteral("download"));
    ftp.changeDir(QStringLiteral("repfiles"));
    const QStringList names = ftp.list();
    const QString systemFolder = dm.ProgramFolder + QStringLiteral("System/");
    for (const QString& extension : {QStringLiteral(".frf"), QStringLiteral(".fr3")}) {
        for (const QString& name : names) {
            if (!isLayoutName(name, extension))
                continue;
            ftp.get(name, systemFolder + name);
            ReportProgress(progress, QStringLiteral("Rapporten \"") + name + QStringLiteral("\" er downloadet"),
                           spStatus, 0);
        }
    }
}
