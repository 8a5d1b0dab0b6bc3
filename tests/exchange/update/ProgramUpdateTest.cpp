// The update check, the self-update download and the news download against the private FTP server.
#include "exchange/update/ProgramUpdate.h"
#include "core/MainFormU.h"
#include "core/ProgramVersion.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/FtpFileTransfer.h"
#include "exchange/update/ProgramRestart.h"
#include "exchange/update/ProgramUpdateSetup.h"
#include "exchange/update/VAKAppSyncronizerU.h"
#include "platform/ftp/FtpError.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"
#include "platform/ui/GradientButton.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SigningKey.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A missing or unreadable file gives an empty array. A comparison with QByteArray() therefore also
// passes when the file does not exist, which the required-version test relies on.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Missing parent folders are made first. A failed open ends only this helper, but gtest still
// marks the calling test as failed.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Lists only the files directly in folder, hidden ones included, sorted case-sensitively by name.
// Subfolders are not entered, and a folder that does not exist gives an empty list.
QStringList filesBelow(const QString& folder) {
    QStringList names;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        names << name;
    return names;
}

// Takes the window messages posted to it.
class MessageSink : public QObject, public vak::MessageReceiver {
public:
    // One posted window message: its number and wParam; the last argument of windowMessage is not
    // kept.
    struct Message {
        int message;
        qintptr wParam;
    };
    QList<Message> messages;
    // Records each message in arrival order and answers 0 whatever the message.
    qintptr windowMessage(int message, qintptr wParam, qintptr) override {
        messages.append({message, wParam});
        return 0;
    }
    // Posted events that vak::DispatchWindowMessage handles reach windowMessage; any other event
    // goes on to QObject.
    bool event(QEvent* e) override { return vak::DispatchWindowMessage(this, e) || QObject::event(e); }
};

// An FTP server on loopback that takes one connection and then holds it: greeting or not, it answers
// nothing. It notes when the client has sent something and when the client has gone.
class SilentFtpServer {
public:
    // The address has port 0, so bind takes a free port, and getsockname reads that port back. If
    // any step fails, the constructor returns with m_port 0 and starts no thread, which the tests
    // catch with ASSERT_GT(port, 0).
    explicit SilentFtpServer(bool greets) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // The thread accepts a single client and, with greets, sends one 220 line. It then reads
        // until the client closes or the read fails, setting asked on each chunk received and gone
        // once the loop ends.
        m_thread = std::thread([this, greets] {
            const int peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0)
                return;
            connected = true;
            if (greets && ::write(peer, "220 ready\r\n", 11) != 11)
                return;
            char buffer[512];
            while (::read(peer, buffer, sizeof buffer) > 0)
                asked = true;
            gone = true;
            ::close(peer);
        });
    }
    // join also waits for the reading loop, which ends only when the client closes its side. A
    // test must therefore let the client go before this object leaves scope, or the destructor
    // blocks.
    ~SilentFtpServer() {
        ::shutdown(m_listener, SHUT_RDWR); // ends a wait for a connection that never came
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }
    SilentFtpServer(const SilentFtpServer&) = delete;
    SilentFtpServer& operator=(const SilentFtpServer&) = delete;

    int port() const { return m_port; }
    // The three flags are atomic because the server thread writes them while the test thread polls
    // them.
    std::atomic<bool> connected{false};
    std::atomic<bool> asked{false}; // the client sent something
    std::atomic<bool> gone{false};  // the client closed the connection

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The start of the prompt that offers a newer version; tests check that a prompt begins with it to
// tell whether an offer was made.
const QString Question = QStringLiteral("Der findes en nyere version af Vaktavlen. Din nuværende version er ");

