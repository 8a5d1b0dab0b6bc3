// Breeding numbers kept in observations moved into breeding records, on real named databases.
#include "entry/import/BreedingRecordConversion.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "tests/exchange/LocalInstallation.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Each test gets its own LocalInstallation with one trip in the Data database, and observation()
// files rows under that trip unless it is given another.
class BreedingConversionTest : public ::testing::Test {
protected:
    BreedingConversionTest() { m_trip = m_local.addTrip({}); }

    // Inserts one observation into fugledata_<database> with NOTER 'rede' and the owner's USERID.
    // Those values reappear in every record the conversion makes, which is why the expected
    // strings end in "rede|…|5001". A negative turId means the fixture's trip; a row for another
    // database needs that database's own trip.
    qint64 observation(const QString& artNr, int antal, const QString& adf, const QVariant& yngleMin,
                       const QVariant& yngleMax, const QString& database = QStringLiteral("Data"), qint64 turId = -1,
                       const QString& alder = QStringLiteral("-")) {
        m_local.dm().LocalDatabase.exec(
            QStringLiteral("INSERT INTO fugledata_%1 (TURID, ARTNR, ANTAL, ADF, ALDER, YNGLEMIN, YNGLEMAX, NOTER, "
                           "USERID) VALUES (:TURID, :ARTNR, :ANTAL, :ADF, :ALDER, :YMIN, :YMAX, 'rede', :USERID)")
                .arg(database),
            {{QStringLiteral("TURID"), turId < 0 ? m_trip : turId},
             {QStringLiteral("ARTNR"), artNr},
             {QStringLiteral("ANTAL"), antal},
             {QStringLiteral("ADF"), adf},
             {QStringLiteral("ALDER"), alder},
             {QStringLiteral("YMIN"), yngleMin},
             {QStringLiteral("YMAX"), yngleMax},
             {QStringLiteral("USERID"), OwnerId}});
        // The highest OBSNR is taken as the row just inserted, and the tests compare later rows
        // against that number.
        return m_local.value(QStringLiteral("SELECT MAX(OBSNR) FROM fugledata_%1").arg(database)).toLongLong();
    }
    // Each row comes back as one string joined with '|', with SQL null shown as "null", as the
    // expectations below show.
    QStringList observations(const QString& database = QStringLiteral("Data")) {
        return m_local.rows(
            QStringLiteral("SELECT OBSNR, ADF, YNGLEMIN, YNGLEMAX FROM fugledata_%1 ORDER BY OBSNR").arg(database));
    }
    // Ordered by id, so the expected records are listed by id; the columns line up field for field
    // with the expected strings.
    QStringList records(const QString& database = QStringLiteral("Data")) {
        return m_local.rows(QStringLiteral("SELECT turid, artnr, ypmin, ypmax, adf, noter, metode, yhemmelig, "
                                           "yngleweb_id, userid FROM yngledata_%1 ORDER BY id")
                                .arg(database));
    }

    LocalInstallation m_local;
    // Filled in the constructor and used by observation() whenever turId is negative.
    qint64 m_trip = 0;
};

// Cases traced: count 3 with YF B and 2..4 gives record YP B 2..4, and the observation keeps YF B
// with both numbers set to 0. The count-0 row also gives a record but is gone from fugledata
// afterwards. YP S moves and becomes YF S. Code "-" with 0..3 moves too. Rows with 0..0 or
// null..null give no record and keep their values.
TEST_F(BreedingConversionTest, BreedingNumbersBecomeRecordsAndTheObservationsAreCleaned) {
    const qint64 kept = observation(Species1, 3, QStringLiteral("YF B"), 2, 4);
    observation(Species2, 0, QStringLiteral("YF B"), 2, 4);
    const qint64 coded = observation(Species1, 1, QStringLiteral("YP S"), 1, 1);
    const qint64 plain = observation(Species2, 5, QStringLiteral("-"), 0, 3);
    const qint64 none = observation(Species1, 7, QStringLiteral("YF C"), 0, 0);
    const qint64 empty = observation(Species2, 7, QStringLiteral("R"), QVariant(), QVariant());

    // An empty list means no row had to be reported.
    EXPECT_EQ(TransferBreedingPairs(m_local.dm(), QStringLiteral("Data")), QStringList());

    const QString trip = QString::number(m_trip);
    EXPECT_EQ(records(),
              QStringList({trip + "|01020|2|4|YP B|rede|0|false|-1|5001", trip + "|05110|2|4|YP B|rede|0|false|-1|5001",
                           trip + "|01020|1|1|YP S|rede|0|false|-1|5001", trip + "|05110|0|3|-|rede|0|false|-1|5001"}));
    const auto row = [](qint64 obsNr, const char* rest) { return QString::number(obsNr) + QLatin1String(rest); };
    EXPECT_EQ(observations(), QStringList({row(kept, "|YF B|0|0"), row(coded, "|YF S|0|0"), row(plain, "|-|0|0"),
                                           row(none, "|YF C|0|0"), row(empty, "|R|null|null")}));
    // The check needs only the column's index to be 0 or more.
    EXPECT_GE(m_local.dm()
                  .LocalDatabase.tableDef(QStringLiteral("fugledata_Data"))
                  .columnIndex(QStringLiteral("YOBS_STATUS")),
              0);

    // Nothing is left to move.
    EXPECT_EQ(TransferBreedingPairs(m_local.dm(), QString()), QStringList());
    // An empty name covers every database, and the rows already moved are not moved a second time.
    EXPECT_EQ(records().size(), 4);
}

