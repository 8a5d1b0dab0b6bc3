/*
 * Runs each upload engine against private MariaDB and FTP servers and cuts the upload at a chosen
 * commit step: a lost commit answer, a server crash, a failing local commit, or a kill of the
 * process. EngineCases gives each engine its link queries, statements and commit count. addRows
 * seeds local data, runEngine uploads it, runCut sets a commit hook through cutAt and runs the
 * engine, and the expect methods then compare local and server rows. The commit hook and commit
 * failure are global state, and runCut clears both before it returns.
 */
#include "tests/exchange/upload/UploadCutFixture.h"

#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/VakError.h"
#include "exchange/download/AssessmentDownload.h"
#include "exchange/download/ObservationDownload.h"
#include "exchange/pointcount/PointCountDownload.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/UploadPending.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTargets.h"
#include "platform/db/Catalogue.h"
#include "platform/db/MemTable.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>

namespace exchangetest {

namespace {

// MariaDB and FTP servers for this program alone, started once before its first test.
class PrivateServers : public ::testing::Environment {
public:
    // The start script must exit 0 before servers.env is published in VAK_TEST_SERVERS_ENV. A
    // failed assertion returns at once, so the variable is never set for servers that did not
    // start.
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        ASSERT_EQ(script(QStringLiteral("start")), 0);
        qputenv("VAK_TEST_SERVERS_ENV", QFile::encodeName(state() + QStringLiteral("/servers.env")));
    }
    // Stop runs before the directory is reset because script() calls state(), which dereferences
    // m_dir; in the other order it would dereference a null pointer.
    void TearDown() override {
        script(QStringLiteral("stop"));
        m_dir.reset();
    }
    // Runs the shared shell script with the command and the state folder, and returns the
    // QProcess::execute exit code: 0 on success, -2 if bash could not be started, -1 if it
    // crashed.
    static int script(const QString& command) {
        return QProcess::execute(
            QStringLiteral("bash"),
            {vaktest::sourceDir() + QStringLiteral("/tools/testservers/testservers.sh"), command, state()});
    }

private:
    // Valid only between SetUp and TearDown, while m_dir holds a directory.
    static QString state() { return m_dir->path() + QStringLiteral("/servers"); }
    // Static so that the static script(), and through it the fixture's crashServer and
    // restartServer, reach the same state folder without an instance.
    static inline std::unique_ptr<QTemporaryDir> m_dir;
};

// Registered during static initialisation so the servers start before the first test; googletest
// owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const servers = ::testing::AddGlobalTestEnvironment(new PrivateServers);

// In each link the first column is the id and any second column is compared by value; the first
// query reads the local table and the second reads the server table.
const Link TripLink{"SELECT TURWEB_ID, TIDFRA FROM turdata_Data", "SELECT turid, tidfra FROM TURDATA"};
// The points compared by value too: a change of one, or its deletion, must reach the server as such.
const QList<Link> PointCountLinks{{"SELECT WebID FROM PKTRUTE", "SELECT rid FROM PKTRUTE"},
                                  {"SELECT WebID, LokNr FROM PKTPUNKT", "SELECT pid, loknr FROM PKTPUNKT"},
                                  {"SELECT WebID FROM PKTTAELLING", "SELECT tid FROM PKTTAELLING"},
                                  {"SELECT WebID FROM PKTHABITAT", "SELECT hid FROM PKTHABITAT"},
                                  {"SELECT WebID, Antal FROM PKTOBS", "SELECT obsid, antal FROM PKTOBS"}};

} // namespace

