// What the next upload makes of an upload whose outcome was unknown, when the world moved on before
// it: the server crashed before COMMIT and, started again, gave the lost transaction's ids to another
// client's rows that hold the same values as ours (but for their owner); a coordinator changed one of
// the delivered rows on the server, also values an earlier version took for the owner's (species,
// locality, dates, site); the user changed a value or deleted a row before the retry; an IBA
// re-upload was cut (once or twice) and the retry ticks nothing; the COMMIT was still in flight when
// the retry began, or held past the retry's wait; the database account was switched. After the retry
// and one more, every local row's values are on the server once (but a change the kind keeps locally
// until the user sends it again), no other client's row changed, what the coordinator changed stays,
// and nothing is left to settle.
#include "core/VakError.h"
#include "exchange/upload/UploadRecord.h"
#include "exchange/upload/UploadSettlement.h"
#include "exchange/upload/UploadTargets.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/upload/UploadCutFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace exchangetest;

namespace {

enum class Change { OtherClientsRowsLikeOurs, ServerEdited, ValueEdited, RowDeleted };

const char* changeName(Change change) {
    switch (change) {
    case Change::OtherClientsRowsLikeOurs:
        return "OtherClientsRowsLikeOurs";
    case Change::ServerEdited:
        return "ServerEdited";
    case Change::ValueEdited:
        return "ValueEdited";
    case Change::RowDeleted:
        return "RowDeleted";
    }
    return "";
}

class UploadSettleTest : public UploadCutFixture, public ::testing::WithParamInterface<std::tuple<int, Change>> {
protected:
    const EngineCase& engineCase() const override { return EngineCases().at(std::get<0>(GetParam())); }
    Change change() const { return std::get<1>(GetParam()); }

    // Another client's rows under the ids the lost transaction had given its inserted rows, with the
    // values ours had but for what ties a row to its owner: a trip, observation, breeding record,
    // assessment, route or IBA row of another observer, a count of another route. Point-count points,
    // habitats and observations stay exactly as ours were (the points have no coordinates).
    ServerIds insertOtherRows() {
        static const QHash<QString, QStringList> owners{
            {QStringLiteral("TURDATA"), {QStringLiteral("obserid")}},
            {QStringLiteral("FUGLEDATA"), {QStringLiteral("userid")}},
            {QStringLiteral("YNGLEDATA"), {QStringLiteral("userid")}},
            {QStringLiteral("YNGLEPAR"), {QStringLiteral("userid"), QStringLiteral("obserkode")}},
            {QStringLiteral("PKTRUTE"), {QStringLiteral("oid")}},
            {QStringLiteral("PKTTAELLING"), {QStringLiteral("rid")}},
            {QStringLiteral("IBATAELLING"), {QStringLiteral("obserid")}},
            {QStringLiteral("IBAYNGL"), {QStringLiteral("obserid")}}};
        ServerIds ids;
        EXPECT_FALSE(m_lostRows.isEmpty());
        for (const ServerRow& lost : std::as_const(m_lostRows)) {
            QVariantMap values = lost.values;
            for (auto v = values.begin(); v != values.end(); ++v) {
                if (!owners.value(lost.table).contains(v.key().toLower()))
                    continue;
                if (v.key().toLower() == QLatin1String("rid"))
                    v.value() = v.value().toLongLong() + 100000;
                else if (v.value().typeId() == QMetaType::QString)
                    v.value() = QStringLiteral("ANDEN");
                else
                    v.value() = OtherObserver;
            }
            addServerRow(lost.table, values);
            ids[lost.table].insert(lost.id);
            if (lost.table == QLatin1String("IBATAELLING")) {
                QFile file(serverSnapshot(lost.id));
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("another client's snapshot");
            }
        }
        return ids;
    }

    // Every row of the server tables the links read, with all its columns, of the ids.
    QStringList rowsOf(const ServerIds& ids) {
        QStringList rows;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
            for (const QString& row : serverRows(QStringLiteral("SELECT * FROM ") + it.key()))
                if (it.value().contains(row.section(QLatin1Char('|'), 0, 0).toLongLong()))
                    rows << row;
        }
        rows.sort();
        return rows;
    }

