/*
 * Builds the common ground of the upload tests on a central test database and a local
 * installation. SetUp registers the owner and an allowed program version on the server and points
 * the local ini file at it. select, progress and upload drive the trip upload engines over a
 * selection. failCommit installs a hook that UploadTransaction calls at its steps, and
 * endCommitFailure removes it again. makeOwnerCaretaker writes group rows into the shared
 * observation database, and TearDown deletes those rows.
 */
#include "tests/exchange/upload/UploadFixture.h"

#include "core/IntList.h"
#include "exchange/upload/UploadTransaction.h"

#include <QRandomGenerator>

namespace exchangetest {

namespace {

// The standard observation database, whose group tables the IBA database reads by name.
void connectShared(vak::RemoteConnection& c) {
    // The host, port, user and password come from the test's server settings, but the database
    // name is fixed, so this reaches the shared observation database and not the test's own.
    const auto s = vaktest::serverSettings();
    c.connect(s.value(QStringLiteral("MYSQL_HOST")), s.value(QStringLiteral("MYSQL_PORT")).toInt(),
              s.value(QStringLiteral("MYSQL_USER")), s.value(QStringLiteral("MYSQL_PASSWORD")),
              QStringLiteral("vaktavlen_dk001"));
}

} // namespace

void UploadFixture::SetUp() {
    // An empty name means the central test database could not be made; its error is printed, and
    // the test stops before anything writes to it.
    ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
    // Writes the server settings into the local ini file, so the local installation's connections
    // reach this test database.
    m_server.writeSettings(m_local.iniFile());
    // The owner's server row uses the same id and password that setOwner gives the local
    // installation below.
    m_server.sql().exec(QStringLiteral("INSERT INTO OBSERDATA (id, obserkode, password) VALUES (:ID, 'EJER', 'pw')"),
                        {{QStringLiteral("ID"), OwnerId}});
    // The version row through which the central database allows the program's version.
    m_server.sql().exec(QStringLiteral("INSERT INTO SYS_PRG_VER VALUES ('3.1.3.07', '012345', '')"));
    m_local.setOwner(OwnerId, QStringLiteral("pw"));
}

void UploadFixture::failCommit(CommitFailure side, int commitsFirst) {
    // The countdown lives behind a shared_ptr captured by value, so every copy of the hook counts
    // down the same number. With commitsFirst = 1, the first ServerCommit step reads 1 and
    // returns, the second reads 0 and acts, and later steps read -1 and return, so the hook acts
    // exactly once.
    auto remaining = std::make_shared<int>(commitsFirst);
    UploadTransaction::setCommitHook(
        [this, side, remaining](UploadTransaction::Step step, vak::RemoteConnection& server, vak::Database& local) {
            // Only the server-commit step counts; every other step passes untouched.
            if (step != UploadTransaction::Step::ServerCommit || (*remaining)-- != 0)
                return;
            if (side == CommitFailure::Server) {
                // Asks the upload's own connection for its id, then kills it from the fixture's
                // separate connection, so the server commit that follows runs on a dead
                // connection.
                const qint64 id = server.query(QStringLiteral("SELECT CONNECTION_ID()")).value(0, 0).toLongLong();
                m_server.sql().exec(QStringLiteral("KILL CONNECTION ") + QString::number(id));
            } else {
                // A second local Database on the same folders opens a transaction and reads
                // ARTDATA, and it stays open after the hook returns. This is the read lock that
                // keeps the local commit from finishing until endCommitFailure rolls it back.
                m_reader = std::make_unique<vak::Database>();
                m_reader->open(local.dataFolder(), local.systemFolder());
                m_reader->startTransaction();
                m_reader->query(QStringLiteral("SELECT COUNT(*) FROM ARTDATA"));
            }
        });
}

void UploadFixture::endCommitFailure() {
    // An empty hook switches the hook off, so later uploads commit normally.
    UploadTransaction::setCommitHook({});
    if (m_reader) {
        // Rolls back before the reader is destroyed, so the lock it holds is released first.
        m_reader->rollback();
        m_reader.reset();
    }
}

void UploadFixture::TearDown() {
    // Runs first in every TearDown, so a test that never lifted its commit failure still leaves no
    // hook or lock behind.
    endCommitFailure();
    // No groups were added unless makeOwnerCaretaker ran, so the shared database is not contacted.
    if (m_sharedGroups.isEmpty())
        return;
    vak::RemoteConnection shared;
    connectShared(shared);
    for (qint64 group : m_sharedGroups) {
        // Each group's links are deleted before the group row that they name.
        shared.exec(QStringLiteral("DELETE FROM LOKGRPLINK WHERE grpid = :G"), {{QStringLiteral("G"), group}});
        shared.exec(QStringLiteral("DELETE FROM LOKGRP WHERE id = :G"), {{QStringLiteral("G"), group}});
    }
}

UploadFixture::Selection UploadFixture::select(bool skipUploaded, bool ownerRowsOnly) {
    Selection s;
    // The bounds take in localities 0 to 999999, dates 2000 to 2030 and species codes "00000" to
    // "ÅÅÅÅÅ", so every test row falls inside them. The engines' queries come back in
    // s.observations and s.breeding.
    s.lines = SelectUploadData(m_local.dm(), 0, 999999, QDate(2000, 1, 1), QDate(2030, 12, 31), QStringLiteral("00000"),
                               QStringLiteral("ÅÅÅÅÅ"), nullptr, skipUploaded, ownerRowsOnly, true, true, {},
                               s.observations, s.breeding);
    return s;
}

UploadProgress UploadFixture::progress() {
    UploadProgress p;
    p.status = [this](const QString& text) { m_status = text; };
    p.log = [this](const QString& line) { m_log << line; };
    return p;
}

void UploadFixture::upload(Selection& selection) {
    // Both engine runs share one recovered-rows list, and each run must report Uploaded.
    UploadRows recovered;
    EXPECT_EQ(TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::Observations, progress(), &recovered)
                  .run(*selection.observations),
              TripUploadEngine::Outcome::Uploaded);
    EXPECT_EQ(TripUploadEngine(m_local.dm(), TripUploadEngine::Kind::BreedingRecords, progress(), &recovered)
                  .run(*selection.breeding),
              TripUploadEngine::Outcome::Uploaded);
}

