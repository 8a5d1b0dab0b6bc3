// Login, version gate, rights and caretaker localities against a central test database of its own.
#include "exchange/server/WebDatabase.h"
#include "core/AccountPasswords.h"
#include "core/VakError.h"
#include "exchange/server/FtpSession.h"
#include "platform/ftp/FtpError.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/SecretStore.h"
#include "tests/exchange/AnswerDroppingRelay.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QFile>
#include <QRandomGenerator>

#include <array>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Drives ConnectWebDatabase, ConnectIbaDatabase, GetUserLevels, GetCaretakerLocalities and
// TFtpSession against a central test database, with the local installation's settings file written
// from it in SetUp and changed per test. The fixture's connect helper turns each outcome into one
// string ("true", "false", or "error: " plus the EVakError message), so cases compare whole
// messages; the constants here are texts those comparisons use. SetUp seeds the owner row and a
// version row with allow string 012345. Tests close mySQLDatabase1 between calls wherever the next
// call must open it again, since login records depend on whether the call opened the connection.
const QString InvalidLogin =
    QStringLiteral("Ugyldigt bruger/password angivet i programmets stamdata. Adgang til web-databasen nægtet!!");
const QString MissingOwner = QStringLiteral("Brugernavn eller password er ikke udfyldt i \"Stamdata\"");
const QString ConnectionFailed = QStringLiteral("Tilslutning til internet-databasen mislykkedes! :: ::  ");

// A loopback port nothing listens on: a free one the system gives, let go at once.
int closedLoopbackPort() {
    // Binding a loopback socket to port 0 lets the system pick a free port; getsockname reads
    // which one before the socket is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    // If socket creation, bind or getsockname failed, the port falls back to 1.
    return bound ? ntohs(address.sin_port) : 1;
}

// A loopback port that takes connections and never answers on them: it listens and never accepts, so
// the system completes each connection and nothing is ever sent.
class SilentListener {
public:
    // m_port stays 0 if bind, listen or getsockname fails, and the test asserts it is not 0; the
    // backlog of 8 lets connections complete without any accept.
    SilentListener() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_fd, 8) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    // Copying is deleted because the destructor closes m_fd, so two copies would close the same
    // descriptor.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

class WebDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
        m_server.writeSettings(m_local.iniFile());
        // The server password carries a leading blank while the local owner password has none;
        // login still succeeds, which the "blanks around both" case relies on.
        m_server.sql().exec(QStringLiteral("INSERT INTO OBSERDATA (id, obserkode, password) VALUES (:ID, 'EJER', :PW)"),
                            {{QStringLiteral("ID"), OwnerId}, {QStringLiteral("PW"), QStringLiteral(" hemmelig")}});
        setVersion(QStringLiteral("012345"), QString());
        m_local.setOwner(OwnerId, QStringLiteral("hemmelig"));
    }

    void setVersion(const QString& allow, const QString& message) {
        m_server.sql().exec(QStringLiteral("REPLACE INTO SYS_PRG_VER VALUES ('3.1.3.07', :A, :M)"),
                            {{QStringLiteral("A"), allow}, {QStringLiteral("M"), message}});
    }

    // The result, or the error text prefixed with "error: ".
    QString connect(quint8 feature = wfUpload, bool checkLogin = true, bool checkVersion = true) {
        try {
            // The last argument is true so a refusal or failure throws EVakError; "false"
            // therefore means the call declined without throwing, as with a missing owner.
            return ConnectWebDatabase(m_local.dm(), checkLogin, checkVersion, feature, true) ? QStringLiteral("true")
                                                                                             : QStringLiteral("false");
        } catch (const EVakError& e) {
            return QStringLiteral("error: ") + e.message();
        }
    }

    // One row is added per call that opens the connection with the login check on.
    int logins() { return m_server.value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRG_LOGIN")).toInt(); }

    // ScriptedPrompts records prompt texts in place of showing them and lets tests set the Ctrl
    // and debugger states.
    vaktest::ScriptedPrompts m_prompts;
    CentralTestDatabase m_server;
    LocalInstallation m_local;
};

