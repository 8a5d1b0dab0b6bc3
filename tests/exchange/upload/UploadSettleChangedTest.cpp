// A row changed between a cut upload and its settle is left as a finished upload would leave a row
// changed after it: it carries its web id, and an observation (or an observation of a changed trip)
// the mark "UPL", which the next upload takes; the other kinds keep the change locally until the user
// sends the row again (an uploaded IBA count or assessment ticked, uploaded rows not left out). Rows
// an earlier version left waiting are resolved the same way once. Rows held for another server are
// told as waiting, never as uploaded.
#include "core/IntList.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "exchange/server/RemoteMemQuery.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/UploadFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QDir>
#include <QTest>

using namespace exchangetest;

namespace {

class SettledEditFixture : public UploadCutFixture {
protected:
    // Local rows of the links, uploaded, that the server does not hold as they are.
    QStringList localOnly() {
        QStringList rows;
        for (const Link& link : engineCase().links) {
            const QStringList server = serverRows(QString::fromLatin1(link.server));
            for (const QString& row : m_local.rows(QString::fromLatin1(link.local))) {
                const QString id = row.section(QLatin1Char('|'), 0, 0);
                if (id != QLatin1String("null") && id != QLatin1String("0") && !id.startsWith(QLatin1Char('-')) &&
                    !server.contains(row))
                    rows << row;
            }
        }
        return rows;
    }
    bool noServerRowUnnamed() {
        for (const QSet<qint64>& ids : unnamedServerIds())
            if (!ids.isEmpty())
                return false;
        return true;
    }

    void settle() {
        if (engineCase().engine == Engine::IbaCounts)
            SettleIbaCountUploads(dm());
        else
            SettleLeftUploads(dm(), KindOf(engineCase().engine));
    }

    QList<int> ibaIds() {
        QList<int> ids;
        const QString table =
            engineCase().engine == Engine::IbaCounts ? QStringLiteral("IBATAELLING") : QStringLiteral("IBAYNGLEPAR");
        for (const QString& id :
             m_local.rows(QStringLiteral("SELECT id FROM ") + table + QStringLiteral(" ORDER BY id")))
            ids << id.toInt();
        return ids;
    }
    bool iba() const {
        return engineCase().engine == Engine::IbaCounts || engineCase().engine == Engine::IbaAssessments;
    }

    // The upload as its window starts it: rows not uploaded (or marked), or nothing ticked.
    void uploadAsTheWindowDoes() {
        if (iba())
            runEngine({});
        else
            runEngine();
    }

