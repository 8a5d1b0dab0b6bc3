// The central-server layer against the private MariaDB server of the test run.
#include "platform/remote/RemoteConnection.h"
#include "platform/remote/RemoteError.h"
#include "tests/support/TestSupport.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTime>

#include <gtest/gtest.h>

using vak::RemoteConnection;
using vak::RemoteError;
using vak::RemoteParams;

namespace {

// Fixture: SetUp reads the test servers' settings and stops each test when there are none. connect
// opens a connection with the host, port, user and password from those settings, and the database
// under dbKey; the observation database is the default.
class RemoteConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_settings = vaktest::serverSettings();
        ASSERT_FALSE(m_settings.isEmpty()) << "no test servers: run through ctest, or point "
                                              "VAK_TEST_SERVERS_ENV at a servers.env of tools/testservers";
    }

    void connect(RemoteConnection& c, const QString& dbKey = QStringLiteral("MYSQL_DB_OBS")) {
        c.connect(m_settings.value(QStringLiteral("MYSQL_HOST")),
                  m_settings.value(QStringLiteral("MYSQL_PORT")).toInt(),
                  m_settings.value(QStringLiteral("MYSQL_USER")), m_settings.value(QStringLiteral("MYSQL_PASSWORD")),
                  m_settings.value(dbKey));
    }

    // A key no other test uses, so tests may share the server's tables.
    static int uniqueKey() { return 1000000 + int(QRandomGenerator::global()->bounded(1000000000)); }

    // Keys such as MYSQL_HOST, MYSQL_DB_OBS, MYSQL_DB_IBA and the TLS authority files, as
    // vaktest::serverSettings reads them.
    QMap<QString, QString> m_settings;
};

TEST_F(RemoteConnectionTest, ReachesBothDatabasesAndTheirTables) {
    RemoteConnection obs;
    connect(obs);
    EXPECT_TRUE(obs.isConnected());
    // COUNT(*) returns one row even on an empty table, so this checks only that the table is
    // reachable.
    EXPECT_EQ(obs.query(QStringLiteral("SELECT COUNT(*) AS N FROM OBSERDATA")).rowCount(), 1);

    RemoteConnection iba;
    connect(iba, QStringLiteral("MYSQL_DB_IBA"));
    // The IBA database reads the observation database's group tables by their qualified names.
    const auto result = iba.query(QStringLiteral("SELECT GL.loknr FROM LOK_CAR C, vaktavlen_dk001.LOKGRPLINK GL, "
                                                 "vaktavlen_dk001.LOKGRP G WHERE (carid = :userid) and "
                                                 "(G.refkode = C.lokid) and (G.grptype = 3) and (G.id = GL.grpid)"),
                                  {{QStringLiteral("USERID"), 1}});
    // Column names come back as the select list spells them. User 1 is expected to match no rows;
    // the query only proves the qualified tables exist.
    EXPECT_EQ(result.columnNames(), QStringList{QStringLiteral("loknr")});
    EXPECT_EQ(result.rowCount(), 0);
}