class ProgramUpdateTest : public ::testing::Test {
protected:
    // Each test gets a scratch folder whose settings point at the test FTP server and hold m_key's
    // public key as the publisher key. The folder also holds a helper file and a program file with
    // known contents, and a data module at version 3.1.3.70.
    void SetUp() override {
        m_servers = vaktest::serverSettings();
        ASSERT_FALSE(m_servers.isEmpty()) << "no test servers: run through ctest";
        // Files written below this local path are what the FTP server serves, so serverFile
        // publishes a file just by writing it.
        m_download = m_servers.value(QStringLiteral("FTP_ROOT")) + QStringLiteral("/web/download/");
        vak::IniFile ini(iniFile());
        ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), server("FTP_HOST"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), server("FTP_PORT"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), server("FTP_USER"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), server("FTP_PASSWORD"));
        // Manifests signed with m_key pass the check; a manifest signed with any other key, such
        // as the refusal test's stranger, does not.
        ini.WriteString(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"), m_key.publicKey());
        writeFile(folder.file(QStringLiteral("VaktavleExec")), "installed helper");
        writeFile(folder.file(QStringLiteral("Vaktavle3")), "installed program");
        // The data module is given the program file's path; the swap-helper test expects exactly
        // this path as the DestFile of the start command.
        m_dm = std::make_unique<TVakDataModule>(folder.file(QStringLiteral("Vaktavle3")));
        // The account password goes into a protected store of the test's own.
        m_dm->SetOwnerSecrets(std::make_shared<vak::SecretStore>(vak::SecretStore::Backend::KeyFile,
                                                                 folder.file(QStringLiteral("keys"))));
        setVersion(QStringLiteral("3.1.3.70"));

        // The process-wide starter and terminator are saved before they are replaced, so TearDown
        // can restore them. The replacements record each start command and count terminations
        // instead of starting a process or ending the test run.
        m_starter = TProgramRestart::ProcessStarter();
        m_terminator = TProgramRestart::ApplicationTerminator();
        TProgramRestart::ProcessStarter() = [this](const QString& program, const QStringList& arguments) {
            started.append(QStringList{program} + arguments);
            // Tests set starterWorks to false to make the start of the swap helper report failure.
            return starterWorks;
        };
        TProgramRestart::ApplicationTerminator() = [this] { ++terminations; };
    }

    // Puts the saved hooks back before anything else. It then removes every published file,
    // including the manifest, its signature and Version.inf, so the next test starts with an empty
    // download folder; a path listed twice only fails its second remove.
    void TearDown() override {
        TProgramRestart::ProcessStarter() = m_starter;
        TProgramRestart::ApplicationTerminator() = m_terminator;
        for (const QString& file : m_serverFiles)
            QFile::remove(file);
    }

    // A key the test run does not provide gives an empty string.
    QString server(const char* key) const { return m_servers.value(QString::fromLatin1(key)); }
    QString iniFile() const { return folder.file(QStringLiteral("Vaktavle3.ini")); }
    QString setting(const char* section, const char* key) const {
        return vak::IniFile(iniFile()).ReadString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                  QStringLiteral("<none>"));
    }
    TVakDataModule& dm() { return *m_dm; }

    // Both forms are derived from the same text, so the padded version and the numeric version can
    // never disagree.
    void setVersion(const QString& version) {
        m_dm->ProgramVersion = PadVersionLastPart(version);
        m_dm->ProgramVersionNumber = VersionToInt(version);
    }

    // A file below web/download on the server, removed again after the test.
    void serverFile(const QString& relative, const QByteArray& bytes) {
        writeFile(m_download + relative, bytes);
        m_serverFiles.append(m_download + relative);
    }
    // A file below web/download named in the update manifest under the role its name gives, with the
    // version (default: the one the description offers for the role); the manifest is signed again
    // (by key, default the publisher's).
    void signedServerFile(const QString& relative, const QByteArray& bytes, const vaktest::SigningKey* key = nullptr,
                          const QString& version = {}) {
        // The manifest holds one entry per role, so a second file under the same role replaces the
        // first. It is rebuilt from all entries and signed again on each call. A later plain
        // serverFile of the same name changes the bytes without touching the manifest, which is
        // how tests make a file that no longer matches.
        serverFile(relative, bytes);
        const QString role = roleOf(relative);
        // Without an explicit version, the entry takes the one the last Version.inf offers for the
        // role. versionInf must therefore be called before this, or program entries get an empty
        // version.
        m_entries.insert(role,
                         {role, QFileInfo(relative).fileName(), version.isEmpty() ? offered(role) : version, bytes});
        const QByteArray text = vaktest::ManifestText(m_entries.values());
        serverFile(QStringLiteral("Update.manifest"), text);
        serverFile(QStringLiteral("Update.manifest.sig"), (key ? *key : m_key).sign(text));
    }
    // Works on the lower-cased relative path. Any name starting with "upg_" is the installer;
    // every other name needs an exact match, and an unknown name gets an empty role. For example,
    // "appfiles/Whatsnew.htm" gives news, while "WhatsNew.htm" at the top level gives latestnews.
    static QString roleOf(const QString& relative) {
        const QString name = relative.toLower();
        if (name.startsWith(QLatin1String("upg_")))
            return QStringLiteral("installer");
        static const QMap<QString, QString> roles{
            {QStringLiteral("vaktavle3.exe"), QStringLiteral("program")},
            {QStringLiteral("vaktavle3test.exe"), QStringLiteral("testprogram")},
            {QStringLiteral("appfiles/vaktavleexec.exe"), QStringLiteral("swaphelper")},
            {QStringLiteral("appfiles/vaktavle3.chm"), QStringLiteral("help")},
            {QStringLiteral("appfiles/vaktavle3.pdf"), QStringLiteral("manual")},
            {QStringLiteral("appfiles/pktinfo.htm"), QStringLiteral("pointcountnotice")},
            {QStringLiteral("appfiles/whatsnew.htm"), QStringLiteral("news")},
            {QStringLiteral("whatsnew.htm"), QStringLiteral("latestnews")}};
        return roles.value(name);
    }
    // The version the last description offers for a program role.
    QString offered(const QString& role) const {
        const QString section =
            role == QLatin1String("testprogram") ? QStringLiteral("[TESTEXEFILE]") : QStringLiteral("[EXEFILE]");
        if (role != QLatin1String("program") && role != QLatin1String("testprogram") &&
            role != QLatin1String("installer"))
            return {};
        const qsizetype at = m_versionInf.indexOf(section);
        const qsizetype key = at < 0 ? -1 : m_versionInf.indexOf(QStringLiteral("VERSION="), at);
        if (key < 0)
            return {};
        const qsizetype end = m_versionInf.indexOf(QLatin1Char('\n'), key);
        return m_versionInf.mid(key + 8, end < 0 ? -1 : end - key - 8).trimmed();
    }
    // Keeps the text for offered() and publishes it as Version.inf. The silent test later finds
    // its downloaded copy in Temp as Version.Inf.
    void versionInf(const QString& text) {
        m_versionInf = text;
        serverFile(QStringLiteral("Version.inf"), text.toUtf8());
    }

    // The interactive check with every text it reports.
    bool interactive() {
        return CheckForProgramUpdate(
            dm(), false, [this](vak::FtpDirection, qint64 done, qint64) { bytesReported.append(done); },
            [this](vak::FtpDirection, qint64) { ++transfers; },
            [this](const QString& text, int kind, int) {
                if (kind == 0)
                    progress.append(text);
            });
    }

    // Downloads land in the Temp subfolder of the program folder.
    QString temp(const QString& name) const { return folder.file(QStringLiteral("Temp/") + name); }
    // The texts the update wrote to the program's log.
    QStringList logged() const {
        QStringList texts;
        for (const auto& [stamp, text] :
             vak::IniFile(folder.file(QStringLiteral("Vaktavle3.log"))).ReadSectionValues(QStringLiteral("Opdatering")))
            texts << text;
        return texts;
    }

    vaktest::ScratchDir folder;
    vaktest::ScriptedPrompts prompts;
    vaktest::SigningKey m_key;
    // Each start the update asked for, as the program path followed by its arguments.
    QList<QStringList> started;
    bool starterWorks = true;
    int terminations = 0;
    QStringList progress;
    int transfers = 0;
    QList<qint64> bytesReported;

private:
    QMap<QString, vaktest::ManifestEntry> m_entries;
    QString m_versionInf;
    QMap<QString, QString> m_servers;
    QString m_download;
    QStringList m_serverFiles;
    std::unique_ptr<TVakDataModule> m_dm;
    TProgramRestart::Starter m_starter;
    TProgramRestart::Terminator m_terminator;
};

} // namespace