// Built once on first call and returned by reference. EngineCaseName indexes this list, so the
// order of entries matters. Beyond the engine and its name, each entry gives the link queries and
// commitsBefore (read by cutAt and failCommit), plus statements and flags that tests read. The two
// IBA entries hold nullptr in place of one statement.
const QList<EngineCase>& EngineCases() {
    static const QList<EngineCase> cases{
        {Engine::Observations,
         "Observations",
         0,
         "SELECT COUNT(*) FROM FUGLEDATA",
         {TripLink, {"SELECT FUGLWEB_ID, ANTAL FROM fugledata_Data", "SELECT obsid, antal FROM FUGLEDATA"}},
         "UPDATE turdata_Data SET TIDFRA = '05:45'",
         "UPDATE fugledata_Data SET ANTAL = 17 WHERE OBSNR = (SELECT MIN(OBSNR) FROM fugledata_Data)",
         "DELETE FROM fugledata_Data WHERE OBSNR = (SELECT MAX(OBSNR) FROM fugledata_Data)",
         false,
         "UPDATE TURDATA SET loknr = 101002",
         "SELECT COUNT(*) FROM TURDATA WHERE loknr = 101002"},
        {Engine::BreedingRecords,
         "BreedingRecords",
         0,
         "SELECT COUNT(*) FROM YNGLEDATA",
         {TripLink, {"SELECT YNGLEWEB_ID, ypmax FROM yngledata_Data", "SELECT id, ypmax FROM YNGLEDATA"}},
         "UPDATE turdata_Data SET TIDFRA = '05:45'",
         "UPDATE yngledata_Data SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM yngledata_Data)",
         "DELETE FROM yngledata_Data WHERE id = (SELECT MAX(id) FROM yngledata_Data)",
         false,
         "UPDATE YNGLEDATA SET ynglnoter = 'Rettet' ORDER BY id LIMIT 1",
         "SELECT COUNT(*) FROM YNGLEDATA WHERE ynglnoter = 'Rettet'"},
        {Engine::Assessments,
         "Assessments",
         0,
         "SELECT COUNT(*) FROM YNGLEPAR",
         {{"SELECT ypweb_id, ypmax FROM ynglepar_Data", "SELECT id, ypmax FROM YNGLEPAR"}},
         "UPDATE ynglepar_Data SET datofra = '2024-04-02'",
         "UPDATE ynglepar_Data SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM ynglepar_Data)",
         "DELETE FROM ynglepar_Data WHERE id = (SELECT MAX(id) FROM ynglepar_Data)",
         true,
         // A coordinator's correction of the species, locality and dates too.
         "UPDATE YNGLEPAR SET noter = 'Rettet', artnr = '05120', loknr = 101002, datofra = '2024-04-03', datotil = "
         "'2024-07-01' ORDER BY id LIMIT 1",
         "SELECT COUNT(*) FROM YNGLEPAR WHERE (noter = 'Rettet') AND (loknr = 101002)"},
        {Engine::PointCountRoute, "PointCountRoute", 0, "SELECT COUNT(*) FROM PKTRUTE", PointCountLinks,
         "UPDATE PKTRUTE SET RuteNavn = 'Ruten omdøbt'",
         "UPDATE PKTPUNKT SET LokNr = 101002 WHERE PunktID = (SELECT MIN(PunktID) FROM PKTPUNKT)",
         // The point no habitat or observation names.
         "DELETE FROM PKTPUNKT WHERE PunktID = (SELECT MAX(PunktID) FROM PKTPUNKT)", false,
         "UPDATE PKTRUTE SET komment = 'Rettet'", "SELECT COUNT(*) FROM PKTRUTE WHERE komment = 'Rettet'"},
        {Engine::PointCountCount, "PointCountCount", 1, "SELECT COUNT(*) FROM PKTTAELLING", PointCountLinks,
         "UPDATE PKTTAELLING SET StartTid = '05:15'",
         "UPDATE PKTOBS SET Antal = 17 WHERE ObsID = (SELECT MIN(ObsID) FROM PKTOBS)",
         "DELETE FROM PKTOBS WHERE ObsID = (SELECT MAX(ObsID) FROM PKTOBS)", false,
         "UPDATE PKTTAELLING SET kommentar = 'Rettet'", "SELECT COUNT(*) FROM PKTTAELLING WHERE kommentar = 'Rettet'",
         true},
        {Engine::IbaCounts,
         "IbaCounts",
         0,
         "SELECT COUNT(*) FROM IBATAELLING",
         {{"SELECT webtid, noter FROM IBATAELLING", "SELECT id, noter FROM IBATAELLING"}},
         nullptr,
         "UPDATE IBATAELLING SET noter = 'Rettet'",
         "DELETE FROM IBAOBS; DELETE FROM IBATAELLING",
         true,
         // A coordinator's correction of the site too.
         "UPDATE IBATAELLING SET temperatur = 15, ibalok = ibalok + 1",
         "SELECT COUNT(*) FROM IBATAELLING WHERE temperatur = 15"},
        {Engine::IbaAssessments,
         "IbaAssessments",
         0,
         "SELECT COUNT(*) FROM IBAYNGL",
         {{"SELECT web_id, ypmax FROM IBAYNGLEPAR", "SELECT id, ypmax FROM IBAYNGL"}},
         nullptr,
         "UPDATE IBAYNGLEPAR SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM IBAYNGLEPAR)",
         "DELETE FROM IBAYNGLEPAR WHERE id = (SELECT MAX(id) FROM IBAYNGLEPAR)",
         true,
         // A coordinator's correction of the site, species and dates too.
         "UPDATE IBAYNGL SET noter = 'Rettet', ibaid = ibaid + 1, artnr = '05120', datofra = '2024-04-03', datotil = "
         "'2024-07-01' ORDER BY id LIMIT 1",
         "SELECT COUNT(*) FROM IBAYNGL WHERE (noter = 'Rettet') AND (artnr = '05120')"},
    };
    return cases;
}

