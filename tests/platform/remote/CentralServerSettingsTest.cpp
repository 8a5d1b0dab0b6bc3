// Connection settings of the central server as the settings file gives them.
#include "platform/remote/CentralServerSettings.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using vak::CentralDatabase;
using vak::CentralServerSettings;

// With an empty settings file, read falls back to defaults: port 3306, an empty password,
// compression off, and the standard names for both databases.
TEST(CentralServerSettings, DefaultsWithoutKeys) {
    vaktest::ScratchDir dir;
    const auto s = CentralServerSettings::read(vak::IniFile(dir.file(QStringLiteral("Vaktavle3.ini"))));
    EXPECT_EQ(s.account, QStringLiteral("vaktavlen_lqs"));
    EXPECT_EQ(s.port, 3306);
    EXPECT_TRUE(s.password.isEmpty());
    EXPECT_FALSE(s.compression);
    EXPECT_EQ(s.databaseName(CentralDatabase::Observations), QStringLiteral("vaktavlen_dk001"));
    EXPECT_EQ(s.databaseName(CentralDatabase::Iba), QStringLiteral("vaktavlen_dk_iba"));
}

// The install type is matched without regard to case. Any spelling of STANDARD or TEST picks a
// fixed pair of database names. Any other value is upper-cased and used as the name of both
// databases. An empty type gives empty names.
TEST(CentralServerSettings, InstallTypeChoosesTheDatabases) {
    const struct {
        const char* installType;
        const char* observations;
        const char* iba;
    } cases[] = {{"STANDARD", "vaktavlen_dk001", "vaktavlen_dk_iba"},
                 {"standard", "vaktavlen_dk001", "vaktavlen_dk_iba"},
                 {"test", "vaktavlen_dk_test", "vaktavlen_dk_iba_test"},
                 {"TEST", "vaktavlen_dk_test", "vaktavlen_dk_iba_test"},
                 {"vaktavlen_t_Abc", "VAKTAVLEN_T_ABC", "VAKTAVLEN_T_ABC"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        CentralServerSettings s;
        s.installType = QString::fromUtf8(c.installType);
        EXPECT_EQ(s.databaseName(CentralDatabase::Observations), QString::fromUtf8(c.observations)) << c.installType;
        EXPECT_EQ(s.databaseName(CentralDatabase::Iba), QString::fromUtf8(c.iba)) << c.installType;
    }
}

// Section and key names are matched without regard to case: the install type is written under
// lower-case names and still picks the test databases. params joins host, port, account, password,
// compression and TLS settings with the database name chosen for the requested database.
// TLS_REQUIRED is written as the text "1" and reads as true.
TEST(CentralServerSettings, KeysOfTheSettingsFile) {
    vaktest::ScratchDir dir;
    vak::IniFile ini(dir.file(QStringLiteral("Vaktavle3.ini")));
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("db.example.org"));
    ini.WriteString(QStringLiteral("system"), QStringLiteral("installtype"), QStringLiteral("Test"));
    ini.WriteInteger(QStringLiteral("SERVER"), QStringLiteral("PORT"), 3307);
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("ACCOUNT"), QStringLiteral("konto"));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), QStringLiteral("hemmelig"));
    ini.WriteBool(QStringLiteral("SERVER"), QStringLiteral("COMPRESSION"), true);
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("TLS_REQUIRED"), QStringLiteral("1"));
    ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("TLS_CA_FILE"), QStringLiteral("/etc/vak/ca.pem"));
    const auto p = CentralServerSettings::read(ini).params(CentralDatabase::Iba);
    EXPECT_EQ(p.host, QStringLiteral("db.example.org"));
    EXPECT_EQ(p.port, 3307);
    EXPECT_EQ(p.user, QStringLiteral("konto"));
    EXPECT_EQ(p.password, QStringLiteral("hemmelig"));
    EXPECT_EQ(p.database, QStringLiteral("vaktavlen_dk_iba_test"));
    EXPECT_TRUE(p.compression);
    EXPECT_TRUE(p.tlsRequired);
    EXPECT_EQ(p.tlsCaFile, QStringLiteral("/etc/vak/ca.pem"));
}
