#include "tests/exchange/upload/UploadCutFixture.h"

#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/VakError.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/UploadPending.h"
#include "exchange/upload/UploadSettlement.h"
#include "platform/db/Catalogue.h"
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
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        ASSERT_EQ(script(QStringLiteral("start")), 0);
        qputenv("VAK_TEST_SERVERS_ENV", QFile::encodeName(state() + QStringLiteral("/servers.env")));
    }
    void TearDown() override {
        script(QStringLiteral("stop"));
        m_dir.reset();
    }
    static int script(const QString& command) {
        return QProcess::execute(
            QStringLiteral("bash"),
            {vaktest::sourceDir() + QStringLiteral("/tools/testservers/testservers.sh"), command, state()});
    }

private:
    static QString state() { return m_dir->path() + QStringLiteral("/servers"); }
    static inline std::unique_ptr<QTemporaryDir> m_dir;
};

[[maybe_unused]] ::testing::Environment* const servers = ::testing::AddGlobalTestEnvironment(new PrivateServers);

const Link TripLink{"SELECT TURWEB_ID, TIDFRA FROM turdata_Data", "SELECT turid, tidfra FROM TURDATA"};
const QList<Link> PointCountLinks{{"SELECT WebID FROM PKTRUTE", "SELECT rid FROM PKTRUTE"},
                                  {"SELECT WebID FROM PKTPUNKT", "SELECT pid FROM PKTPUNKT"},
                                  {"SELECT WebID FROM PKTTAELLING", "SELECT tid FROM PKTTAELLING"},
                                  {"SELECT WebID FROM PKTHABITAT", "SELECT hid FROM PKTHABITAT"},
                                  {"SELECT WebID, Antal FROM PKTOBS", "SELECT obsid, antal FROM PKTOBS"}};
const char* const PointValueEdit = "UPDATE PKTOBS SET Antal = 17 WHERE ObsID = (SELECT MIN(ObsID) FROM PKTOBS)";
const char* const PointRowDelete = "DELETE FROM PKTOBS WHERE ObsID = (SELECT MAX(ObsID) FROM PKTOBS)";

} // namespace

const QList<EngineCase>& EngineCases() {
    static const QList<EngineCase> cases{
        {Engine::Observations,
         "Observations",
         0,
         "SELECT COUNT(*) FROM FUGLEDATA",
         {TripLink, {"SELECT FUGLWEB_ID, ANTAL FROM fugledata_Data", "SELECT obsid, antal FROM FUGLEDATA"}},
         "UPDATE turdata_Data SET TIDFRA = '05:45'",
         "UPDATE fugledata_Data SET ANTAL = 17 WHERE OBSNR = (SELECT MIN(OBSNR) FROM fugledata_Data)",
         "DELETE FROM fugledata_Data WHERE OBSNR = (SELECT MAX(OBSNR) FROM fugledata_Data)"},
        {Engine::BreedingRecords,
         "BreedingRecords",
         0,
         "SELECT COUNT(*) FROM YNGLEDATA",
         {TripLink, {"SELECT YNGLEWEB_ID, ypmax FROM yngledata_Data", "SELECT id, ypmax FROM YNGLEDATA"}},
         "UPDATE turdata_Data SET TIDFRA = '05:45'",
         "UPDATE yngledata_Data SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM yngledata_Data)",
         "DELETE FROM yngledata_Data WHERE id = (SELECT MAX(id) FROM yngledata_Data)"},
        {Engine::Assessments,
         "Assessments",
         0,
         "SELECT COUNT(*) FROM YNGLEPAR",
         {{"SELECT ypweb_id, ypmax FROM ynglepar_Data", "SELECT id, ypmax FROM YNGLEPAR"}},
         "UPDATE ynglepar_Data SET datofra = '2024-04-02'",
         "UPDATE ynglepar_Data SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM ynglepar_Data)",
         "DELETE FROM ynglepar_Data WHERE id = (SELECT MAX(id) FROM ynglepar_Data)"},
        {Engine::PointCountRoute, "PointCountRoute", 0, "SELECT COUNT(*) FROM PKTRUTE", PointCountLinks,
         "UPDATE PKTRUTE SET RuteNavn = 'Ruten omdøbt'", PointValueEdit, PointRowDelete},
        {Engine::PointCountCount, "PointCountCount", 1, "SELECT COUNT(*) FROM PKTTAELLING", PointCountLinks,
         "UPDATE PKTTAELLING SET StartTid = '05:15'", PointValueEdit, PointRowDelete},
        {Engine::IbaCounts,
         "IbaCounts",
         0,
         "SELECT COUNT(*) FROM IBATAELLING",
         {{"SELECT webtid, noter FROM IBATAELLING", "SELECT id, noter FROM IBATAELLING"}},
         nullptr,
         "UPDATE IBATAELLING SET noter = 'Rettet'",
         "DELETE FROM IBAOBS; DELETE FROM IBATAELLING"},
        {Engine::IbaAssessments,
         "IbaAssessments",
         0,
         "SELECT COUNT(*) FROM IBAYNGL",
         {{"SELECT web_id, ypmax FROM IBAYNGLEPAR", "SELECT id, ypmax FROM IBAYNGL"}},
         nullptr,
         "UPDATE IBAYNGLEPAR SET ypmax = 17 WHERE id = (SELECT MIN(id) FROM IBAYNGLEPAR)",
         "DELETE FROM IBAYNGLEPAR WHERE id = (SELECT MAX(id) FROM IBAYNGLEPAR)"},
    };
    return cases;
}

const EngineCase& EngineCaseOf(Engine engine) {
    for (const EngineCase& c : EngineCases())
        if (c.engine == engine)
            return c;
    return EngineCases().first();
}