    void expectIbaFiles(const ServerIds& others) {
        if (engineCase().engine != Engine::IbaCounts)
            return;
        if (change() == Change::RowDeleted) {
            EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM IBATAELLING")), 0);
            QStringList ours;
            for (const QString& name : QDir(QFileInfo(serverSnapshot(0)).path()).entryList(QDir::Files)) {
                const qint64 n = name.section(QLatin1Char('.'), 0, 0).toLongLong();
                if (n >= firstServerId() && n < firstServerId() + 1000)
                    ours << name;
            }
            EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char(' ')).toStdString();
            return;
        }
        const qint64 id = m_local.value(QStringLiteral("SELECT webtid FROM IBATAELLING")).toLongLong();
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(id))),
                  QStringLiteral("snapshot %1").arg(m_count));
        EXPECT_EQ(readFile(serverSnapshot(id)), QStringLiteral("snapshot %1").arg(m_count));
        for (const qint64 other : others.value(QStringLiteral("IBATAELLING"))) {
            EXPECT_EQ(readFile(serverSnapshot(other)), QStringLiteral("another client's snapshot"));
        }
        if (others.isEmpty())
            expectSnapshotsNamedByTheServerId();
    }
};

TEST_P(UploadSettleTest, TheRetrySendsWhatTheServerLacksOnceAndLeavesOtherRowsAlone) {
    addRows();
    // Server rows no local row names: another client's, or the server copy of a row deleted locally
    // that the local deletion does not reach.
    ServerIds others;
    QStringList othersBefore;
    ServerIds sent;
    switch (change()) {
    case Change::OtherClientsRowsLikeOurs:
        runCut(Cut::ServerCrashBeforeCommit);
        if (engineCase().commitsBefore == 0) {
            EXPECT_EQ(m_server.value(QString::fromLatin1(engineCase().cutServerRows)), 0);
        }
        others = insertOtherRows();
        break;
    case Change::ServerEdited:
        runCut(Cut::LostCommitAnswer);
        m_server.sql().exec(QString::fromLatin1(engineCase().serverEdit));
        break;
    case Change::ValueEdited:
        runCut(Cut::LostCommitAnswer);
        db().exec(QString::fromLatin1(engineCase().valueEdit));
        break;
    case Change::RowDeleted:
        runCut(Cut::LostCommitAnswer);
        sent = serverIds();
        for (const QString& statement : QString::fromLatin1(engineCase().rowDelete).split(QLatin1Char(';')))
            db().exec(statement.trimmed());
        break;
    }
    othersBefore = rowsOf(others);

    m_prompts.asked.clear();
    runEngine();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    if (change() == Change::RowDeleted && !engineCase().deletedOnServer) {
        // The row deleted locally keeps its server copy, the one row no local row names.
        others = unnamedServerIds();
        int kept = 0;
        for (auto it = others.cbegin(); it != others.cend(); ++it) {
            kept += int(it.value().size());
            EXPECT_TRUE(sent.value(it.key()).contains(it.value())) << it.key().toStdString();
        }
        EXPECT_EQ(kept, 1);
        othersBefore = rowsOf(others);
    }
    // A change of a kind without a mark for it stays local: the retry's selection is made after the
    // settle and takes only rows not uploaded.
    const bool keptLocally = change() == Change::ValueEdited && engineCase().valueEditStaysLocal;
    expectEachRowOnceAndNamed(others, keptLocally);
    if (keptLocally) {
        const Link& edited = engineCase().links.last();
        const QStringList server = serverRows(QString::fromLatin1(edited.server));
        const QStringList local = m_local.rows(QString::fromLatin1(edited.local));
        EXPECT_EQ(QSet<QString>(local.cbegin(), local.cend()) - QSet<QString>(server.cbegin(), server.cend()),
                  QSet<QString>{
                      m_local.rows(QString::fromLatin1(edited.local) + QStringLiteral(" WHERE Antal = 17")).value(0)});
    }
    expectIbaFiles(others);
    EXPECT_EQ(rowsOf(others), othersBefore);
    if (change() == Change::ServerEdited) {
        EXPECT_EQ(m_server.value(QString::fromLatin1(engineCase().serverEditKept)).toInt(), 1);
    }

    // Once more as the windows start it: an uploaded IBA count is only sent again when ticked.
    const bool iba = engineCase().engine == Engine::IbaCounts || engineCase().engine == Engine::IbaAssessments;
    if (iba)
        runEngine({});
    else
        runEngine();
    expectEachRowOnceAndNamed(others, keptLocally);
    expectIbaFiles(others);
    EXPECT_EQ(rowsOf(others), othersBefore);
    if (change() == Change::ServerEdited) {
        EXPECT_EQ(m_server.value(QString::fromLatin1(engineCase().serverEditKept)).toInt(), 1);
    }
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Changes, UploadSettleTest,
                         ::testing::Combine(::testing::Range(0, int(EngineCases().size())),
                                            ::testing::Values(Change::OtherClientsRowsLikeOurs, Change::ServerEdited,
                                                              Change::ValueEdited, Change::RowDeleted)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Change>>& info) {
                             return EngineCaseName(std::get<0>(info.param)) + "_" + changeName(std::get<1>(info.param));
                         });

