// The stored-query exchange: the shared queries and their report layouts from the server, and the
// administrators' upload of the local queries in one server transaction.
#include "exchange/sync/StoredQueryExchange.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/query/QueryServerLink.h"
#include "exchange/ExchangeForms.h"
#include "tests/exchange/sync/SyncFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace exchangetest;

namespace {

// Local helpers write QueryData and QueryParam rows directly, and server helpers write
// SYS_QUERYDATA and SYS_QUERYPARAM through the test connection; the readers turn both sides into
// "|"-joined strings for comparison.
class StoredQueryExchangeTest : public SyncFixture {
protected:
    vak::Database& db() { return m_local.dm().LocalDatabase; }

    // Each local query defaults to group 3, a fixed query string and the given UserDefined flag;
    // keys in more are added or replace those defaults. insertRow returns a row id, and the
    // query's ID is read back from the first column of that row so that parameters can point at
    // it.
    qint64 addLocalQuery(const QString& title, bool userDefined, const QVariantMap& more = {}) {
        QVariantMap values{{QStringLiteral("Group"), 3},
                           {QStringLiteral("Title"), title},
                           {QStringLiteral("QueryString"), QStringLiteral("SELECT * FROM ARTDATA")},
                           {QStringLiteral("UserDefined"), userDefined}};
        values.insert(more);
        const qint64 rowId = db().insertRow(QStringLiteral("QueryData"), values);
        return db().readRow(QStringLiteral("QueryData"), rowId).value(0).toLongLong();
    }
    // Every local parameter has data type 1, the name plus ":" as caption, width 80, left 10 and
    // ReportTitleBold set; only top and required vary.
    void addLocalParam(qint64 queryId, const QString& name, bool required, int top) {
        db().insertRow(QStringLiteral("QueryParam"), {{QStringLiteral("QueryID"), queryId},
                                                      {QStringLiteral("ParamName"), name},
                                                      {QStringLiteral("ParamCaption"), name + QStringLiteral(":")},
                                                      {QStringLiteral("ParamDataType"), 1},
                                                      {QStringLiteral("ParamRequired"), required},
                                                      {QStringLiteral("ControlWidth"), 80},
                                                      {QStringLiteral("ControlLeft"), 10},
                                                      {QStringLiteral("ControlTop"), top},
                                                      {QStringLiteral("ReportTitleBold"), true}});
    }
    // extraColumns must start with a comma and extraValues must supply as many values, because
    // both are pasted after the fixed column and value lists. Every server query has group 4 and
    // 'SELECT 1'. LAST_INSERT_ID is read on the same connection, so it gives the new QID.
    qint64 addServerQuery(int level, const QString& title, const QString& extraColumns = {},
                          const QString& extraValues = {}) {
        m_server.sql().exec(QStringLiteral("INSERT INTO SYS_QUERYDATA (USRLEVEL, QGROUP, QTITLE, QUERYSTRING") +
                                extraColumns + QStringLiteral(") VALUES (:L, 4, :T, 'SELECT 1'") + extraValues +
                                QLatin1Char(')'),
                            {{QStringLiteral("L"), level}, {QStringLiteral("T"), title}});
        return m_server.value(QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
    }
    // Server parameters all have data type 2, width 120, left 5, top 40 and lookup field ARTNR.
    void addServerParam(qint64 qid, const QString& name, int required) {
        m_server.sql().exec(QStringLiteral("INSERT INTO SYS_QUERYPARAM (QID, ParamName, ParamDataType, ParamRequired, "
                                           "ControlWidth, ControlLeft, ControlTop, ParamLookupField) VALUES "
                                           "(:Q, :N, 2, :R, 120, 5, 40, 'ARTNR')"),
                            {{QStringLiteral("Q"), qid}, {QStringLiteral("N"), name}, {QStringLiteral("R"), required}});
    }

    // Local queries as "Title|UserDefined", ordered by title, and their parameters as
    // "Title|ParamName|ParamRequired".
    QStringList localQueries() {
        QStringList rows;
        // Column 2 of QueryData is read as the title and column 8 as UserDefined.
        for (const auto& row : db().readTable(QStringLiteral("QueryData"), QStringLiteral("Title")).rows)
            rows << row.value(2).toString() + QLatin1Char('|') + row.value(8).toString();
        return rows;
    }
    QStringList localParams() {
        return m_local.rows(
            QStringLiteral("SELECT d.Title, p.ParamName, p.ParamRequired FROM QueryParam p, QueryData d "
                           "WHERE p.QueryID = d.ID ORDER BY d.Title, p.ParamName"));
    }
    // Rows come as "QTITLE|USERDEFINED|parameter count"; a NULL USERDEFINED comes out as an empty
    // field, as in "Andre||0".
    QStringList serverQueries() {
        QStringList rows;
        const vak::RemoteResult r = m_server.sql().query(QStringLiteral(
            "SELECT QTITLE, USERDEFINED, (SELECT COUNT(*) FROM SYS_QUERYPARAM p WHERE p.QID = d.QID) FROM "
            "SYS_QUERYDATA d ORDER BY QTITLE"));
        for (int i = 0; i < r.rowCount(); ++i)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(r.value(i, 0).toString(), r.value(i, 1).toString(), r.value(i, 2).toString());
        return rows;
    }
};

// The local shared query "Gammel" and its parameter go, the user's own "Min egen" and its
// parameter stay, and both server queries arrive, level 0 and level 1, with no level granted.
TEST_F(StoredQueryExchangeTest, UpdateReplacesTheSharedQueriesAndKeepsTheUsersOwn) {
    const qint64 old = addLocalQuery(QStringLiteral("Gammel"), false);
    addLocalParam(old, QStringLiteral("GAMMEL"), true, 10);
    const qint64 own = addLocalQuery(QStringLiteral("Min egen"), true);
    addLocalParam(own, QStringLiteral("EGEN"), false, 10);
    const qint64 species =
        addServerQuery(0, QStringLiteral("Arter pr. lokalitet"),
                       QStringLiteral(", QUERYSTRING1, DESCRIPT, USERDEFINED, EXCELTEMPLATE, REPNAME, REPPaperFormat, "
                                      "RepOrientationPortrait, remotedb, pivot_x1, pivot_value"),
                       QStringLiteral(", 'SELECT 2', NULL, 0, 'Arter', 'ArtRap', 'A4', 1, 1, 'LOKNAVN', 'ANTAL'"));
    addServerParam(species, QStringLiteral("ARTNR"), 1);
    addServerParam(species, QStringLiteral("DATO1"), 0);
    addServerQuery(1, QStringLiteral("Lister"));

    UpdateQueries(m_local.dm(), progress());

    EXPECT_EQ(localQueries(), QStringList({"Arter pr. lokalitet|false", "Lister|false", "Min egen|true"}));
    EXPECT_EQ(localParams(), QStringList({"Arter pr. lokalitet|ARTNR|true", "Arter pr. lokalitet|DATO1|false",
                                          "Min egen|EGEN|false"}));
    // Checks how the server columns land locally: QGROUP 4 becomes Group, QUERYSTRING the main
    // query, QUERYSTRING1 QueryStringSub1, and so on.
    const vak::ResultSet taken = db().query(QStringLiteral(
        "SELECT \"Group\", QueryString, QueryStringSub1, Descript, ExcelTemplate, RepName, RepPaperFormat, "
        "RepOrientationPortrait, RemoteDB, PIVOT_X1, PIVOT_VALUE, USRLEVEL FROM QueryData WHERE Title = "
        "'Arter pr. lokalitet'"));
    ASSERT_EQ(taken.rows.size(), 1);
    QStringList values;
    for (const QVariant& v : taken.rows.first())
        values << (v.isNull() ? QStringLiteral("null") : v.toString());
    // The NULL DESCRIPT arrives as "?", and USRLEVEL stays null although the server row has level
    // 0.
    EXPECT_EQ(values, QStringList({"4", "SELECT 1", "SELECT 2", "?", "Arter", "ArtRap", "A4", "true", "true", "LOKNAVN",
                                   "ANTAL", "null"}));
    EXPECT_EQ(m_log.first(), QStringLiteral("Starter opdatering af søgninger..."));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Opdaterer lokale søgninger...")));
    EXPECT_EQ(m_log.last(), QStringLiteral("søgninger er opdateret"));
    EXPECT_TRUE(m_status.contains(QStringLiteral("Opdaterer lokal søgninger (Lister)@0")));
}

// Grants as (group, level) pairs, and the titles expected locally after the update.
struct LevelCase {
    QList<QPair<int, int>> levels;
    QStringList taken;
};

class QueryLevelTest : public StoredQueryExchangeTest, public ::testing::WithParamInterface<LevelCase> {};

// Levels 0 and 1 always come; 3 and 5 need a group 2 grant of exactly that level. Group 2 level 3
// takes "Niveau 3" only, group 2 level 5 takes "Niveau 5" only, and a group 3 grant adds nothing.
TEST_P(QueryLevelTest, AQueryAboveLevelOneNeedsThatLevelInGroupTwo) {
    for (const auto& [group, level] : GetParam().levels)
        grantLevel(group, level);
    for (int level : {0, 1, 3, 5})
        addServerQuery(level, QStringLiteral("Niveau %1").arg(level));
    UpdateQueries(m_local.dm(), progress());
    EXPECT_EQ(localQueries(), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(Levels, QueryLevelTest,
                         ::testing::Values(LevelCase{{}, {"Niveau 0|false", "Niveau 1|false"}},
                                           LevelCase{{{2, 3}}, {"Niveau 0|false", "Niveau 1|false", "Niveau 3|false"}},
                                           LevelCase{{{3, 3}, {2, 5}},
                                                     {"Niveau 0|false", "Niveau 1|false", "Niveau 5|false"}}));

// With nothing on the server, every shared local query is deleted and only the user's own remains.
TEST_F(StoredQueryExchangeTest, UpdateWithoutServerQueriesKeepsOnlyTheUsersOwn) {
    addLocalQuery(QStringLiteral("Gammel"), false);
    addLocalQuery(QStringLiteral("Min egen"), true);
    UpdateQueries(m_local.dm(), progress());
    EXPECT_EQ(localQueries(), QStringList({"Min egen|true"}));
}

// An extra server parameter column makes the update throw after it has started; the old query and
// its parameter must be exactly as before.
TEST_F(StoredQueryExchangeTest, AFailedUpdateLeavesTheLocalQueriesAsTheyWere) {
    addLocalParam(addLocalQuery(QStringLiteral("Gammel"), false), QStringLiteral("GAMMEL"), true, 10);
    addServerParam(addServerQuery(0, QStringLiteral("Ny")), QStringLiteral("ARTNR"), 1);
    // A parameter column the local table does not have ends the routine.
    m_server.sql().exec(QStringLiteral("ALTER TABLE SYS_QUERYPARAM ADD COLUMN Ukendt INT"));
    EXPECT_ANY_THROW(UpdateQueries(m_local.dm(), progress()));
    EXPECT_EQ(localQueries(), QStringList({"Gammel|false"}));
    EXPECT_EQ(localParams(), QStringList({"Gammel|GAMMEL|true"}));
}

// Files go to the update server's download folder under a random base-36 tag, so their names
// cannot clash with other files there; the local System folder already holds an older fr3 and a
// layout of the user's own.
TEST_F(StoredQueryExchangeTest, ReportLayoutsComeFromTheUpdateServer) {
    const QString ftpRoot = vaktest::serverSettings().value(QStringLiteral("FTP_ROOT"));
    const QString tag = QString::number(QRandomGenerator::global()->generate(), 36);
    const QString serverFolder = ftpRoot + QStringLiteral("/web/download/repfiles/");
    const QString system = m_local.programFolder() + QStringLiteral("/System/");
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    };
    const auto read = [](const QString& path) {
        QFile f(path);
        // A missing file reads as "<missing>", so a failed copy shows up as a clear mismatch.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QString frf = QStringLiteral("Rap%1.frf").arg(tag), fr3 = QStringLiteral("Rap%1.fr3").arg(tag),
                  own = QStringLiteral("Egen%1.fr3").arg(tag), other = QStringLiteral("Andet%1.txt").arg(tag);
    write(serverFolder + frf, "gammelt format");
    write(serverFolder + fr3, "ny rapport");
    write(serverFolder + other, "ikke en rapport");
    write(system + fr3, "gammel rapport");
    write(system + own, "egen rapport");

    UpdateQueries(m_local.dm(), progress());

    // The server files are removed before the checks, so they go even when an expectation fails.
    for (const QString& name : {frf, fr3, other})
        QFile::remove(serverFolder + name);
    // Both layout kinds are copied, the existing fr3 is overwritten, the user's own layout stays,
    // and the .txt file is not copied.
    EXPECT_EQ(read(system + frf), QByteArray("gammelt format"));
    EXPECT_EQ(read(system + fr3), QByteArray("ny rapport"));
    EXPECT_EQ(read(system + own), QByteArray("egen rapport"));
    EXPECT_FALSE(QFile::exists(system + other));
    // The ".frf" layouts come first.
    const qsizetype first = m_status.indexOf(QStringLiteral("Rapporten \"%1\" er downloadet@0").arg(frf));
    const qsizetype second = m_status.indexOf(QStringLiteral("Rapporten \"%1\" er downloadet@0").arg(fr3));
    EXPECT_GE(first, 0);
    EXPECT_GT(second, first);
}

// Id 0 uploads all local queries: the server's old query and its parameter go, and the two shared
// local queries arrive. The user's own is not sent, although the log has an "oprettet" line for
// it.
TEST_F(StoredQueryExchangeTest, UploadOfAllReplacesTheServersQueries) {
    addServerParam(addServerQuery(0, QStringLiteral("Gammel på serveren")), QStringLiteral("X"), 1);
    const qint64 species = addLocalQuery(QStringLiteral("Arter"), false,
                                         {{QStringLiteral("QueryStringSub1"), QStringLiteral("SELECT 2")},
                                          {QStringLiteral("RemoteDB"), true},
                                          {QStringLiteral("USRLEVEL"), 3}});
    addLocalParam(species, QStringLiteral("ARTNR"), true, 10);
    addLocalParam(species, QStringLiteral("DATO1"), false, 40);
    addLocalQuery(QStringLiteral("Lister"), false);
    addLocalParam(addLocalQuery(QStringLiteral("Min egen"), true), QStringLiteral("EGEN"), true, 10);

    UploadQueries(m_local.dm(), 0, progress());

    EXPECT_EQ(serverQueries(), QStringList({"Arter|0|2", "Lister|0|0"}));
    const vak::RemoteResult sent = m_server.sql().query(QStringLiteral(
        "SELECT USRLEVEL, QGROUP, QUERYSTRING1, QUERYSTRING2, DESCRIPT, remotedb FROM SYS_QUERYDATA WHERE QTITLE = "
        "'Arter'"));
    ASSERT_EQ(sent.rowCount(), 1);
    // USRLEVEL 3 and QGROUP 3 both come from the local row.
    EXPECT_EQ(sent.value(0, 0).toInt(), 3);
    EXPECT_EQ(sent.value(0, 1).toInt(), 3);
    EXPECT_EQ(sent.value(0, 2).toString(), QStringLiteral("SELECT 2"));
    // Empty texts go as empty texts.
    EXPECT_FALSE(sent.value(0, 3).isNull());
    EXPECT_EQ(sent.value(0, 3).toString(), QString());
    EXPECT_EQ(sent.value(0, 4).toString(), QString());
    EXPECT_EQ(sent.value(0, 5).toInt(), 1);
    const vak::RemoteResult params = m_server.sql().query(QStringLiteral(
        "SELECT p.ParamName, p.ParamRequired, p.ReportTitleBold, p.ControlTop FROM SYS_QUERYPARAM p, SYS_QUERYDATA d "
        "WHERE p.QID = d.QID ORDER BY p.ParamName"));
    // Sorted by name, ARTNR is required and DATO1 is not; DATO1 keeps ReportTitleBold 1 and top
    // 40.
    ASSERT_EQ(params.rowCount(), 2);
    EXPECT_EQ(params.value(0, 0).toString(), QStringLiteral("ARTNR"));
    EXPECT_EQ(params.value(0, 1).toInt(), 1);
    EXPECT_EQ(params.value(1, 1).toInt(), 0);
    EXPECT_EQ(params.value(1, 2).toInt(), 1);
    EXPECT_EQ(params.value(1, 3).toInt(), 40);
    EXPECT_EQ(m_log, QStringList({"Starter opdatering af søgninger...", "åbner lokale tabeller...",
                                  "tømmer tabeller på server...", "begynder opdatering...", "Arter oprettet...",
                                  "Lister oprettet...", "Min egen oprettet...", "Opdatering afsluttet!!"}));
}

// Uploading one id replaces only the server query of that title. The server's "Lister" and its
// GAMMEL parameter are replaced by the local " Lister " with two parameters, so the title matches
// despite the spaces, and "Andre" stays.
TEST_F(StoredQueryExchangeTest, UploadOfOneReplacesOnlyTheQueryOfItsTitle) {
    addServerParam(addServerQuery(0, QStringLiteral("Lister")), QStringLiteral("GAMMEL"), 1);
    addServerQuery(0, QStringLiteral("Andre"));
    addLocalQuery(QStringLiteral("Arter"), false);
    const qint64 lists = addLocalQuery(QStringLiteral(" Lister "), false);
    addLocalParam(lists, QStringLiteral("NY"), true, 10);
    addLocalParam(lists, QStringLiteral("NY2"), true, 40);
    const qint64 own = addLocalQuery(QStringLiteral("Andre"), true);

    UploadQueries(m_local.dm(), int(lists), progress());
    // " Lister " sorts before "Andre" because of its leading space.
    EXPECT_EQ(serverQueries(), QStringList({" Lister |0|2", "Andre||0"}));

    // A user-defined query is never sent (the server's query of its title still goes).
    UploadQueries(m_local.dm(), int(own), progress());
    EXPECT_EQ(serverQueries(), QStringList({" Lister |0|2"}));
}

// The server lacks a parameter column, so the upload throws at the first parameter. The server
// must still hold only "Gammel" with its one parameter, and the remote connection must have no
// open transaction.
TEST_F(StoredQueryExchangeTest, AFailedUploadChangesNothingOnTheServer) {
    addServerParam(addServerQuery(0, QStringLiteral("Gammel")), QStringLiteral("X"), 1);
    addLocalQuery(QStringLiteral("Arter"), false);
    addLocalParam(addLocalQuery(QStringLiteral("Lister"), false), QStringLiteral("NY"), true, 10);
    // The server lacks a column of the local parameter table: the first parameter fails.
    m_server.sql().exec(QStringLiteral("ALTER TABLE SYS_QUERYPARAM DROP COLUMN ReportTitleAlign"));
    EXPECT_ANY_THROW(UploadQueries(m_local.dm(), 0, progress()));
    EXPECT_EQ(serverQueries(), QStringList({"Gammel||1"}));
    EXPECT_FALSE(m_local.dm().mySQLDatabase1.connection().inTransaction());
}

// Sub1 and Sub3 go up with the upload and come back with the update, which replaces the local
// shared query; the empty Sub2 comes back empty.
TEST_F(StoredQueryExchangeTest, SubQueriesTravelBothWays) {
    addLocalQuery(QStringLiteral("Arter"), false,
                  {{QStringLiteral("QueryStringSub1"), QStringLiteral("SELECT 2")},
                   {QStringLiteral("QueryStringSub3"), QStringLiteral("SELECT 4")}});
    UploadQueries(m_local.dm(), 0, progress());
    UpdateQueries(m_local.dm(), progress());
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT QueryStringSub1, QueryStringSub2, QueryStringSub3 FROM QueryData")),
              QStringList({"SELECT 2||SELECT 4"}));
}

// The query window's upload goes through the link the exchange layer installs and sends the one query.
TEST_F(StoredQueryExchangeTest, TheQueryWindowsUploadSendsOneQuery) {
    RegisterExchangeForms();
    const qint64 species = addLocalQuery(QStringLiteral("Arter"), false);
    addLocalQuery(QStringLiteral("Lister"), false);
    // The link's uploadQuery must be set; called with one id, it returns true and only that query
    // reaches the server.
    vak::QueryServerLink& link = vak::QueryServerLink::instance();
    ASSERT_TRUE(link.uploadQuery);
    EXPECT_TRUE(link.uploadQuery(m_local.dm(), int(species)));
    EXPECT_EQ(serverQueries(), QStringList({"Arter|0|0"}));
}

} // namespace
