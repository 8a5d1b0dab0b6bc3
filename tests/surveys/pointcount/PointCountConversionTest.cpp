// The conversion of a stored point count into trips and observations, on a real installation.
#include "surveys/pointcount/PointCountConversion.h"
#include "tests/support/TestSupport.h"

#include "core/datamodule/DataModuleU.h"
#include "platform/db/DbError.h"
#include "platform/db/MemTable.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QTime>

#include <gtest/gtest.h>

namespace {

using surveytest::AssessmentFixture;

using vaktest::row;

// A route of 10 points at three localities, and one count of it on 10 May 2024:
//   101010 Amager Fælled: points 1, 4, 7    Gråand P1:3 + P4:2, Skarv P7:0
//   202020 Vejlerne:      points 2, 3, 5, 6 Vibe P2:1
//   12345 Kort nummer:    points 8, 9, 10   Vibe P9:4
class PointCountConversionTest : public ::testing::Test {
protected:
    // Point numbers map to localities through the array below, in the layout given above; points[]
    // keeps the PKTPUNKT row id for each route number.
    void SetUp() override {
        vak::Database& db = fx.dm->LocalDatabase;
        db.insertRow(QStringLiteral("ADF"), row({{"KODE", "R"}, {"KODENR", 30}}));
        db.insertRow(QStringLiteral("ALDER"), row({{"KODE", "-"}, {"KODENR", 1}}));
        db.insertRow(QStringLiteral("DRAGT"), row({{"KODE", "-"}, {"KODENR", 1}}));
        for (vak::LocalTable* t : {fx.dm->tblAdf, fx.dm->tblAlder, fx.dm->tblDragt})
            t->refresh();
        const qint64 route =
            db.insertRow(QStringLiteral("PKTRUTE"), row({{"RuteNavn", "Fælledruten"}, {"Season", "Y"}}));
        // Entry number - 1 is the locality of that route point, so points 1, 4 and 7 are at
        // 101010.
        const int localities[] = {101010, 202020, 202020, 101010, 202020, 202020, 101010, 12345, 12345, 12345};
        for (int number = 1; number <= 10; ++number)
            points[number] =
                int(db.insertRow(QStringLiteral("PKTPUNKT"),
                                 row({{"RuteID", route}, {"Nummer", number}, {"LokNr", localities[number - 1]}})));
        // Transfered starts false, so PrepareTransfer does not ask before a first transfer.
        count = int(db.insertRow(QStringLiteral("PKTTAELLING"), row({{"RuteID", route},
                                                                     {"Dato", QDate(2024, 5, 10)},
                                                                     {"StartTid", QTime(6, 30)},
                                                                     {"SlutTid", QTime(8, 15)},
                                                                     {"Skydaekke", 3},
                                                                     {"Nedboer", 0},
                                                                     {"Vindstyrke", 4},
                                                                     {"Sigt", 5000},
                                                                     {"Transfered", false}})));
        // Point 7 carries a 0 count, and points 3, 5, 6, 8 and 10 carry none; both cases test how
        // rows and trips are formed without numbers.
        observe(1, "01860", 3);
        observe(4, "01860", 2);
        observe(7, "00720", 0);
        observe(2, "04930", 1);
        observe(9, "04930", 4);
    }

    // Turns a route point number into its row id through points[], so the calls read like the
    // layout above.
    void observe(int point, const char* species, int number) {
        fx.dm->LocalDatabase.insertRow(
            QStringLiteral("PKTOBS"),
            row({{"PunktID", points[point]}, {"TaellingID", count}, {"ArtNr", species}, {"Antal", number}}));
    }