TEST_F(WebDatabaseTest, LoginAndVersionGate) {
    // Each case sets the local owner and the allow string, then expects "true", an error text, or
    // "refused" for the version message built below. Blanks around passwords are ignored but
    // letter case is not; code 9, which the table names no feature for, is admitted under allow
    // string "0".
    const struct {
        const char* name;
        const char* localPassword;
        int userId;
        const char* allow; // null: no SYS_PRG_VER row
        quint8 feature;
        QString expected;
    } cases[] = {
        {"valid", "hemmelig", OwnerId, "012345", wfUpload, QStringLiteral("true")},
        {"blanks around both", "  hemmelig ", OwnerId, "012345", wfUpload, QStringLiteral("true")},
        {"letter case differs", "Hemmelig", OwnerId, "012345", wfUpload, QStringLiteral("error: ") + InvalidLogin},
        {"wrong password", "hemmelig2", OwnerId, "012345", wfUpload, QStringLiteral("error: ") + InvalidLogin},
        {"no server row", "hemmelig", 777, "012345", wfUpload, QStringLiteral("error: ") + InvalidLogin},
        {"1-5 allow synchronisation", "hemmelig", OwnerId, "12345", wfSynchronisation, QStringLiteral("true")},
        {"1-5 refuse user groups", "hemmelig", OwnerId, "12345", wfUserGroups, QStringLiteral("refused")},
        {"0 allows user groups", "hemmelig", OwnerId, "0", wfUserGroups, QStringLiteral("true")},
        {"0 refuses the test connection", "hemmelig", OwnerId, "0", wfTestConnection, QStringLiteral("refused")},
        {"unknown code, allowed version", "hemmelig", OwnerId, "0", 9, QStringLiteral("true")},
        {"no version row", "hemmelig", OwnerId, nullptr, wfUpload, QStringLiteral("refused")},
    };
    // The refusal ends with "\r(", the row's message and ")"; with no version row the message is
    // empty, giving "()".
    const QString refused = QStringLiteral(
        "error: Denne version af Vaktavlen (3.1.3.07) er desværre ikke gyldig mere. Hent venligst den nyeste version "
        "fra 127.0.0.1!!\r(");
    for (const auto& c : cases) {
        m_local.setOwner(c.userId, QString::fromUtf8(c.localPassword));
        // The version row is deleted every round so the no-row case really has none.
        m_server.sql().exec(QStringLiteral("DELETE FROM SYS_PRG_VER"));
        if (c.allow)
            setVersion(QString::fromUtf8(c.allow), QStringLiteral("Opdater"));
        const QString result = connect(c.feature);
        if (c.expected == QLatin1String("refused"))
            EXPECT_EQ(result, refused + (c.allow ? QStringLiteral("Opdater)") : QStringLiteral(")"))) << c.name;
        else
            EXPECT_EQ(result, c.expected) << c.name;
        // The connection must be open exactly when the call succeeded; with raise on, refusals and
        // login failures leave it closed.
        EXPECT_EQ(m_local.dm().mySQLDatabase1.isConnected(), result == QLatin1String("true")) << c.name;
        // Closing makes the next case open the connection afresh, so its checks and login record
        // run again.
        m_local.dm().mySQLDatabase1.close();
    }
}

