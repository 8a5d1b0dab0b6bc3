// The local record of an upload: saved and read back whole, and written to the local rows as the
// local commit would have written it.
#include "exchange/upload/UploadRecord.h"
#include "tests/exchange/LocalInstallation.h"

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

QStringList entries(const UploadRecord& record) {
    QStringList lines;
    for (const UploadRecord::Entry& e : record.entries())
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(int(e.target))
                     .arg(e.localKey)
                     .arg(e.serverId)
                     .arg(e.deletion   ? QLatin1Char('D')
                          : e.inserted ? QLatin1Char('I')
                                       : QLatin1Char('F'))
                     .arg(e.serverDigest, e.localDigest);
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
    // Each row keeps its own digests, also where its ids run on from the row before.
    int n = 0;
    for (UploadRecord::Entry& e : record.entries())
        if (!e.deletion && n++ % 2 == 0) {
            e.serverDigest = QStringLiteral("s%1").arg(e.localKey);
            e.localDigest = QStringLiteral("l%1").arg(e.localKey);
        }
    record.save(db);
    UploadRecord(UploadKind::Assessments, QStringLiteral("Data")).save(db);

    const QList<UploadRecord> saved = UploadRecord::loadSaved(db, UploadKind::Trips);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(entries(saved.first()), entries(record));
    EXPECT_EQ(saved.first().databaseName(), QStringLiteral("Data"));
    EXPECT_TRUE(saved.first().claims(UploadTarget::Observation, 105));
    EXPECT_FALSE(saved.first().claims(UploadTarget::Trip, 105));

    saved.first().dropSaved(db);
    EXPECT_TRUE(UploadRecord::loadSaved(db, UploadKind::Trips).isEmpty());
    EXPECT_EQ(UploadRecord::loadSaved(db, UploadKind::Assessments).size(), 1);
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

} // namespace
