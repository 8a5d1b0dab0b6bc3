/*
 * Checks the update server for a newer program and fetches help, news and program files, each
 * checked against the publisher's signed manifest before it replaces anything.
 * CheckForProgramUpdate connects, downloads the update description into Temp and hands it to
 * UpdateRun. UpdateRun compares versions, asks the user, refreshes the files of "appfiles" and
 * then fetches the installer or the program. A fetched program goes to the swap helper with the
 * kept manifest copy, and then the application is asked to end. DownloadNews replaces the news
 * page on its own.
 */
#include "exchange/update/ProgramUpdate.h"

#include "core/CaseInsensitiveFile.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/FtpSession.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/update/ProgramRestart.h"
#include "exchange/update/UpdateDescription.h"
#include "platform/ftp/FtpError.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Prompts.h"
#include "platform/util/UpdateManifest.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

const QChar CR = QLatin1Char('\r');

// Every text goes out as kind 0, the log kind of the sync progress, with number 0.
void report(const TSyncProgressEvent& progress, const QString& text) {
    if (progress)
        progress(text, 0, 0);
}

// True when the application is shutting down or the calling thread was asked to stop; checked
// once, right after connecting.
bool stopping() {
    return QCoreApplication::closingDown() || QThread::currentThread()->isInterruptionRequested();
}

// Moves a file over another in one step (the target is replaced).
bool moveOver(const QString& from, const QString& to) {
    // std::filesystem::rename replaces an existing target; the error_code form turns a failure
    // into false instead of an exception.
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    return !error;
}

bool makeExecutable(const QString& path) {
    // Execute is always added for owner and user, and for group and others only where they may
    // already read. For example, rw-r----- becomes rwxr-x---.
    QFileDevice::Permissions permissions = QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    return QFile::setPermissions(path, permissions);
}

using Verdict = vak::UpdateManifest::Verdict;

QString refusalText(Verdict verdict) {
    return QStringLiteral("Den hentede opdatering kunne ikke verificeres og er slettet (") +
           vak::UpdateManifest::ReasonText(verdict) + QStringLiteral(").") + CR +
           QStringLiteral("Vaktavlen er ikke blevet opdateret.");
}

// A downloaded file that failed its check, in the log.
void logRefusal(const TVakDataModule& dm, const QString& serverName, Verdict verdict) {
    dm.WriteLog(QStringLiteral("Opdatering"),
                serverName + QStringLiteral(" er ikke installeret: ") + vak::UpdateManifest::ReasonText(verdict));
}

// What each file of the update server is for, as the signed manifest names it.
QString appFileRole(const QString& name) {
    // Any name not listed here, such as Whatsnew.htm, is checked under the role "news".
    if (name == QLatin1String("Vaktavle3.chm"))
        return QStringLiteral("help");
    if (name == QLatin1String("Vaktavle3.pdf"))
        return QStringLiteral("manual");
    if (name == QLatin1String("pktinfo.htm"))
        return QStringLiteral("pointcountnotice");
    if (name == QLatin1String("vaktavleexec.exe"))
        return QStringLiteral("swaphelper");
    return QStringLiteral("news");
}

// The signed manifest of the server's current folder, fetched into the folder (with its signature)
// and checked with the publisher's key. The copies go again with the object unless kept.
class ManifestCopy {
public:
    ManifestCopy(TVakDataModule& dm, vak::FtpClient& ftp, const QString& folder)
        : m_file(folder + vak::UpdateManifest::FileName), m_signature(folder + vak::UpdateManifest::SignatureFileName) {
        // Old copies are removed first. A file the server does not offer (size 0 or below) is then
        // not fetched, and no copy from an earlier run is picked up in its place.
        QFile::remove(m_file);
        QFile::remove(m_signature);
        for (const auto& [server, local] : {std::pair{vak::UpdateManifest::FileName, m_file},
                                            std::pair{vak::UpdateManifest::SignatureFileName, m_signature}})
            if (ftp.size(server) > 0)
                ftp.get(server, local);
        // The key comes from PUBLISHERKEY in the UPDATE section of the ini file, trimmed.
        m_manifest = vak::UpdateManifest::Load(
            m_file, m_signature,
            dm.GetIniFile().ReadString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), QString()).trimmed());
    }
    ~ManifestCopy() {
        // Unless keep() was called, both copies are deleted when the owner goes, also when its
        // scope is left by an exception.
        if (!m_keep) {
            QFile::remove(m_file);
            QFile::remove(m_signature);
        }
    }
    ManifestCopy(const ManifestCopy&) = delete;
    ManifestCopy& operator=(const ManifestCopy&) = delete;

    const vak::UpdateManifest& manifest() const { return m_manifest; }
    QString file() const { return m_file; }
    // The swap helper checks the program against the same copy.
    void keep() { m_keep = true; }