TEST_F(WebDatabaseTest, LoginRecordOnlyWhenTheCallOpensTheConnection) {
    // The owner's password is read back from its protected form.
    EXPECT_TRUE(vak::SecretStore::isProtected(m_local.value(QStringLiteral("SELECT PASSWRD FROM SYSTEM")).toString()));
    EXPECT_EQ(connect(), QStringLiteral("true"));
    EXPECT_EQ(logins(), 1);
    const auto row = m_server.sql().query(QStringLiteral("SELECT obserid, ldate, ver FROM SYS_PRG_LOGIN"));
    EXPECT_EQ(row.value(0, 0).toInt(), OwnerId);
    // The login time must lie within 60 seconds of now and ver must hold the program version.
    EXPECT_LE(qAbs(row.value(0, 1).toDateTime().secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_EQ(row.value(0, 2).toString(), QStringLiteral("3.1.3.07"));

    // Open already: password and version are checked again, no second record.
    EXPECT_EQ(connect(wfDownload), QStringLiteral("true"));
    EXPECT_EQ(logins(), 1);
    // With a wrong password the already open connection is checked again, refused and closed.
    m_local.setOwner(OwnerId, QStringLiteral("forkert"));
    EXPECT_EQ(connect(), QStringLiteral("error: ") + InvalidLogin);
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());

    m_local.setOwner(OwnerId, QStringLiteral("hemmelig"));
    // Reopening after that refusal records a second login.
    EXPECT_EQ(connect(), QStringLiteral("true"));
    EXPECT_EQ(logins(), 2);
    // Without the login check nothing is recorded.
    m_local.dm().mySQLDatabase1.close();
    EXPECT_EQ(connect(wfServerQueries, false, true), QStringLiteral("true"));
    EXPECT_EQ(logins(), 2);
}

TEST_F(WebDatabaseTest, MissingOwnerIsAMessageAndNoConnection) {
    // Two ways the owner is missing: no user id at all, and an id with an empty password.
    for (const auto& [userId, password] : {QPair<QVariant, QString>{QVariant(), QStringLiteral("hemmelig")},
                                           QPair<QVariant, QString>{OwnerId, QString()}}) {
        m_local.setOwner(userId, password);
        m_prompts.asked.clear();
        // A missing owner gives false, exactly one prompt with MissingOwner, and no connection,
        // not an exception.
        EXPECT_EQ(connect(), QStringLiteral("false"));
        EXPECT_EQ(m_prompts.texts(), QStringList{MissingOwner});
        EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());

        // Without the login check a missing owner stops nothing.
        EXPECT_EQ(connect(wfServerQueries, false, true), QStringLiteral("true"));
        m_local.dm().mySQLDatabase1.close();

        // With no usable owner GetUserLevels returns an empty list rather than throwing.
        const std::unique_ptr<TUserLevels> levels = GetUserLevels(m_local.dm());
        EXPECT_EQ(levels->Count(), 0);
        EXPECT_FALSE(levels->HasLevel(10, 1));
    }
}

TEST_F(WebDatabaseTest, RefusedVersionWithoutRaiseLeavesTheConnectionOpen) {
    setVersion(QStringLiteral("1"), QString());
    // With raise off, allow string "1" refusing wfUpload is only a false return and the connection
    // stays open.
    EXPECT_FALSE(ConnectWebDatabase(m_local.dm(), true, true, wfUpload, false));
    EXPECT_TRUE(m_local.dm().mySQLDatabase1.isConnected());
}

TEST_F(WebDatabaseTest, InstallTypeNamesTheDatabases) {
    vak::IniFile ini(m_local.iniFile());
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("INSTALLTYPE"), QStringLiteral("Standard"));
    // Both checks are off, so only the database name chosen from INSTALLTYPE matters; "Standard"
    // selects vaktavlen_dk001.
    EXPECT_EQ(connect(wfTestConnection, false, false), QStringLiteral("true"));
    EXPECT_EQ(m_local.dm().mySQLDatabase1.databaseName(), QStringLiteral("vaktavlen_dk001"));
    m_local.dm().mySQLDatabase1.close();

    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("INSTALLTYPE"), QStringLiteral("test"));
    // "test" selects vaktavlen_dk_test; connecting to it fails with that name in the message, and
    // ConnectIbaDatabase throws as well.
    QString result = connect(wfTestConnection, false, false);
    EXPECT_TRUE(result.startsWith(QStringLiteral("error: ") + ConnectionFailed)) << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("vaktavlen_dk_test"))) << result.toStdString();
    EXPECT_THROW(ConnectIbaDatabase(m_local.dm(), false), EVakError);

    // Any other value names both databases itself, upper-cased.
    ini.WriteString(QStringLiteral("SYSTEM"), QStringLiteral("INSTALLTYPE"), m_server.name().toLower());
    EXPECT_EQ(connect(), QStringLiteral("true"));
    // mySQLDatabase1 uses the upper-cased value, and mySQLDatabase2 does the same below.
    EXPECT_EQ(m_local.dm().mySQLDatabase1.databaseName(), m_server.name().toUpper());
    EXPECT_TRUE(ConnectIbaDatabase(m_local.dm(), false));
    EXPECT_EQ(m_local.dm().mySQLDatabase2.databaseName(), m_server.name().toUpper());
}