    // Keys each row by the upper-cased column name, so lookups such as "TURID" match whatever case
    // the database reports.
    QList<QVariantMap> rows(const QString& sql) {
        const vak::ResultSet result = fx.dm->LocalDatabase.query(sql);
        QList<QVariantMap> list;
        for (int r = 0; r < result.rows.size(); ++r) {
            QVariantMap values;
            for (int c = 0; c < result.columns.size(); ++c)
                values.insert(result.columns[c].name.toUpper(), result.rows[r].value(c));
            list.append(values);
        }
        return list;
    }
    // The trips of the transfer (the fixture's own trips are method 1 and 9).
    QList<QVariantMap> newTrips() {
        return rows(QStringLiteral("SELECT * FROM ") + fx.dm->QuotedTableName(tkTurData) +
                    QStringLiteral(" WHERE METODE = 8 ORDER BY TURID"));
    }
    QList<QVariantMap> observationsOf(const QVariant& trip) {
        return rows(QStringLiteral("SELECT * FROM ") + fx.dm->QuotedTableName(tkFugleData) +
                    QStringLiteral(" WHERE TURID = ") + QString::number(trip.toInt()) +
                    QStringLiteral(" ORDER BY ARTNR"));
    }
    // The flag is read with SQL rather than through the conversion; an empty result gives an empty
    // map and so false.
    bool transferred() {
        return rows(QStringLiteral("SELECT TRANSFERED FROM PKTTAELLING WHERE TAELLINGID = ") + QString::number(count))
            .value(0)
            .value(QStringLiteral("TRANSFERED"))
            .toBool();
    }
    // Counts every bird row, the fixture's own included, so callers compare against a count taken
    // earlier.
    int observationCount() {
        return rows(QStringLiteral("SELECT COUNT(*) AS N FROM ") + fx.dm->QuotedTableName(tkFugleData))
            .value(0)
            .value(QStringLiteral("N"))
            .toInt();
    }
    // Moves the conversion's table to the species row.
    vak::MemTable& speciesRow(const char* species) {
        // EXPECT is used because ASSERT cannot be used in a function that returns a value; if the
        // row is missing, the table stays on its previous record.
        vak::MemTable& table = *conversion.Table();
        EXPECT_TRUE(table.locate(QStringLiteral("ARTNR"), QString::fromLatin1(species)));
        return table;
    }
    int value(const char* species, const char* field) {
        return speciesRow(species).fieldByName(QLatin1String(field))->asInteger();
    }