private:
    QString m_file, m_signature;
    vak::UpdateManifest m_manifest;
    bool m_keep = false;
};

// One interactive or silent check, from the downloaded description on.
class UpdateRun {
public:
    // m_temp is the Temp subfolder of the program folder, with a trailing slash; every download
    // lands there first.
    UpdateRun(TVakDataModule& dm, vak::FtpClient& ftp, bool silent, const TSyncProgressEvent& progress)
        : m_dm(dm), m_ftp(ftp), m_silent(silent), m_progress(progress),
          m_temp(dm.ProgramFolder + QStringLiteral("Temp/")) {}

    bool Run(const QString& versionFile);

private:
    bool Ask(const TUpdateDescription& offer) const;
    void RefreshAppFiles();
    void RefreshAppFile(const QString& name);
    // A program or installer that failed its check: deleted, logged and shown.
    void RefuseProgram(const QString& serverName, const QString& localFile, Verdict verdict) const;
    void FetchAccepted(const TUpdateDescription& offer, const QString& remoteDigits, bool belowRequired);
    void FetchInstaller(const QString& serverName, const TUpdateDescription& offer);
    void FetchProgram(const QString& serverName, const TUpdateDescription& offer);
    // A program or installer downloaded for the role: the manifest's file, newer than the running
    // program and the version the description offered.
    Verdict VerifyProgram(const QString& role, const QString& serverName, const QString& localFile,
                          const TUpdateDescription& offer) const;

    TVakDataModule& m_dm;
    vak::FtpClient& m_ftp;
    bool m_silent;
    // Held by reference, so the progress callback must outlive the run.
    const TSyncProgressEvent& m_progress;
    QString m_temp;
    // Made only on the interactive path of Run. The members that use it do not test it for null,
    // so they are reached only after it is made.
    std::unique_ptr<ManifestCopy> m_manifest;
    QStringList m_refusedAppFiles; // "<name> (<reason>)"
};

// Reads the description for the channel that the running version and AllowTestVersions choose. The
// version comparisons all run before any prompt or download, so a malformed version ends the check
// with nothing fetched. The silent check returns whether a newer version exists. The interactive
// check always returns false once its work is done, also when a program was fetched.
bool UpdateRun::Run(const QString& versionFile) {
    const vak::IniFile ini(versionFile);
    const bool testChannel = TUpdateDescription::UsesTestChannel(m_dm.ProgramVersion, m_dm.AllowTestVersions);
    const TUpdateDescription offer = TUpdateDescription::Read(ini, testChannel);
    bool newer = false;
    QString remoteDigits;
    bool belowRequired = false;
    try {
        newer = offer.IsNewerThan(m_dm.ProgramVersion);
        remoteDigits = TUpdateDescription::VersionDigits(offer.version);
        belowRequired = offer.NeedsInstaller(m_dm.ProgramVersion);
    } catch (const std::invalid_argument&) {
        return false; // a malformed version ends the check quietly
    }
    if (m_silent)
        return newer;

    // Every file taken from here on must be the one the publisher's signed manifest names.
    m_manifest = std::make_unique<ManifestCopy>(m_dm, m_ftp, m_temp);
    // The question is asked only for a newer version. The application files are refreshed whatever
    // the answer.
    const bool accepted = newer && Ask(offer);
    // "appfiles" lies below web/download; changeDirUp goes back there before the installer or
    // program is looked up.
    m_ftp.changeDir(QStringLiteral("appfiles"));
    RefreshAppFiles();
    if (accepted) {
        m_ftp.changeDirUp();
        FetchAccepted(offer, remoteDigits, belowRequired);
    }
    return false;
}