    // The upload that sends uploaded rows too: every IBA row ticked, uploaded rows not left out.
    void uploadEverything() {
        switch (engineCase().engine) {
        case Engine::BreedingRecords: {
            Selection selection = select(false);
            TripUploadEngine(dm(), TripUploadEngine::Kind::BreedingRecords, progress()).run(*selection.breeding);
            break;
        }
        case Engine::Assessments:
            PopulationEstimateUploadEngine(dm(), progress()).run(*SelectUploadAssessments(dm(), false));
            break;
        case Engine::IbaCounts:
        case Engine::IbaAssessments:
            runEngine(ibaIds());
            break;
        default:
            runEngine();
            break;
        }
    }
};

// ---------------------------------------------------------------- a row changed before the settle

class ChangedBeforeTheSettleTest : public SettledEditFixture,
                                   public ::testing::WithParamInterface<std::tuple<int, Cut>> {
protected:
    const EngineCase& engineCase() const override { return EngineCases().at(std::get<0>(GetParam())); }
};

TEST_P(ChangedBeforeTheSettleTest, TheRowCarriesItsIdAndTheStateOfARowChangedAfterItsUpload) {
    const Engine engine = engineCase().engine;
    addRows();
    runCut(std::get<1>(GetParam()));
    db().exec(QString::fromLatin1(engineCase().valueEdit));

    settle();
    expectNothingLeft();
    // Every server row is named by its local row; only the edited one holds what the server does not.
    EXPECT_TRUE(noServerRowUnnamed());
    EXPECT_EQ(localOnly().size(), 1) << localOnly().join(QLatin1Char(' ')).toStdString();
    if (engine == Engine::Observations) {
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ANTAL FROM fugledata_Data WHERE MARKERING = 'UPL'")),
                  QStringList{QStringLiteral("17")});
    }
    if (engine == Engine::IbaCounts) {
        const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
        EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(id)});
    }

    // The next upload as the window starts it takes a marked observation, and a route's points'
    // locality numbers; nothing else of what was delivered.
    const ServerIds sent = serverIds();
    uploadAsTheWindowDoes();
    const ServerIds now = serverIds();
    for (auto it = sent.cbegin(); it != sent.cend(); ++it)
        EXPECT_TRUE(now.value(it.key()).contains(it.value())) << it.key().toStdString();
    EXPECT_TRUE(noServerRowUnnamed());
    const bool sentAlong = engine == Engine::Observations || engine == Engine::PointCountRoute;
    EXPECT_EQ(localOnly().size(), sentAlong ? 0 : 1) << localOnly().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE MARKERING = 'UPL'")), 0);

    // The user sends it again: ticked, or with uploaded rows not left out (a point count is never sent
    // twice).
    uploadEverything();
    expectEachRowOnceAndNamed({}, engineCase().valueEditStaysLocal);
    if (engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Engines, ChangedBeforeTheSettleTest,
                         ::testing::Combine(::testing::Range(0, int(EngineCases().size())),
                                            ::testing::Values(Cut::LostCommitAnswer, Cut::KillBetweenCommits)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Cut>>& info) {
                             return EngineCaseName(std::get<0>(info.param)) + "_" + CutName(std::get<1>(info.param));
                         });

// A trip changed before the settle: its observations carry the mark "UPL", so the next upload takes
// the trip along with them; a trip of breeding records alone keeps the change locally.
class TripChangedBeforeTheSettleTest : public SettledEditFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(TripChangedBeforeTheSettleTest, ObservationsCarryTheTripAlong) {
    const bool observations = GetParam() == Engine::Observations;
    addRows();
    runCut(Cut::LostCommitAnswer);
    db().exec(QStringLiteral("UPDATE turdata_Data SET NOTER = 'Rettet lokalt'"));

    settle();
    expectNothingLeft();
    expectEachRowOnceAndNamed();
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE MARKERING = 'UPL'")),
              observations ? 2 : 0);

    uploadAsTheWindowDoes();
    expectEachRowOnceAndNamed();
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM TURDATA WHERE turnoter = 'Rettet lokalt'")),
              observations ? 1 : 0);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE MARKERING = 'UPL'")), 0);
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Trips, TripChangedBeforeTheSettleTest,
                         ::testing::Values(Engine::Observations, Engine::BreedingRecords),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

// ---------------------------------------------------------------- rows an earlier version left waiting