// Linear search. An engine missing from the list falls back to the first entry, the Observations
// case, rather than failing.
const EngineCase& EngineCaseOf(Engine engine) {
    for (const EngineCase& c : EngineCases())
        if (c.engine == engine)
            return c;
    return EngineCases().first();
}

// The index must lie within EngineCases; it names the case in its list order.
std::string EngineCaseName(int index) {
    return EngineCases().at(index).name;
}

// Both trip engines share UploadKind::Trips, and both point-count engines share
// UploadKind::PointCounts. The final return only covers values outside the enum.
UploadKind KindOf(Engine engine) {
    switch (engine) {
    case Engine::Observations:
    case Engine::BreedingRecords:
        return UploadKind::Trips;
    case Engine::Assessments:
        return UploadKind::Assessments;
    case Engine::PointCountRoute:
    case Engine::PointCountCount:
        return UploadKind::PointCounts;
    case Engine::IbaCounts:
        return UploadKind::IbaCounts;
    case Engine::IbaAssessments:
        return UploadKind::IbaAssessments;
    }
    return UploadKind::Trips;
}

// Returns a literal with static lifetime; a value outside the enum gives an empty string.
const char* CutName(Cut cut) {
    switch (cut) {
    case Cut::LostCommitAnswer:
        return "LostCommitAnswer";
    case Cut::LocalCommitFails:
        return "LocalCommitFails";
    case Cut::KillBetweenCommits:
        return "KillBetweenCommits";
    case Cut::KillBeforeCommit:
        return "KillBeforeCommit";
    case Cut::ServerCrashBeforeCommit:
        return "ServerCrashBeforeCommit";
    }
    return "";
}

void UploadCutFixture::SetUp() {
    IbaExchangeFixture::SetUp();
    // A killed connection of an earlier upload goes at once here.
    UploadSettlement::setWaitMilliseconds(10000);
}