// An uploaded IBA count or assessment sent again, the answer to its COMMIT lost: the retry settles it
// with nothing ticked, and the local row takes the id of the server row that replaced the old one.
class IbaReuploadTest : public UploadCutFixture, public ::testing::WithParamInterface<Engine> {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(GetParam()); }
};

TEST_P(IbaReuploadTest, ACutReuploadIsSettledWithNothingTicked) {
    addRows();
    runEngine();
    const QString webIdSql = GetParam() == Engine::IbaCounts ? QStringLiteral("SELECT webtid FROM IBATAELLING")
                                                             : QStringLiteral("SELECT MIN(web_id) FROM IBAYNGLEPAR");
    const qint64 first = m_local.value(webIdSql).toLongLong();
    ASSERT_GT(first, 0);

    runCut(Cut::LostCommitAnswer);
    runEngine({});
    const qint64 now = m_local.value(webIdSql).toLongLong();
    EXPECT_GT(now, first);
    expectEachRowOnceAndNamed();
    expectNothingLeft();
    if (GetParam() == Engine::IbaCounts) {
        EXPECT_EQ(QDir(snapshotFolder()).entryList(QDir::Files), QStringList{QStringLiteral("%1.bin").arg(now)});
        EXPECT_EQ(readFile(localSnapshot(QStringLiteral("%1.bin").arg(now))),
                  QStringLiteral("snapshot %1").arg(m_count));
        EXPECT_EQ(readFile(serverSnapshot(now)), QStringLiteral("snapshot %1").arg(m_count));
    }
}

INSTANTIATE_TEST_SUITE_P(Iba, IbaReuploadTest, ::testing::Values(Engine::IbaCounts, Engine::IbaAssessments),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::IbaCounts ? "IbaCounts" : "IbaAssessments");
                         });

// A count changed after a lost answer is sent again and replaces the copy the server kept; when the
// answer to that retry is lost too, its settle still removes the first copy's file from the FTP server.
class IbaCountRetryTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCaseOf(Engine::IbaCounts); }
};

TEST_F(IbaCountRetryTest, ARetryCutAgainLeavesNoFileThatNoCountNames) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    db().exec(QString::fromLatin1(engineCase().valueEdit));
    runCut(Cut::LostCommitAnswer);
    runEngine({});
    expectEachRowOnceAndNamed();
    expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

// The COMMIT still on its way when the client gave up reading (held back here by a relay): the retry
// ends the connection that waits for it before it settles, so the COMMIT arriving late cannot add a
// second copy of what the retry sends. When that connection does not go within the retry's wait (a
// large transaction takes its time to roll back), the retry sends nothing and says why; the next one
// settles it.
class CommitInFlightTest : public UploadCutFixture {
protected:
    const EngineCase& engineCase() const override { return EngineCases().first(); }

    // The upload cut with its COMMIT held back; ballast: rows of its own the transaction also inserts.
    void holdTheCommit(int ballast) {
        connectThroughRelay();
        cutAt(UploadTransaction::Step::ServerCommit, [this, ballast](vak::RemoteConnection& server) {
            if (ballast > 0)
                server.exec(QStringLiteral("INSERT INTO ballast SELECT seq FROM seq_1_to_%1").arg(ballast));
            m_relay->holdNextRequest();
        });
        try {
            runEngine();
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionMessage(e), UploadTransaction::lostCommitText());
        }
        UploadTransaction::setCommitHook({});
        ASSERT_TRUE(m_relay->requestHeld());
        EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA")), 0);
    }
};