// Once SERVERHOST is cleared, the silent check, the interactive check and the news download all
// fetch nothing, even though a newer version is published. Temp stays empty and no prompt is
// shown.
TEST_F(ProgramUpdateTest, WithoutHostNothingIsChecked) {
    vak::IniFile(iniFile()).WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QString());
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.99\n"));
    EXPECT_FALSE(CheckForProgramUpdate(dm(), true));
    EXPECT_FALSE(interactive());
    DownloadNews(dm());
    EXPECT_TRUE(filesBelow(folder.file(QStringLiteral("Temp"))).isEmpty());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

// One silent-check case: a test name, the installed version, whether test versions are allowed,
// the published Version.inf text and the expected answer.
struct SilentCase {
    const char* name;
    const char* ownVersion;
    bool allowTestVersions;
    const char* description;
    bool newer;
};

class SilentCheck : public ProgramUpdateTest, public ::testing::WithParamInterface<SilentCase> {};

// Besides the answer, this checks that the silent check leaves only one trace: the description in
// Temp, byte for byte as served. The settings file and the program folder stay unchanged.
TEST_P(SilentCheck, TellsWhetherTheChannelOffersANewerProgram) {
    const SilentCase& c = GetParam();
    setVersion(QString::fromLatin1(c.ownVersion));
    dm().AllowTestVersions = c.allowTestVersions;
    versionInf(QString::fromLatin1(c.description));
    signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
    const QByteArray settingsBefore = readFile(iniFile());
    const QStringList programFolderBefore = filesBelow(folder.path());

    EXPECT_EQ(CheckForProgramUpdate(dm(), true), c.newer);
    // Only the description was fetched; no setting was written.
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Version.Inf")});
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Temp/Version.Inf"))), QByteArray(c.description));
    EXPECT_EQ(readFile(iniFile()), settingsBefore);
    EXPECT_EQ(filesBelow(folder.path()), programFolderBefore);
    EXPECT_TRUE(prompts.asked.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SilentCheck,
    ::testing::Values(SilentCase{"Same", "3.1.3.70", false, "[EXEFILE]\nVERSION=3.1.3.70\n", false},
                      SilentCase{"Newer", "3.1.3.70", false, "[EXEFILE]\nVERSION=3.1.3.71\n", true},
                      SilentCase{"Older", "3.1.3.70", false, "[EXEFILE]\nVERSION=3.1.3.60\n", false},
                      SilentCase{"TestSectionUnread", "3.1.3.70", false,
                                 "[EXEFILE]\nVERSION=3.1.3.70\n[TESTEXEFILE]\nVERSION=3.1.3.80\n", false},
                      SilentCase{"TestVersionsAllowed", "3.1.3.70", true,
                                 "[EXEFILE]\nVERSION=3.1.3.70\n[TESTEXEFILE]\nVERSION=3.1.3.80\n", true},
                      SilentCase{"TestBuildReadsTestSection", "3.1.3.71", false,
                                 "[EXEFILE]\nVERSION=3.1.3.90\n[TESTEXEFILE]\nVERSION=3.1.3.71\n", false},
                      SilentCase{"TestBuildNewerTest", "3.1.3.71", false, "[TESTEXEFILE]\nVERSION=3.1.3.72\n", true},
                      SilentCase{"PaddedLastPart", "3.1.3.7", false, "[TESTEXEFILE]\nVERSION=3.1.3.7\n", false},
                      SilentCase{"MissingVersion", "3.1.3.70", false, "[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n", false},
                      SilentCase{"Malformed", "3.1.3.70", false, "[EXEFILE]\nVERSION=3.1.x.71\n", false},
                      // Versions compare part by part, not as their digits joined (309900 against 31307).
                      SilentCase{"OlderWithMoreDigits", "3.1.3.7", false,
                                 "[EXEFILE]\nVERSION=3.0.99.0\n[TESTEXEFILE]\nVERSION=3.0.99.0\n", false},
                      SilentCase{"NewerWithFewerDigits", "3.0.99.0", false,
                                 "[EXEFILE]\nVERSION=3.1.3.7\n[TESTEXEFILE]\nVERSION=3.1.3.7\n", true},
                      SilentCase{"TwoDigitReleaseIsNewer", "3.1.9.9", false,
                                 "[EXEFILE]\nVERSION=3.1.10.0\n[TESTEXEFILE]\nVERSION=3.1.10.0\n", true},
                      SilentCase{"OneDigitReleaseIsOlder", "3.1.10.0", false,
                                 "[EXEFILE]\nVERSION=3.1.9.9\n[TESTEXEFILE]\nVERSION=3.1.9.9\n", false},
                      SilentCase{"EqualParts", "3.1.10.0", false, "[EXEFILE]\nVERSION=3.1.10.0\n", false}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramUpdateTest, BackgroundThreadPostsOnlyWhenANewerProgramExists) {
    struct Case {
        const char* version;
        bool posted;
    };
    for (const Case& c : {Case{"3.1.3.71", true}, Case{"3.1.3.70", false}}) {
        versionInf(QStringLiteral("[EXEFILE]\nVERSION=") + QString::fromLatin1(c.version));
        MessageSink mainWindow;
        auto* thread = new TVAKAppSyncronizer(dm(), &mainWindow, &mainWindow);
        thread->start();
        ASSERT_TRUE(thread->wait(60000));
        QCoreApplication::sendPostedEvents(&mainWindow);
        if (c.posted) {
            ASSERT_EQ(mainWindow.messages.size(), 1);
            EXPECT_EQ(mainWindow.messages[0].message, WM_VAK_UPDATE_AVAILABLE);
            // The thread is cast to QObject* just as it is compared here, so the wParam must carry
            // the sender as that pointer.
            EXPECT_EQ(mainWindow.messages[0].wParam, reinterpret_cast<qintptr>(static_cast<QObject*>(thread)));
        } else {
            EXPECT_TRUE(mainWindow.messages.isEmpty());
        }
    }
    // A refused login is swallowed.
    vak::IniFile(iniFile()).WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("wrong"));
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.99"));
    MessageSink mainWindow;
    // This synchroniser is made on the stack with two arguments. The wait below lets it finish
    // before it is destroyed at the end of the test.
    TVAKAppSyncronizer thread(dm(), &mainWindow);
    thread.start();
    ASSERT_TRUE(thread.wait(60000));
    QCoreApplication::sendPostedEvents(&mainWindow);
    EXPECT_TRUE(mainWindow.messages.isEmpty());
}

// A server that holds the background check on the network: freeing the check (as the main window does
// when the program ends) cuts it short instead of waiting for the network, and the check posts nothing
// and writes nothing.
TEST_F(ProgramUpdateTest, FreeingTheBackgroundCheckNeverWaitsForTheNetwork) {
    struct Case {
        const char* name;
        bool greets; // the server greets, then answers nothing
    };
    // In one pass the server never greets; in the other it greets and then stays silent. Both hold
    // the client on the network.
    for (const Case& c : {Case{"accepts and never greets", false}, Case{"greets and never answers", true}}) {
        SCOPED_TRACE(c.name);
        SilentFtpServer server(c.greets);
        ASSERT_GT(server.port(), 0);
        vak::IniFile ini(iniFile());
        ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("127.0.0.1"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), QString::number(server.port()));
        versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.99"));

        MessageSink mainWindow;
        auto* check = new TVAKAppSyncronizer(dm(), &mainWindow, &mainWindow);
        check->start();
        // Waits until the check is really on the network: until it connected when there is no
        // greeting, or until it sent something after the greeting. Only then does the timing of
        // the delete below say anything.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.greets ? server.asked.load() : server.connected.load(); }, 60000));
        // The server would hold it for the connect time-out (20 s) or the reply time-out (60 s).
        QElapsedTimer freeing;
        freeing.start();
        // The 10 s limit lies below both time-outs, so passing shows that the delete did not wait
        // for either of them.
        delete check;
        EXPECT_LT(freeing.elapsed(), 10000);
        // The connection is dropped; nothing was posted or written.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.gone.load(); }, 60000));
        QCoreApplication::sendPostedEvents(&mainWindow);
        EXPECT_TRUE(mainWindow.messages.isEmpty());
        EXPECT_TRUE(filesBelow(folder.file(QStringLiteral("Temp"))).isEmpty());
    }
    // After both passes no check may be left running.
    EXPECT_FALSE(TVAKAppSyncronizer::CheckLeftRunning());
}