// A failed connection names the cause the user can check, with the client's own text after it; a
// failing query keeps its own text only.
TEST_F(WebDatabaseTest, ServerFailuresAreWrapped) {
    // Taken before the loop: the port was free a moment ago and nothing listens on it, which gives
    // the closed-port case.
    const QString closedPort = QString::number(closedLoopbackPort());
    const SilentListener silent;
    ASSERT_NE(silent.port(), 0);
    // The wait for an answer is the connect timeout; short here.
    vak::RemoteConnectOptions options = m_local.dm().mySQLDatabase1.connection().options();
    options.connectTimeoutSeconds = 2;
    m_local.dm().mySQLDatabase1.connection().setOptions(options);

    const QString LoginRefused = QStringLiteral(
        "Serveren afviste programmets databasekonto: kontoens navn eller password er forkert eller mangler (ACCOUNT "
        "og PASSWORD i afsnittet [SERVER] i Vaktavle3.ini).");
    const QString NoAnswer = QStringLiteral(
        "Serveren svarer ikke. Kontrollér computerens internetforbindelse og porten (PORT i afsnittet [SERVER] i "
        "Vaktavle3.ini); serveren kan også være lukket eller spærret af en firewall.");
    const QString UnknownHost =
        QStringLiteral("Serverens navn kan ikke findes. Kontrollér navnet (SERVERHOST i afsnittet [SYSTEM] i "
                       "Vaktavle3.ini) og computerens internetforbindelse.");
    const QString NoHandshake = QStringLiteral(
        "Forbindelsen blev modtaget, men ingen databaseserver svarede på den. Kontrollér porten (PORT i afsnittet "
        "[SERVER] i Vaktavle3.ini): den kan høre til en anden tjeneste end databaseserveren, eller en firewall kan "
        "holde forbindelsen tilbage.");
    const QString NoTls = QStringLiteral(
        "Der kunne ikke oprettes en sikker forbindelse (TLS) til serveren: serveren tilbyder ikke TLS, eller dens "
        "certifikat kan ikke godkendes (TLS_REQUIRED og TLS_CA_FILE i afsnittet [SERVER] i Vaktavle3.ini).");
    // Each case changes one setting; the message must be ConnectionFailed, the cause, "\r(",
    // client text containing original, then ")". The TLS case has an empty original, which every
    // message contains.
    const struct {
        const char* name;
        QList<std::array<QString, 3>> settings; // section, key, value
        QString cause;
        QString original; // a part of the client's or server's own text
    } cases[] = {
        {"wrong account password", {{"SERVER", "PASSWORD", "x"}}, LoginRefused, "Access denied"},
        {"no account password", {{"SERVER", "PASSWORD", ""}}, LoginRefused, "using password: NO"},
        {"closed port", {{"SERVER", "PORT", closedPort}}, NoAnswer, "Can't connect"},
        {"a port that takes the connection and never answers",
         {{"SERVER", "PORT", QString::number(silent.port())}},
         NoHandshake,
         "handshake"},
        {"unknown host", {{"SYSTEM", "SERVERHOST", "vaktavle-server.invalid"}}, UnknownHost, "vaktavle-server.invalid"},
        {"certificate of another authority",
         {{"SERVER", "TLS_REQUIRED", "1"},
          {"SERVER", "TLS_CA_FILE", vaktest::serverSettings().value(QStringLiteral("TLS_OTHER_CA_FILE"))}},
         NoTls,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round first rewrites the server's settings, undoing the previous case's change,
        // then switches TLS off so only the TLS case turns it on.
        m_server.writeSettings(m_local.iniFile());
        {
            vak::IniFile ini(m_local.iniFile());
            ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("TLS_REQUIRED"), QStringLiteral("0"));
            for (const auto& [section, key, value] : c.settings)
                ini.WriteString(section, key, value);
        }
        const QString result = connect();
        const QString expected = QStringLiteral("error: ") + ConnectionFailed + c.cause + QStringLiteral("\r(");
        EXPECT_TRUE(result.startsWith(expected)) << result.toStdString();
        EXPECT_TRUE(result.endsWith(QLatin1Char(')'))) << result.toStdString();
        EXPECT_TRUE(result.contains(c.original)) << result.toStdString();
        EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
    }

    // A missing table is a failure of the query, wrapped the same way, with no cause of the connection.
    m_server.writeSettings(m_local.iniFile());
    vak::IniFile(m_local.iniFile())
        .WriteString(QStringLiteral("SERVER"), QStringLiteral("TLS_REQUIRED"), QStringLiteral("0"));
    // Dropping SYS_PRG_VER makes the version query fail after connecting; the server's text,
    // starting with "Table", follows ConnectionFailed directly.
    m_server.sql().exec(QStringLiteral("DROP TABLE SYS_PRG_VER"));
    const QString missing = connect();
    EXPECT_TRUE(missing.startsWith(QStringLiteral("error: ") + ConnectionFailed + QStringLiteral("Table")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("SYS_PRG_VER"), Qt::CaseInsensitive)) << missing.toStdString();
}

