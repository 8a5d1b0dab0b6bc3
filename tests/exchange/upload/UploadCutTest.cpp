// Every upload engine cut at the points where its outcome is unknown or half done: the server's answer
// to COMMIT lost, the local commit failing, the program killed between the two commits and killed
// just before COMMIT. After the cut a key field is changed locally (so a natural key no longer finds
// what reached the server) and the upload runs once more: the server then holds every row exactly
// once and every local web id names its own server row; an IBA count's snapshot carries its final
// name here and on the FTP server, with no file left for a count the server never kept.
#include "core/IbaCountSnapshot.h"
#include "core/IntList.h"
#include "core/VakError.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/AnswerDroppingRelay.h"
#include "tests/exchange/iba/IbaExchangeFixture.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdlib>

using namespace exchangetest;

namespace {

enum class Engine { Observations, Assessments, PointCountRoute, PointCountCount, IbaCounts, IbaAssessments };
enum class Cut { LostCommitAnswer, LocalCommitFails, KillBetweenCommits, KillBeforeCommit };

// A local column of web ids and the server ids they must name.
struct Link {
    const char* local;
    const char* server;
};

struct EngineCase {
    Engine engine;
    const char* name;
    int commitsBefore;         // transactions that commit before the one cut
    const char* cutServerRows; // rows of the cut transaction's table on the server
    QList<Link> links;
    const char* keyEdit; // a local change of a natural key after the cut; null: none needed
};

const QList<EngineCase>& engineCases() {
    static const QList<EngineCase> cases{
        {Engine::Observations,
         "Observations",
         0,
         "SELECT COUNT(*) FROM FUGLEDATA",
         {{"SELECT TURWEB_ID FROM turdata_Data", "SELECT turid FROM TURDATA"},
          {"SELECT FUGLWEB_ID FROM fugledata_Data", "SELECT obsid FROM FUGLEDATA"}},
         "UPDATE turdata_Data SET TIDFRA = '05:45'"},
        {Engine::Assessments,
         "Assessments",
         0,
         "SELECT COUNT(*) FROM YNGLEPAR",
         {{"SELECT ypweb_id FROM ynglepar_Data", "SELECT id FROM YNGLEPAR"}},
         "UPDATE ynglepar_Data SET datofra = '2024-04-02'"},
        {Engine::PointCountRoute,
         "PointCountRoute",
         0,
         "SELECT COUNT(*) FROM PKTRUTE",
         {{"SELECT WebID FROM PKTRUTE", "SELECT rid FROM PKTRUTE"},
          {"SELECT WebID FROM PKTPUNKT", "SELECT pid FROM PKTPUNKT"},
          {"SELECT WebID FROM PKTTAELLING", "SELECT tid FROM PKTTAELLING"},
          {"SELECT WebID FROM PKTHABITAT", "SELECT hid FROM PKTHABITAT"},
          {"SELECT WebID FROM PKTOBS", "SELECT obsid FROM PKTOBS"}},
         "UPDATE PKTRUTE SET RuteNavn = 'Ruten omdøbt'"},
        {Engine::PointCountCount,
         "PointCountCount",
         1,
         "SELECT COUNT(*) FROM PKTTAELLING",
         {{"SELECT WebID FROM PKTRUTE", "SELECT rid FROM PKTRUTE"},
          {"SELECT WebID FROM PKTPUNKT", "SELECT pid FROM PKTPUNKT"},
          {"SELECT WebID FROM PKTTAELLING", "SELECT tid FROM PKTTAELLING"},
          {"SELECT WebID FROM PKTHABITAT", "SELECT hid FROM PKTHABITAT"},
          {"SELECT WebID FROM PKTOBS", "SELECT obsid FROM PKTOBS"}},
         "UPDATE PKTTAELLING SET StartTid = '05:15'"},
        {Engine::IbaCounts,
         "IbaCounts",
         0,
         "SELECT COUNT(*) FROM IBATAELLING",
         {{"SELECT webtid FROM IBATAELLING", "SELECT id FROM IBATAELLING"}},
         nullptr},
        {Engine::IbaAssessments,
         "IbaAssessments",
         0,
         "SELECT COUNT(*) FROM IBAYNGL",
         {{"SELECT web_id FROM IBAYNGLEPAR", "SELECT id FROM IBAYNGL"}},
         nullptr},
    };
    return cases;
}

const char* cutName(Cut cut) {
    switch (cut) {
    case Cut::LostCommitAnswer:
        return "LostCommitAnswer";
    case Cut::LocalCommitFails:
        return "LocalCommitFails";
    case Cut::KillBetweenCommits:
        return "KillBetweenCommits";
    case Cut::KillBeforeCommit:
        return "KillBeforeCommit";
    }
    return "";
}

void PrintTo(Cut cut, std::ostream* out) {
    *out << cutName(cut);
}

class UploadCutTest : public IbaExchangeFixture, public ::testing::WithParamInterface<std::tuple<int, Cut>> {
protected:
    const EngineCase& engineCase() const { return engineCases().at(std::get<0>(GetParam())); }
    Cut cut() const { return std::get<1>(GetParam()); }

