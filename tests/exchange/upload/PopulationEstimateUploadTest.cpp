// Breeding-pair assessments carried to a central test database of its own.
#include "core/VakError.h"
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "tests/exchange/upload/UploadFixture.h"

using namespace exchangetest;

namespace {

// Each helper returns text or numbers so that a whole table on either side can be compared with
// one expectation, and each run starts over from a freshly built selection.
class PopulationEstimateUploadTest : public UploadFixture {
protected:
    // The window's assessment selection: every column of the table with species and locality names.
    std::unique_ptr<vak::LocalQuery> assessments() {
        // The inner joins drop any assessment whose species or locality has no row in ARTDATA or
        // LOKALITETDATA, so such a row never reaches the engine. The ordering by species, year and
        // locality is the order in which the engine sees the rows.
        auto q = std::make_unique<vak::LocalQuery>(&m_local.dm().LocalDatabase);
        q->setSql(
            QStringLiteral("SELECT Y.*, a.artnavn, l.loknavn FROM ynglepar_Data Y, ARTDATA a, LOKALITETDATA l "
                           "WHERE (Y.artnr = a.ARTNR) AND (Y.loknr = l.LOKNR) ORDER BY Y.artnr, Y.ypyear, Y.loknr"));
        q->open();
        return q;
    }

    // A new query and a new engine are built on every call, so local edits made between runs are
    // read again. The query object lives until run returns.
    PopulationEstimateUploadEngine::Outcome run() {
        auto rows = assessments();
        return PopulationEstimateUploadEngine(m_local.dm(), progress()).run(*rows);
    }

    // Each server row becomes one string joined by '|', with SQL NULL written as "null" so it
    // cannot be confused with an empty value. Ordering by id puts rows in insertion order; for
    // example, keep's row precedes fresh's row in the first test.
    QStringList server() {
        QStringList rows;
        const auto r = m_server.sql().query(QStringLiteral("SELECT id, datofra, datotil, ypyear, loknr, obserkode, "
                                                           "metodeid, artnr, ypmin, ypmax FROM YNGLEPAR ORDER BY id"));
        for (const QVariantList& row : r.rows()) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? QStringLiteral("null") : v.toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    // A result of 0 means the row has not been sent, as the failed-commit test expects. A negative
    // value marks a sent row for deletion, as the first test shows.
    qint64 webId(qint64 local) {
        return m_local
            .value(QStringLiteral("SELECT ypweb_id FROM ynglepar_Data WHERE id = :I"), {{QStringLiteral("I"), local}})
            .toLongLong();
    }
};

TEST_F(PopulationEstimateUploadTest, InsertedUpdatedAndDeleted) {
    // Two assessments on the server already; one of them deleted here.
    LocalInstallation::Assessment known;
    known.artNr = Species2;
    const qint64 keep = m_local.addAssessment(known);
    LocalInstallation::Assessment gone;
    gone.lokNr = Locality2;
    const qint64 drop = m_local.addAssessment(gone);
    // The first run inserts both rows, and each gets a positive server id written back into
    // ypweb_id.
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    ASSERT_EQ(server().size(), 2);
    const qint64 keepWeb = webId(keep), dropWeb = webId(drop);
    EXPECT_GT(keepWeb, 0);
    EXPECT_GT(dropWeb, 0);

    // One of each kind for the second run: fresh is new, keep is changed, and drop has its web id
    // negated.
    const qint64 fresh = m_local.addAssessment({});
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypmax = 9 WHERE id = :I"),
                                    {{QStringLiteral("I"), keep}});
    // Negating the web id asks for removal. After the run, drop's server row is gone and the local
    // row is deleted as well, and the status counts all three rows.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypweb_id = -ypweb_id WHERE id = :I"),
                                    {{QStringLiteral("I"), drop}});
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(m_status, QStringLiteral("3 bestandsvurderinger uploadet"));
    const qint64 freshWeb = webId(fresh);
    // Keep holds its old server id with ypmax 9, which shows an update rather than a second
    // insert. Fresh holds the default values.
    EXPECT_EQ(server(),
              QStringList({QStringLiteral("%1|2024-04-01|2024-06-30|2024|101001|EJER|3|05110|2|9").arg(keepWeb),
                           QStringLiteral("%1|2024-04-01|2024-06-30|2024|101001|EJER|3|01020|2|4").arg(freshWeb)}));
    EXPECT_TRUE(
        m_local.rows(QStringLiteral("SELECT id FROM ynglepar_Data WHERE id = :I"), {{QStringLiteral("I"), drop}})
            .isEmpty());
    EXPECT_EQ(webId(keep), keepWeb);