bool UpdateRun::Ask(const TUpdateDescription& offer) const {
    const QString host = ServerHost(m_dm);
    const QString text = QStringLiteral("Der findes en nyere version af Vaktavlen. Din nuværende version er ") +
                         m_dm.ProgramVersion + CR + QStringLiteral("Den nye version er ") + offer.version +
                         QStringLiteral(". Dateret ") + offer.date + CR +
                         QStringLiteral("Den nye version kan downloades nu eller senere via fra ") + host +
                         QStringLiteral(".") + CR + CR + QStringLiteral("Skal den nye version downloades nu?") + CR +
                         CR + QStringLiteral("(Versionsinfo:") + CR + offer.description + QStringLiteral(")");
    // Only Yes accepts; any other result declines the download.
    return vak::MessageDlg(text, vak::DialogType::Information, vak::mbYesNo) == vak::mrYes;
}

void UpdateRun::RefreshAppFiles() {
    // An exception from one file does not stop the others. Files refused by their check are
    // gathered and shown once, in a single warning after the loop.
    for (const char* name : {"Vaktavle3.chm", "Vaktavle3.pdf", "pktinfo.htm", "vaktavleexec.exe", "Whatsnew.htm"}) {
        try {
            RefreshAppFile(QString::fromLatin1(name));
        } catch (...) {
            // A file that cannot be fetched is skipped.
        }
    }
    if (!m_refusedAppFiles.isEmpty())
        vak::MessageDlg(QStringLiteral("Disse filer fra opdateringsserveren er ikke installeret, da de ikke kunne "
                                       "verificeres:") +
                            CR + m_refusedAppFiles.join(CR),
                        vak::DialogType::Warning, vak::mbOK);
}

void UpdateRun::RefreshAppFile(const QString& name) {
    // A file the server does not offer (size 0 or below) leaves the local one as it is.
    if (m_ftp.size(name) <= 0)
        return;
    report(m_progress, QStringLiteral("Downloader ") + name);
    const QString folder = m_dm.ProgramFolder;
    const QString download = m_temp + name;
    m_ftp.get(name, download);
    const Verdict verdict = m_manifest->manifest().checkFile(appFileRole(name), name, download);
    // Only a Valid verdict lets the download replace the installed file. Otherwise it is deleted,
    // listed for the warning and logged.
    if (verdict != Verdict::Valid) {
        QFile::remove(download);
        m_refusedAppFiles.append(name + QStringLiteral(" (") + vak::UpdateManifest::ReasonText(verdict) +
                                 QStringLiteral(")"));
        logRefusal(m_dm, name, verdict);
        return;
    }
    // After a successful move, the .htm pages set SHOWPKTNEWS (pktinfo.htm) or SHOWNEWS (any other
    // page) to 1 in SETUP. A failed move sets neither.
    if (name.endsWith(QLatin1String(".htm"))) {
        if (!moveOver(download, vak::ExistingFileIgnoringCase(folder + name))) {
            QFile::remove(download);
            return;
        }
        m_dm.WriteIniString(QStringLiteral("SETUP"),
                            name == QLatin1String("pktinfo.htm") ? QStringLiteral("SHOWPKTNEWS")
                                                                 : QStringLiteral("SHOWNEWS"),
                            QStringLiteral("1"));
        return;
    }
    if (name == QLatin1String("vaktavleexec.exe")) {
        // The swap helper is installed as the program file "VaktavleExec".
        const QString helper = vak::ExistingFileIgnoringCase(folder + QStringLiteral("VaktavleExec"));
        // The helper is given execute permission before it replaces the installed one.
        makeExecutable(download);
        if (!moveOver(download, helper))
            QFile::remove(download);
        return;
    }
    // The remaining files, help and manual, replace the file of the same name in the program
    // folder; on a failed move the download is deleted.
    if (!moveOver(download, vak::ExistingFileIgnoringCase(folder + name)))
        QFile::remove(download);
}