// The callback runs inside the check. There, the current thread must hold IdFTP1's lock, and a
// second thread must fail to take it within 50 ms. After the check the client must be disconnected
// and the lock free again. The starting values make both inner expectations fail if the callback
// is never called.
TEST_F(ProgramUpdateTest, CheckHoldsTheFtpClientFromConnectToDisconnect) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.70"));
    bool heldHere = false;
    bool freeElsewhere = true;
    CheckForProgramUpdate(dm(), false, {}, [&](vak::FtpDirection, qint64) {
        heldHere = dm().IdFTP1.isHeldByCurrentThread();
        // get() blocks until the async task ends, so the lock is tried while the check is still
        // inside its callback.
        freeElsewhere = std::async(std::launch::async, [&] {
                            // The lock is released only if it was taken, so a successful try never
                            // leaves it held.
                            const bool got = dm().IdFTP1.tryLock(50);
                            if (got)
                                dm().IdFTP1.unlock();
                            return got;
                        }).get();
    });
    EXPECT_TRUE(heldHere);
    EXPECT_FALSE(freeElsewhere);
    EXPECT_FALSE(dm().IdFTP1.isConnected());
    EXPECT_TRUE(std::async(std::launch::async, [&] {
                    const bool got = dm().IdFTP1.tryLock(50);
                    if (got)
                        dm().IdFTP1.unlock();
                    return got;
                }).get());
}

// Nothing newer is offered, so the check returns false and asks nothing. The five signed
// application files are still fetched in the order given by the progress list and installed in the
// program folder: Whatsnew.htm replaces the installed page under its lower-case name, and the
// helper becomes the executable VaktavleExec. Both news flags are set to 1.
TEST_F(ProgramUpdateTest, InteractiveCheckRefreshesTheApplicationFilesWithoutANewerProgram) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.70\n"));
    signedServerFile(QStringLiteral("appfiles/Vaktavle3.chm"), "help");
    signedServerFile(QStringLiteral("appfiles/Vaktavle3.pdf"), "manual");
    signedServerFile(QStringLiteral("appfiles/pktinfo.htm"), "<p>punkter</p>");
    signedServerFile(QStringLiteral("appfiles/Whatsnew.htm"), "<p>nyt</p>");
    signedServerFile(QStringLiteral("appfiles/vaktavleexec.exe"), "new helper");
    // The installed news page carries another letter case; it is the same page.
    writeFile(folder.file(QStringLiteral("whatsnew.htm")), "<p>gammelt</p>");

    EXPECT_FALSE(interactive());
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_EQ(progress,
              (QStringList{QStringLiteral("Downloader Vaktavle3.chm"), QStringLiteral("Downloader Vaktavle3.pdf"),
                           QStringLiteral("Downloader pktinfo.htm"), QStringLiteral("Downloader vaktavleexec.exe"),
                           QStringLiteral("Downloader Whatsnew.htm")}));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Vaktavle3.chm"))), QByteArray("help"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Vaktavle3.pdf"))), QByteArray("manual"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("pktinfo.htm"))), QByteArray("<p>punkter</p>"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("whatsnew.htm"))), QByteArray("<p>nyt</p>"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Whatsnew.htm"))));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("VaktavleExec"))), QByteArray("new helper"));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("VaktavleExec"))).isExecutable());
    EXPECT_EQ(setting("SETUP", "SHOWNEWS"), QStringLiteral("1"));
    EXPECT_EQ(setting("SETUP", "SHOWPKTNEWS"), QStringLiteral("1"));
    // Afterwards Temp holds only the description; neither the manifest nor any of the downloads is
    // left behind.
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Version.Inf")});
    // The description and the five files make six transfers; any further fetches only raise the
    // count.
    EXPECT_GE(transfers, 6);
    EXPECT_TRUE(started.isEmpty());
}