// Each column type goes in through a bound parameter and comes back unchanged. The name holds
// quotes, a semicolon and a comment marker; as bound data these must be stored as text, not run as
// SQL.
TEST_F(RemoteConnectionTest, ValuesRoundTripThroughBoundParameters) {
    RemoteConnection c;
    connect(c);
    c.exec(QStringLiteral("CREATE TEMPORARY TABLE rt (id INT AUTO_INCREMENT PRIMARY KEY, navn VARCHAR(60), "
                          "dato DATE, tid TIME, stamp DATETIME, antal INT, vaegt DOUBLE, pris DECIMAL(8,2), "
                          "big BIGINT, flag TINYINT, noter TEXT NULL, data BLOB)"));

    const QString navn = QStringLiteral("Ærø, Østerlars Å og æøå \"'; DROP TABLE rt; --");
    const QDate dato(2024, 2, 29);
    const QTime tid(7, 5, 9);
    const QDateTime stamp(QDate(1999, 12, 31), QTime(23, 59, 58));
    // The length 7 covers the six written bytes and the literal's terminating zero, so the array
    // both starts and ends with a zero byte.
    const QByteArray data("\x00\x01\xff:x'", 7);
    const RemoteParams values{{QStringLiteral("navn"), navn},   {QStringLiteral("dato"), dato},
                              {QStringLiteral("tid"), tid},     {QStringLiteral("stamp"), stamp},
                              {QStringLiteral("antal"), -17},   {QStringLiteral("vaegt"), 2.5},
                              {QStringLiteral("pris"), 1234.5}, {QStringLiteral("big"), qlonglong(1) << 40},
                              {QStringLiteral("flag"), true},   {QStringLiteral("noter"), QVariant()},
                              {QStringLiteral("data"), data}};
    // Id 0 lets AUTO_INCREMENT assign the key. exec returns the number of affected rows, 1 here.
    EXPECT_EQ(c.exec(QStringLiteral("INSERT INTO rt VALUES (0, :navn, :dato, :tid, :stamp, :antal, :vaegt, :pris, "
                                    ":big, :flag, :noter, :data)"),
                     values),
              1u);
    // lastInsertId gives the generated id from the insert itself; the next check compares it with
    // what the server returns for LAST_INSERT_ID().
    const quint64 id = c.lastInsertId();
    EXPECT_GT(id, 0u);
    // The column is aliased LastInsertID but looked up as "lastinsertid", so value matches column
    // names without regard to case.
    EXPECT_EQ(
        c.query(QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID")).value(0, QStringLiteral("lastinsertid")),
        QVariant(qulonglong(id)));

    // :NAVN and :Dato find the values given as "navn" and "dato" without regard to case. The
    // list's other entries go unused by this text and cause no error.
    const auto r = c.query(QStringLiteral("SELECT * FROM rt WHERE navn = :NAVN AND dato = :Dato"), values);
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("id")).toULongLong(), id);
    EXPECT_EQ(r.value(0, QStringLiteral("navn")), QVariant(navn));
    EXPECT_EQ(r.value(0, QStringLiteral("dato")), QVariant(dato));
    EXPECT_EQ(r.value(0, QStringLiteral("tid")), QVariant(tid));
    EXPECT_EQ(r.value(0, QStringLiteral("stamp")), QVariant(stamp));
    EXPECT_EQ(r.value(0, QStringLiteral("antal")), QVariant(-17));
    EXPECT_EQ(r.value(0, QStringLiteral("vaegt")), QVariant(2.5));
    EXPECT_EQ(r.value(0, QStringLiteral("pris")), QVariant(1234.5));
    EXPECT_EQ(r.value(0, QStringLiteral("big")), QVariant(qlonglong(1) << 40));
    // A TINYINT reads back as the integer 1, not as a bool.
    EXPECT_EQ(r.value(0, QStringLiteral("flag")), QVariant(1));
    EXPECT_TRUE(r.value(0, QStringLiteral("noter")).isNull());
    EXPECT_EQ(r.value(0, QStringLiteral("data")), QVariant(data));

    // Expected metatypes per column. The INT id reads as int and the DECIMAL as double. The TEXT
    // column, though its value is null, still reports QString, and the BLOB reports QByteArray.
    const struct {
        const char* column;
        QMetaType type;
    } types[] = {{"id", QMetaType::fromType<int>()},          {"navn", QMetaType::fromType<QString>()},
                 {"dato", QMetaType::fromType<QDate>()},      {"tid", QMetaType::fromType<QTime>()},
                 {"stamp", QMetaType::fromType<QDateTime>()}, {"vaegt", QMetaType::fromType<double>()},
                 {"pris", QMetaType::fromType<double>()},     {"big", QMetaType::fromType<qlonglong>()},
                 {"noter", QMetaType::fromType<QString>()},   {"data", QMetaType::fromType<QByteArray>()}};
    for (const auto& t : types)
        EXPECT_EQ(r.column(r.columnIndex(QString::fromLatin1(t.column))).type, t.type) << t.column;
    // Column 0 carries the primary-key and auto-increment flags of the table definition.
    EXPECT_TRUE(r.column(0).primaryKey);
    EXPECT_TRUE(r.column(0).autoIncrement);
}

// The colons inside the quoted literals and the comment stay text. :navn and :NAVN both take the
// value given as "Navn", so one name may appear several times.
TEST_F(RemoteConnectionTest, ColonsInLiteralsStayTextAndNamesMayRepeat) {
    RemoteConnection c;
    connect(c);
    const auto r = c.query(QStringLiteral("SELECT ':navn' AS literal, :navn AS value, CONCAT(:NAVN, '-:x') AS joined "
                                          "/* :nothing */"),
                           {{QStringLiteral("Navn"), QStringLiteral("Æbelø")}});
    EXPECT_EQ(r.value(0, QStringLiteral("literal")).toString(), QStringLiteral(":navn"));
    EXPECT_EQ(r.value(0, QStringLiteral("value")).toString(), QStringLiteral("Æbelø"));
    EXPECT_EQ(r.value(0, QStringLiteral("joined")).toString(), QStringLiteral("Æbelø-:x"));
}