TEST_F(CommitInFlightTest, TheRetryEndsTheWaitingConnectionFirst) {
    addRows();
    holdTheCommit(0);

    runEngine();
    // The held COMMIT arrives now; on a connection still open it would commit the first copy.
    m_relay->releaseHeld();
    QTest::qWait(1000);
    expectEachRowOnceAndNamed();
    runEngine();
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

TEST_F(CommitInFlightTest, ACommitHeldPastTheWaitStopsTheRetryWithItsReason) {
    m_server.sql().exec(QStringLiteral("CREATE TABLE ballast (n INT) ENGINE=InnoDB"));
    addRows();
    holdTheCommit(300000);
    const QList<UploadRecord> saved = UploadRecord::loadSaved(db(), UploadKind::Trips);
    ASSERT_EQ(saved.size(), 1);
    const qint64 waiting = saved.first().server().connectionId;

    // Ending that connection rolls its transaction back, which outlasts the retry's wait.
    UploadSettlement::setWaitMilliseconds(50);
    try {
        runEngine();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(ExceptionMessage(e), UploadSettlement::stillCommittingText());
    }
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA")), 0);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM TURDATA")), 0);
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data WHERE FUGLWEB_ID >= 0")), 0);
    EXPECT_TRUE(UploadRecord::anySaved(db(), UploadKind::Trips));

    QElapsedTimer gone;
    gone.start();
    while (m_server.value(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = :I"),
                          {{QStringLiteral("I"), waiting}})
                   .toInt() > 0 &&
           gone.elapsed() < 120000)
        QTest::qWait(100);
    m_relay->releaseHeld();
    runEngine();
    expectEachRowOnceAndNamed();
    expectNothingLeft();
}

// The database account switched after a lost answer (same server and database): any account reads
// the same rows, so the upload under the other account settles the record at once, also one an
// earlier version saved, which named its account after the database and took the owner digests over
// the owner columns of then. Every row is on the server once.
class AccountSwitchTest : public UploadCutFixture, public ::testing::WithParamInterface<int> {
protected:
    const EngineCase& engineCase() const override { return EngineCases().at(GetParam()); }

    void TearDown() override {
        if (!m_account.isEmpty())
            m_server.root(QStringLiteral("DROP USER IF EXISTS '%1'@'%'").arg(m_account));
        UploadCutFixture::TearDown();
    }

    void useAccount(const QString& account, const QString& password) {
        vak::IniFile ini(m_local.iniFile());
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("ACCOUNT"), account);
        ini.WriteString(QStringLiteral("SERVER"), QStringLiteral("PASSWORD"), password);
    }

    QString m_account;
};

TEST_P(AccountSwitchTest, ARecordOfAnEarlierVersionIsSettledWhateverAccountMadeIt) {
    addRows();
    runCut(Cut::LostCommitAnswer);
    const QString server = m_local.value(QStringLiteral("SELECT SERVER FROM UPLOADRECORD")).toString();
    ASSERT_EQ(server.count(QLatin1Char('/')), 1) << server.toStdString();
    const auto servers = vaktest::serverSettings();
    // The owner digests of the inserted rows as that version took them.
    const UploadRecord saved = UploadRecord::loadSaved(db(), KindOf(engineCase().engine)).first();
    QStringList digests =
        m_local.value(QStringLiteral("SELECT DIGESTS FROM UPLOADRECORD")).toString().split(QLatin1Char('\n'));
    ASSERT_GE(digests.size(), saved.entries().size());
    for (qsizetype i = 0; i < saved.entries().size(); ++i) {
        const UploadRecord::Entry& e = saved.entries()[i];
        if (!e.inserted)
            continue;
        const QString earlier =
            ServerDigests(m_server.sql(), e.target, {e.serverId}, ServerDigest::EarlierOwner).value(e.serverId);
        ASSERT_FALSE(earlier.isEmpty());
        digests[i] = earlier + QLatin1Char(' ') + digests[i].section(QLatin1Char(' '), 1);
    }
    db().exec(QStringLiteral("UPDATE UPLOADRECORD SET SERVER = :S, DIGESTS = :G, FORM = NULL"),
              {{QStringLiteral("S"), server + QStringLiteral("/") + servers.value(QStringLiteral("MYSQL_USER")) +
                                         QStringLiteral("@localhost")},
               {QStringLiteral("G"), digests.join(QLatin1Char('\n'))}});

    m_account = QStringLiteral("vak_anden_%1").arg(QRandomGenerator::global()->bounded(1000000));
    m_server.root(QStringLiteral("CREATE USER '%1'@'%' IDENTIFIED BY 'andet'; GRANT ALL PRIVILEGES ON "
                                 "`vaktavlen\\_%`.* TO '%1'@'%';")
                      .arg(m_account));
    useAccount(m_account, QStringLiteral("andet"));
    m_prompts.asked.clear();
    runEngine();
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndNamed();
    if (engineCase().engine == Engine::IbaCounts)
        expectSnapshotsNamedByTheServerId();
    expectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Engines, AccountSwitchTest, ::testing::Range(0, int(EngineCases().size())),
                         [](const ::testing::TestParamInfo<int>& info) { return EngineCaseName(info.param); });

} // namespace