// Seeds two uploadable records, or a small point-count graph, for the current engine. Whatever
// later statements touch by MIN or MAX id must exist here.
void UploadCutFixture::addRows() {
    // Inserts one row and reads back its id as the table's MAX(key). Because rows go in one at a
    // time, the largest key is the row just inserted.
    auto insert = [this](const QString& table, const QString& key, const QVariantMap& values) {
        db().insertRow(table, values);
        return m_local.value(QStringLiteral("SELECT MAX(") + key + QStringLiteral(") FROM ") + table).toLongLong();
    };
    switch (engineCase().engine) {
    case Engine::Observations: {
        const qint64 trip = m_local.addTrip({});
        m_local.addObservation(trip, {});
        m_local.addObservation(trip, {.artNr = Species2, .antal = 4});
        break;
    }
    case Engine::BreedingRecords: {
        const qint64 trip = m_local.addTrip({});
        m_local.addBreedingRecord(trip, Species1, 1, 2);
        m_local.addBreedingRecord(trip, Species2, 2, 3);
        break;
    }
    case Engine::Assessments: {
        m_local.addAssessment({});
        // The second assessment has a null metodeId, so both the with-method and the
        // without-method path get uploaded.
        LocalInstallation::Assessment noMethod;
        noMethod.artNr = Species2;
        noMethod.metodeId = QVariant();
        m_local.addAssessment(noMethod);
        break;
    }
    case Engine::PointCountRoute:
    case Engine::PointCountCount: {
        const qint64 route =
            insert(QStringLiteral("PKTRUTE"), QStringLiteral("RuteID"),
                   {{QStringLiteral("RuteNavn"), QStringLiteral("Ruten")}, {QStringLiteral("ObserID"), OwnerId}});
        // Points without coordinates; the third one is named by no habitat or observation.
        QList<qint64> points;
        // Points get Nummer 1, 2 and 3, all at Locality1. points[2] is the MAX(PunktID) row that
        // the case's delete statement removes.
        for (int number : {1, 2, 3})
            points << insert(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"),
                             {{QStringLiteral("RuteID"), route},
                              {QStringLiteral("Nummer"), number},
                              {QStringLiteral("LokNr"), Locality1}});
        const qint64 count = insert(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"),
                                    {{QStringLiteral("RuteID"), route},
                                     {QStringLiteral("Dato"), QDate(2024, 5, 2)},
                                     {QStringLiteral("StartTid"), QTime(5, 0)}});
        // Only the first point has a habitat, and observations go to the first two points. That
        // leaves the third point unreferenced, so it can be deleted without breaking a foreign
        // row.
        insert(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"),
               {{QStringLiteral("TaellingID"), count},
                {QStringLiteral("PunktID"), points[0]},
                {QStringLiteral("HabitatKode1"), 2}});
        for (const qint64 point : {points[0], points[1]})
            insert(QStringLiteral("PKTOBS"), QStringLiteral("ObsID"),
                   {{QStringLiteral("TaellingID"), count},
                    {QStringLiteral("PunktID"), point},
                    {QStringLiteral("ArtNr"), Species1},
                    {QStringLiteral("Antal"), 3}});
        break;
    }
    case Engine::IbaCounts:
        // m_count keeps the id from addCount; expectSnapshotsNamedByTheServerId expects the
        // snapshot text "snapshot <m_count>".
        m_count = addCount(addSite(QStringLiteral("Vejlerne"), true), QDate(2024, 9, 14), 0,
                           {{Species1, 120}, {Species2, 3}});
        break;
    case Engine::IbaAssessments: {
        const int site = addSite(QStringLiteral("Vejlerne"), true);
        addAssessment(site, Species1, 2024);
        addAssessment(site, Species2, 2024);
        break;
    }
    }
}

// Reads every local id from IBATAELLING for IbaCounts and from IBAYNGLEPAR for every other engine.
// Only the two IBA engines use the list.
void UploadCutFixture::runEngine() {
    QList<int> all;
    const QString table =
        engineCase().engine == Engine::IbaCounts ? QStringLiteral("IBATAELLING") : QStringLiteral("IBAYNGLEPAR");
    for (const QString& id : m_local.rows(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id")))
        all << id.toInt();
    runEngine(all);
}

// Converts the ids to a TIntlist and starts the engine for the current case. The trip, assessment
// and point-count engines ignore the ids.
void UploadCutFixture::runEngine(const QList<int>& ibaIds) {
    TIntlist ids;
    for (int id : ibaIds)
        ids.Add(id);
    switch (engineCase().engine) {
    case Engine::Observations:
    case Engine::BreedingRecords: {
        // The same selection serves both trip engines; the flag picks its observations or breeding
        // part and the matching engine kind.
        Selection selection = select();
        const bool observations = engineCase().engine == Engine::Observations;
        TripUploadEngine(m_local.dm(),
                         observations ? TripUploadEngine::Kind::Observations : TripUploadEngine::Kind::BreedingRecords,
                         progress())
            .run(observations ? *selection.observations : *selection.breeding);
        break;
    }
    case Engine::Assessments:
        // Those not uploaded or deleted locally, as the upload window selects them.
        PopulationEstimateUploadEngine(m_local.dm(), progress()).run(*SelectUploadAssessments(dm(), true));
        break;
    case Engine::PointCountRoute:
    case Engine::PointCountCount:
        // Uploads through the local installation's data module with empty arguments, so no ids are
        // passed.
        UploadPointCounts(m_local.dm(), {}, {});
        break;
    case Engine::IbaCounts:
        UploadIbaCounts(dm(), ids, {});
        break;
    case Engine::IbaAssessments:
        UploadIbaBreedingPairs(dm(), ids, {});
        break;
    }
}

// Adds Locality1 and Locality2 with VIS 0. For each group type, 7 and then 2, it adds a group
// named 'Amt' linked to both localities, taking the group id from lastInsertId.
void UploadCutFixture::addDownloadGroups() {
    vak::RemoteConnection& sql = m_server.sql();
    sql.exec(QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (:A, 'Ørestad Sø', 0), (:B, "
                            "'Kalvebod Fælled', 0)"),
             {{QStringLiteral("A"), Locality1}, {QStringLiteral("B"), Locality2}});
    for (const int type : {7, 2}) {
        sql.exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype) VALUES ('Amt', :T)"),
                 {{QStringLiteral("T"), type}});
        const qint64 group = qint64(sql.lastInsertId());
        for (const int locality : {Locality1, Locality2})
            sql.exec(QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr) VALUES (:G, :L)"),
                     {{QStringLiteral("G"), group}, {QStringLiteral("L"), locality}});
    }
}