TEST_F(WebDatabaseTest, UserLevelsInServerOrder) {
    // The owner belongs to group 3 at level 3 and group 2 at level 4, inserted in that order; user
    // 999 belongs to group 10.
    m_server.sql().exec(QStringLiteral("INSERT INTO BRUGERGRUP VALUES (2, 'Lokale'), (3, 'Amter'), (10, 'Admin')"));
    m_server.sql().exec(QStringLiteral("INSERT INTO BRUGERGRUP_NIVEAU VALUES (2, 4, 'koordinator'), (3, 3, 'amt'), "
                                       "(10, 1, 'alt'), (10, 10, 'test')"));
    m_server.sql().exec(QStringLiteral("INSERT INTO BRUGERGRUP_OBSERDATA VALUES (3, :O, 3), (2, :O, 4), (10, 999, 1)"),
                        {{QStringLiteral("O"), OwnerId}});
    const std::unique_ptr<TUserLevels> levels = GetUserLevels(m_local.dm());
    // Only the owner's two memberships come back, with group 2 first although it was inserted
    // second.
    ASSERT_EQ(levels->Count(), 2);
    EXPECT_EQ(levels->Items(0).GroupName, QStringLiteral("Lokale"));
    EXPECT_EQ(levels->Items(0).Comment, QStringLiteral("koordinator"));
    EXPECT_EQ(levels->Items(1).GroupId, 3);
    EXPECT_EQ(levels->Items(1).Level, 3);
    // HasLevel needs the exact group and level pair: group 2 at level 3 is false although the
    // owner has group 2 at level 4.
    EXPECT_TRUE(levels->HasLevel(2, 4));
    EXPECT_TRUE(levels->HasLevel(3, 3));
    EXPECT_FALSE(levels->HasLevel(10, 1));
    EXPECT_FALSE(levels->HasLevel(2, 3));

    // Neither a debugger nor the Ctrl key opens other levels.
    m_prompts.ctrl = true;
    m_prompts.debugger = true;
    EXPECT_FALSE(levels->HasLevel(10, 1));

    // Allow string 1234 refuses user groups, as 12345 does in LoginAndVersionGate; closing forces
    // GetUserLevels to connect again with the version check, so it throws.
    setVersion(QStringLiteral("1234"), QStringLiteral("Ingen grupper"));
    m_local.dm().mySQLDatabase1.close();
    EXPECT_THROW(GetUserLevels(m_local.dm()), EVakError);
}