// Database B gets its own tables and its own trip, so each database holds one convertible
// observation.
TEST_F(BreedingConversionTest, ANameSelectsItsDatabaseAndNoNameSelectsEvery) {
    m_local.dm().CreateDatabaseTables(QStringLiteral("B"));
    m_local.dm().LocalDatabase.exec(QStringLiteral("INSERT INTO turdata_B (OBSER_KODE, DATO, LOKNR, OBSERID) "
                                                   "VALUES ('EJER', '2024-06-01', 101002, 5001)"));
    const qint64 tripB = m_local.value(QStringLiteral("SELECT MAX(TURID) FROM turdata_B")).toLongLong();
    observation(Species1, 2, QStringLiteral("YF A"), 1, 2, QStringLiteral("B"), tripB);
    observation(Species2, 2, QStringLiteral("YF A"), 3, 4);

    // Naming B converts only B; Data's observation is left as it was.
    EXPECT_EQ(TransferBreedingPairs(m_local.dm(), QStringLiteral("B")), QStringList());
    EXPECT_EQ(records(QStringLiteral("B")).size(), 1);
    EXPECT_TRUE(records().isEmpty());

    // With no name, Data is converted as well, and B's record is not added again.
    EXPECT_EQ(TransferBreedingPairs(m_local.dm(), QString()), QStringList());
    EXPECT_EQ(records(QStringLiteral("B")).size(), 1);
    EXPECT_EQ(records().size(), 1);
}

// first moves normally. twin repeats its breeding record and is refused. clash would become YF X
// and equal plain. Refused rows keep their code and numbers; plain, at 0..0, never needed moving.
TEST_F(BreedingConversionTest, RowsThatCannotBeMovedAreListedOnceUnderOneHeaderAndLeftAsTheyWere) {
    const qint64 first = observation(Species1, 1, QStringLiteral("YF B"), 1, 2);
    // The same breeding record again: the breeding table's key refuses it.
    const qint64 twin =
        observation(Species1, 1, QStringLiteral("YF B"), 3, 4, QStringLiteral("Data"), -1, QStringLiteral("AD"));
    // Rewriting the code would make the observation equal to one that is there already.
    const qint64 plain = observation(Species2, 1, QStringLiteral("YF X"), 0, 0);
    const qint64 clash = observation(Species2, 2, QStringLiteral("YP X"), 1, 1);

    // One report line per refused row: %1 takes the species and %2 the OBSNR. Date, locality and
    // observer come from the fixture's trip.
    const QString line =
        QStringLiteral("FUGLEDATA_Data.dat:    Dato:17-05-2024 Loknr:101001 Obser:EJER Art:%1   id:(%2)");
    // The report has a header and a blank line, one line per refused row, then a blank line and a
    // closing note.
    EXPECT_EQ(
        TransferBreedingPairs(m_local.dm(), QString()),
        QStringList({"Følgende kunne ikke konverteres og bør behandles manuelt:", "", line.arg(Species1).arg(twin),
                     line.arg(Species2).arg(clash), "", "Kontakt evt. programmøren for hjælp til retelserne"}));

    const QString trip = QString::number(m_trip);
    EXPECT_EQ(records(), QStringList({trip + "|01020|1|2|YP B|rede|0|false|-1|5001"}));
    const auto row = [](qint64 obsNr, const char* rest) { return QString::number(obsNr) + QLatin1String(rest); };
    EXPECT_EQ(observations(), QStringList({row(first, "|YF B|0|0"), row(twin, "|YF B|3|4"), row(plain, "|YF X|0|0"),
                                           row(clash, "|YP X|1|1")}));
}

TEST_F(BreedingConversionTest, TheDatabaseTheProgramHasOpenIsConverted) {
    // The observation in the program folder's Data stays as it is when the program works elsewhere.
    const qint64 obsNr = observation(Species1, 3, QStringLiteral("YF B"), 2, 4);
    // The tables reading the database are closed before the database itself. The file is then
    // copied elsewhere and the copy is opened with the same System folder.
    TVakDataModule& dm = m_local.dm();
    dm.tblSystem->close();
    dm.tblObser->close();
    dm.LocalDatabase.close();
    vaktest::ScratchDir elsewhere;
    QFile::copy(dm.ProgramFolder + QStringLiteral("Data/vaktavle.db"),
                elsewhere.path() + QStringLiteral("/vaktavle.db"));
    dm.LocalDatabase.open(elsewhere.path(), dm.ProgramFolder + QStringLiteral("System"));

    // Only the open copy is converted: one record there and the observation cleaned.
    EXPECT_EQ(TransferBreedingPairs(dm, QString()), QStringList());
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(observations(), QStringList({QString::number(obsNr) + QStringLiteral("|YF B|0|0")}));

    dm.LocalDatabase.close();
    // Back in the program folder's Data, neither table has changed.
    dm.LocalDatabase.open(dm.ProgramFolder + QStringLiteral("Data"), dm.ProgramFolder + QStringLiteral("System"));
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(observations(), QStringList({QString::number(obsNr) + QStringLiteral("|YF B|2|4")}));
}

} // namespace