QString UploadFixture::serverCounts() {
    return m_server.value(QStringLiteral("SELECT COUNT(*) FROM TURDATA")).toString() + QLatin1Char('/') +
           m_server.value(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA")).toString() + QLatin1Char('/') +
           m_server.value(QStringLiteral("SELECT COUNT(*) FROM YNGLEDATA")).toString();
}

void UploadFixture::makeOwnerCaretaker() {
    vak::RemoteConnection shared;
    connectShared(shared);
    // A random site code between 100000000 and 999999999, so rows that different runs leave in the
    // shared group tables are unlikely to share a site.
    const int site = 100000000 + int(QRandomGenerator::global()->bounded(900000000));
    shared.exec(QStringLiteral("INSERT INTO LOKGRP (navn, grptype, refkode) VALUES ('IBA', 3, :S)"),
                {{QStringLiteral("S"), site}});
    // The new group's id is kept, so that TearDown can remove the group and its link.
    const qint64 group = qint64(shared.lastInsertId());
    m_sharedGroups << group;
    shared.exec(QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr) VALUES (:G, :L)"),
                {{QStringLiteral("G"), group}, {QStringLiteral("L"), IbaLocality}});
    // On the test server, the owner is made caretaker of the same site code that the shared group
    // carries as its refkode.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOK_CAR (carid, lokid) VALUES (:O, :S)"),
                        {{QStringLiteral("O"), OwnerId}, {QStringLiteral("S"), site}});
}

} // namespace exchangetest