// What an earlier version made of the settle of a lost answer: every row but those of one target got
// its web id, and those waited in UPLOADPENDING, without it, under the server identity with the
// account; one more row there already carries its id. The user changed a waiting row. The retry
// resolves them as the settle resolves a changed row now.
class EarlierVersionRowsTest : public SettledEditFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }

    static UploadTarget waitingTarget(Engine engine) {
        switch (engine) {
        case Engine::Observations:
            return UploadTarget::Observation;
        case Engine::Assessments:
            return UploadTarget::Assessment;
        case Engine::IbaCounts:
            return UploadTarget::IbaCount;
        default:
            return UploadTarget::PointObservation;
        }
    }

    void settleAsTheEarlierVersionDid() {
        db().exec(QStringLiteral(
            "CREATE TABLE \"UPLOADPENDING\" (\"ID\" AUTOINC, \"KIND\" VARCHAR(20), \"SERVER\" MEMO, \"DBNAME\" MEMO, "
            "\"TARGET\" INTEGER, \"LOCALKEY\" LARGEINT, \"SERVERID\" LARGEINT, \"INSERTED\" BOOLEAN, PRIMARY KEY "
            "(\"ID\"))"));
        QList<UploadRecord> saved = UploadRecord::loadSaved(db(), KindOf(GetParam()));
        ASSERT_EQ(saved.size(), 1);
        UploadRecord& record = saved.first();
        const QString server = record.server().identity + QStringLiteral("/") +
                               vaktest::serverSettings().value(QStringLiteral("MYSQL_USER")) +
                               QStringLiteral("@localhost");
        bool another = false;
        for (UploadRecord::Entry& e : record.entries()) {
            const bool waits = e.target == waitingTarget(GetParam());
            e.apply = !waits;
            if (!waits && another)
                continue;
            another = another || !waits;
            db().exec(QStringLiteral("INSERT INTO UPLOADPENDING (KIND, SERVER, DBNAME, TARGET, LOCALKEY, SERVERID, "
                                     "INSERTED) VALUES (:K, :S, :D, :T, :L, :I, :N)"),
                      {{QStringLiteral("K"), UploadKindName(KindOf(GetParam()))},
                       {QStringLiteral("S"), server},
                       {QStringLiteral("D"), record.databaseName()},
                       {QStringLiteral("T"), int(e.target)},
                       {QStringLiteral("L"), e.localKey},
                       {QStringLiteral("I"), e.serverId},
                       {QStringLiteral("N"), e.inserted}});
        }
        db().startTransaction();
        record.apply(db());
        db().commit();
        ASSERT_FALSE(UploadRecord::anySaved(db(), KindOf(GetParam())));
    }
};

TEST_P(EarlierVersionRowsTest, WaitingRowsTakeTheirIdsOnce) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    settleAsTheEarlierVersionDid();
    db().exec(QString::fromLatin1(engineCase().valueEdit));

    m_prompts.asked.clear();
    uploadEverything();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndNamed({}, engineCase().valueEditStaysLocal);
    if (GetParam() == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Engines, EarlierVersionRowsTest,
                         ::testing::Values(Engine::Observations, Engine::Assessments, Engine::IbaCounts,
                                           Engine::PointCountCount),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(EngineCaseOf(info.param).name);
                         });

// ---------------------------------------------------------------- rows held for another server

const QString Elsewhere = QStringLiteral("fjernvaert:3306/vaktavlen_dk001");

struct HeldCase {
    Engine engine;
    QString message; // with %1 for what waits there
};

// A record of another server and database: the upload sends none of the rows it names (nor rows added
// since under a trip it names), and its closing message says how many wait, and where. Once that
// server and database are in use again, the record is settled and everything is sent once.
class HeldForAnotherServerTest : public SettledEditFixture, public ::testing::WithParamInterface<HeldCase> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam().engine); }

    // The closing message of the upload, as its window shows it.
    QString uploadAndTell() {
        m_prompts.asked.clear();
        m_reports.clear();
        switch (GetParam().engine) {
        case Engine::Observations:
        case Engine::BreedingRecords:
        case Engine::Assessments: {
            vak::InstallRemoteMemQueries();
            dm().tblObser->open();
            auto* form = new TUploadForm(dm());
            form->show();
            QTest::mouseClick(form->btnSearch, Qt::LeftButton);
            QTest::mouseClick(form->btnUpload, Qt::LeftButton);
            delete form;
            return m_prompts.lastText();
        }
        case Engine::PointCountRoute:
        case Engine::PointCountCount: {
            PointCountUpload upload(dm(), {}, {});
            upload.run();
            return upload.held().closingText(QStringLiteral("Alle data er nu overført"));
        }
        default: {
            TIntlist ids;
            for (const int id : ibaIds())
                ids.Add(id);
            if (GetParam().engine == Engine::IbaCounts)
                UploadIbaCounts(dm(), ids, recorder());
            else
                UploadIbaBreedingPairs(dm(), ids, recorder());
            return m_reports.isEmpty() ? QString() : m_reports.last().section(QLatin1Char('|'), 2);
        }
        }
    }
};