// Checks in order. First the manifest's own check of the file for the role. Then the signed
// entry's version must be newer than the running program, else NotNewer. Then it must equal the
// offered version, tested as neither being newer than the other, else OtherVersion. For example,
// running 3.1 and offered 3.2: signed 3.2 is Valid, signed 3.1 is NotNewer, signed 3.3 is
// OtherVersion.
Verdict UpdateRun::VerifyProgram(const QString& role, const QString& serverName, const QString& localFile,
                                 const TUpdateDescription& offer) const {
    const vak::UpdateManifest& manifest = m_manifest->manifest();
    const Verdict verdict = manifest.checkFile(role, serverName, localFile);
    if (verdict != Verdict::Valid)
        return verdict;
    vak::UpdateManifest::Entry entry;
    manifest.entry(role, entry);
    // An older signed program offered again is no update.
    if (!vak::UpdateManifest::IsNewer(entry.version, m_dm.ProgramVersion))
        return Verdict::NotNewer;
    if (vak::UpdateManifest::IsNewer(entry.version, offer.version) ||
        vak::UpdateManifest::IsNewer(offer.version, entry.version))
        return Verdict::OtherVersion;
    return Verdict::Valid;
}

void UpdateRun::RefuseProgram(const QString& serverName, const QString& localFile, Verdict verdict) const {
    // The download is deleted before the dialog opens, so it is already gone while the user reads
    // the message.
    QFile::remove(localFile);
    vak::MessageDlg(refusalText(verdict), vak::DialogType::Error, vak::mbOK);
    logRefusal(m_dm, serverName, verdict);
}

void UpdateRun::FetchAccepted(const TUpdateDescription& offer, const QString& remoteDigits, bool belowRequired) {
    // The installer's name is built from the digits of the offered version. The fetch goes ahead
    // when either this installer or Vaktavle3.exe is on the server.
    const QString installer = QStringLiteral("upg_") + remoteDigits + QStringLiteral(".exe");
    if (m_ftp.size(installer) <= 0 && m_ftp.size(QStringLiteral("Vaktavle3.exe")) <= 0)
        return;
    // A running version below the one the offer requires gets the installer; otherwise the program
    // file of the offer's channel is fetched.
    if (belowRequired)
        FetchInstaller(installer, offer);
    else
        FetchProgram(offer.testChannel ? QStringLiteral("Vaktavle3Test.exe") : QStringLiteral("Vaktavle3.exe"), offer);
}

void UpdateRun::FetchInstaller(const QString& serverName, const TUpdateDescription& offer) {
    report(m_progress, QStringLiteral("Downloader Setup.exe"));
    // Saved as Setup.exe in Temp whatever its server name. Nothing is started here; the user is
    // told to start it after leaving the program.
    const QString setup = m_temp + QStringLiteral("Setup.exe");
    QFile::remove(setup);
    m_ftp.get(serverName, setup);
    const Verdict verdict = VerifyProgram(QStringLiteral("installer"), serverName, setup, offer);
    if (verdict != Verdict::Valid) {
        RefuseProgram(serverName, setup, verdict);
        return;
    }
    makeExecutable(setup);
    vak::ShowMessage(QStringLiteral("Opgraderingen er hentet. Afslut vaktavlen og start efterfølgende ") +
                     QFileInfo(setup).absoluteFilePath());
}

void UpdateRun::FetchProgram(const QString& serverName, const TUpdateDescription& offer) {
    report(m_progress, QStringLiteral("Downloader Vaktavle3.exe"));
    // Downloaded under a .tmp name, so the running program file is not touched here; the swap
    // helper is given ProgramFile as the destination.
    const QString download = m_temp + QStringLiteral("Vaktavle3.tmp");
    m_ftp.get(serverName, download);
    const Verdict verdict = VerifyProgram(offer.testChannel ? QStringLiteral("testprogram") : QStringLiteral("program"),
                                          serverName, download, offer);
    if (verdict != Verdict::Valid) {
        RefuseProgram(serverName, download, verdict);
        return;
    }
    makeExecutable(download);
    vak::ShowMessage(QStringLiteral("Opgraderingen er hentet. Vaktavlen genstartes for at fuldbyrde opdateringen"));
    const QString helper = vak::ExistingFileIgnoringCase(m_dm.ProgramFolder + QStringLiteral("VaktavleExec"));
    // The helper checks the file against the same manifest before it moves it.
    const QStringList arguments = {QStringLiteral("Sourcefile=") + QFileInfo(download).absoluteFilePath(),
                                   QStringLiteral("DestFile=") + m_dm.ProgramFile,
                                   QStringLiteral("Manifest=") + QFileInfo(m_manifest->file()).absoluteFilePath()};
    // Kept before the start because the helper reads this copy after the program ends. On a failed
    // start the copy is kept as well.
    m_manifest->keep();
    if (!TProgramRestart::ProcessStarter()(helper, arguments)) {
        vak::MessageDlg(QStringLiteral("Opdateringsprogrammet ") + helper +
                            QStringLiteral(" kunne ikke startes. Vaktavlen er ikke blevet opdateret."),
                        vak::DialogType::Error, vak::mbOK);
        return;
    }
    // Reached only after the helper started. With the default terminator, QCoreApplication::quit
    // returns, so this call and Run unwind normally.
    TProgramRestart::ApplicationTerminator()();
}

} // namespace