TEST_F(WebDatabaseTest, CaretakerLocalitiesOfTheOwnersSites) {
    // The group tables are read from the standard observation database by name; rows of their own.
    vak::RemoteConnection shared;
    const auto s = vaktest::serverSettings();
    shared.connect(s.value(QStringLiteral("MYSQL_HOST")), s.value(QStringLiteral("MYSQL_PORT")).toInt(),
                   s.value(QStringLiteral("MYSQL_USER")), s.value(QStringLiteral("MYSQL_PASSWORD")),
                   QStringLiteral("vaktavlen_dk001"));
    // A random site number from 100000000 to 999999999 keeps these rows apart from other rows in
    // the shared database.
    const int site = 100000000 + int(QRandomGenerator::global()->bounded(900000000));
    // Only the grptype 3 group's localities should come back; the grptype 2 group on the same
    // site, with locality 303, must not.
    shared.exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype, refkode) VALUES ('IBA', 3, :S)"),
                {{QStringLiteral("S"), site}});
    const qint64 group = qint64(shared.lastInsertId());
    shared.exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype, refkode) VALUES ('Ikke IBA', 2, :S)"),
                {{QStringLiteral("S"), site}});
    const qint64 otherGroup = qint64(shared.lastInsertId());
    shared.exec(QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr) VALUES (:G, 202001), (:G, 202002), (:H, 303)"),
                {{QStringLiteral("G"), group}, {QStringLiteral("H"), otherGroup}});
    // LOK_CAR ties the owner to the site; the row for user 999 must add nothing.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOK_CAR (carid, lokid) VALUES (:O, :S), (999, 5)"),
                        {{QStringLiteral("O"), OwnerId}, {QStringLiteral("S"), site}});

    QStringList localities = GetCaretakerLocalities(m_local.dm());
    // Sorted so the comparison does not depend on the order the localities are returned in.
    localities.sort();
    EXPECT_EQ(localities, QStringList({"202001", "202002"}));

    // The rows added to the shared database are removed again.
    shared.exec(QStringLiteral("DELETE FROM LOKGRPLINK WHERE grpid IN (:G, :H)"),
                {{QStringLiteral("G"), group}, {QStringLiteral("H"), otherGroup}});
    shared.exec(QStringLiteral("DELETE FROM LOKGRP WHERE id IN (:G, :H)"),
                {{QStringLiteral("G"), group}, {QStringLiteral("H"), otherGroup}});
}

TEST_F(WebDatabaseTest, IbaConnectionWithLogin) {
    // With login, ConnectIbaDatabase opens both connections and records one login.
    EXPECT_TRUE(ConnectIbaDatabase(m_local.dm(), true));
    EXPECT_TRUE(m_local.dm().mySQLDatabase2.isConnected());
    EXPECT_TRUE(m_local.dm().mySQLDatabase1.isConnected());
    EXPECT_EQ(logins(), 1);

    m_local.dm().mySQLDatabase1.close();
    m_local.setOwner(OwnerId, QStringLiteral("forkert"));
    // With mySQLDatabase1 closed and a wrong owner password, the login check fails and
    // ConnectIbaDatabase throws.
    EXPECT_THROW(ConnectIbaDatabase(m_local.dm(), true), EVakError);
}

// The account passwords: a plain value in the settings file is read once and replaced by a
// reference to the protected store, through which the program logs on from then on. With TLS
// required, both connections verify the server's certificate against the authority named.
TEST_F(WebDatabaseTest, AccountPasswordsInTheProtectedStoreAndTlsSettings) {
    const auto servers = vaktest::serverSettings();
    auto server = [&](const char* key) { return servers.value(QString::fromLatin1(key)); };
    {
        vak::IniFile ini(m_local.iniFile());
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), server("FTP_PORT"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), server("FTP_USER"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), server("FTP_PASSWORD"));
    }
    // Reads the raw settings file, or nothing if it cannot be opened, to look for plain passwords.
    auto settingsText = [&] {
        QFile file(m_local.iniFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A fresh session connects with the current settings; success means both connected and
    // encrypted.
    auto ftpConnects = [&] {
        TFtpSession session(m_local.dm());
        session.Connect();
        return session.Client().isConnected() && session.Client().isEncrypted();
    };

    // Round 0 runs on the plain values, which must stay plain; round 1 first reopens the local
    // database, after which both PASSWORD entries must be protected references and the plain
    // values gone from the file.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "plain values" : "references");
        if (round == 1)
            m_local.dm().OpenLocalDatabase(); // as at start-up
        EXPECT_EQ(connect(), QStringLiteral("true"));
        // A non-empty TLS cipher shows the database connection is encrypted.
        EXPECT_FALSE(m_local.dm().mySQLDatabase1.connection().tlsCipher().isEmpty());
        m_local.dm().mySQLDatabase1.close();
        EXPECT_TRUE(ftpConnects());
        const vak::IniFile ini(m_local.iniFile());
        for (const char* section : {"SERVER", "FTP"})
            EXPECT_EQ(vak::SecretStore::isProtected(
                          ini.ReadString(QString::fromLatin1(section), QStringLiteral("PASSWORD"), QString())),
                      round == 1);
        EXPECT_EQ(settingsText().contains(server("MYSQL_PASSWORD").toUtf8()), round == 0);
        EXPECT_EQ(settingsText().contains(server("FTP_PASSWORD").toUtf8()), round == 0);
    }

    // Each round sets TLS_REQUIRED and the authority file in both the SERVER and FTP sections;
    // with the other authority the database gives a wrapped error and FTP throws FtpError.
    for (const bool rightAuthority : {true, false}) {
        SCOPED_TRACE(rightAuthority ? "the servers' authority" : "another authority");
        vak::IniFile ini(m_local.iniFile());
        for (const char* section : {"SERVER", "FTP"}) {
            ini.WriteString(QString::fromLatin1(section), QStringLiteral("TLS_REQUIRED"), QStringLiteral("1"));
            ini.WriteString(QString::fromLatin1(section), QStringLiteral("TLS_CA_FILE"),
                            server(rightAuthority ? "TLS_CA_FILE" : "TLS_OTHER_CA_FILE"));
        }
        if (rightAuthority) {
            EXPECT_EQ(connect(), QStringLiteral("true"));
            EXPECT_TRUE(ftpConnects());
        } else {
            EXPECT_TRUE(connect().startsWith(QStringLiteral("error: ") + ConnectionFailed));
            EXPECT_THROW(ftpConnects(), vak::FtpError);
        }
        m_local.dm().mySQLDatabase1.close();
    }
}