// The helper is signed and then overwritten, so its bytes no longer match. The help file carries
// the manual's bytes, which the manifest names only under the manual role. Both are refused, while
// pktinfo.htm is installed.
TEST_F(ProgramUpdateTest, FilesThatFailTheirCheckAreNotInstalled) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.70\n"));
    signedServerFile(QStringLiteral("appfiles/vaktavleexec.exe"), "signed helper");
    serverFile(QStringLiteral("appfiles/vaktavleexec.exe"), "foreign helper");
    // The help file is signed as the manual: not the help file.
    signedServerFile(QStringLiteral("appfiles/Vaktavle3.pdf"), "manual");
    serverFile(QStringLiteral("appfiles/Vaktavle3.chm"), "manual");
    signedServerFile(QStringLiteral("appfiles/pktinfo.htm"), "<p>punkter</p>");

    interactive();
    EXPECT_EQ(readFile(folder.file(QStringLiteral("VaktavleExec"))), QByteArray("installed helper"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("Vaktavle3.chm"))));
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Version.Inf")});
    // The other files still came.
    EXPECT_EQ(readFile(folder.file(QStringLiteral("pktinfo.htm"))), QByteArray("<p>punkter</p>"));
    // The refused files are logged and shown.
    const QString helperReason = QStringLiteral("filen er ikke den, manifestet nævner");
    const QString helpReason = QStringLiteral("manifestet nævner ikke filen til dette formål");
    // Refusals are logged in the order the files are handled, help file first. The single warning
    // lists them in that same order, with lines joined by "\r".
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("Vaktavle3.chm er ikke installeret: ") + helpReason,
                                     QStringLiteral("vaktavleexec.exe er ikke installeret: ") + helperReason}));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Warning);
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Disse filer fra opdateringsserveren er ikke installeret, da de ikke kunne verificeres:\r"
                             "Vaktavle3.chm (") +
                  helpReason + QStringLiteral(")\rvaktavleexec.exe (") + helperReason + QStringLiteral(")"));
}

TEST_F(ProgramUpdateTest, AcceptedUpdateFetchesTheSignedProgramAndStartsTheSwapHelper) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\nDATE=2025.03.01\nDESCRIPTION=Rettelser\n"
                              "[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    vak::IniFile(iniFile()).WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), server("FTP_HOST"));
    // A 300 KiB program makes a transfer large enough to report progress; the final count reported
    // must equal the full size.
    const QByteArray program(300 * 1024, 'p');
    signedServerFile(QStringLiteral("Vaktavle3.exe"), program);
    prompts.messageAnswers.enqueue(vak::mrYes);

    EXPECT_FALSE(interactive());
    ASSERT_EQ(prompts.asked.size(), 2);
    // The offer is built from the installed version, the offered VERSION and DATE, the server host
    // and the DESCRIPTION text.
    EXPECT_EQ(prompts.asked[0].text,
              Question +
                  QStringLiteral("3.1.3.70\rDen nye version er 3.1.3.71. Dateret 2025.03.01\r"
                                 "Den nye version kan downloades nu eller senere via fra ") +
                  server("FTP_HOST") +
                  QStringLiteral(".\r\rSkal den nye version downloades nu?\r\r(Versionsinfo:\rRettelser)"));
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Information);
    EXPECT_EQ(prompts.asked[0].buttons, vak::mbYesNo);
    EXPECT_EQ(prompts.asked[1].text,
              QStringLiteral("Opgraderingen er hentet. Vaktavlen genstartes for at fuldbyrde opdateringen"));
    EXPECT_TRUE(progress.contains(QStringLiteral("Downloader Vaktavle3.exe")));
    EXPECT_TRUE(bytesReported.contains(program.size()));

    // The program is downloaded under a .tmp name in Temp and made executable, while the installed
    // program stays untouched.
    const QString download = temp(QStringLiteral("Vaktavle3.tmp"));
    EXPECT_EQ(readFile(download), program);
    EXPECT_TRUE(QFileInfo(download).isExecutable());
    // The swap helper checks the download against the manifest it is given.
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))),
              (QStringList{QStringLiteral("Update.manifest"), QStringLiteral("Update.manifest.sig"),
                           QStringLiteral("Vaktavle3.tmp"), QStringLiteral("Version.Inf")}));
    ASSERT_EQ(started.size(), 1);
    // The swap helper gets absolute paths to the download, the installed program and the fetched
    // manifest. The program is then told to terminate once, and the swap itself is left to the
    // helper.
    EXPECT_EQ(started[0], (QStringList{folder.file(QStringLiteral("VaktavleExec")),
                                       QStringLiteral("Sourcefile=") + QFileInfo(download).absoluteFilePath(),
                                       QStringLiteral("DestFile=") + folder.file(QStringLiteral("Vaktavle3")),
                                       QStringLiteral("Manifest=") +
                                           QFileInfo(temp(QStringLiteral("Update.manifest"))).absoluteFilePath()}));
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Vaktavle3"))), QByteArray("installed program"));
}

TEST_F(ProgramUpdateTest, DeclinedOrMissingUpdateFetchesNothing) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\n[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
    prompts.messageAnswers.enqueue(vak::mrNo);
    interactive();
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_FALSE(QFile::exists(temp(QStringLiteral("Vaktavle3.tmp"))));

    // Accepted, but the server holds neither the program nor an installer.
    setVersion(QStringLiteral("3.1.3.60"));
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.61\n[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    // The file is removed directly, so the manifest still names it. TearDown's later remove of
    // this path only fails.
    QFile::remove(server("FTP_ROOT") + QStringLiteral("/web/download/Vaktavle3.exe"));
    prompts.asked.clear();
    prompts.messageAnswers.enqueue(vak::mrYes);
    interactive();
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Version.Inf")});
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(ProgramUpdateTest, TestChannelFetchesTheTestProgram) {
    setVersion(QStringLiteral("3.1.3.71"));
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.70\n[TESTEXEFILE]\nVERSION=3.1.3.72\n"
                              "[DOWNLOAD]\nREQ_EXEFILE=9.99.99.99\nREQ_TESTEXEFILE=3.1.3.0\n"));
    signedServerFile(QStringLiteral("Vaktavle3.exe"), "ordinary program");
    signedServerFile(QStringLiteral("Vaktavle3Test.exe"), "test program");
    prompts.messageAnswers.enqueue(vak::mrYes);

    interactive();
    EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("Den nye version er 3.1.3.72.")));
    EXPECT_EQ(readFile(temp(QStringLiteral("Vaktavle3.tmp"))), QByteArray("test program"));
    EXPECT_EQ(started.size(), 1);
}

