// The FTP client against the private FTP server of the test run.
#include "platform/ftp/FtpClient.h"
#include "platform/ftp/FtpLock.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vak::FtpClient;
using vak::FtpDirection;
using vak::FtpError;
using vak::FtpLock;

namespace {

// Fills the buffer with size / 4 random 32-bit words. Every size used here is a multiple of four,
// so every byte is set. Random content makes a misplaced or truncated chunk show up in the
// comparison.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// A failed ASSERT inside this void helper marks the test as failed but returns only from the
// helper, so the caller goes on. The file is closed when f leaves scope.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives empty bytes when the file cannot be opened, so a missing file compares unequal to any
// non-empty expected content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class FtpClientTest : public ::testing::Test {
protected:
    // The server's address, account and local root folder come from the test run's settings. A run
    // without them fails here instead of inside each test.
    void SetUp() override {
        m_settings = vaktest::serverSettings();
        ASSERT_FALSE(m_settings.isEmpty()) << "no test servers: run through ctest, or point "
                                              "VAK_TEST_SERVERS_ENV at a servers.env of tools/testservers";
        m_client.setHost(setting("FTP_HOST"), setting("FTP_PORT").toInt());
        m_client.setAccount(setting("FTP_USER"), setting("FTP_PASSWORD"));
        // A name no other test uses, so tests may share the server's folders.
        m_name = QStringLiteral("smoke-%1-%2.bin")
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate());
    }

    // The uploaded file is deleted through the server's root folder on the local disk, not over
    // FTP. Cleanup therefore does not depend on the client's state after a cancelled or failed
    // test.
    void TearDown() override {
        if (!m_settings.isEmpty())
            QFile::remove(setting("FTP_ROOT") + QStringLiteral("/web/download/") + m_name);
    }

    QString setting(const char* key) const { return m_settings.value(QString::fromLatin1(key)); }

    QMap<QString, QString> m_settings;
    FtpClient m_client;
    QString m_name;
    // Each test gets its own scratch folder. Several tests check that it holds no leftover files.
    vaktest::ScratchDir m_scratch;
};

TEST_F(FtpClientTest, PutListAndGetWithProgress) {
    // The upload and the download both use the same random 600 KiB, which is 614400 bytes.
    const QByteArray content = randomBytes(600 * 1024);
    writeFile(m_scratch.file(QStringLiteral("up.bin")), content);

    struct Event {
        FtpDirection direction;
        qint64 done, total;
    };
    // begins gets one entry each time a transfer starts, with the expected byte count as its
    // total. works gets every progress report.
    QList<Event> begins, works;
    m_client.setWorkEvents(
        [&](FtpDirection d, qint64 expected) {
            begins.append({d, 0, expected});
        },
        [&](FtpDirection d, qint64 done, qint64 total) {
            works.append({d, done, total});
        });

    // Every client call needs the lock held by the calling thread, as OneHolderAtATime shows.
    // FtpLock gives the lock back at the end of its scope.
    FtpLock lock(m_client);
    m_client.connect();
    EXPECT_TRUE(m_client.isConnected());
    // This changes one folder per call; later tests pass "web/download" in a single call.
    m_client.changeDir(QStringLiteral("web"));
    m_client.changeDir(QStringLiteral("download"));
    EXPECT_EQ(m_client.currentDir(), QStringLiteral("/web/download"));

    m_client.put(m_scratch.file(QStringLiteral("up.bin")), m_name);
    // The upload is checked on the server's disk, so the check does not rely on the client's own
    // download.
    EXPECT_EQ(readFile(setting("FTP_ROOT") + QStringLiteral("/web/download/") + m_name), content);
    ASSERT_EQ(begins.size(), 1);
    EXPECT_EQ(begins[0].direction, FtpDirection::Upload);
    EXPECT_EQ(begins[0].total, content.size());
    ASSERT_FALSE(works.isEmpty());
    // The last upload report must cover the whole file, 614400 of 614400 bytes.
    EXPECT_EQ(works.last().done, content.size());
    EXPECT_EQ(works.last().total, content.size());

    const QStringList names = m_client.list();
    EXPECT_TRUE(names.contains(m_name));
    // list returns the names in the current folder, including appfiles, which is already there.
    EXPECT_TRUE(names.contains(QStringLiteral("appfiles")));
    EXPECT_EQ(m_client.size(m_name), content.size());

    // The lists are cleared so the download's events are counted on their own.
    begins.clear();
    works.clear();
    const QString target = m_scratch.file(QStringLiteral("down.bin"));
    m_client.get(m_name, target);
    EXPECT_EQ(readFile(target), content);
    ASSERT_EQ(begins.size(), 1);
    EXPECT_EQ(begins[0].direction, FtpDirection::Download);
    EXPECT_EQ(begins[0].total, content.size());
    ASSERT_FALSE(works.isEmpty());
    // Download progress must rise strictly from one report to the next.
    for (qsizetype i = 1; i < works.size(); ++i)
        EXPECT_GT(works[i].done, works[i - 1].done);
    EXPECT_EQ(works.last().done, content.size());
    EXPECT_EQ(works.last().total, content.size());
    m_client.disconnect();
    EXPECT_FALSE(m_client.isConnected());
}

