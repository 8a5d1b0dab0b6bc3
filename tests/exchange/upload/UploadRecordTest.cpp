// The local record of an upload: saved and read back whole (also as an earlier version saved it), and
// written to the local rows as the local commit would have written it, never over a web id given
// since.
#include "exchange/upload/UploadRecord.h"
#include "exchange/upload/HeldUploads.h"
#include "tests/exchange/LocalInstallation.h"

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

QStringList entries(const UploadRecord& record) {
    QStringList lines;
    for (const UploadRecord::Entry& e : record.entries())
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                     .arg(int(e.target))
                     .arg(e.localKey)
                     .arg(e.serverId)
                     .arg(e.deletion   ? QLatin1Char('D')
                          : e.dropped  ? QLatin1Char('R')
                          : e.inserted ? QLatin1Char('I')
                                       : QLatin1Char('F'))
                     .arg(e.serverDigest, e.ownerDigest, e.localDigest)
                     .arg(!e.previousWebId            ? QStringLiteral("?")
                          : e.previousWebId->isNull() ? QStringLiteral("null")
                                                      : e.previousWebId->toString());
    lines.sort();
    return lines;
}

TEST(UploadRecord, ASavedRecordReadsBackWithEveryRow) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    EXPECT_TRUE(UploadRecord::loadSaved(db, UploadKind::Trips).isEmpty());

    UploadRecord record(UploadKind::Trips, QStringLiteral("Data"));
    // Runs with gaps, a found row among inserted ones, ids that go down, several targets mixed.
    for (const auto& [key, id] : {std::pair{1, 100}, {2, 101}, {3, 102}, {5, 103}, {6, 105}, {7, 104}})
        record.setWebId(UploadTarget::Observation, key, id, true);
    record.setWebId(UploadTarget::Observation, 4, 90, false);
    record.setWebId(UploadTarget::Trip, 9, 7, true);
    record.deleteLocal(UploadTarget::Assessment, 11, 70);
    record.deleteLocal(UploadTarget::Assessment, 12, 71);
    record.dropServerRow(UploadTarget::IbaCount, 13, 72);
    record.dropServerRow(UploadTarget::IbaCount, 14, 73);
    // Each row keeps its own digests and web id of then, also where its ids run on from the row before.
    int n = 0;
    for (UploadRecord::Entry& e : record.entries())
        if (!e.deletion && !e.dropped && n++ % 2 == 0) {
            e.ownerDigest = QStringLiteral("o%1").arg(e.localKey);
            e.localDigest = QStringLiteral("l%1").arg(e.localKey);
            e.previousWebId = e.localKey == 1 ? QVariant() : QVariant(-e.localKey);
        }
    record.save(db);
    UploadRecord(UploadKind::Assessments, QStringLiteral("Data")).save(db);

    const QList<UploadRecord> saved = UploadRecord::loadSaved(db, UploadKind::Trips);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(entries(saved.first()), entries(record));
    EXPECT_EQ(saved.first().databaseName(), QStringLiteral("Data"));
    EXPECT_TRUE(saved.first().claims(UploadTarget::Observation, 105));
    EXPECT_FALSE(saved.first().claims(UploadTarget::Trip, 105));
    EXPECT_FALSE(saved.first().claims(UploadTarget::IbaCount, 72));

    saved.first().dropSaved(db);
    EXPECT_TRUE(UploadRecord::loadSaved(db, UploadKind::Trips).isEmpty());
    EXPECT_EQ(UploadRecord::loadSaved(db, UploadKind::Assessments).size(), 1);
}

TEST(UploadRecord, ARecordOfTheEarlierVersionReadsBackWithItsValueDigests) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    UploadRecord(UploadKind::Trips, QStringLiteral("Data")).save(db);
    db.exec(
        QStringLiteral("UPDATE UPLOADRECORD SET ENTRIES = :E, DIGESTS = :G"),
        {{QStringLiteral("E"), QStringLiteral("1 7 30 I 2\n")}, {QStringLiteral("G"), QStringLiteral("s7 l7\n- -\n")}});
    const QList<UploadRecord> saved = UploadRecord::loadSaved(db, UploadKind::Trips);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(entries(saved.first()),
              (QStringList{QStringLiteral("1 7 30 I s7  l7 ?"), QStringLiteral("1 8 31 I    ?")}));
}

// A record saved now took its owner digests over the owner columns of now; one an earlier version
// saved (in a table without the column that says so) over those of then.
TEST(UploadRecord, ARecordKnowsWhichOwnerColumnsItsDigestsCover) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    UploadRecord(UploadKind::Assessments, QStringLiteral("Data")).save(db);
    EXPECT_FALSE(UploadRecord::loadSaved(db, UploadKind::Assessments).first().earlierOwnerDigests());
    db.exec(QStringLiteral("UPDATE UPLOADRECORD SET FORM = NULL"));
    EXPECT_TRUE(UploadRecord::loadSaved(db, UploadKind::Assessments).first().earlierOwnerDigests());
}