    void addRows() {
        switch (engineCase().engine) {
        case Engine::Observations: {
            const qint64 trip = m_local.addTrip({});
            m_local.addObservation(trip, {});
            m_local.addObservation(trip, {.artNr = Species2, .antal = 4});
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

    // A local row; its key.
    qint64 insert(const QString& table, const QString& key, const QVariantMap& values) {
        db().insertRow(table, values);
        return m_local.value(QStringLiteral("SELECT MAX(") + key + QStringLiteral(") FROM ") + table).toLongLong();
    }

    TIntlist localIds(const QString& table) {
        TIntlist ids;
        for (const QString& id :
             m_local.rows(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id")))
            ids.Add(id.toInt());
        return ids;
    }

    // The engine once over everything not uploaded, as its window would start it.
    void runEngine() {
        switch (engineCase().engine) {
        case Engine::Observations: {
            Selection selection = select();
            TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress())
                .run(*selection.observations);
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
            UploadIbaCounts(dm(), localIds(QStringLiteral("IBATAELLING")), {});
            break;
        case Engine::IbaAssessments:
            UploadIbaBreedingPairs(dm(), localIds(QStringLiteral("IBAYNGLEPAR")), {});
            break;
        }
    }

    // Runs the action at the step of the transaction that is cut.
    void cutAt(UploadTransaction::Step at, std::function<void()> action) {
        auto remaining = std::make_shared<int>(engineCase().commitsBefore);
        UploadTransaction::setCommitHook([=](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
            if (step == at && (*remaining)-- == 0)
                action();
        });
    }

    void runCut() {
        switch (cut()) {
        case Cut::LostCommitAnswer: {
            const auto servers = vaktest::serverSettings();
            m_relay = std::make_unique<AnswerDroppingRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                                            servers.value(QStringLiteral("MYSQL_PORT")).toInt());
            ASSERT_GT(m_relay->port(), 0);
            vak::IniFile(m_local.iniFile())
                .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(m_relay->port()));
            cutAt(UploadTransaction::Step::ServerCommit, [this] { m_relay->loseNextAnswer(); });
            try {
                runEngine();
                ADD_FAILURE() << "no error";
            } catch (const std::exception& e) {
                EXPECT_EQ(ExceptionMessage(e), UploadTransaction::lostCommitText());
            }
            EXPECT_TRUE(m_relay->answerLost());
            break;
        }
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
                    cutAt(cut() == Cut::KillBeforeCommit ? UploadTransaction::Step::ServerCommit
                                                         : UploadTransaction::Step::LocalCommit,
                          [] { std::raise(SIGKILL); });
                    runEngine();
                    std::_Exit(0);
                },
                ::testing::KilledBySignal(SIGKILL), "");
            break;
        }
        endCommitFailure();
    }

    // Each server row once, named by exactly one local row.
    void expectEachRowOnceAndNamed() {
        for (const Link& link : engineCase().links) {
            SCOPED_TRACE(link.local);
            QStringList local = m_local.rows(QString::fromLatin1(link.local));
            QStringList server = serverRows(QString::fromLatin1(link.server));
            local.sort();
            server.sort();
            EXPECT_FALSE(server.isEmpty());
            EXPECT_EQ(local, server);
            EXPECT_EQ(QSet<QString>(server.begin(), server.end()).size(), server.size());
        }
    }

    // The count's snapshot under its server id here and on the FTP server, and no other file there.
    void expectSnapshotsNamedByTheServerId() {
        const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(id))),
                  QStringLiteral("snapshot %1").arg(m_count));
        EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(id)});
        EXPECT_EQ(readFile(serverSnapshot(id)), QStringLiteral("snapshot %1").arg(m_count));
        QStringList ours;
        for (const QString& name : QDir(QFileInfo(serverSnapshot(id)).path()).entryList(QDir::Files)) {
            const qint64 n = name.section(QLatin1Char('.'), 0, 0).toLongLong();
            if (n >= firstServerId() && n < firstServerId() + 1000)
                ours << name;
        }
        EXPECT_EQ(ours, QStringList{QStringLiteral("%1.bin").arg(id)});
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS WHERE ibaturid = :I"),
                                 {{QStringLiteral("I"), id}}),
                  2);
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM IBAOBS")), 2);
    }

    std::unique_ptr<AnswerDroppingRelay> m_relay;
    int m_count = 0;
};

TEST_P(UploadCutTest, TheNextUploadSendsEachRowOnce) {
    addRows();
    runCut();
    // The server kept the cut transaction unless the program died before its commit.
    const int cutRows = m_server.value(QString::fromLatin1(engineCase().cutServerRows)).toInt();
    if (cut() == Cut::KillBeforeCommit)
        EXPECT_EQ(cutRows, 0);
    else
        EXPECT_GT(cutRows, 0);

    if (engineCase().keyEdit)
        db().exec(QString::fromLatin1(engineCase().keyEdit));
    m_prompts.asked.clear();
    runEngine();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndNamed();
    if (engineCase().engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();

    // Nothing is left over: a further upload keeps it so.
    runEngine();
    expectEachRowOnceAndNamed();
}

INSTANTIATE_TEST_SUITE_P(Cuts, UploadCutTest,
                         ::testing::Combine(::testing::Range(0, 6),
                                            ::testing::Values(Cut::LostCommitAnswer, Cut::LocalCommitFails,
                                                              Cut::KillBetweenCommits, Cut::KillBeforeCommit)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Cut>>& info) {
                             return std::string(engineCases().at(std::get<0>(info.param)).name) + "_" +
                                    cutName(std::get<1>(info.param));
                         });

} // namespace