// Later columns whose names equal an earlier one without regard to case get a suffix with their
// number among the repeats. Each keeps its own spelling: id_1, then ID_2. Looking up "id_2" finds
// the third column, value 3, and a NULL column reads as null.
TEST_F(RemoteConnectionTest, DuplicateColumnNamesAreNumbered) {
    RemoteConnection c;
    connect(c);
    const auto r = c.query(QStringLiteral("SELECT 1 AS ID, 2 AS id, 3 AS ID, NULL AS nothing"));
    EXPECT_EQ(r.columnNames(), QStringList({"ID", "id_1", "ID_2", "nothing"}));
    EXPECT_EQ(r.value(0, QStringLiteral("id_2")).toInt(), 3);
    EXPECT_TRUE(r.value(0, QStringLiteral("nothing")).isNull());
}

// A zero date and zero datetime written as text, and bound nulls (an empty QVariant and an invalid
// QDateTime), all read back as null.
TEST_F(RemoteConnectionTest, NullDatesAndZeroDatesReadAsNull) {
    RemoteConnection c;
    connect(c);
    c.exec(QStringLiteral("CREATE TEMPORARY TABLE d (dato DATE, stamp DATETIME)"));
    c.exec(QStringLiteral("INSERT INTO d VALUES ('0000-00-00', '0000-00-00 00:00:00'), (:d, :s)"),
           {{QStringLiteral("d"), QVariant()}, {QStringLiteral("s"), QDateTime()}});
    const auto r = c.query(QStringLiteral("SELECT * FROM d"));
    ASSERT_EQ(r.rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_TRUE(r.value(row, 0).isNull());
        EXPECT_TRUE(r.value(row, 1).isNull());
    }
}

// Inside a transaction, the inserted row is visible to its own connection but not to another.
// After rollback it is gone. After commit the other connection sees it. The unique observer keeps
// the counts clear of other tests' rows, and the final delete removes the single committed row.
TEST_F(RemoteConnectionTest, RolledBackRowsNeverReachTheServer) {
    RemoteConnection c, other;
    connect(c);
    connect(other);
    const int observer = uniqueKey();
    const RemoteParams key{{QStringLiteral("obs"), observer}};
    const QString count = QStringLiteral("SELECT COUNT(*) AS n FROM SYS_PRG_LOGIN WHERE obserid = :obs");
    // Id 0 lets the server number the row.
    const QString insert = QStringLiteral("INSERT INTO SYS_PRG_LOGIN VALUES (0, :obs, :t, '3.1.3.07')");
    const RemoteParams row{{QStringLiteral("obs"), observer}, {QStringLiteral("t"), QDateTime::currentDateTime()}};

    c.startTransaction();
    EXPECT_TRUE(c.inTransaction());
    c.exec(insert, row);
    EXPECT_EQ(c.query(count, key).value(0, 0).toInt(), 1);
    EXPECT_EQ(other.query(count, key).value(0, 0).toInt(), 0);
    c.rollback();
    EXPECT_FALSE(c.inTransaction());
    EXPECT_EQ(c.query(count, key).value(0, 0).toInt(), 0);

    c.startTransaction();
    c.exec(insert, row);
    c.commit();
    EXPECT_EQ(other.query(count, key).value(0, 0).toInt(), 1);
    EXPECT_EQ(other.exec(QStringLiteral("DELETE FROM SYS_PRG_LOGIN WHERE obserid = :obs"), key), 1u);
}