    AssessmentFixture fx;
    // Declared after fx, so the data module it binds to exists when it is built.
    TPktConversion conversion{*fx.dm};
    // Eleven entries let route numbers 1 to 10 index directly; entry 0 is unused.
    int points[11] = {};
    int count = 0;
};

TEST_F(PointCountConversionTest, PreparesOneRowPerSpeciesWithAPairOfColumnsPerLocality) {
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    vak::MemTable& table = *conversion.Table();
    // Each locality gets a number column and a "<LokNr>_<name>" column, in numeric locality order
    // (12345 first), with Total last.
    EXPECT_EQ(table.fieldNames(), QStringList({"ARTNR", "ARTNAVN", "12345", "12345_Kort nummer", "101010",
                                               "101010_Amager Fælled", "202020", "202020_Vejlerne", "Total"}));
    // One row per species, 01860, 04930 and 00720; the species counted only as 0 still gets its
    // row.
    EXPECT_EQ(table.recordCount(), 3);
    // The text column's label drops the locality number and the underscore.
    EXPECT_EQ(table.fieldByName(QStringLiteral("101010_Amager Fælled"))->displayLabel(),
              QStringLiteral("Amager Fælled"));
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Total"))->readOnly());
    EXPECT_EQ(conversion.LocalityTotals().size(), 3);

    EXPECT_EQ(speciesRow("01860").fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Gråand"));
    // The number column sums points 1 and 4 (3 + 2 = 5), while the text column lists each point as
    // "P<number>:<count>".
    EXPECT_EQ(value("01860", "101010"), 5);
    EXPECT_EQ(speciesRow("01860").fieldByName(QStringLiteral("101010_Amager Fælled"))->asString(),
              QStringLiteral("P1:3 + P4:2"));
    // A locality where the species was not seen stays null, not 0.
    EXPECT_TRUE(speciesRow("01860").fieldByName(QStringLiteral("202020"))->isNull());
    EXPECT_EQ(value("04930", "202020"), 1);
    EXPECT_EQ(value("04930", "12345"), 4);
    // The total adds the localities: 1 at 202020 plus 4 at 12345 gives 5.
    EXPECT_EQ(value("04930", "Total"), 5);
    EXPECT_EQ(speciesRow("00720").fieldByName(QStringLiteral("101010_Amager Fælled"))->asString(),
              QStringLiteral("P7:0"));
    EXPECT_EQ(value("00720", "Total"), 0);

    // PrepareTransfer also fills Weather from the count: times as "HH:mm" text and the numbers as
    // text, so Nedboer 0 becomes Maengde "0".
    const TPktTransferWeather& w = conversion.Weather;
    EXPECT_EQ(w.Dato, QDate(2024, 5, 10));
    EXPECT_EQ(w.TidFra, QStringLiteral("06:30"));
    EXPECT_EQ(w.TidTil, QStringLiteral("08:15"));
    EXPECT_EQ(w.Skydaekke, 3);
    EXPECT_EQ(w.Vindstyrke, QStringLiteral("4"));
    EXPECT_EQ(w.Maengde, QStringLiteral("0"));
    EXPECT_EQ(w.Sigt, QStringLiteral("5000"));
}

TEST_F(PointCountConversionTest, CloudCoverPicksItsEntry) {
    struct Case {
        QVariant stored;
        int entry;
    };
    // A null value gives entry 0, 0 and the out-of-range 9 give -1 (no entry), and 8 keeps 8.
    for (const Case& c : {Case{QVariant(), 0}, Case{0, -1}, Case{8, 8}, Case{9, -1}}) {
        // There is only one count row, so the UPDATE without WHERE changes just it.
        fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET Skydaekke = :S"),
                                  vak::Params{{QStringLiteral("S"), c.stored}});
        // Reloads only the weather; the table is not rebuilt.
        conversion.LoadCountWeather(count);
        EXPECT_EQ(conversion.Weather.Skydaekke, c.entry) << c.stored.toString().toStdString();
    }
}

TEST_F(PointCountConversionTest, TransfersOneTripPerLocalityWithTheWeatherAndMarksTheCount) {
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    // Fields set after PrepareTransfer are the ones the transfer writes; direction and
    // precipitation are set by entry index, as the combo boxes would set them.
    conversion.Weather.Medobser = QStringLiteral("Hans Hansen");
    conversion.Weather.Vindretning = 5; // Ø
    conversion.Weather.Temperatur = QStringLiteral("-2");
    conversion.Weather.Nedboer = 4; // Sne
    fx.answer({vak::mrYes});
    ASSERT_TRUE(conversion.ActTransferExecute());
    // Exactly two prompts: the question naming the active database, then the completion message.
    EXPECT_EQ(fx.prompts.texts(),
              QStringList({QStringLiteral("Skal observationerne overføres til den aktive database (") +
                               fx.dm->ActiveDatabaseName + QStringLiteral(")?"),
                           QStringLiteral("Observationerne er overført")}));
    EXPECT_TRUE(transferred());

    // Skarv counted 0 at Amager Fælled makes no observation.
    const QList<QVariantMap> trips = newTrips();
    ASSERT_EQ(trips.size(), 3);
    // Trips are created in the table's locality order, so TURID order gives 12345, 101010, 202020.
    const int localities[] = {12345, 101010, 202020};
    const QList<QStringList> species = {{"04930"}, {"01860"}, {"04930"}};
    const QList<QList<int>> numbers = {{4}, {5}, {1}};
    for (int i = 0; i < 3; ++i) {
        const QVariantMap& trip = trips[i];
        EXPECT_EQ(trip.value("LOKNR").toInt(), localities[i]);
        EXPECT_EQ(trip.value("DATO").toDate(), QDate(2024, 5, 10));
        EXPECT_EQ(trip.value("TIDFRA").toString(), QStringLiteral("06:30"));
        EXPECT_EQ(trip.value("TIDTIL").toString(), QStringLiteral("08:15"));
        // Observer id and code come from the fixture, not from the count.
        EXPECT_EQ(trip.value("OBSERID").toInt(), AssessmentFixture::OwnerId);
        EXPECT_EQ(trip.value("OBSER_KODE").toString(), QStringLiteral("ABC"));
        EXPECT_EQ(trip.value("MEDOBSER").toString(), QStringLiteral("Hans Hansen"));
        EXPECT_EQ(trip.value("VINDRETNING").toString(), QStringLiteral("Ø"));
        EXPECT_EQ(trip.value("VINDSTYRKE").toInt(), 4);
        EXPECT_EQ(trip.value("SKYDAEKKE").toInt(), 3);
        EXPECT_EQ(trip.value("TEMPERATUR").toInt(), -2);
        EXPECT_EQ(trip.value("NEDBOERTYPE").toString(), QStringLiteral("Sne"));
        // NEDBOER comes from the count's Nedboer 0, while NEDBOERTYPE comes from the chosen entry.
        EXPECT_EQ(trip.value("NEDBOER").toInt(), 0);
        EXPECT_EQ(trip.value("SIGTBARHED").toInt(), 5000);
        const QList<QVariantMap> observations = observationsOf(trip.value("TURID"));
        ASSERT_EQ(observations.size(), species[i].size());
        for (int o = 0; o < observations.size(); ++o) {
            EXPECT_EQ(observations[o].value("ARTNR").toString(), species[i][o]);
            EXPECT_EQ(observations[o].value("ANTAL").toInt(), numbers[i][o]);
            // "R" and "-" are the codes seeded in SetUp.
            EXPECT_EQ(observations[o].value("ADF").toString(), QStringLiteral("R"));
            for (const char* code : {"SEX", "ALDER", "DRAGT"})
                EXPECT_EQ(observations[o].value(code).toString(), QStringLiteral("-"));
            EXPECT_EQ(observations[o].value("USERID").toInt(), AssessmentFixture::OwnerId);
        }
    }
    // FirstTripId is the lowest TURID the transfer created.
    EXPECT_EQ(conversion.FirstTripId(), trips.first().value("TURID").toInt());
}

TEST_F(PointCountConversionTest, AnEditedTotalChangesTheRowTotalAndIsTransferred) {
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    vak::MemTable& table = speciesRow("01860");
    // Total is recomputed on each setValue before the post: 7, then 7 + 2 = 9.
    table.edit();
    table.fieldByName(QStringLiteral("101010"))->setValue(7);
    EXPECT_EQ(table.fieldByName(QStringLiteral("Total"))->asInteger(), 7);
    table.fieldByName(QStringLiteral("202020"))->setValue(2);
    EXPECT_EQ(table.fieldByName(QStringLiteral("Total"))->asInteger(), 9);
    table.post();
    // Editing the row does not leave Total writable.
    EXPECT_TRUE(table.fieldByName(QStringLiteral("Total"))->readOnly());

    fx.answer({vak::mrYes});
    ASSERT_TRUE(conversion.ActTransferExecute());
    const QList<QVariantMap> trips = newTrips();
    ASSERT_EQ(trips.size(), 3);
    // trips[1] is 101010 and trips[2] is 202020; Vejlerne now gets the edited 01860 value 2 next
    // to 04930, in ARTNR order.
    const QList<QVariantMap> amager = observationsOf(trips[1].value("TURID"));
    ASSERT_EQ(amager.size(), 1);
    EXPECT_EQ(amager[0].value("ANTAL").toInt(), 7);
    const QList<QVariantMap> vejlerne = observationsOf(trips[2].value("TURID"));
    ASSERT_EQ(vejlerne.size(), 2);
    EXPECT_EQ(vejlerne[0].value("ARTNR").toString(), QStringLiteral("01860"));
    EXPECT_EQ(vejlerne[0].value("ANTAL").toInt(), 2);
}

TEST_F(PointCountConversionTest, AFailureOnALaterTripWritesNothing) {
    // A trip on Vejlerne with the count's date, times and observer: the third trip breaks the unique index.
    fx.dm->LocalDatabase.insertRow(QStringLiteral("turdata_Data"), row({{"TURID", 50},
                                                                        {"OBSER_KODE", "ABC"},
                                                                        {"DATO", QDate(2024, 5, 10)},
                                                                        {"TIDFRA", "06:30"},
                                                                        {"TIDTIL", "08:15"},
                                                                        {"LOKNR", 202020},
                                                                        {"OBSERID", 7},
                                                                        {"METODE", 1}}));
    // Counted before the transfer, because the fixture already holds bird rows.
    const int observationsBefore = observationCount();
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    fx.answer({vak::mrYes});
    // The database error comes out of ActTransferExecute as an exception, not as a false return;
    // reaching FAIL means no error was raised.
    try {
        conversion.ActTransferExecute();
        FAIL() << "no error";
    } catch (const vak::DbError& e) {
        EXPECT_EQ(e.code(), vak::KeyViolationCode);
    }
    // The whole transfer is undone: the first two trips are gone too, the count is not marked,
    // FirstTripId is back to 0, no completion message is shown, and neither table is left in edit
    // mode.
    EXPECT_TRUE(newTrips().isEmpty());
    EXPECT_EQ(observationCount(), observationsBefore);
    EXPECT_FALSE(transferred());
    EXPECT_EQ(conversion.FirstTripId(), 0);
    EXPECT_FALSE(fx.prompts.texts().contains(QStringLiteral("Observationerne er overført")));
    EXPECT_FALSE(fx.dm->tblTurData->isEditing());
    EXPECT_FALSE(fx.dm->tblFugleData->isEditing());

    // Once the obstacle is gone the same conversion goes through.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM \"turdata_Data\" WHERE TURID = 50"));
    fx.answer({vak::mrYes});
    ASSERT_TRUE(conversion.ActTransferExecute());
    EXPECT_EQ(newTrips().size(), 3);
    EXPECT_TRUE(transferred());
}

TEST_F(PointCountConversionTest, ATextInANumberBoxStopsTheTransferBeforeAnythingIsWritten) {
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    // A non-integer temperature raises an exception with the message below before any row is
    // written.
    conversion.Weather.Temperatur = QStringLiteral("mild");
    fx.answer({vak::mrYes});
    try {
        conversion.ActTransferExecute();
        FAIL() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("'mild' er ikke et gyldigt heltal."));
    }
    EXPECT_TRUE(newTrips().isEmpty());
    EXPECT_FALSE(transferred());
}