// A record names the server and database, not the account; one an earlier version saved names the
// account after them and means the same server and database.
TEST(UploadServerState, TheServerAndDatabaseWhateverAccount) {
    const QString current = QStringLiteral("db7:3306/vaktavlen_dk001");
    EXPECT_TRUE(UploadServerState::sameServer(current, current));
    EXPECT_TRUE(UploadServerState::sameServer(current + QStringLiteral("/vak@%"), current));
    EXPECT_TRUE(UploadServerState::sameServer(current + QStringLiteral("/anden@localhost"), current));
    EXPECT_FALSE(UploadServerState::sameServer(QStringLiteral("db7:3306/vaktavlen_dk002"), current));
    EXPECT_FALSE(UploadServerState::sameServer(QStringLiteral("db7:3306/vaktavlen_dk001_test/vak@%"), current));
    EXPECT_FALSE(UploadServerState::sameServer(QStringLiteral("db8:3306/vaktavlen_dk001/vak@%"), current));
    EXPECT_EQ(UploadServerState::describe(current), QStringLiteral("serveren db7:3306, database vaktavlen_dk001"));
    EXPECT_EQ(UploadServerState::describe(current + QStringLiteral("/vak@%")),
              QStringLiteral("serveren db7:3306, database vaktavlen_dk001"));
}

TEST(UploadRecord, ApplyWritesTheWebIdsAsTheLocalCommitWould) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    const qint64 trip = local.addTrip({});
    const qint64 observation = local.addObservation(trip, {});
    db.exec(QStringLiteral("UPDATE fugledata_Data SET MARKERING = 'UPL'"));
    LocalInstallation::Assessment second, third;
    second.artNr = Species2;
    third.lokNr = Locality2;
    const qint64 marked = local.addAssessment({}), plain = local.addAssessment(second);
    const qint64 gone = local.addAssessment(third);
    db.exec(QStringLiteral("UPDATE ynglepar_Data SET ypweb_id = -40 WHERE id = :I"), {{QStringLiteral("I"), marked}});

    UploadRecord record(UploadKind::Trips, QStringLiteral("Data"));
    record.setWebId(UploadTarget::Trip, trip, 31, true);
    record.setWebId(UploadTarget::Observation, observation, 32, true);
    // Found on the server by its key.
    record.setWebId(UploadTarget::Assessment, plain, 33, false);
    record.setWebId(UploadTarget::Assessment, marked, 41, true);
    record.deleteLocal(UploadTarget::Assessment, gone);
    // The rows of a named database deleted since are not looked for.
    UploadRecord other(UploadKind::Trips, QStringLiteral("Slettet"));
    other.setWebId(UploadTarget::Trip, trip, 99, true);

    db.startTransaction();
    record.apply(db);
    other.apply(db);
    db.commit();
    EXPECT_EQ(local.rows(QStringLiteral("SELECT TURWEB_ID FROM turdata_Data")), QStringList{QStringLiteral("31")});
    EXPECT_EQ(local.rows(QStringLiteral("SELECT FUGLWEB_ID, MARKERING FROM fugledata_Data")),
              QStringList{QStringLiteral("32|")});
    // A row marked for deletion on the server meanwhile stays marked, under its new id.
    EXPECT_EQ(local.rows(QStringLiteral("SELECT id, ypweb_id FROM ynglepar_Data ORDER BY id")),
              (QStringList{QStringLiteral("%1|-41").arg(marked), QStringLiteral("%1|33").arg(plain)}));
}

// A row whose web id changed after the record was made (a download gave it the server's) keeps it;
// one still as it was gets the record's, and a row marked for deletion since stays marked under it.
TEST(UploadRecord, ApplyLeavesAWebIdGivenSince) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    const qint64 trip = local.addTrip({});
    const qint64 kept = local.addObservation(trip, {});
    const qint64 given = local.addObservation(trip, {.artNr = Species2});
    const qint64 marked = local.addAssessment({});
    db.exec(QStringLiteral("UPDATE fugledata_Data SET FUGLWEB_ID = 77 WHERE OBSNR = :O"),
            {{QStringLiteral("O"), given}});
    db.exec(QStringLiteral("UPDATE ynglepar_Data SET ypweb_id = -40 WHERE id = :I"), {{QStringLiteral("I"), marked}});

    UploadRecord record(UploadKind::Trips, QStringLiteral("Data"));
    record.setWebId(UploadTarget::Observation, kept, 32, true);
    record.setWebId(UploadTarget::Observation, given, 33, true);
    record.setWebId(UploadTarget::Assessment, marked, 41, true);
    for (UploadRecord::Entry& e : record.entries())
        e.previousWebId = e.target == UploadTarget::Assessment ? QVariant(40) : QVariant(-1);
    db.startTransaction();
    record.apply(db);
    db.commit();
    EXPECT_EQ(local.rows(QStringLiteral("SELECT OBSNR, FUGLWEB_ID FROM fugledata_Data ORDER BY OBSNR")),
              (QStringList{QStringLiteral("%1|32").arg(kept), QStringLiteral("%1|77").arg(given)}));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT ypweb_id FROM ynglepar_Data")), QStringList{QStringLiteral("-41")});
}

