// Breeding-pair assessments changed in the editor after their upload, against a central test database
// of their own: the dates, locality, observer and species reach the server row the upload made, also
// when the answer to an upload was lost; a change that a unique key of the server refuses is named in
// the log in Danish, the row keeps its local state and goes once it is put right.
#include "core/VakError.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/UploadTransaction.h"
#include "platform/settings/IniFile.h"
#include "surveys/assessments/AssessmentStore.h"
#include "tests/exchange/AnswerDroppingRelay.h"
#include "tests/exchange/upload/UploadFixture.h"

#include <functional>
#include <optional>

using namespace exchangetest;

namespace {

// How an upload ends without an answer: the server committed and its answer was lost, or the
// connection was gone before the server's commit.
enum class Cut { AnswerLost, NotCommitted };

const QString Refusal = QStringLiteral(
    "-Bestandsvurdering kunne ikke uploades (Gråstrubet Lappedykker, Kalvebod Fælled, 2024): den centrale database har "
    "allerede en bestandsvurdering med samme art, lokalitet, periode og observatør");

class AssessmentEditUploadTest : public UploadFixture {
protected:
    void SetUp() override {
        UploadFixture::SetUp();
        // Every upload at one moment, so that only the edits tell the server rows apart.
        m_prompts.clock = QDateTime(QDate(2024, 8, 1), QTime(12, 0));
    }

    // The engine over the upload window's selection of every assessment.
    PopulationEstimateUploadEngine::Outcome upload() {
        const std::unique_ptr<vak::LocalQuery> rows = SelectUploadAssessments(m_local.dm(), false);
        return PopulationEstimateUploadEngine(m_local.dm(), progress()).run(*rows);
    }

    // An upload that ends without an answer; the next ones reach the server directly again.
    void cutUpload(Cut cut) {
        std::unique_ptr<AnswerDroppingRelay> relay;
        if (cut == Cut::AnswerLost) {
            const auto servers = vaktest::serverSettings();
            relay = std::make_unique<AnswerDroppingRelay>(servers.value(QStringLiteral("MYSQL_HOST")),
                                                          servers.value(QStringLiteral("MYSQL_PORT")).toInt());
            ASSERT_GT(relay->port(), 0);
            vak::IniFile(m_local.iniFile())
                .WriteString(QStringLiteral("SERVER"), QStringLiteral("PORT"), QString::number(relay->port()));
            UploadTransaction::setCommitHook(
                [&relay](UploadTransaction::Step step, vak::RemoteConnection&, vak::Database&) {
                    if (step == UploadTransaction::Step::ServerCommit)
                        relay->loseNextAnswer();
                });
        } else {
            failCommit(CommitFailure::Server);
        }
        EXPECT_THROW(upload(), EVakError);
        endCommitFailure();
        if (relay) {
            EXPECT_TRUE(relay->answerLost());
        }
        m_server.writeSettings(m_local.iniFile());
    }

    // A change made as the editor saves it.
    void edit(qint64 id, const std::function<void(TAssessmentEntry&)>& change) {
        const TAssessmentStore store(m_local.dm());
        std::optional<TAssessmentEntry> entry = store.Load(int(id));
        ASSERT_TRUE(entry.has_value());
        change(*entry);
        store.Save(*entry, int(id));
    }

    // Each assessment under its web id (the server's id) with the values the editor changes.
    QStringList local() {
        QStringList rows = m_local.rows(
            QStringLiteral("SELECT ypweb_id, datofra, datotil, loknr, obserkode, artnr, ypmax FROM ynglepar_Data"));
        rows.sort();
        return rows;
    }
    // The same on the server, but for another client's row.
    QStringList server() {
        QStringList rows = m_server.rows(
            QStringLiteral("SELECT id, datofra, datotil, loknr, obserkode, artnr, ypmax FROM YNGLEPAR WHERE id <> :O"),
            {{QStringLiteral("O"), m_othersRow}});
        rows.sort();
        return rows;
    }
    qint64 webId(qint64 id) {
        return m_local
            .value(QStringLiteral("SELECT ypweb_id FROM ynglepar_Data WHERE id = :I"), {{QStringLiteral("I"), id}})
            .toLongLong();
    }

    // Every server row once, named by its own local row, and nothing waiting.
    void expectInStep() {
        EXPECT_EQ(server(), local());
        EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM ynglepar_Data WHERE ypweb_id <= 0")).toInt(), 0);
        EXPECT_FALSE(UploadsLeft(m_local.dm().LocalDatabase, UploadKind::Assessments));
    }