TEST_P(HeldForAnotherServerTest, TheMessageSaysHowManyRowsWaitAndWhere) {
    const Engine engine = GetParam().engine;
    addRows();
    runCut(Cut::LostCommitAnswer);
    const QString here = m_local.value(QStringLiteral("SELECT SERVER FROM UPLOADRECORD")).toString();
    db().exec(QStringLiteral("UPDATE UPLOADRECORD SET SERVER = :S"), {{QStringLiteral("S"), Elsewhere}});
    // An observation (breeding record) added since to the trip the record names.
    if (engine == Engine::Observations)
        m_local.addObservation(m_local.value(QStringLiteral("SELECT TURID FROM turdata_Data")).toLongLong(),
                               {.artNr = Species1, .antal = 9, .tid = QStringLiteral("12:00")});
    if (engine == Engine::BreedingRecords)
        m_local.addBreedingRecord(m_local.value(QStringLiteral("SELECT TURID FROM turdata_Data")).toLongLong(),
                                  Species1, 5, 6, 3);
    // The window lists the observers of the trips: a trip of the owner's without rows.
    if (engine == Engine::Assessments)
        m_local.addTrip({});
    const ServerIds lost = unnamedServerIds();

    EXPECT_EQ(uploadAndTell(),
              GetParam().message.arg(QStringLiteral(", der venter på serveren fjernvaert:3306, database "
                                                    "vaktavlen_dk001.\r\n\r\nEn tidligere upload dertil er ikke "
                                                    "afsluttet. ")));
    EXPECT_EQ(unnamedServerIds(), lost);
    EXPECT_TRUE(UploadRecord::anySaved(db(), KindOf(engine)));

    // That server and database in use again.
    db().exec(QStringLiteral("UPDATE UPLOADRECORD SET SERVER = :S"), {{QStringLiteral("S"), here}});
    const QString done = uploadAndTell();
    EXPECT_FALSE(done.contains(QStringLiteral("venter"))) << done.toStdString();
    expectEachRowOnceAndNamed();
    if (engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

const QString Later = QStringLiteral("bliver ikke uploadet, før der igen uploades til den server og database.");

INSTANTIATE_TEST_SUITE_P(
    Engines, HeldForAnotherServerTest,
    ::testing::Values(
        HeldCase{Engine::Observations,
                 QStringLiteral("De ønskede data er uploadet, bortset fra 3 observationer%1De ") + Later},
        HeldCase{Engine::BreedingRecords,
                 QStringLiteral("De ønskede data er uploadet, bortset fra 3 ynglepar%1De ") + Later},
        HeldCase{Engine::Assessments,
                 QStringLiteral("De ønskede data er uploadet, bortset fra 2 bestandsvurderinger%1De ") + Later},
        HeldCase{Engine::PointCountRoute,
                 QStringLiteral("Alle data er nu overført, bortset fra 1 rute og 1 tælling%1De ") + Later},
        HeldCase{Engine::PointCountCount,
                 QStringLiteral("Alle data er nu overført, bortset fra 1 tælling%1Den ") + Later},
        HeldCase{Engine::IbaCounts, QStringLiteral("Tællingerne er nu uploadet, bortset fra 1 tælling%1Den ") + Later},
        HeldCase{Engine::IbaAssessments,
                 QStringLiteral("Bestandsvurderingerne er nu uploadet, bortset fra 1 bestandsvurdering%1Den ") +
                     Later}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(EngineCaseOf(info.param.engine).name); });

} // namespace