    // Found by its web id next time: no second row.
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(server().size(), 2);
}

// A row is matched by its natural key only when it was uploaded before. New rows that share one
// key are each inserted.
TEST_F(PopulationEstimateUploadTest, NaturalKeyMatchesOnlyRowsUploadedBefore) {
    const qint64 first = m_local.addAssessment({});
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    const qint64 serverId = webId(first);

    // Forgotten web id: matched by its key, and it keeps the server's id.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET ypweb_id = 0, ypmin = 3"));
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(server().size(), 1);
    EXPECT_EQ(webId(first), serverId);
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT ypmin FROM YNGLEPAR")).toInt(), 3);

    // Two new rows with one server key (they differ in the local dbid only) become two server rows.
    LocalInstallation::Assessment a;
    a.lokNr = Locality2;
    const qint64 ia = m_local.addAssessment(a);
    // dbid is the only difference between ia and ib, so both rows carry the same server key. Both
    // must still become separate server rows with distinct ids.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET dbid = 7 WHERE id = :I"),
                                    {{QStringLiteral("I"), ia}});
    const qint64 ib = m_local.addAssessment(a);
    ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(server().size(), 3);
    EXPECT_NE(webId(ia), webId(ib));
}

TEST_F(PopulationEstimateUploadTest, AFailedCommitNeverSendsARowTwice) {
    // On a server-side failure nothing reaches YNGLEPAR. On a local-side failure the server row is
    // committed, yet the local web id stays 0. In both cases the retry must end with exactly one
    // server row, and its id must be written back locally.
    for (const CommitFailure side : {CommitFailure::Server, CommitFailure::Local}) {
        SCOPED_TRACE(side == CommitFailure::Server ? "server" : "local");
        LocalInstallation::Assessment noMethod;
        // A null method is part of this row's server key, so the delivered row has to be found
        // even with a NULL column.
        noMethod.metodeId = QVariant();
        const qint64 local = m_local.addAssessment(noMethod);
        failCommit(side);
        EXPECT_ANY_THROW(run());
        endCommitFailure();
        EXPECT_EQ(server().size(), side == CommitFailure::Server ? 0 : 1);
        EXPECT_EQ(webId(local), 0);

        ASSERT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
        ASSERT_EQ(server().size(), 1);
        EXPECT_EQ(webId(local), m_server.value(QStringLiteral("SELECT id FROM YNGLEPAR")).toLongLong());

        // Both tables are emptied so that the second pass of the loop starts from nothing.
        m_server.sql().exec(QStringLiteral("DELETE FROM YNGLEPAR"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM ynglepar_Data"));
    }
}

// A single bad row undoes the whole run. The good row sent before it is neither kept on the server
// nor marked locally.
TEST_F(PopulationEstimateUploadTest, MissingRequiredValueRollsBack) {
    const qint64 good = m_local.addAssessment({});
    LocalInstallation::Assessment bad;
    bad.artNr = Species2;
    const qint64 broken = m_local.addAssessment(bad);
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ynglepar_Data SET visits = NULL WHERE id = :I"),
                                    {{QStringLiteral("I"), broken}});
    EXPECT_THROW(run(), EVakError);
    EXPECT_TRUE(server().isEmpty());
    EXPECT_EQ(webId(good), 0);
}

// An empty selection still reports Uploaded, but it leaves the status alone and never logs in: no
// row appears in SYS_PRG_LOGIN.
TEST_F(PopulationEstimateUploadTest, EmptySelectionDoesNothing) {
    m_status = QStringLiteral("untouched");
    EXPECT_EQ(run(), PopulationEstimateUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(m_status, QStringLiteral("untouched"));
    EXPECT_EQ(m_server.value(QStringLiteral("SELECT COUNT(*) FROM SYS_PRG_LOGIN")).toInt(), 0);
}

} // namespace