// Returns false without a host, when stopping right after connecting, or on any non-FTP standard
// exception. The work events are set only after the folder changes, so they cover the description
// and the later downloads on this client.
bool CheckForProgramUpdate(TVakDataModule& dataModule, bool silent, const vak::FtpClient::WorkEvent& onWork,
                           const vak::FtpClient::WorkBeginEvent& onWorkBegin, const TSyncProgressEvent& progress) {
    TFtpSession session(dataModule);
    if (!session.HasHost())
        return false;
    vak::FtpClient& ftp = session.Client();
    try {
        session.Connect();
        if (stopping() || !ftp.isConnected())
            return false;
        ftp.changeDir(QStringLiteral("web"));
        ftp.changeDir(QStringLiteral("download"));
        ftp.setWorkEvents(onWorkBegin, onWork);
        // The description is stored as Temp/Version.Inf and read from there; UpdateRun gets the
        // same client, now in web/download.
        const QString versionFile = dataModule.ProgramFolder + QStringLiteral("Temp/Version.Inf");
        ftp.get(QStringLiteral("Version.inf"), versionFile);
        return UpdateRun(dataModule, ftp, silent, progress).Run(versionFile);
    } catch (const vak::FtpError&) {
        // FTP errors are passed on to the caller; only other standard exceptions become false.
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

// Fetches WhatsNew.htm as _WhatsNew.htm in the program folder and checks it under the role
// "latestnews". It replaces the installed page only when that page is missing or differs in size.
// Connection and FTP errors are not caught here.
void DownloadNews(TVakDataModule& dataModule, const TSyncProgressEvent& progress) {
    TFtpSession session(dataModule);
    if (!session.HasHost())
        return;
    report(progress, QStringLiteral("Tilslutter FTP"));
    session.Connect();
    vak::FtpClient& ftp = session.Client();
    ftp.changeDir(QStringLiteral("web"));
    ftp.changeDir(QStringLiteral("download"));
    const QString serverName = QStringLiteral("WhatsNew.htm");
    if (ftp.size(serverName) <= 0)
        return;
    const QString fresh = dataModule.ProgramFolder + QStringLiteral("_WhatsNew.htm");
    ftp.get(serverName, fresh);
    // The manifest is fetched after the page and deleted again when the function returns, since it
    // is never kept.
    const ManifestCopy manifest(dataModule, ftp, dataModule.ProgramFolder + QStringLiteral("Temp/"));
    const Verdict verdict = manifest.manifest().checkFile(QStringLiteral("latestnews"), serverName, fresh);
    if (verdict != Verdict::Valid) {
        QFile::remove(fresh);
        report(progress, QStringLiteral("Nyhedssiden er ikke opdateret, da den ikke kunne verificeres (") +
                             vak::UpdateManifest::ReasonText(verdict) + QStringLiteral(")"));
        logRefusal(dataModule, serverName, verdict);
        return;
    }
    const QString installed = vak::ExistingFileIgnoringCase(dataModule.ProgramFolder + serverName);
    const QFileInfo installedInfo(installed);
    // Equal sizes count as the same page, so nothing is replaced and SHOWNEWS is not set.
    if (installedInfo.exists() && installedInfo.size() == QFileInfo(fresh).size())
        return;
    report(progress, QStringLiteral("Opdaterede nyheder er downloadet. De vises når programmet genstartes"));
    // A failed move is raised as EVakError; SHOWNEWS is set only after a successful one.
    if (!moveOver(fresh, installed))
        throw EVakError(QStringLiteral("Nyhedssiden %1 kunne ikke erstattes af %2").arg(installed, fresh));
    dataModule.WriteIniString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("1"));
}