TEST_F(PointCountConversionTest, DecliningTheQuestionWritesNothing) {
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    fx.answer({vak::mrNo});
    // Answering No returns false and writes neither trips nor the flag.
    EXPECT_FALSE(conversion.ActTransferExecute());
    EXPECT_TRUE(newTrips().isEmpty());
    EXPECT_FALSE(transferred());
}

TEST_F(PointCountConversionTest, ACountWithoutNumbersMakesNoTripButIsMarkedTransferred) {
    // With every count at 0, no observation can be made, yet the count is still marked
    // transferred.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTOBS SET Antal = 0"));
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    fx.answer({vak::mrYes});
    ASSERT_TRUE(conversion.ActTransferExecute());
    EXPECT_TRUE(newTrips().isEmpty());
    EXPECT_TRUE(transferred());
    EXPECT_EQ(conversion.FirstTripId(), 0);
}

TEST_F(PointCountConversionTest, ATransferredCountAsksBeforeATransferAgain) {
    // A count already marked makes PrepareTransfer ask first; the question ends with a space and
    // is compared exactly.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET Transfered = TRUE"));
    const QString question = QStringLiteral(
        "Tællingen er allerede overført. Skal den overføres igen? (Vil medføre fejl ved overførslen, hvis ikke de "
        "tidligere overførte data er slettet forinden) ");
    fx.answer({vak::mrNo});
    // No makes PrepareTransfer return false; Yes prepares the same three species rows.
    EXPECT_FALSE(conversion.PrepareTransfer(count));
    EXPECT_EQ(fx.prompts.lastText(), question);
    fx.answer({vak::mrYes});
    EXPECT_TRUE(conversion.PrepareTransfer(count));
    EXPECT_EQ(conversion.Table()->recordCount(), 3);
}

TEST_F(PointCountConversionTest, NoCloudCoverChosenGivesTripsNone) {
    // A stored 0 loads as entry -1, and that is written to each trip as a null SKYDAEKKE.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET Skydaekke = 0"));
    ASSERT_TRUE(conversion.PrepareTransfer(count));
    fx.answer({vak::mrYes});
    ASSERT_TRUE(conversion.ActTransferExecute());
    const QList<QVariantMap> trips = newTrips();
    ASSERT_FALSE(trips.isEmpty());
    for (const QVariantMap& trip : trips)
        EXPECT_TRUE(trip.value("SKYDAEKKE").isNull());
}

} // namespace