// The version table through the whole update: a newer signed program is offered and fetched, an
// older or equal one is neither offered nor taken.
TEST_F(ProgramUpdateTest, SignedProgramIsTakenOnlyWhenItsPartsAreNewer) {
    struct Case {
        const char* own;
        const char* offered;
        bool newer;
    };
    for (const Case& c :
         {Case{"3.1.3.7", "3.0.99.0", false}, Case{"3.0.99.0", "3.1.3.7", true}, Case{"3.1.9.9", "3.1.10.0", true},
          Case{"3.1.10.0", "3.1.9.9", false}, Case{"3.1.10.0", "3.1.10.0", false}}) {
        SCOPED_TRACE(std::string(c.own) + " against " + c.offered);
        setVersion(QString::fromLatin1(c.own));
        const QString offered = QString::fromLatin1(c.offered);
        // The same %1 fills both sections, so the ordinary program and the test program are
        // offered at the same version.
        versionInf(QStringLiteral("[EXEFILE]\nVERSION=%1\n[TESTEXEFILE]\nVERSION=%1\n"
                                  "[DOWNLOAD]\nREQ_EXEFILE=3.0.0.0\nREQ_TESTEXEFILE=3.0.0.0\n")
                       .arg(offered));
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "program " + offered.toLatin1());
        signedServerFile(QStringLiteral("Vaktavle3Test.exe"), "test program " + offered.toLatin1());
        // Clears the previous pass's download, prompts and starts, so each pass is judged on its
        // own.
        QFile::remove(temp(QStringLiteral("Vaktavle3.tmp")));
        prompts.asked.clear();
        started.clear();
        prompts.messageAnswers.enqueue(vak::mrYes);

        EXPECT_EQ(CheckForProgramUpdate(dm(), true), c.newer);
        interactive();
        EXPECT_EQ(!prompts.asked.isEmpty() && prompts.asked[0].text.startsWith(Question), c.newer);
        EXPECT_EQ(QFile::exists(temp(QStringLiteral("Vaktavle3.tmp"))), c.newer);
        EXPECT_EQ(started.size(), c.newer ? 1 : 0);
        // When nothing is offered, the queued Yes stays unused and is cleared so it cannot answer
        // the next pass's offer.
        if (!c.newer)
            prompts.messageAnswers.clear();
    }
    // The installed program keeps its contents through every pass, because replacing it is the
    // swap helper's job.
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Vaktavle3"))), QByteArray("installed program"));
}

// Below the required version the installer comes, at or above it the program file; the parts decide.
TEST_F(ProgramUpdateTest, RequiredVersionComparesPartByPart) {
    struct Case {
        const char* own;
        const char* required;
        bool installer;
    };
    for (const Case& c : {Case{"3.2.0.0", "3.1.10.10", false}, Case{"3.1.10.0", "3.2.0.0", true},
                          Case{"3.2.0.0", "3.2.0.0", false}, Case{"3.2.0.0", "999999.0.0.0", true}}) {
        SCOPED_TRACE(std::string(c.own) + " against " + c.required);
        setVersion(QString::fromLatin1(c.own));
        versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.2.0.20\n[DOWNLOAD]\nREQ_EXEFILE=") +
                   QString::fromLatin1(c.required) + QStringLiteral("\n"));
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
        // The installer role is published next to the program; which of the two lands in Temp
        // shows the decision.
        signedServerFile(QStringLiteral("upg_32020.exe"), "installer");
        QFile::remove(temp(QStringLiteral("Vaktavle3.tmp")));
        QFile::remove(temp(QStringLiteral("Setup.exe")));
        prompts.asked.clear();
        prompts.messageAnswers.enqueue(vak::mrYes);

        interactive();
        // Exactly one of the two files may exist; the other must be missing, which readFile
        // reports as empty.
        EXPECT_EQ(readFile(temp(QStringLiteral("Setup.exe"))), c.installer ? QByteArray("installer") : QByteArray());
        EXPECT_EQ(readFile(temp(QStringLiteral("Vaktavle3.tmp"))),
                  c.installer ? QByteArray() : QByteArray("new program"));
    }
}

struct RefusalCase {
    const char* name;
    enum { NoManifest, OtherKey, NoSignature, Changed, OtherRole, Older, OtherVersion, NoPublisherKey } kind;
    const char* reason;
};

class RefusedProgram : public ProgramUpdateTest, public ::testing::WithParamInterface<RefusalCase> {};