// After a plain insert that generated an id, SELECT LAST_INSERT_ID() is answered from the insert's own
// result; whatever else ran before it, the server answers. The value is the server's either way.
TEST_F(RemoteConnectionTest, LastInsertIdComesWithTheInsertAndIsAlwaysTheServersValue) {
    RemoteConnection c;
    connect(c);
    const int observer = uniqueKey();
    const QString insert = QStringLiteral("INSERT INTO SYS_PRG_LOGIN (obserid, ldate, ver) VALUES (:obs, :t, 'x')");
    const RemoteParams row{{QStringLiteral("obs"), observer}, {QStringLiteral("t"), QDateTime::currentDateTime()}};
    const QString lastId = QStringLiteral("SELECT LAST_INSERT_ID() AS LastInsertID");
    // Com_stmt_execute counts this session's executed prepared statements. Each reading is itself
    // a statement, but both measurements below have the same readings around them, so their
    // differences compare.
    const auto executed = [&] {
        return c.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_execute'")).value(0, 1).toInt();
    };
    const auto serverAnswer = [&] { // a text the connection does not answer itself
        return c.query(QStringLiteral("SELECT LAST_INSERT_ID() + 0 AS id")).value(0, 0).toULongLong();
    };

    c.exec(insert, row);
    const vak::RemoteResult first = c.query(lastId); // the server's answer, columns and all
    EXPECT_EQ(first.value(0, 0).toULongLong(), c.lastInsertId());

    // Statements the server runs for an insert alone, and for an insert with the query after it.
    int before = executed();
    c.exec(insert, row);
    const int insertAlone = executed() - before;
    before = executed();
    c.exec(insert, row);
    const quint64 id = c.lastInsertId();
    const vak::RemoteResult answer = c.query(lastId);
    // Equal counts mean the SELECT LAST_INSERT_ID() after the insert never reached the server. Its
    // column names and value type still match the server's earlier answer.
    EXPECT_EQ(executed() - before, insertAlone);
    EXPECT_EQ(answer.columnNames(), first.columnNames());
    EXPECT_EQ(answer.value(0, QStringLiteral("lastinsertid")), QVariant(qulonglong(id)));
    EXPECT_EQ(answer.value(0, 0).metaType(), first.value(0, 0).metaType());
    // The text with "+ 0" is not answered locally, so this is the server's own confirmation of the
    // same id.
    EXPECT_EQ(serverAnswer(), id);

    // An explicit key is reported with the insert's result but leaves LAST_INSERT_ID() alone.
    const int explicitId = 2000000000 + observer % 100000000;
    // explicitId is 2000000000 plus a remainder below 100000000, so it stays within a signed
    // 32-bit INT.
    c.exec(QStringLiteral("INSERT INTO SYS_PRG_LOGIN (id, obserid, ldate, ver) VALUES (:id, :obs, :t, 'x')"),
           {{QStringLiteral("id"), explicitId},
            {QStringLiteral("obs"), observer},
            {QStringLiteral("t"), QDateTime::currentDateTime()}});
    EXPECT_EQ(c.lastInsertId(), quint64(explicitId));
    // The earlier generated id is still returned, since the explicit key did not change
    // LAST_INSERT_ID().
    EXPECT_EQ(c.query(lastId).value(0, 0).toULongLong(), id);

    // LAST_INSERT_ID(n) sets the value on the server; the next query asks the server.
    c.exec(insert, row);
    c.query(QStringLiteral("SELECT LAST_INSERT_ID(:n)"), {{QStringLiteral("n"), 12345}});
    EXPECT_EQ(c.query(lastId).value(0, 0).toULongLong(), 12345u);
    // Five rows were inserted for this observer: four plain inserts and the one with an explicit
    // id.
    EXPECT_EQ(
        c.exec(QStringLiteral("DELETE FROM SYS_PRG_LOGIN WHERE obserid = :obs"), {{QStringLiteral("obs"), observer}}),
        5u);
}

// A server error carries the server's code, 1146 for an unknown table, and a message naming the
// table. A parameter missing from the list is reported with code 0 and the placeholder in the
// message. A bare "?" with no value is refused as well.
TEST_F(RemoteConnectionTest, ServerErrorsCarryCodeAndText) {
    RemoteConnection c;
    connect(c);
    try {
        c.query(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
        FAIL() << "no error";
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.code(), 1146);
        EXPECT_TRUE(e.message().contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive));
    }
    // A statement error leaves the connection usable.
    EXPECT_TRUE(c.isConnected());
    EXPECT_EQ(c.query(QStringLiteral("SELECT 1")).value(0, 0).toInt(), 1);

    try {
        c.query(QStringLiteral("SELECT :given, :missing"), {{QStringLiteral("given"), 1}});
        FAIL() << "no error";
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.code(), 0);
        EXPECT_TRUE(e.message().contains(QStringLiteral(":missing")));
    }
    EXPECT_THROW(c.query(QStringLiteral("SELECT ?")), RemoteError);
}