std::string EngineCaseName(int index) {
    return EngineCases().at(index).name;
}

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

void UploadCutFixture::addRows() {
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
        QList<qint64> points;
        for (int number : {1, 2})
            points << insert(QStringLiteral("PKTPUNKT"), QStringLiteral("PunktID"),
                             {{QStringLiteral("RuteID"), route}, {QStringLiteral("Nummer"), number}});
        const qint64 count = insert(QStringLiteral("PKTTAELLING"), QStringLiteral("TaellingID"),
                                    {{QStringLiteral("RuteID"), route},
                                     {QStringLiteral("Dato"), QDate(2024, 5, 2)},
                                     {QStringLiteral("StartTid"), QTime(5, 0)}});
        insert(QStringLiteral("PKTHABITAT"), QStringLiteral("HabitatID"),
               {{QStringLiteral("TaellingID"), count},
                {QStringLiteral("PunktID"), points[0]},
                {QStringLiteral("HabitatKode1"), 2}});
        for (const qint64 point : points)
            insert(QStringLiteral("PKTOBS"), QStringLiteral("ObsID"),
                   {{QStringLiteral("TaellingID"), count},
                    {QStringLiteral("PunktID"), point},
                    {QStringLiteral("ArtNr"), Species1},
                    {QStringLiteral("Antal"), 3}});
        break;
    }
    case Engine::IbaCounts:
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

void UploadCutFixture::runEngine() {
    QList<int> all;
    const QString table =
        engineCase().engine == Engine::IbaCounts ? QStringLiteral("IBATAELLING") : QStringLiteral("IBAYNGLEPAR");
    for (const QString& id : m_local.rows(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id")))
        all << id.toInt();
    runEngine(all);
}

void UploadCutFixture::runEngine(const QList<int>& ibaIds) {
    TIntlist ids;
    for (int id : ibaIds)
        ids.Add(id);
    switch (engineCase().engine) {
    case Engine::Observations:
    case Engine::BreedingRecords: {
        Selection selection = select();
        const bool observations = engineCase().engine == Engine::Observations;
        TripUploadEngine(m_local.dm(),
                         observations ? TripUploadEngine::Kind::Observations : TripUploadEngine::Kind::BreedingRecords,
                         progress())
            .run(observations ? *selection.observations : *selection.breeding);
        break;
    }
    case Engine::Assessments: {
        vak::LocalQuery rows(&m_local.dm().LocalDatabase);
        rows.setSql(QStringLiteral("SELECT * FROM ynglepar_Data ORDER BY id"));
        rows.open();
        PopulationEstimateUploadEngine(m_local.dm(), progress()).run(rows);
        break;
    }
    case Engine::PointCountRoute:
    case Engine::PointCountCount:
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

void UploadCutFixture::cutAt(UploadTransaction::Step at, std::function<void()> action) {
    auto remaining = std::make_shared<int>(engineCase().commitsBefore);
    UploadTransaction::setCommitHook([=](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
        if (step == at && (*remaining)-- == 0)
            action();
    });
}

void UploadCutFixture::runCut(Cut cut) {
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
        const auto servers = vaktest::serverSettings();
        m_relay = std::make_unique<AnswerDroppingRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                                        servers.value(QStringLiteral("MYSQL_PORT")).toInt());
        ASSERT_GT(m_relay->port(), 0);
        vak::IniFile(m_local.iniFile())
            .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(m_relay->port()));
        cutAt(UploadTransaction::Step::ServerCommit, [this] { m_relay->loseNextAnswer(); });
        expectLostCommit();
        EXPECT_TRUE(m_relay->answerLost());
        break;
    }
    case Cut::ServerCrashBeforeCommit:
        cutAt(UploadTransaction::Step::ServerCommit, [this] { crashServer(); });
        expectLostCommit();
        restartServer();
        break;
    case Cut::LocalCommitFails:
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
        GTEST_FLAG_SET(death_test_style, "fast");
        EXPECT_EXIT(
            {
                cutAt(cut == Cut::KillBeforeCommit ? UploadTransaction::Step::ServerCommit
                                                   : UploadTransaction::Step::LocalCommit,
                      [] { std::raise(SIGKILL); });
                runEngine();
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        break;
    }
    endCommitFailure();
    UploadTransaction::setCommitHook({});
}

void UploadCutFixture::crashServer() {
    ASSERT_EQ(PrivateServers::script(QStringLiteral("crash-mysql")), 0);
}

void UploadCutFixture::restartServer() {
    ASSERT_EQ(PrivateServers::script(QStringLiteral("restart-mysql")), 0);
    m_server.reconnect();
}

void UploadCutFixture::expectEachRowOnceAndNamed(const ServerIds& otherIds) {
    for (const Link& link : engineCase().links) {
        SCOPED_TRACE(link.local);
        QStringList local = m_local.rows(QString::fromLatin1(link.local));
        QStringList server;
        const QString sql = QString::fromLatin1(link.server);
        const QSet<qint64> others = otherIds.value(sql.section(QLatin1Char(' '), -1).toUpper());
        for (const QString& row : serverRows(sql))
            if (!others.contains(row.section(QLatin1Char('|'), 0, 0).toLongLong()))
                server << row;
        local.sort();
        server.sort();
        EXPECT_EQ(local, server);
        QSet<QString> ids;
        for (const QString& row : std::as_const(server))
            ids.insert(row.section(QLatin1Char('|'), 0, 0));
        EXPECT_EQ(ids.size(), server.size());
    }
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

void UploadCutFixture::expectNothingLeft() {
    for (const char* table : {"UPLOADRECORD", "UPLOADPENDING"}) {
        if (db().catalogue().exists(QString::fromLatin1(table))) {
            EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table)), 0) << table;
        }
    }
}

} // namespace exchangetest