// Each kind breaks a different step of the manifest check. The prompt and the log must both carry
// the matching reason, the download must be deleted, and both installed files must stay as they
// were.
TEST_P(RefusedProgram, IsDeletedAndNothingStarts) {
    const RefusalCase& c = GetParam();
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\n[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    const vaktest::SigningKey stranger;
    switch (c.kind) {
    case RefusalCase::NoManifest:
        serverFile(QStringLiteral("Vaktavle3.exe"), "new program");
        break;
    case RefusalCase::OtherKey:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program", &stranger);
        break;
    case RefusalCase::NoSignature:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
        // An empty signature file replaces the valid one, so the manifest itself is intact but
        // unsigned.
        serverFile(QStringLiteral("Update.manifest.sig"), QByteArray());
        break;
    case RefusalCase::Changed:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
        serverFile(QStringLiteral("Vaktavle3.exe"), "new program, changed");
        break;
    case RefusalCase::OtherRole:
        // A file the publisher signed as the installer, served as the program.
        signedServerFile(QStringLiteral("upg_31371.exe"), "installer");
        // The manifest has only an installer entry, so the bytes served as the program match no
        // program entry.
        serverFile(QStringLiteral("Vaktavle3.exe"), "installer");
        break;
    case RefusalCase::Older:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "old program", nullptr, QStringLiteral("3.1.3.60"));
        break;
    case RefusalCase::OtherVersion:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program", nullptr, QStringLiteral("3.1.3.75"));
        break;
    case RefusalCase::NoPublisherKey:
        signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
        vak::IniFile(iniFile()).DeleteKey(QStringLiteral("UPDATE"), QStringLiteral("PUBLISHERKEY"));
        break;
    }
    prompts.messageAnswers.enqueue(vak::mrYes);

    interactive();
    // The two prompts are the offer, answered Yes, and the error after the download failed its
    // check.
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1].text, QStringLiteral("Den hentede opdatering kunne ikke verificeres og er slettet (") +
                                         QString::fromUtf8(c.reason) +
                                         QStringLiteral(").\rVaktavlen er ikke blevet opdateret."));
    EXPECT_EQ(prompts.asked[1].type, vak::DialogType::Error);
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList{QStringLiteral("Version.Inf")});
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(readFile(folder.file(QStringLiteral("Vaktavle3"))), QByteArray("installed program"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("VaktavleExec"))), QByteArray("installed helper"));
    // The refusal is in the log as well.
    EXPECT_EQ(logged(),
              QStringList{QStringLiteral("Vaktavle3.exe er ikke installeret: ") + QString::fromUtf8(c.reason)});
}

INSTANTIATE_TEST_SUITE_P(
    Manifest, RefusedProgram,
    ::testing::Values(RefusalCase{"NoManifest", RefusalCase::NoManifest, "opdateringsmanifestet mangler på serveren"},
                      RefusalCase{"OtherKey", RefusalCase::OtherKey,
                                  "opdateringsmanifestets signatur mangler eller passer ikke"},
                      RefusalCase{"NoSignature", RefusalCase::NoSignature,
                                  "opdateringsmanifestets signatur mangler eller passer ikke"},
                      RefusalCase{"Changed", RefusalCase::Changed, "filen er ikke den, manifestet nævner"},
                      RefusalCase{"OtherRole", RefusalCase::OtherRole, "manifestet nævner ikke filen til dette formål"},
                      RefusalCase{"Older", RefusalCase::Older, "versionen er ikke nyere end den installerede"},
                      RefusalCase{"OtherVersion", RefusalCase::OtherVersion,
                                  "manifestets version er ikke den, opdateringsbeskrivelsen tilbyder"},
                      RefusalCase{"NoPublisherKey", RefusalCase::NoPublisherKey,
                                  "der er ingen offentlig nøgle for udgiveren i indstillingerne"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// With the start refused, a third prompt names the helper's path, and the program is not
// terminated.
TEST_F(ProgramUpdateTest, SwapHelperThatDoesNotStartKeepsTheProgramRunning) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\n[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
    starterWorks = false;
    prompts.messageAnswers.enqueue(vak::mrYes);
    interactive();
    ASSERT_EQ(prompts.asked.size(), 3);
    EXPECT_EQ(prompts.asked[2].text, QStringLiteral("Opdateringsprogrammet ") +
                                         folder.file(QStringLiteral("VaktavleExec")) +
                                         QStringLiteral(" kunne ikke startes. Vaktavlen er ikke blevet opdateret."));
    EXPECT_EQ(terminations, 0);
}

TEST_F(ProgramUpdateTest, InstallationBelowTheRequiredVersionGetsTheInstaller) {
    // No REQ_EXEFILE: every installed version is below "9.99.99.99".
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\n"));
    signedServerFile(QStringLiteral("upg_31371.exe"), "installer");
    prompts.messageAnswers.enqueue(vak::mrYes);

    interactive();
    const QString setup = temp(QStringLiteral("Setup.exe"));
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1].text,
              QStringLiteral("Opgraderingen er hentet. Afslut vaktavlen og start efterfølgende ") +
                  QFileInfo(setup).absoluteFilePath());
    EXPECT_TRUE(progress.contains(QStringLiteral("Downloader Setup.exe")));
    EXPECT_EQ(readFile(setup), QByteArray("installer"));
    EXPECT_TRUE(QFileInfo(setup).isExecutable());
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(terminations, 0);

    // An installer that fails its check is deleted.
    serverFile(QStringLiteral("upg_31371.exe"), "other installer");
    prompts.asked.clear();
    prompts.messageAnswers.enqueue(vak::mrYes);
    interactive();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_TRUE(prompts.asked[1].text.startsWith(QStringLiteral("Den hentede opdatering kunne ikke verificeres")));
    EXPECT_FALSE(QFile::exists(setup));
}

// With no Version.inf on the server, both checks throw FtpError and leave the client disconnected.
// A wrong password must then surface as the LoginRefused kind.
TEST_F(ProgramUpdateTest, FtpErrorsReachTheCaller) {
    // No description on the server.
    EXPECT_THROW(interactive(), vak::FtpError);
    EXPECT_THROW(CheckForProgramUpdate(dm(), true), vak::FtpError);
    EXPECT_FALSE(dm().IdFTP1.isConnected());

    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.70\n"));
    vak::IniFile(iniFile()).WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("wrong"));
    try {
        interactive();
        // Reached only if the check returns without throwing.
        FAIL() << "the login was not refused";
    } catch (const vak::FtpError& e) {
        EXPECT_EQ(e.kind(), vak::FtpError::Kind::LoginRefused);
    }
}