// An FTP server whose certificate does not verify is told with the TLS settings to check, and the
// client's own text after it.
TEST_F(WebDatabaseTest, FtpTlsFailuresNameTheTlsSettings) {
    const auto servers = vaktest::serverSettings();
    auto server = [&](const char* key) { return servers.value(QString::fromLatin1(key)); };
    const QString NoTls = QStringLiteral(
        "Der kunne ikke oprettes en sikker forbindelse (TLS) til FTP-serveren: serveren tilbyder ikke TLS, eller dens "
        "certifikat kan ikke godkendes (TLS_REQUIRED og TLS_CA_FILE i afsnittet [FTP] i Vaktavle3.ini).");
    // The server reached at another loopback address than the one its certificate names.
    const AnswerDroppingRelay otherAddress(server("FTP_HOST"), server("FTP_PORT").toInt(), QStringLiteral("127.0.0.2"));
    // A zero port means the relay could not listen.
    ASSERT_NE(otherAddress.port(), 0);
    // An empty TLS_CA_FILE leaves only the system's authorities, which reject the server's
    // certificate; the second case has the right authority but reaches the server as 127.0.0.2.
    const struct {
        const char* name;
        QList<std::array<QString, 3>> settings; // section, key, value
        QString original;                       // a part of the client's own text
    } cases[] = {
        {"the system's authorities", {{"FTP", "TLS_CA_FILE", ""}}, "unable to get local issuer certificate"},
        {"another host name than the certificate's",
         {{"FTP", "TLS_CA_FILE", server("TLS_CA_FILE")},
          {"SYSTEM", "SERVERHOST", "127.0.0.2"},
          {"FTP", "PORT", QString::number(otherAddress.port())}},
         "no alternative certificate subject name matches"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            vak::IniFile ini(m_local.iniFile());
            // Each round rewrites the server's settings, then the FTP account and TLS_REQUIRED,
            // then the case's own settings.
            m_server.writeSettings(m_local.iniFile());
            ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), server("FTP_PORT"));
            ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), server("FTP_USER"));
            ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), server("FTP_PASSWORD"));
            ini.WriteString(QStringLiteral("FTP"), QStringLiteral("TLS_REQUIRED"), QStringLiteral("1"));
            for (const auto& [section, key, value] : c.settings)
                ini.WriteString(section, key, value);
        }
        TFtpSession session(m_local.dm());
        try {
            session.Connect();
            ADD_FAILURE() << "connected";
        } catch (const vak::FtpError& e) {
            // The error must be of kind Tls, its message NoTls, then "\r(FTP-fejl under login: ",
            // the client's text and ")".
            EXPECT_EQ(e.kind(), vak::FtpError::Kind::Tls);
            EXPECT_TRUE(e.message().startsWith(NoTls + QStringLiteral("\r(FTP-fejl under login: ")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.original)) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QLatin1Char(')'))) << e.message().toStdString();
        }
        // A failed TLS login leaves the client disconnected.
        EXPECT_FALSE(session.Client().isConnected());
    }
}