// A refused login raises code 1045. The message must not contain the password that was tried, and
// the connection stays closed.
TEST_F(RemoteConnectionTest, WrongPasswordIsRefused) {
    RemoteConnection c;
    const QString password = QStringLiteral("not-the-password");
    try {
        c.connect(
            m_settings.value(QStringLiteral("MYSQL_HOST")), m_settings.value(QStringLiteral("MYSQL_PORT")).toInt(),
            m_settings.value(QStringLiteral("MYSQL_USER")), password, m_settings.value(QStringLiteral("MYSQL_DB_OBS")));
        FAIL() << "connected";
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.code(), 1045);
        EXPECT_FALSE(e.message().contains(password));
    }
    EXPECT_FALSE(c.isConnected());
}

// A second connection kills the first on the server. The next query must report a lost connection.
// After that the connection counts as closed, ping fails, and further queries throw instead of
// reconnecting.
TEST_F(RemoteConnectionTest, LostConnectionIsReportedAndNotReopened) {
    RemoteConnection c, killer;
    connect(c);
    connect(killer);
    const auto id = c.query(QStringLiteral("SELECT CONNECTION_ID()")).value(0, 0);
    killer.exec(QStringLiteral("KILL CONNECTION ") + QString::number(id.toLongLong()));
    try {
        c.query(QStringLiteral("SELECT 1"));
        FAIL() << "the killed connection answered";
    } catch (const RemoteError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.code() << " " << e.what();
    }
    EXPECT_FALSE(c.isConnected());
    EXPECT_FALSE(c.ping());
    EXPECT_THROW(c.query(QStringLiteral("SELECT 1")), RemoteError);
}

TEST_F(RemoteConnectionTest, CompressedConnectionCarriesLargeValues) {
    RemoteConnection c;
    // Options take effect only if set before connect; here they turn compression on and leave TLS
    // optional.
    c.setOptions({.connectTimeoutSeconds = 10,
                  .readTimeoutSeconds = 60,
                  .writeTimeoutSeconds = 60,
                  .compression = true,
                  .tlsRequired = false,
                  .tlsCaFile = {}});
    connect(c);
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QStringLiteral("æøå%1;").arg(i);
    const auto r =
        c.query(QStringLiteral("SELECT :big AS big, CHAR_LENGTH(:big) AS n"), {{QStringLiteral("big"), big}});
    EXPECT_EQ(r.value(0, QStringLiteral("big")).toString(), big);
    // CHAR_LENGTH counts characters and QString::size counts UTF-16 units. These agree here
    // because æ, ø and å are one unit each.
    EXPECT_EQ(r.value(0, QStringLiteral("n")).toLongLong(), big.size());
    // The server's own session status confirms that the connection is compressed.
    EXPECT_EQ(c.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Compression'")).value(0, 1).toString(),
              QStringLiteral("ON"));
}