TEST_F(FtpClientTest, MissingFolderOrFileLeavesEverythingAsItWas) {
    FtpLock lock(m_client);
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    try {
        m_client.changeDir(QStringLiteral("nowhere"));
        FAIL() << "changed into a missing folder";
    } catch (const FtpError& e) {
        EXPECT_EQ(e.kind(), FtpError::Kind::NotFound);
    }
    // The failed change must leave the current folder as it was.
    EXPECT_EQ(m_client.currentDir(), QStringLiteral("/web/download"));
    m_client.changeDirUp();
    EXPECT_EQ(m_client.currentDir(), QStringLiteral("/web"));
    m_client.changeDir(QStringLiteral("/web/download/repfiles"));
    EXPECT_EQ(m_client.currentDir(), QStringLiteral("/web/download/repfiles"));
    // A relative path with .. is resolved against the current folder. From /web/download/repfiles,
    // two steps up reach /web, and iba_bin follows.
    m_client.changeDir(QStringLiteral("../../iba_bin"));
    EXPECT_EQ(m_client.currentDir(), QStringLiteral("/web/iba_bin"));

    // size reports -1 for a missing file instead of throwing.
    EXPECT_EQ(m_client.size(m_name), -1);
    const QString target = m_scratch.file(QStringLiteral("kept.txt"));
    writeFile(target, "old content");
    try {
        m_client.get(m_name, target);
        FAIL() << "got a missing file";
    } catch (const FtpError& e) {
        EXPECT_EQ(e.kind(), FtpError::Kind::NotFound);
    }
    EXPECT_EQ(readFile(target), QByteArray("old content"));
    // The scratch folder must still hold only kept.txt, so the failed download left no partial or
    // temporary file next to it.
    EXPECT_EQ(QDir(m_scratch.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.txt")});

    // Two kinds of name are refused with FtpError: one that reaches out of the current folder, and
    // one holding CR LF. CR LF would end the FTP command line and begin another command.
    EXPECT_THROW(m_client.get(QStringLiteral("../secret"), target), FtpError);
    EXPECT_THROW(m_client.put(target, QStringLiteral("a\r\nDELE x")), FtpError);
}

TEST_F(FtpClientTest, RemoveDeletesOneFileAndSaysWhenThereWasNone) {
    const QString folder = setting("FTP_ROOT") + QStringLiteral("/web/download/");
    // The second file has the first file's name plus .kept, which checks that remove deletes
    // exactly the named file.
    writeFile(folder + m_name, "to go");
    writeFile(folder + m_name + QStringLiteral(".kept"), "stays");
    FtpLock lock(m_client);
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    EXPECT_TRUE(m_client.remove(m_name));
    EXPECT_FALSE(QFile::exists(folder + m_name));
    EXPECT_EQ(readFile(folder + m_name + QStringLiteral(".kept")), QByteArray("stays"));
    // remove returns false when the file is already gone. It throws only for names it refuses.
    EXPECT_FALSE(m_client.remove(m_name));
    EXPECT_THROW(m_client.remove(QStringLiteral("a\r\nDELE x")), FtpError);
    EXPECT_THROW(m_client.remove(QStringLiteral("../") + m_name), FtpError);
    // TearDown removes only m_name, so the .kept file is cleaned up here.
    QFile::remove(folder + m_name + QStringLiteral(".kept"));
}

TEST_F(FtpClientTest, CancelledDownloadLeavesNoFile) {
    // The file is large (16 MiB), and the callback below aborts on the first report with bytes
    // received, so the abort comes while the transfer is still running.
    const QByteArray content = randomBytes(16 * 1024 * 1024);
    writeFile(setting("FTP_ROOT") + QStringLiteral("/web/download/") + m_name, content);
    m_client.setWorkEvents({}, [&](FtpDirection, qint64 done, qint64) {
        if (done > 0)
            m_client.abort();
    });

    FtpLock lock(m_client);
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    const QString target = m_scratch.file(QStringLiteral("cancelled.bin"));
    try {
        m_client.get(m_name, target);
        FAIL() << "the download was not cancelled";
    } catch (const FtpError& e) {
        EXPECT_TRUE(e.cancelled()) << e.what();
    }
    // Hidden files are listed too, so no temporary download file may remain.
    EXPECT_TRUE(QDir(m_scratch.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The client still works after a cancelled transfer.
    m_client.setWorkEvents({}, {});
    // The callback was cleared above, or the second download would abort as well. A fresh
    // connection then fetches all 16 MiB, which shows the client still works.
    m_client.disconnect();
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    m_client.get(m_name, target);
    EXPECT_EQ(readFile(target).size(), content.size());
}

// A small file comes into memory; a file above the limit is not fetched.
TEST_F(FtpClientTest, GetDataReadsASmallFileIntoMemory) {
    writeFile(setting("FTP_ROOT") + QStringLiteral("/web/download/") + m_name, "[EXEFILE]\nVERSION=3.1.3.7\n");
    FtpLock lock(m_client);
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    // The file holds 26 bytes. getData returns all of them under a limit of 1024. With a limit of
    // 10 it throws instead of returning part of the file.
    EXPECT_EQ(m_client.getData(m_name, 1024), QByteArray("[EXEFILE]\nVERSION=3.1.3.7\n"));
    EXPECT_THROW(m_client.getData(m_name, 10), FtpError);
    try {
        m_client.getData(QStringLiteral("missing-") + m_name, 1024);
        FAIL() << "a missing file was read";
    } catch (const FtpError& e) {
        EXPECT_EQ(e.kind(), FtpError::Kind::NotFound);
    }
    // getData writes nothing into the scratch folder, not even after a refused or missing file.
    EXPECT_TRUE(QDir(m_scratch.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A client that is cancelled ends its transfer and makes no further request.
TEST_F(FtpClientTest, CancelEndsTheTransferAndRefusesEveryLaterRequest) {
    const QByteArray content = randomBytes(16 * 1024 * 1024);
    writeFile(setting("FTP_ROOT") + QStringLiteral("/web/download/") + m_name, content);
    // The callback calls cancel here, where CancelledDownloadLeavesNoFile calls abort.
    m_client.setWorkEvents({}, [&](FtpDirection, qint64 done, qint64) {
        if (done > 0)
            m_client.cancel();
    });
    FtpLock lock(m_client);
    m_client.connect();
    m_client.changeDir(QStringLiteral("web/download"));
    // Both requests must end as cancelled. The second shows that the cancel outlasts the transfer
    // it interrupted.
    for (int request = 0; request < 2; ++request) {
        try {
            m_client.getData(m_name, content.size());
            FAIL() << "request " << request << " was not cancelled";
        } catch (const FtpError& e) {
            EXPECT_TRUE(e.cancelled()) << e.what();
        }
    }
    // Requests other than transfers are refused too.
    EXPECT_THROW(m_client.changeDir(QStringLiteral("..")), FtpError);
    m_client.disconnect();
}

TEST_F(FtpClientTest, WrongPasswordGivesAClearError) {
    const QString password = QStringLiteral("not-the-password");
    m_client.setAccount(setting("FTP_USER"), password);
    FtpLock lock(m_client);
    try {
        m_client.connect();
        FAIL() << "logged in";
    } catch (const FtpError& e) {
        // 530 is the FTP reply code for a refused login.
        EXPECT_EQ(e.kind(), FtpError::Kind::LoginRefused);
        EXPECT_EQ(e.message(), QStringLiteral("FTP-serveren afviste login: forkert brugernavn eller password."));
        EXPECT_EQ(e.replyCode(), 530);
    }
    EXPECT_FALSE(m_client.isConnected());
    // After a refused login, a call that needs the connection throws.
    EXPECT_THROW(m_client.list(), FtpError);
}

TEST_F(FtpClientTest, OneHolderAtATime) {
    // Without the lock, even connect fails, with kind NotLocked.
    try {
        m_client.connect();
        FAIL() << "used without the lock";
    } catch (const FtpError& e) {
        EXPECT_EQ(e.kind(), FtpError::Kind::NotLocked);
    }

    // held means the holder thread has the lock and a connection. release lets the holder finish.
    // acquired means the waiter thread got the lock.
    std::atomic<bool> held{false}, release{false}, acquired{false};
    std::thread holder([&] {
        FtpLock lock(m_client);
        m_client.connect();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        m_client.disconnect();
    });
    // This thread waits until the holder owns the lock before testing anything.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_FALSE(m_client.tryLock(50));
    EXPECT_THROW(m_client.list(), FtpError); // not ours while the other thread holds it
    // The waiter blocks in the FtpLock constructor while the holder keeps the lock. 100 ms later
    // it must still be waiting.
    std::thread waiter([&] {
        FtpLock lock(m_client);
        acquired = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(acquired);
    // The holder then leaves its scope and gives the lock up. The waiter takes it and gives it up
    // again at the end of its own scope.
    release = true;
    holder.join();
    waiter.join();
    EXPECT_TRUE(acquired);

    // The lock can also be taken and given back by hand with tryLock and unlock.
    ASSERT_TRUE(m_client.tryLock(1000));
    m_client.connect();
    EXPECT_FALSE(m_client.list().isEmpty());
    m_client.unlock();
}

// The test server offers explicit TLS with a certificate of its own authority (TLS_CA_FILE).
TEST_F(FtpClientTest, TlsWhenOfferedAndTheCertificateVerifiedWhenRequired) {
    struct Case {
        const char* name;
        bool required;
        const char* caKey; // servers.env key of the authority file; null: the system's authorities
        bool connects;
    };
    // When TLS is required, only the server's own authority may verify its certificate. Another
    // authority and the system's authorities must both fail.
    const Case cases[] = {{"offered", false, nullptr, true},
                          {"required, the server's authority", true, "TLS_CA_FILE", true},
                          {"required, another authority", true, "TLS_OTHER_CA_FILE", false},
                          {"required, the system's authorities", true, nullptr, false}};
    writeFile(m_scratch.file(QStringLiteral("up.bin")), "over TLS");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vak::FtpOptions options;
        options.tlsRequired = c.required;
        options.tlsCaFile = c.caKey ? setting(c.caKey) : QString();
        m_client.setOptions(options);
        // A lock is taken for each case and released at the end of that iteration, on continue
        // too.
        FtpLock lock(m_client);
        if (!c.connects) {
            EXPECT_THROW(m_client.connect(), FtpError);
            EXPECT_FALSE(m_client.isConnected());
            continue;
        }
        m_client.connect();
        EXPECT_TRUE(m_client.isEncrypted());
        m_client.changeDir(QStringLiteral("web/download"));
        m_client.put(m_scratch.file(QStringLiteral("up.bin")), m_name);
        // 8 is the length of "over TLS".
        EXPECT_EQ(m_client.size(m_name), 8);
        m_client.disconnect();
    }
}

// A server that does not offer TLS (a plain FTP server of this test's own) is reached in the clear,
// unless TLS is required.
TEST_F(FtpClientTest, PlainServerOnlyWhenTlsIsNotRequired) {
    QDir().mkpath(m_scratch.file(QStringLiteral("root")));
    writeFile(m_scratch.file(QStringLiteral("root/plain.txt")), "plain");
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port. The server listens only on the loopback interface
    // and has a single account.
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("-p"), QStringLiteral("0"), QStringLiteral("-d"),
                  m_scratch.file(QStringLiteral("root")), QStringLiteral("-u"), QStringLiteral("plain"),
                  QStringLiteral("-P"), QStringLiteral("secret")});
    ASSERT_TRUE(server.waitForStarted(10000));
    // It names the port it took: ">>> starting FTP server on 127.0.0.1:<port>, ...".
    const QRegularExpression started(QStringLiteral("starting FTP server on 127\\.0\\.0\\.1:(\\d+)"));
    QString output;
    int port = 0;
    // Reads the merged output in 100 ms steps, at most 100 times (about ten seconds). It stops
    // once the start line gives the port or the server stops running.
    for (int i = 0; i < 100 && port == 0 && server.state() == QProcess::Running; ++i) {
        server.waitForReadyRead(100);
        output += QString::fromUtf8(server.readAll());
        const QRegularExpressionMatch m = started.match(output);
        if (m.hasMatch())
            port = m.captured(1).toInt();
    }
    ASSERT_NE(port, 0) << output.toStdString();

    FtpClient client;
    client.setHost(QStringLiteral("127.0.0.1"), port);
    client.setAccount(QStringLiteral("plain"), QStringLiteral("secret"));
    // The offered case runs first, and its connection must stay unencrypted. Then TLS is required,
    // and connect must fail because this server offers no TLS.
    for (const bool required : {false, true}) {
        SCOPED_TRACE(required ? "required" : "offered");
        vak::FtpOptions options;
        options.tlsRequired = required;
        // The CA file is set in both cases, so only the missing TLS offer decides the required
        // case.
        options.tlsCaFile = setting("TLS_CA_FILE");
        client.setOptions(options);
        FtpLock lock(client);
        if (required) {
            EXPECT_THROW(client.connect(), FtpError);
            EXPECT_FALSE(client.isConnected());
            continue;
        }
        client.connect();
        EXPECT_FALSE(client.isEncrypted());
        client.get(QStringLiteral("plain.txt"), m_scratch.file(QStringLiteral("plain.txt")));
        EXPECT_EQ(readFile(m_scratch.file(QStringLiteral("plain.txt"))), QByteArray("plain"));
        client.disconnect();
    }
    // The server is stopped here because nothing else ends the process after the test.
    server.kill();
    server.waitForFinished(5000);
}

} // namespace