    qint64 m_othersRow = 0;
};

void moveAndRename(TAssessmentEntry& e) {
    e.firstDate = QDate(2024, 4, 15);
    e.lastDate = QDate(2024, 7, 15);
    e.localityNumber = Locality2;
    e.observerCode = QStringLiteral("ANDEN");
    e.speciesNumber = Species2;
}

TEST_F(AssessmentEditUploadTest, EditedValuesReachTheServerRow) {
    const struct {
        const char* name;
        std::function<void(TAssessmentEntry&)> change;
    } cases[] = {
        {"dates", [](TAssessmentEntry& e) { e.firstDate = QDate(2024, 4, 15), e.lastDate = QDate(2024, 7, 15); }},
        {"dates removed", [](TAssessmentEntry& e) { e.firstDate = QDate(), e.lastDate = QDate(); }},
        {"locality", [](TAssessmentEntry& e) { e.localityNumber = Locality2; }},
        {"observer", [](TAssessmentEntry& e) { e.observerCode = QStringLiteral("ANDEN"); }},
        {"species", [](TAssessmentEntry& e) { e.speciesNumber = Species2; }},
        {"all of them", moveAndRename},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data"));
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEPAR"));
        const qint64 id = m_local.addAssessment({});
        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        const qint64 serverId = webId(id);
        ASSERT_GT(serverId, 0);

        edit(id, c.change);
        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        EXPECT_EQ(webId(id), serverId);
        expectInStep();
    }
}

TEST_F(AssessmentEditUploadTest, AnEditAroundALostAnswerReachesTheServerOnce) {
    // The upload before the edit and the upload of the edit, each cut or not (nothing: it went through).
    const struct {
        const char* name;
        std::optional<Cut> before, ofTheEdit;
    } cases[] = {
        {"edited after a lost answer", Cut::AnswerLost, std::nullopt},
        {"edited after an upload that did not commit", Cut::NotCommitted, std::nullopt},
        {"the edit's answer lost", std::nullopt, Cut::AnswerLost},
        {"the edit's upload did not commit", std::nullopt, Cut::NotCommitted},
        {"edited after a lost answer, the edit's upload did not commit", Cut::AnswerLost, Cut::NotCommitted},
        {"edited after a lost answer, the edit's answer lost", Cut::AnswerLost, Cut::AnswerLost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data"));
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEPAR"));
        const qint64 edited = m_local.addAssessment({});
        LocalInstallation::Assessment other;
        other.artNr = Species2;
        m_local.addAssessment(other);
        if (c.before)
            cutUpload(*c.before);
        else
            ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);

        edit(edited, moveAndRename);
        // A new row goes with the edit, so that the edit's upload is recorded.
        other.lokNr = Locality2;
        m_local.addAssessment(other);
        if (c.ofTheEdit)
            cutUpload(*c.ofTheEdit);

        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        EXPECT_EQ(m_server
                      .value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR WHERE (loknr = :L) AND (artnr = :A) "
                                            "AND (obserkode = 'ANDEN') AND (datofra = '2024-04-15')"),
                             {{QStringLiteral("L"), Locality2}, {QStringLiteral("A"), Species2}})
                      .toInt(),
                  1);
        expectInStep();
        // A further upload keeps it so.
        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        expectInStep();
    }
}

TEST_F(AssessmentEditUploadTest, AChangeTheServersUniqueKeyRefusesStaysChangedAndIsNamed) {
    // Species, locality and period are unique on the server.
    m_server.root(QStringLiteral("ALTER TABLE YNGLEPAR ADD UNIQUE KEY unik (datofra, datotil, loknr, obserkode, "
                                 "metodeid, artnr)"));
    for (const bool afterLostAnswer : {false, true}) {
        SCOPED_TRACE(afterLostAnswer ? "after a lost answer" : "uploaded");
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data"));
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEPAR"));
        m_log.clear();
        const qint64 first = m_local.addAssessment({});
        LocalInstallation::Assessment other;
        other.artNr = Species2;
        const qint64 second = m_local.addAssessment(other);
        if (afterLostAnswer)
            cutUpload(Cut::AnswerLost);
        else
            ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        // The owner's assessment from another copy of the program, not here.
        m_server.sql().exec(
            QStringLiteral("INSERT INTO YNGLEPAR (datofra, datotil, ypyear, loknr, obserkode, userid, metodeid, "
                           "visits, hemmelig, artnr, ypmin, ypmax) VALUES ('2024-04-01', '2024-06-30', 2024, :L, "
                           "'EJER', :U, 3, -1, 0, :A, 1, 1)"),
            {{QStringLiteral("L"), Locality2}, {QStringLiteral("U"), OwnerId}, {QStringLiteral("A"), Species1}});
        m_othersRow = m_server.value(QStringLiteral("SELECT MAX(id) FROM YNGLEPAR")).toLongLong();
        const QStringList before = server();
        // The server row the first upload made of the second (whose answer may have been lost).
        const qint64 secondServerId =
            m_server
                .value(QStringLiteral("SELECT id FROM YNGLEPAR WHERE artnr = :A"), {{QStringLiteral("A"), Species2}})
                .toLongLong();

        // The second moves onto the other copy's key; the first changes too, and still goes.
        edit(second, [](TAssessmentEntry& e) {
            e.speciesNumber = Species1;
            e.localityNumber = Locality2;
        });
        edit(first, [](TAssessmentEntry& e) { e.maximum = 9; });
        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        EXPECT_EQ(m_log, QStringList{Refusal});
        EXPECT_EQ(m_server
                      .value(QStringLiteral("SELECT ypmax FROM YNGLEPAR WHERE id = :I"),
                             {{QStringLiteral("I"), webId(first)}})
                      .toInt(),
                  9);
        EXPECT_EQ(m_server
                      .value(QStringLiteral("SELECT COUNT(*) FROM YNGLEPAR WHERE artnr = :A"),
                             {{QStringLiteral("A"), Species2}})
                      .toInt(),
                  1);
        EXPECT_EQ(server().size(), before.size());
        // It keeps the id of its server row, which the settle of the lost answer gave it, and nothing
        // waits: the refused change stays local.
        EXPECT_EQ(webId(second), secondServerId);
        EXPECT_FALSE(UploadsLeft(m_local.dm().LocalDatabase, UploadKind::Assessments));

        // Put right, it goes to its own server row.
        edit(second, [](TAssessmentEntry& e) { e.speciesNumber = Species2; });
        m_log.clear();
        ASSERT_EQ(upload(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        EXPECT_TRUE(m_log.isEmpty()) << m_log.join(QLatin1Char('\n')).toStdString();
        expectInStep();
        EXPECT_EQ(server().size(), 2);
        m_othersRow = 0;
    }
}

} // namespace