// queryEach reads its rows from the server one at a time: texts longer than the buffer bound for a
// column come whole, and a reader that stops midway leaves the connection ready for the next statement.
TEST_F(RemoteConnectionTest, RowsHandedOverAsTheyAreReadFromTheServer) {
    RemoteConnection c;
    connect(c);
    c.exec(QStringLiteral("CREATE TEMPORARY TABLE streamed (id INT PRIMARY KEY, note TEXT, code VARCHAR(20))"));
    // text(id) gives a null string for multiples of 3, five "æ" when id % 3 is 1, and 3000 + id
    // letters otherwise; for example, id 2 gives 3002. Null texts are bound as an empty QVariant.
    const auto text = [](int id) {
        return id % 3 == 0 ? QString() : QStringLiteral("æ").repeated(id % 3 == 1 ? 5 : 3000 + id);
    };
    for (int id = 1; id <= 30; ++id)
        c.exec(QStringLiteral("INSERT INTO streamed VALUES (:id, :note, :code)"),
               {{QStringLiteral("id"), id},
                {QStringLiteral("note"), id % 3 == 0 ? QVariant() : QVariant(text(id))},
                {QStringLiteral("code"), QStringLiteral("K%1").arg(id)}});
    const QString select = QStringLiteral("SELECT id, note, code FROM streamed ORDER BY id");
    int read = 0;
    // The first callback receives the column list once; the second receives each row in server
    // order, 30 in all.
    c.queryEach(
        select, {}, [](const QList<vak::RemoteColumn>& columns) { EXPECT_EQ(columns.size(), 3); },
        [&](QVariantList& row) {
            ++read;
            EXPECT_EQ(row.at(0).toInt(), read);
            EXPECT_EQ(row.at(1).toString(), text(read));
            EXPECT_EQ(row.at(1).isNull(), read % 3 == 0);
            EXPECT_EQ(row.at(2).toString(), QStringLiteral("K%1").arg(read));
        });
    EXPECT_EQ(read, 30);
    read = 0;
    // The reader throws at the fourth row and the exception reaches the caller. The two queries
    // after it show that the unread rows did not block the connection.
    EXPECT_THROW(c.queryEach(
                     select, {}, [](const QList<vak::RemoteColumn>&) {},
                     [&](QVariantList&) {
                         if (++read == 4)
                             throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    EXPECT_EQ(c.query(QStringLiteral("SELECT COUNT(*) FROM streamed")).value(0, 0).toInt(), 30);
    EXPECT_EQ(c.query(select).rowCount(), 30);
}

// Com_stmt_prepare counts this session's prepares. The first insert prepares the text, so twenty
// more runs with new values must add none. Ids run 1 for n = 0, then i + 1, and the n values sum
// to 0 + 1 + … + 20 = 210.
TEST_F(RemoteConnectionTest, StatementsRunAgainAreNotPreparedAgain) {
    RemoteConnection c;
    connect(c);
    const auto prepares = [&] {
        return c.query(QStringLiteral("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'")).value(0, 1).toInt();
    };
    c.exec(QStringLiteral("CREATE TEMPORARY TABLE again (id INT AUTO_INCREMENT PRIMARY KEY, n INT)"));
    const QString insert = QStringLiteral("INSERT INTO again (n) VALUES (:n)");
    c.exec(insert, {{QStringLiteral("n"), 0}});
    const int before = prepares();
    for (int i = 1; i <= 20; ++i) {
        c.exec(insert, {{QStringLiteral("n"), i}});
        EXPECT_EQ(c.lastInsertId(), quint64(i + 1));
    }
    // The status query itself is prepared once, at its first run above.
    EXPECT_EQ(prepares(), before);
    EXPECT_EQ(c.query(QStringLiteral("SELECT SUM(n) FROM again")).value(0, 0).toInt(), 210);

    // A kept statement sees a changed table, and one that failed runs again.
    c.exec(QStringLiteral("ALTER TABLE again ADD COLUMN navn VARCHAR(10)"));
    // The altered table now returns three columns: id, n and the added navn.
    EXPECT_EQ(c.query(QStringLiteral("SELECT * FROM again LIMIT 1")).columnCount(), 3);
    const QString unique = QStringLiteral("INSERT INTO again (id, n) VALUES (:id, 0)");
    // Id 1 already exists from the first insert, so this run fails on the duplicate key. The same
    // text with id 100 then succeeds.
    EXPECT_THROW(c.exec(unique, {{QStringLiteral("id"), 1}}), RemoteError);
    EXPECT_EQ(c.exec(unique, {{QStringLiteral("id"), 100}}), 1u);
}

// The test server offers TLS with a certificate of its own authority (TLS_CA_FILE).
TEST_F(RemoteConnectionTest, TlsWhenOfferedAndTheCertificateVerifiedWhenRequired) {
    struct Case {
        const char* name;
        bool required;
        const char* caKey; // servers.env key of the authority file; null: the system's authorities
        bool connects;
    };
    const Case cases[] = {{"offered", false, nullptr, true},
                          {"required, the server's authority", true, "TLS_CA_FILE", true},
                          {"required, another authority", true, "TLS_OTHER_CA_FILE", false},
                          {"required, the system's authorities", true, nullptr, false}};
    // Each case sets only the TLS options before connecting. When TLS is not required, it is used
    // because the server offers it, and a cipher is reported. When it is required, the certificate
    // must verify against the given authority. Another authority, or the system's authorities,
    // must refuse, and the connection stays closed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteConnection connection;
        vak::RemoteConnectOptions options;
        options.tlsRequired = c.required;
        options.tlsCaFile = c.caKey ? m_settings.value(QString::fromLatin1(c.caKey)) : QString();
        connection.setOptions(options);
        if (!c.connects) {
            EXPECT_THROW(connect(connection), RemoteError);
            EXPECT_FALSE(connection.isConnected());
            continue;
        }
        connect(connection);
        // A non-empty cipher name shows that the session is encrypted.
        EXPECT_FALSE(connection.tlsCipher().isEmpty());
        EXPECT_EQ(connection.query(QStringLiteral("SELECT 1")).rowCount(), 1);
    }
}

} // namespace