// Downloads the current engine's own data back into the local installation. Dates run from 2000 to
// 2030 and species from "00000" to "ååååå", so every record uploaded by the tests falls inside the
// range.
void UploadCutFixture::downloadOwnData(bool overwrite, int ibaAnswer) {
    const QDate first(2000, 1, 1), last(2030, 12, 31);
    const QString firstSpecies = QStringLiteral("00000"), lastSpecies = QStringLiteral("ååååå");
    // Collects the id column of a listed MemTable. An empty list is a test failure, since a
    // download of nothing would prove nothing.
    auto idsOf = [](vak::MemTable& list) {
        TIntlist ids;
        for (list.first(); !list.eof(); list.next())
            ids.Add(list.fieldByName(QStringLiteral("id"))->asInteger());
        EXPECT_GT(ids.Count(), 0);
        return ids;
    };
    switch (engineCase().engine) {
    case Engine::Observations:
    case Engine::BreedingRecords: {
        TDownloadCriteria criteria;
        criteria.OwnObservations = true;
        criteria.OverWrite = overwrite;
        DownloadObservations(dm(), 0, 999999, first, last, firstSpecies, lastSpecies, criteria,
                             [](const QString&, int) {});
        dm().mySQLDatabase1.close();
        break;
    }
    case Engine::Assessments: {
        TDownloadCriteria criteria;
        criteria.OwnAssessments = true;
        criteria.OverWrite = overwrite;
        // The count must be positive before the download runs; zero would mean the server holds no
        // own assessments.
        EXPECT_GT(CountDownloadBreedingPairs(dm(), 0, 999999, criteria, firstSpecies, lastSpecies, first, last), 0);
        DownloadBreedingPairs(
            dm(), 0, 999999, [](const QString&, int) {}, criteria, firstSpecies, lastSpecies, first, last);
        dm().mySQLDatabase1.close();
        break;
    }
    case Engine::PointCountRoute:
    case Engine::PointCountCount:
        DownloadPointCounts(dm(), false, {}, {});
        break;
    case Engine::IbaCounts: {
        // ibaAnswer is queued before the list and download calls, so it answers the first message
        // prompt they raise.
        m_prompts.messageAnswers.enqueue(ibaAnswer);
        vak::MemTable list;
        ASSERT_TRUE(ListIbaCounts(dm(), &list, QDate(2024, 1, 1), QDate(2024, 12, 31)));
        ASSERT_TRUE(DownloadIbaCounts(dm(), idsOf(list), list, {}));
        break;
    }
    case Engine::IbaAssessments: {
        m_prompts.messageAnswers.enqueue(ibaAnswer);
        vak::MemTable list;
        ASSERT_TRUE(ListIbaBreedingPairs(dm(), 2024, &list));
        ASSERT_TRUE(DownloadIbaBreedingPairs(dm(), idsOf(list), {}));
        break;
    }
    }
}

// The counter is shared by every copy of the hook and counts only calls at the step `at`, because
// of the short-circuit &&. With commitsBefore 1, the first ServerCommit turns 1 into 0 without
// firing, the second sees 0, fires and leaves -1. No later call ever sees 0 again, so the action
// runs at most once.
void UploadCutFixture::cutAt(UploadTransaction::Step at, std::function<void(vak::RemoteConnection&)> action) {
    auto remaining = std::make_shared<int>(engineCase().commitsBefore);
    UploadTransaction::setCommitHook([=](UploadTransaction::Step step, vak::RemoteConnection& server, vak::Database&) {
        if (step == at && (*remaining)-- == 0)
            action(server);
    });
}