// What waits for other servers, told by server and database: a record of an earlier version, which
// names the account too, counts with the others of its server and database.
TEST(HeldUploads, TheClosingMessageSaysHowManyRowsWaitAndWhere) {
    HeldUploads held;
    EXPECT_EQ(held.closingText(QStringLiteral("De ønskede data er uploadet")),
              QStringLiteral("De ønskede data er uploadet"));
    held.add(QStringLiteral("db7:3306/vaktavlen_dk001"), HeldUploads::Noun::Observation, 2);
    held.add(QStringLiteral("db7:3306/vaktavlen_dk001/vak@%"), HeldUploads::Noun::Observation);
    HeldUploads assessments;
    assessments.add(QStringLiteral("db7:3306/vaktavlen_dk001"), HeldUploads::Noun::Assessment);
    held.add(assessments);
    EXPECT_EQ(held.closingText(QStringLiteral("De ønskede data er uploadet")),
              QStringLiteral("De ønskede data er uploadet, bortset fra 3 observationer og 1 bestandsvurdering, der "
                             "venter på serveren db7:3306, database vaktavlen_dk001.\r\n\r\nEn tidligere upload "
                             "dertil er ikke afsluttet. De bliver ikke uploadet, før der igen uploades til den server "
                             "og database."));
    held.add(QStringLiteral("db8:3307/vaktavlen_dk002"), HeldUploads::Noun::Count);
    EXPECT_EQ(held.closingText(QStringLiteral("Tællingerne er nu uploadet")),
              QStringLiteral("Tællingerne er nu uploadet, bortset fra 3 observationer og 1 bestandsvurdering, der "
                             "venter på serveren db7:3306, database vaktavlen_dk001, og 1 tælling, der venter på "
                             "serveren db8:3307, database vaktavlen_dk002.\r\n\r\nTidligere uploads dertil er ikke "
                             "afsluttet. De bliver ikke uploadet, før der igen uploades til de servere og databaser."));
    EXPECT_EQ(held.logLines(),
              (QStringList{QStringLiteral("-3 observationer og 1 bestandsvurdering venter på serveren db7:3306, "
                                          "database vaktavlen_dk001 (en tidligere upload dertil er ikke afsluttet)"),
                           QStringLiteral("-1 tælling venter på serveren db8:3307, database vaktavlen_dk002 (en "
                                          "tidligere upload dertil er ikke afsluttet)")}));
}

// An observation changed since gets the mark "UPL" with its web id; the uploaded observations of a trip
// changed since get it too. A breeding record changed since gets its web id alone.
TEST(UploadRecord, ApplyMarksRowsChangedSince) {
    LocalInstallation local;
    vak::Database& db = local.dm().LocalDatabase;
    LocalInstallation::Trip later;
    later.dato = QDate(2024, 5, 18);
    const qint64 trip = local.addTrip({}), changedTrip = local.addTrip(later);
    const qint64 changed = local.addObservation(trip, {});
    const qint64 plain = local.addObservation(trip, {.artNr = Species2});
    const qint64 first = local.addObservation(changedTrip, {});
    const qint64 second = local.addObservation(changedTrip, {.artNr = Species2});
    const qint64 record = local.addBreedingRecord(trip, Species1, 1, 2);

    UploadRecord uploaded(UploadKind::Trips, QStringLiteral("Data"));
    uploaded.setWebId(UploadTarget::Observation, changed, 31, true);
    uploaded.setWebId(UploadTarget::Observation, plain, 32, true);
    uploaded.setWebId(UploadTarget::Observation, first, 33, true);
    uploaded.setWebId(UploadTarget::Observation, second, 34, true);
    uploaded.setWebId(UploadTarget::Trip, changedTrip, 35, true);
    uploaded.setWebId(UploadTarget::BreedingRecord, record, 36, true);
    for (UploadRecord::Entry& e : uploaded.entries())
        e.changed = e.localKey == changed || e.target == UploadTarget::Trip || e.target == UploadTarget::BreedingRecord;
    db.startTransaction();
    uploaded.apply(db);
    db.commit();
    EXPECT_EQ(local.rows(QStringLiteral("SELECT FUGLWEB_ID, MARKERING FROM fugledata_Data ORDER BY OBSNR")),
              (QStringList{QStringLiteral("31|UPL"), QStringLiteral("32|"), QStringLiteral("33|UPL"),
                           QStringLiteral("34|UPL")}));
    EXPECT_EQ(local.rows(QStringLiteral("SELECT YNGLEWEB_ID FROM yngledata_Data")), QStringList{QStringLiteral("36")});
}

} // namespace