// Another user of the same program folder reads the owner row and the settings file, but the passwords
// they refer to live in the first user's store: this user is told so and where to type them again,
// and nothing is sent without them. Typed again, they work.
TEST_F(WebDatabaseTest, PasswordsInAnotherUsersStoreAreToldWhereToTypeThemAgain) {
    const auto servers = vaktest::serverSettings();
    auto server = [&](const char* key) { return servers.value(QString::fromLatin1(key)); };
    auto writeAccountPasswords = [&] {
        vak::IniFile ini(m_local.iniFile());
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PORT"), server("FTP_PORT"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("ACCOUNT"), server("FTP_USER"));
        ini.WriteString(QStringLiteral("FTP"), QStringLiteral("PASSWORD"), server("FTP_PASSWORD"));
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), server("MYSQL_PASSWORD"));
        // ProtectAccountPasswords puts the plain passwords into the data module's current
        // OwnerSecrets store.
        ProtectAccountPasswords(ini, m_local.dm().OwnerSecrets());
    };
    auto ftpConnect = [&] {
        TFtpSession session(m_local.dm());
        try {
            session.Connect();
            return QStringLiteral("true");
        } catch (const vak::FtpError& e) {
            return QStringLiteral("error: ") + e.message();
        }
    };
    writeAccountPasswords(); // the first user's store holds them, and the owner's
    ASSERT_EQ(connect(), QStringLiteral("true"));
    m_local.dm().mySQLDatabase1.close();
    // Logins so far, to check later that nothing was sent without readable passwords.
    const int loginsBefore = logins();

    vaktest::ScratchDir otherUser;
    // From here the data module uses a store kept in a key file under a scratch directory, as
    // another user's would be, while the settings file and owner row still refer to the first
    // store.
    m_local.dm().SetOwnerSecrets(std::make_shared<vak::SecretStore>(
        vak::SecretStore::Backend::KeyFile, otherUser.file(QStringLiteral(".config/Vaktavlen"))));
    const QString elsewhere = QStringLiteral(" er gemt i en anden brugers beskyttede lager, som denne bruger ikke kan "
                                             "læse. Skriv det igen ");
    const QString owner = QStringLiteral("Ejerens password") + elsewhere +
                          QStringLiteral("i \"Brugerinformationer\" (Program > Stamdata) og gem det.");
    auto account = [&](const char* what, const char* section) {
        return QStringLiteral("Passwordet til programmets %1").arg(QString::fromLatin1(what)) + elsewhere +
               QStringLiteral("som PASSWORD i afsnittet [%1] i Vaktavle3.ini; programmet flytter det til denne "
                              "brugers beskyttede lager ved næste start.")
                   .arg(QString::fromLatin1(section));
    };
    m_prompts.asked.clear();
    // With the login check both unreadable passwords become one prompt (the owner text, '\r', then
    // the database account text) and connect returns false.
    EXPECT_EQ(connect(), QStringLiteral("false"));
    EXPECT_EQ(m_prompts.texts(), QStringList{owner + QLatin1Char('\r') + account("databasekonto", "SERVER")});
    // Without the login check only the account password matters; it becomes an error after
    // ConnectionFailed, with no "\r(" part.
    EXPECT_EQ(connect(wfServerQueries, false, true),
              QStringLiteral("error: ") + ConnectionFailed + account("databasekonto", "SERVER"));
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.isConnected());
    // FTP reports its own account message without ConnectionFailed in front.
    EXPECT_EQ(ftpConnect(), QStringLiteral("error: ") + account("FTP-konto", "FTP"));
    EXPECT_EQ(logins(), loginsBefore);

    // Setting the owner password and protecting the account passwords again stores them in the new
    // store, after which both connections work.
    m_local.setOwner(OwnerId, QStringLiteral("hemmelig"));
    writeAccountPasswords();
    EXPECT_EQ(connect(), QStringLiteral("true"));
    EXPECT_EQ(ftpConnect(), QStringLiteral("true"));
}

} // namespace