// Puts the relay between the local installation and MySQL by writing the relay port to SERVER/PORT
// in the ini file. The engine must run after this for the relay to see its traffic.
void UploadCutFixture::connectThroughRelay() {
    const auto servers = vaktest::serverSettings();
    m_relay = std::make_unique<AnswerDroppingRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                                    servers.value(QStringLiteral("MYSQL_PORT")).toInt());
    ASSERT_GT(m_relay->port(), 0);
    vak::IniFile(m_local.iniFile())
        .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(m_relay->port()));
}

void UploadCutFixture::runCut(Cut cut) {
    // Passes only if the engine throws lostCommitText; finishing without an exception is reported
    // as a failure.
    auto expectLostCommit = [this] {
        try {
            runEngine();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionMessage(e), UploadTransaction::lostCommitText());
        }
    };
    switch (cut) {
    case Cut::LostCommitAnswer: {
        connectThroughRelay();
        // The relay drops the answer to the server commit, so the client cannot tell whether the
        // commit landed. answerLost confirms the drop really happened.
        cutAt(UploadTransaction::Step::ServerCommit, [this](vak::RemoteConnection&) { m_relay->loseNextAnswer(); });
        expectLostCommit();
        EXPECT_TRUE(m_relay->answerLost());
        break;
    }
    case Cut::ServerCrashBeforeCommit:
        m_lostRows.clear();
        // Before the commit, each inserted entry of every saved upload record is read back on the
        // same server connection, which still sees the uncommitted rows. The rows are kept in
        // m_lostRows and the server is then crashed, so the transaction is lost.
        cutAt(UploadTransaction::Step::ServerCommit, [this](vak::RemoteConnection& server) {
            // What the transaction inserted, as it reads it before its commit.
            for (const UploadRecord& record : UploadRecord::loadSaved(db(), KindOf(engineCase().engine)))
                for (const UploadRecord::Entry& e : record.entries()) {
                    if (!e.inserted)
                        continue;
                    const UploadTargetTables* t = UploadTablesOf(e.target);
                    const vak::RemoteResult row = server.query(
                        QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t->serverTable) +
                            QStringLiteral(" WHERE ") + QString::fromLatin1(t->serverId) + QStringLiteral(" = :I"),
                        {{QStringLiteral("I"), e.serverId}});
                    // Keeps the table name, the server id and each column of the row read back,
                    // keyed by column name. Only the first result row is read, since the query
                    // selects by the single id.
                    ServerRow lost{QString::fromLatin1(t->serverTable), e.serverId, {}};
                    for (int c = 0; c < row.columnCount(); ++c)
                        lost.values.insert(row.columns().at(c).name, row.value(0, c));
                    m_lostRows << lost;
                }
            crashServer();
        });
        expectLostCommit();
        restartServer();
        break;
    case Cut::LocalCommitFails:
        // The local commit fails after commitsBefore commits. Either exactly one prompt results,
        // as for point counts, or the engine throws, and both outcomes are accepted.
        failCommit(CommitFailure::Local, engineCase().commitsBefore);
        try {
            runEngine();
            // The point-count upload lists a count or route that failed and goes on.
            EXPECT_EQ(m_prompts.asked.size(), 1);
        } catch (const std::exception&) {
        }
        break;
    case Cut::KillBetweenCommits:
    case Cut::KillBeforeCommit:
        // The "fast" style forks, so the hook and the SIGKILL stay in the child. If the child
        // reaches _Exit(0), it never got to the step, and the KilledBySignal check fails.
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                cutAt(cut == Cut::KillBeforeCommit ? UploadTransaction::Step::ServerCommit
                                                   : UploadTransaction::Step::LocalCommit,
                      [](vak::RemoteConnection&) { std::raise(SIGKILL); });
                runEngine();
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        break;
    }
    // Runs after every kind of cut so that the next upload in the test commits normally.
    endCommitFailure();
    UploadTransaction::setCommitHook({});
}

