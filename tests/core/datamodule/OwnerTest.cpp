// The owner of the installation: its id and its password, kept protected at rest, and the account
// passwords kept in the same store.
#include "core/AccountPasswords.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"
#include "tests/core/SetupFixture.h"

#include <QFile>

#include <gtest/gtest.h>

using setuptest::Installation;

namespace {

QString storedPassword(const Installation& inst) {
    return inst.scalar(QStringLiteral("SELECT PASSWRD FROM SYSTEM")).toString();
}

} // namespace

TEST(Owner, UserIdFollowsTheOwnerRow) {
    Installation inst;
    EXPECT_EQ(inst.dm().GetUserId(), 0);

    vak::DataSet& system = *inst.dm().tblSystem;
    system.append();
    system.fieldByName(QStringLiteral("USERID"))->setAsInteger(412);
    system.post();
    // The after-post rule caches the new owner at once, before any read.
    EXPECT_EQ(inst.dm().OwnerUserId, 412);
    EXPECT_EQ(inst.dm().GetUserId(), 412);

    // Without a row the last known id stays.
    system.deleteRecord();
    EXPECT_EQ(inst.dm().GetUserId(), 412);
}

TEST(Owner, OwnerCodeComesFromTheObservers) {
    Installation inst;
    inst.addObserver(412, QStringLiteral("OLO"), QStringLiteral("Ole"), QStringLiteral("Olsen"));
    EXPECT_EQ(inst.dm().GetOwnerCode(), QString());
    inst.addOwner(412, {});
    EXPECT_EQ(inst.dm().GetOwnerCode(), QStringLiteral("OLO"));
    EXPECT_EQ(inst.dm().GetObserverCode(9), QString());
}

TEST(Owner, PasswordIsStoredProtectedAndReadBack) {
    Installation inst;
    vak::DataSet& system = *inst.dm().tblSystem;
    system.append();
    system.fieldByName(QStringLiteral("USERID"))->setAsInteger(412);
    system.fieldByName(QStringLiteral("PASSWRD"))->setAsString(QStringLiteral("Rødstjert 7"));
    system.post();

    const QString stored = storedPassword(inst);
    EXPECT_TRUE(vak::SecretStore::isProtected(stored)) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("Rødstjert")));
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("Rødstjert 7"));
    EXPECT_EQ(system.fieldByName(QStringLiteral("PASSWRD"))->text(), QStringLiteral("Rødstjert 7"));

    // Reading the table again gives the same password.
    inst.dm().tblSystem->close();
    inst.dm().tblSystem->open();
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("Rødstjert 7"));

    // Saving other changes keeps the protected form; a new password replaces it and the old one is gone.
    system.edit();
    system.fieldByName(QStringLiteral("EMAIL"))->setAsString(QStringLiteral("ole@example.dk"));
    system.post();
    EXPECT_EQ(storedPassword(inst), stored);
    system.edit();
    system.fieldByName(QStringLiteral("PASSWRD"))->setAsString(QStringLiteral("Gråspurv"));
    system.post();
    EXPECT_NE(storedPassword(inst), stored);
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("Gråspurv"));
    EXPECT_EQ(inst.dm().OwnerSecrets().unprotect(stored), QString());
}

TEST(Owner, APlainPasswordFromAnOlderInstallationIsReplacedOnSave) {
    Installation inst;
    inst.addOwner(412, QStringLiteral("gammel"));
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("gammel"));

    vak::DataSet& system = *inst.dm().tblSystem;
    system.edit();
    system.fieldByName(QStringLiteral("TLF"))->setAsString(QStringLiteral("12345678"));
    system.post();
    EXPECT_TRUE(vak::SecretStore::isProtected(storedPassword(inst)));
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("gammel"));
}

TEST(Owner, EmptyingTheOwnerRowForgetsThePassword) {
    Installation inst;
    vak::DataSet& system = *inst.dm().tblSystem;
    system.append();
    system.fieldByName(QStringLiteral("USERID"))->setAsInteger(412);
    system.fieldByName(QStringLiteral("PASSWRD"))->setAsString(QStringLiteral("hemmelig"));
    system.post();
    const QString stored = storedPassword(inst);
    system.deleteRecord();
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QString());
    EXPECT_EQ(inst.dm().OwnerSecrets().unprotect(stored), QString());
}

// Account passwords configured in the clear again and again (as a script may write them at every start)
// each replace their one entry in the store: the store keeps one entry per secret.
TEST(Owner, AccountPasswordsMovedAgainKeepOneEntryEach) {
    Installation inst;
    vak::IniFile ini(inst.iniFile());
    for (int round = 1; round <= 3; ++round) {
        inst.writeSetting(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), QStringLiteral("ftp-%1").arg(round));
        inst.writeSetting(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), QStringLiteral("db-%1").arg(round));
        ProtectAccountPasswords(ini, inst.dm().OwnerSecrets());
        EXPECT_TRUE(vak::SecretStore::isProtected(inst.readSetting(QStringLiteral("FTP"), QStringLiteral("PASSWORD"))));
        EXPECT_EQ(BuildAccountPassword(ini, inst.dm().OwnerSecrets(), akFtp), QStringLiteral("ftp-%1").arg(round));
        EXPECT_EQ(BuildAccountPassword(ini, inst.dm().OwnerSecrets(), akDatabase), QStringLiteral("db-%1").arg(round));
    }
    auto entries = [&inst] {
        QFile secrets(inst.file(QStringLiteral("keys/secrets.dat")));
        return secrets.open(QIODevice::ReadOnly) ? secrets.readAll().count('\n') : -1;
    };
    EXPECT_EQ(entries(), 2);

    // Written straight into the store (as the demo server's settings do), the same entries are used.
    StoreAccountPassword(ini, inst.dm().OwnerSecrets(), akFtp, QStringLiteral("ftp-4"));
    EXPECT_EQ(BuildAccountPassword(ini, inst.dm().OwnerSecrets(), akFtp), QStringLiteral("ftp-4"));
    EXPECT_EQ(entries(), 2);
}