// The top-level WhatsNew.htm is the latestnews role. With no page installed the sizes differ, so
// the first download replaces the page and sets SHOWNEWS to 1.
TEST_F(ProgramUpdateTest, NewsDownloadReplacesThePageWhenItsSizeDiffers) {
    signedServerFile(QStringLiteral("WhatsNew.htm"), "<p>nyt</p>");
    DownloadNews(dm(), [this](const QString& text, int kind, int) {
        if (kind == 0)
            progress.append(text);
    });
    EXPECT_EQ(progress,
              (QStringList{QStringLiteral("Tilslutter FTP"),
                           QStringLiteral("Opdaterede nyheder er downloadet. De vises når programmet genstartes")}));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("WhatsNew.htm"))), QByteArray("<p>nyt</p>"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("_WhatsNew.htm"))));
    EXPECT_EQ(setting("SETUP", "SHOWNEWS"), QStringLiteral("1"));

    // Same size, other text: the page stays, the download is left beside it.
    vak::IniFile(iniFile()).WriteString(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("0"));
    // "<p>NYT</p>" has the same 10 bytes as the installed "<p>nyt</p>". The page is therefore
    // kept, the download is left beside it as _WhatsNew.htm, and SHOWNEWS keeps the 0 written just
    // before.
    signedServerFile(QStringLiteral("WhatsNew.htm"), "<p>NYT</p>");
    DownloadNews(dm());
    EXPECT_EQ(readFile(folder.file(QStringLiteral("WhatsNew.htm"))), QByteArray("<p>nyt</p>"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("_WhatsNew.htm"))), QByteArray("<p>NYT</p>"));
    EXPECT_EQ(setting("SETUP", "SHOWNEWS"), QStringLiteral("0"));

    // A page the manifest does not name is not taken.
    serverFile(QStringLiteral("WhatsNew.htm"), "<p>andet indhold</p>");
    progress.clear();
    DownloadNews(dm(), [this](const QString& text, int kind, int) {
        if (kind == 0)
            progress.append(text);
    });
    EXPECT_EQ(progress.last(), QStringLiteral("Nyhedssiden er ikke opdateret, da den ikke kunne verificeres (filen "
                                              "er ikke den, manifestet nævner)"));
    EXPECT_EQ(readFile(folder.file(QStringLiteral("WhatsNew.htm"))), QByteArray("<p>nyt</p>"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("_WhatsNew.htm"))));
    EXPECT_EQ(filesBelow(folder.file(QStringLiteral("Temp"))), QStringList());
    EXPECT_EQ(logged(),
              QStringList{QStringLiteral("WhatsNew.htm er ikke installeret: filen er ikke den, manifestet nævner")});
}

TEST_F(ProgramUpdateTest, SingleFilesGoUpAndComeDown) {
    // The process id and a random number make the name unique on the shared test server.
    const QString name = QStringLiteral("t-%1-%2.bin")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    const QByteArray bytes(70 * 1024, 's');
    writeFile(folder.file(QStringLiteral("IBA/Taellinger/_5.bin")), bytes);
    // Each pass uploads the local _5.bin under the unique name and reads it on the server's disk.
    // It then downloads it as back.bin into a folder that does not yet exist and removes the
    // server copy.
    for (const QString& serverFolder : {QStringLiteral("iba_bin"), QStringLiteral("download/repfiles")}) {
        FtpUploadFile(dm(), folder.file(QStringLiteral("IBA/Taellinger")), QStringLiteral("_5.bin"), name,
                      serverFolder);
        const QString onServer = server("FTP_ROOT") + QStringLiteral("/web/") + serverFolder + QLatin1Char('/') + name;
        EXPECT_EQ(readFile(onServer), bytes);

        const QString back = folder.file(QStringLiteral("new/") + serverFolder);
        FtpDownloadFile(dm(), serverFolder, name, QStringLiteral("back.bin"), back);
        EXPECT_EQ(readFile(back + QStringLiteral("/back.bin")), bytes);
        QFile::remove(onServer);
    }
    EXPECT_FALSE(dm().IdFTP1.isConnected());
    // The file was removed from the server in the loop, so downloading it again must throw.
    EXPECT_THROW(FtpDownloadFile(dm(), QStringLiteral("iba_bin"), name, QStringLiteral("x.bin"), folder.path()),
                 vak::FtpError);
}

// InstallProgramUpdate and the global VakDataModule connect the main window to the update code and
// to this test's data module. Both hooks and the global pointer are reset at the end, so later
// tests do not reach this test's data module.
TEST_F(ProgramUpdateTest, MainWindowStartsTheCheckAndItsButtonFetchesTheUpdate) {
    versionInf(QStringLiteral("[EXEFILE]\nVERSION=3.1.3.71\n[DOWNLOAD]\nREQ_EXEFILE=3.1.3.0\n"));
    signedServerFile(QStringLiteral("Vaktavle3.exe"), "new program");
    InstallProgramUpdate();
    VakDataModule = &dm();
    {
        // The main window posts the start message to itself when it is made.
        TMainForm mainWindow(folder.file(QStringLiteral("Vaktavle3")));
        // The label stays hidden until the posted start message is handled and the check has found
        // a newer version.
        EXPECT_TRUE(mainWindow.glLabel1->isHidden());
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !mainWindow.glLabel1->isHidden(); }, 60000));
        EXPECT_FALSE(mainWindow.XiButton6->isHidden());
        // Once the label shows, the finished check thread must already be gone from the window's
        // children.
        EXPECT_TRUE(mainWindow.findChildren<TVAKAppSyncronizer*>().isEmpty()) << "the thread is freed";

        prompts.messageAnswers.enqueue(vak::mrYes);
        // The button runs the whole update: download, start of the helper, termination, and a
        // "Bytes : " text in the label.
        mainWindow.XiButton6->click();
        EXPECT_EQ(readFile(temp(QStringLiteral("Vaktavle3.tmp"))), QByteArray("new program"));
        EXPECT_EQ(started.size(), 1);
        EXPECT_EQ(terminations, 1);
        EXPECT_TRUE(mainWindow.glLabel1->text().startsWith(QStringLiteral("Bytes : ")));

        // An FTP error of the button goes to the error dialog.
        vak::IniFile(iniFile()).WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("wrong"));
        prompts.asked.clear();
        mainWindow.XiButton6->click();
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Error);
    }
    // The window is already gone here; clearing the global and both hooks keeps later tests from
    // reaching this test's data module.
    VakDataModule = nullptr;
    TMainForm::SetUpdateCheckStarter(nullptr);
    TMainForm::SetProgramUpdater(nullptr);
}