void UploadCutFixture::crashServer() {
    ASSERT_EQ(PrivateServers::script(QStringLiteral("crash-mysql")), 0);
}

// After the server restarts, the fixture's own server connection has to reconnect before further
// queries.
void UploadCutFixture::restartServer() {
    ASSERT_EQ(PrivateServers::script(QStringLiteral("restart-mysql")), 0);
    m_server.reconnect();
}

// For each link, compares the sorted local rows with the server rows, after dropping server rows
// whose id is in otherIds for that table. The table key is the last word of the server query
// uppercased, e.g. "SELECT obsid, antal FROM FUGLEDATA" gives FUGLEDATA. Columns are joined by
// '|', so "101|17" has the id "101". idsOnly compares ids alone. Any duplicated server id also
// fails the check.
void UploadCutFixture::expectEachRowOnceAndNamed(const ServerIds& otherIds, bool idsOnly) {
    for (const Link& link : engineCase().links) {
        SCOPED_TRACE(link.local);
        QStringList local = m_local.rows(QString::fromLatin1(link.local));
        QStringList server;
        const QString sql = QString::fromLatin1(link.server);
        const QSet<qint64> others = otherIds.value(sql.section(QLatin1Char(' '), -1).toUpper());
        for (const QString& row : serverRows(sql))
            if (!others.contains(row.section(QLatin1Char('|'), 0, 0).toLongLong()))
                server << (idsOnly ? row.section(QLatin1Char('|'), 0, 0) : row);
        if (idsOnly)
            for (QString& row : local)
                row = row.section(QLatin1Char('|'), 0, 0);
        local.sort();
        server.sort();
        EXPECT_EQ(local, server);
        QSet<QString> ids;
        for (const QString& row : std::as_const(server))
            ids.insert(row.section(QLatin1Char('|'), 0, 0));
        EXPECT_EQ(ids.size(), server.size());
    }
}

// Collects every server id per table under the same key as expectEachRowOnceAndNamed, so the
// result can be passed there as otherIds.
ServerIds UploadCutFixture::serverIds() {
    ServerIds ids;
    for (const Link& link : engineCase().links) {
        const QString sql = QString::fromLatin1(link.server);
        QSet<qint64>& table = ids[sql.section(QLatin1Char(' '), -1).toUpper()];
        for (const QString& row : serverRows(sql))
            table.insert(row.section(QLatin1Char('|'), 0, 0).toLongLong());
    }
    return ids;
}

// Server ids that no local row's first column names, e.g. rows left on the server by an upload
// whose local side was lost.
ServerIds UploadCutFixture::unnamedServerIds() {
    ServerIds ids = serverIds();
    for (const Link& link : engineCase().links) {
        QSet<qint64>& table = ids[QString::fromLatin1(link.server).section(QLatin1Char(' '), -1).toUpper()];
        for (const QString& row : m_local.rows(QString::fromLatin1(link.local)))
            table.remove(row.section(QLatin1Char('|'), 0, 0).toLongLong());
    }
    return ids;
}

void UploadCutFixture::expectSnapshotsNamedByTheServerId() {
    const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
    EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(id))), QStringLiteral("snapshot %1").arg(m_count));
    EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(id)});
    EXPECT_EQ(readFile(serverSnapshot(id)), QStringLiteral("snapshot %1").arg(m_count));
    QStringList ours;
    for (const QString& name : QDir(QFileInfo(serverSnapshot(id)).path()).entryList(QDir::Files)) {
        const qint64 n = name.section(QLatin1Char('.'), 0, 0).toLongLong();
        if (n >= firstServerId() && n < firstServerId() + 1000)
            ours << name;
    }
    EXPECT_EQ(ours, QStringList{QStringLiteral("%1.bin").arg(id)});
    EXPECT_EQ(
        m_server.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS WHERE ibaturid = :I"), {{QStringLiteral("I"), id}}),
        m_local.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS")));
}

// Each bookkeeping table is checked only if the catalogue has it, since it may never have been
// created; when present it must be empty.
void UploadCutFixture::expectNothingLeft() {
    for (const char* table : {"UPLOADRECORD", "UPLOADPENDING"}) {
        if (db().catalogue().exists(QString::fromLatin1(table))) {
            EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
        }
    }
}

} // namespace exchangetest
