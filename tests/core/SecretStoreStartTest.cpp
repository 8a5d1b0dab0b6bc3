// The start moves the account passwords of the settings file into the user's protected store (here the
// key file under the user's config folder, as without a desktop keyring). A move killed before each
// file operation of the store's first write leaves a store that the next start uses; a key file an
// older version left empty is made anew; a store that cannot be used is told once.
#include "core/AboutFormU.h"
#include "core/AccountPasswords.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"
#include "platform/util/SafeSaveFile.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/KilledChild.h"
#include "tests/support/PlainDesktop.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

const QString FtpPassword = QStringLiteral("ftp-hemmelig");
const QString DatabasePassword = QStringLiteral("db-hemmelig");

unsigned mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class SecretStoreStartTest : public ::testing::Test {
protected:
    void TearDown() override { vaktest::shutDownProgram(); }

    // No keyring in this session, and the user's config folder is a scratch one.
    QString keyFolder() const { return desktop.file(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vaktavlen"); }
    QString keyFile() const { return keyFolder() + QStringLiteral("/secret.key"); }
    QString secretsFile() const { return keyFolder() + QStringLiteral("/secrets.dat"); }

    // The passwords as configuration writes them, before any start.
    void configure() const {
        installation.setIni(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), FtpPassword);
        installation.setIni(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), DatabasePassword);
    }

    void start() {
        StartUp(installation.programFile());
        VakAboutForm->Timer1->stop();
        VakAboutForm->Timer2->stop();
    }

    // The settings file refers to the store for both passwords, and the store gives them back.
    void expectMovedIntoTheStore() const {
        vak::IniFile ini(installation.iniFile());
        vak::SecretStore store;
        for (const char* section : {"FTP", "SERVER"})
            EXPECT_TRUE(vak::SecretStore::isProtected(
                ini.ReadString(QString::fromLatin1(section), QStringLiteral("PASSWORD"), QString())))
                << section;
        EXPECT_EQ(BuildAccountPassword(ini, store, akFtp), FtpPassword);
        EXPECT_EQ(BuildAccountPassword(ini, store, akDatabase), DatabasePassword);
        QFile settings(installation.iniFile());
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QByteArray text = settings.readAll();
        EXPECT_FALSE(text.contains(FtpPassword.toUtf8()));
        EXPECT_FALSE(text.contains(DatabasePassword.toUtf8()));
        EXPECT_EQ(QFile(keyFile()).size(), 32);
        EXPECT_EQ(mode(keyFile()), 0600u);
        EXPECT_EQ(vak::SafeSaveFile::pendingFiles(keyFile()), QStringList());
        EXPECT_EQ(vak::SafeSaveFile::pendingFiles(secretsFile()), QStringList());
    }

    QStringList messages() const {
        QStringList texts;
        for (const auto& asked : prompts.asked)
            if (asked.kind == QStringLiteral("message") || asked.kind == QStringLiteral("show"))
                texts << asked.text;
        return texts;
    }

    vaktest::PlainDesktop desktop;
    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
};

TEST_F(SecretStoreStartTest, AMoveKilledAtEachStepOfTheStoresFirstWriteIsFinishedByTheNextStart) {
    int n = 1;
    for (;; ++n) {
        ASSERT_TRUE(QDir(keyFolder()).removeRecursively());
        configure();
        // The start's move, in a process ended before its n-th operation on the store's files.
        const int exitCode = vaktest::fileops::runKilledAt(n, QFile::encodeName(keyFolder()).constData(), [&] {
            vak::IniFile ini(installation.iniFile());
            vak::SecretStore store;
            if (!ProtectAccountPasswords(ini, store).isEmpty())
                throw std::runtime_error("not moved");
        });
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);
        // Whatever was cut short is the user's alone and no key file is left without its key.
        for (const QString& pending : vak::SafeSaveFile::pendingFiles(keyFile()))
            EXPECT_EQ(mode(pending), 0600u) << pending.toStdString();
        if (QFile::exists(keyFile())) {
            EXPECT_EQ(QFile(keyFile()).size(), 32);
        }

        start();
        expectMovedIntoTheStore();
        EXPECT_EQ(messages(), QStringList());
        vaktest::shutDownProgram();
    }
    EXPECT_GT(n, 4) << "the move was never killed";
    expectMovedIntoTheStore();
}

// An older version wrote the key file in place; a kill then left it empty.
TEST_F(SecretStoreStartTest, AnEmptyKeyFileWithNothingStoredIsMadeAnew) {
    ASSERT_TRUE(QDir().mkpath(keyFolder()));
    QFile empty(keyFile());
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    ASSERT_TRUE(empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    configure();

    start();
    expectMovedIntoTheStore();
    EXPECT_EQ(messages(), QStringList());
}

// A key file that may hold the key of stored passwords is never replaced: the passwords stay in the
// settings file, and the user hears why once in a run.
TEST_F(SecretStoreStartTest, AStoreThatCannotBeUsedIsToldOnce) {
    vak::SecretStore(vak::SecretStore::Backend::KeyFile, keyFolder()).protect(QStringLiteral("ejerens"));
    QFile key(keyFile());
    ASSERT_TRUE(key.open(QIODevice::ReadWrite));
    ASSERT_TRUE(key.resize(20));
    key.close();
    const QByteArray damaged = [&] {
        QFile f(keyFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    configure();

    start();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_EQ(messages().first(),
              QStringLiteral("Passwordene til programmets konti kan ikke gemmes i denne brugers beskyttede lager: "
                             "Nøglefilen %1 kan ikke læses eller er beskadiget.\rDe står derfor fortsat i klartekst i "
                             "%2. Programmet prøver igen ved næste start.")
                  .arg(keyFile(), QDir::toNativeSeparators(installation.iniFile())));
    EXPECT_EQ(prompts.asked.last().type, vak::DialogType::Warning);
    vak::IniFile ini(installation.iniFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QString()), FtpPassword);
    EXPECT_EQ(ini.ReadString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), QString()), DatabasePassword);
    QFile after(keyFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), damaged);

    // The windows that reopen the database move them again, without a word.
    VakDataModule->OpenLocalDatabase();
    EXPECT_EQ(messages().size(), 1);
}

} // namespace
