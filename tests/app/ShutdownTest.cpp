// The program ends promptly once its main window is closed, whatever the network does. Here its name
// server never answers (a copy of the program in a network and mount namespace of its own, see
// closing_copy.cpp), so the update check that starts with the program is held in a name lookup that
// lasts minutes (five tries of 30 seconds) when the window is closed.
#include "tests/core/TestInstallation.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// Whether this machine lets a test make namespaces of its own.
bool namespacesAvailable() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rnm"), QStringLiteral("true")});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

TEST(Shutdown, TheProgramEndsPromptlyWhileItsUpdateCheckWaitsForANameServerThatNeverAnswers) {
    if (!namespacesAvailable())
        GTEST_SKIP() << "unshare -rnm is not available here";
    vaktest::TestInstallation installation;
    installation.setOwner(1, QStringLiteral("AB"));
    // The update server by a name, which only the silent name server is asked about.
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"),
                        QStringLiteral("opdatering.vaktavlen.test"));
    installation.setIni(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("hemmeligt"));
    const QString resolvConf = installation.folder() + QStringLiteral("resolv.conf");
    QFile resolv(resolvConf);
    ASSERT_TRUE(resolv.open(QIODevice::WriteOnly));
    resolv.write("nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");
    resolv.close();

    QProcess copy;
    copy.start(QStringLiteral("unshare"),
               {QStringLiteral("-rnm"), QStringLiteral(CLOSING_COPY), installation.folder().chopped(1), resolvConf});
    ASSERT_TRUE(vaktest::waitForOutputLine(copy, "ready", 300000)) << copy.readAllStandardError().toStdString();

    // Closed while the lookup has minutes to go: the program ends long before it would.
    copy.write("close\n");
    ASSERT_TRUE(copy.waitForFinished(60000)) << "still running a minute after its window was closed";
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.exitCode(), 0) << copy.readAllStandardError().toStdString();
}
