// Transfer of one-line entry rows into trips and observations, on a real installation: the grouping
// of rows into trips, reuse of existing trips, and failures that leave everything as it was.
#include "core/VakError.h"
#include "platform/db/Database.h"
#include "tests/core/EntryFixture.h"

#include <QDate>

#include <gtest/gtest.h>

using coretest::EntryFixture;

namespace {

// The three tables a transfer touches: rows are read from Entries and removed from it, while trips
// and observations are written to the other two.
const QString Trips = QStringLiteral("turdata_Data");
const QString Observations = QStringLiteral("fugledata_Data");
const QString Entries = QStringLiteral("dataentry_Data");

// A one-line entry row of observer 7 "ABC"; times and co-observers as given ("" = null).
QVariantMap entryRow(const QDate& date, const char* from, const char* to, int locality, const char* coObservers,
                     const char* species, int count) {
    // Observer 7 with code "ABC" is fixed, so rows of one case differ only in date, times,
    // locality and co-observers. ARTNR is kept as text, which keeps leading zeros such as "00123".
    QVariantMap row{{QStringLiteral("DATO"), date},
                    {QStringLiteral("LOKNR"), locality},
                    {QStringLiteral("OBSERID"), 7},
                    {QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
                    {QStringLiteral("ARTNR"), QString::fromLatin1(species)},
                    {QStringLiteral("ANTAL"), count}};
    // An empty text leaves the column out of the map, so the stored row has null there; the
    // EmptyTimes cases rely on this.
    auto optional = [&](const char* name, const char* text) {
        if (*text)
            row.insert(QLatin1String(name), QString::fromUtf8(text));
    };
    optional("TIDFRA", from);
    optional("TIDTIL", to);
    optional("MEDOBSER", coObservers);
    return row;
}

// An existing trip of the same observer with no MEDOBSER, so its co-observers column is null, and
// with its times stored exactly as given.
QVariantMap tripRow(const QDate& date, const char* from, const char* to, int locality) {
    return {{QStringLiteral("OBSER_KODE"), QStringLiteral("ABC")},
            {QStringLiteral("DATO"), date},
            {QStringLiteral("TIDFRA"), QString::fromLatin1(from)},
            {QStringLiteral("TIDTIL"), QString::fromLatin1(to)},
            {QStringLiteral("LOKNR"), locality},
            {QStringLiteral("OBSERID"), 7},
            {QStringLiteral("METODE"), 1}};
}

// Two dates, so that a change of date alone gives a different trip.
const QDate May2(2024, 5, 2);
const QDate May3(2024, 5, 3);

// Expected rows are the fixture's rows joined by '|', with a null column as an empty field, as in
// the trailing "|" of a trip without co-observers.
struct TransferCase {
    const char* name;
    QList<QVariantMap> existingTrips; // added after the fixture's trips 1 and 2
    QList<QVariantMap> entries;
    QStringList trips;        // trips after the fixture's two: "TURID|DATO|TIDFRA|TIDTIL|LOKNR|MEDOBSER"
    QStringList observations; // observations after the fixture's three: "TURID|ARTNR|SHORTCUT|ANTAL"
};

class TransferTest : public ::testing::TestWithParam<TransferCase> {
protected:
    // Delegates to the fixture's folder, which turns each result row into one '|'-joined string.
    QStringList rows(const QString& sql) const { return fx.folder.rows(sql); }
    // The fixture holds trips 1 and 2, so TURID > 2 selects trips added by the case and by the
    // transfer, in id order. A case's own existing trips therefore come first, from 3 on.
    QStringList newTrips() const {
        return rows(QStringLiteral("SELECT TURID, DATO, TIDFRA, TIDTIL, LOKNR, MEDOBSER FROM turdata_Data "
                                   "WHERE TURID > 2 ORDER BY TURID"));
    }
    // OBSNR > 3 skips the fixture's three observations. Ordering by OBSNR makes the expected list
    // follow the order of the entry rows.
    QStringList newObservations() const {
        return rows(QStringLiteral("SELECT TURID, ARTNR, SHORTCUT, ANTAL FROM fugledata_Data WHERE OBSNR > 3 "
                                   "ORDER BY OBSNR"));
    }

    // Each test gets a new fixture object, so every case starts from the same installation.
    EntryFixture fx;
};

TEST_P(TransferTest, GroupsRowsIntoTrips) {
    const TransferCase& c = GetParam();
    // Rows are inserted before open(), so the data module opens its tables on them.
    fx.insert(Trips, c.existingTrips);
    fx.insert(Entries, c.entries);
    auto dm = fx.open();

    dm->TransferDataEntry();

    EXPECT_EQ(newTrips(), c.trips);
    EXPECT_EQ(newObservations(), c.observations);
    // A successful transfer empties the entry table and leaves its dataset closed.
    EXPECT_EQ(fx.count(Entries), 0);
    EXPECT_FALSE(dm->tblDataEntry->isActive());
    // Every observation has the owner as its user.
    EXPECT_EQ(fx.count(Observations, QStringLiteral("USERID <> 4242")), 0);
    // On failure, the streamed message lists every prompt text, joined by '/'.
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('/')).toStdString();
}

// The lambda turns each case's name into its test name. In RowAfterAnotherTripFindsItsTripAgain,
// the third row goes back to trip 3 rather than making a trip 5. In DifferentCoObservers, the trip
// keeps "Bo" from its first row. In ShortTimeFinds, "8" and "093" match the stored 08:00 and
// 09:30, so no new trip is made. In OtherLocalityOrDate, the existing trip 3 gets no observation,
// and the rows make trips 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferTest,
    ::testing::Values(
        TransferCase{
            "SameTripKeyGivesOneTrip",
            {},
            {entryRow(May2, "08:00", "09:00", 101, "Bo", "00123", 1),
             entryRow(May2, "08:00", "09:00", 101, "Bo", "04560", 2),
             entryRow(May2, "08:00", "09:00", 101, "Bo", "12345", 3)},
            {QStringLiteral("3|2024-05-02|08:00|09:00|101|Bo")},
            {QStringLiteral("3|00123|SKARV|1"), QStringLiteral("3|04560|GRAAND|2"), QStringLiteral("3|12345|HUMLE|3")}},
        TransferCase{"ExistingTripIsReusedWhateverItsCoObservers",
                     {tripRow(May2, "08:00", "09:00", 101)},
                     {entryRow(May2, "08:00", "09:00", 101, "Bo", "00123", 1)},
                     {QStringLiteral("3|2024-05-02|08:00|09:00|101|")},
                     {QStringLiteral("3|00123|SKARV|1")}},
        TransferCase{
            "RowAfterAnotherTripFindsItsTripAgain",
            {},
            {entryRow(May2, "08:00", "09:00", 101, "", "00123", 1),
             entryRow(May3, "07:00", "08:00", 102, "", "00123", 2),
             entryRow(May2, "08:00", "09:00", 101, "", "04560", 3)},
            {QStringLiteral("3|2024-05-02|08:00|09:00|101|"), QStringLiteral("4|2024-05-03|07:00|08:00|102|")},
            {QStringLiteral("3|00123|SKARV|1"), QStringLiteral("4|00123|SKARV|2"), QStringLiteral("3|04560|GRAAND|3")}},
        TransferCase{"DifferentCoObserversMakeANewGroupButTheSameTrip",
                     {},
                     {entryRow(May2, "08:00", "09:00", 101, "Bo", "00123", 1),
                      entryRow(May2, "08:00", "09:00", 101, "Ib", "04560", 2)},
                     {QStringLiteral("3|2024-05-02|08:00|09:00|101|Bo")},
                     {QStringLiteral("3|00123|SKARV|1"), QStringLiteral("3|04560|GRAAND|2")}},
        TransferCase{"EmptyTimesFindATripAtMidnight",
                     {tripRow(May2, "00:00", "00:00", 101)},
                     {entryRow(May2, "", "", 101, "", "00123", 1)},
                     {QStringLiteral("3|2024-05-02|00:00|00:00|101|")},
                     {QStringLiteral("3|00123|SKARV|1")}},
        TransferCase{"EmptyTimesOfANewTripBecomeMidnight",
                     {},
                     {entryRow(May2, "", "", 101, "", "00123", 1), entryRow(May2, "", "", 101, "", "04560", 1)},
                     {QStringLiteral("3|2024-05-02|00:00|00:00|101|")},
                     {QStringLiteral("3|00123|SKARV|1"), QStringLiteral("3|04560|GRAAND|1")}},
        TransferCase{"ShortTimeFindsTheTripItsSaveRuleWouldStore",
                     {tripRow(May2, "08:00", "09:30", 101)},
                     {entryRow(May2, "8", "093", 101, "", "00123", 1)},
                     {QStringLiteral("3|2024-05-02|08:00|09:30|101|")},
                     {QStringLiteral("3|00123|SKARV|1")}},
        TransferCase{"FourDigitTimesOfANewTripBecomeClockTimes",
                     {},
                     {entryRow(May2, "1630", "1745", 101, "", "00123", 1),
                      entryRow(May2, "16:30", "17:45", 101, "", "04560", 2)},
                     {QStringLiteral("3|2024-05-02|16:30|17:45|101|")},
                     {QStringLiteral("3|00123|SKARV|1"), QStringLiteral("3|04560|GRAAND|2")}},
        TransferCase{"FourDigitTimesFindAnExistingTrip",
                     {tripRow(May2, "06:05", "08:30", 101)},
                     {entryRow(May2, "0605", "8:30", 101, "", "00123", 1)},
                     {QStringLiteral("3|2024-05-02|06:05|08:30|101|")},
                     {QStringLiteral("3|00123|SKARV|1")}},
        TransferCase{"OtherLocalityOrDateIsAnotherTrip",
                     {tripRow(May2, "08:00", "09:00", 101)},
                     {entryRow(May2, "08:00", "09:00", 102, "", "00123", 1),
                      entryRow(May3, "08:00", "09:00", 101, "", "00123", 1)},
                     {QStringLiteral("3|2024-05-02|08:00|09:00|101|"), QStringLiteral("4|2024-05-02|08:00|09:00|102|"),
                      QStringLiteral("5|2024-05-03|08:00|09:00|101|")},
                     {QStringLiteral("4|00123|SKARV|1"), QStringLiteral("5|00123|SKARV|1")}}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

// Reuses the fixture and helpers of TransferTest without a parameter.
class TransferFailureTest : public TransferTest {};

TEST_F(TransferFailureTest, NegativeCountStopsEverythingAndNamesTheRow) {
    // The bad count is on the middle row, after a valid row of the same trip and before a row of
    // another date. This checks that work already begun on earlier rows is not kept.
    fx.insert(Entries, {entryRow(May2, "08:00", "09:00", 101, "", "00123", 1),
                        entryRow(May2, "08:00", "09:00", 101, "", "04560", -2),
                        entryRow(May3, "08:00", "09:00", 101, "", "00123", 1)});
    auto dm = fx.open();

    // A normal return from the transfer fails the test.
    try {
        dm->TransferDataEntry();
        FAIL() << "transferred";
    } catch (const EVakError& e) {
        // The expected text joins the rule's message and the row's description with '\r'. The date
        // appears as dd-MM-yyyy, and the species number appears without its leading zero (04560 as
        // 4560).
        EXPECT_EQ(e.message(),
                  QStringLiteral("Der må ikke indtastes et negativt antal!\r"
                                 "Fejl ved overførsel af observationen: (02-05-2024 LOKNR: 101 ARTNR:4560)"));
    }
    // The rule's warning is part of the error, not a box of its own.
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    // The counts equal the fixture's 2 trips and 3 observations and the 3 inserted entries, so no
    // partial trip or observation remains.
    EXPECT_EQ(fx.count(Trips), 2);
    EXPECT_EQ(fx.count(Observations), 3);
    EXPECT_EQ(fx.count(Entries), 3);
    // The tables are open again on what the database holds.
    EXPECT_EQ(dm->tblDataEntry->recordCount(), 3);
    EXPECT_EQ(dm->tblTurData->recordCount(), 2);
    EXPECT_EQ(dm->tblTurData->state(), vak::DataSetState::Browse);
    EXPECT_EQ(dm->tblFugleData->state(), vak::DataSetState::Browse);

    // Once the row is put right, the transfer goes through.
    dm->tblDataEntry->locate(QStringLiteral("ANTAL"), -2);
    dm->tblDataEntry->edit();
    dm->tblDataEntry->fieldByName(QStringLiteral("ANTAL"))->setValue(2);
    dm->tblDataEntry->post();
    dm->TransferDataEntry();
    EXPECT_EQ(newTrips().size(), 2);
    EXPECT_EQ(newObservations().size(), 3);
    EXPECT_EQ(fx.count(Entries), 0);
}

TEST_F(TransferFailureTest, KeyClashWithAnExistingObservationLeavesEverythingAsBefore) {
    // Trip 3 already holds a Skarv with the same time, sex, age, plumage and behaviour.
    fx.insert(Trips, {tripRow(May2, "08:00", "09:00", 101)});
    // With the fixture's two trips, the trip above gets TURID 3. This observation therefore sits
    // on trip 3 under the owner's id.
    fx.insert(Observations, {{{QStringLiteral("TURID"), 3},
                              {QStringLiteral("ARTNR"), QStringLiteral("00123")},
                              {QStringLiteral("ANTAL"), 5},
                              {QStringLiteral("USERID"), EntryFixture::OwnerId}}});
    // The May 3 row and the first May 2 row go through before the third row clashes with the
    // existing Skarv. Anything they wrote must be undone.
    fx.insert(Entries, {entryRow(May3, "06:00", "07:00", 102, "", "04560", 1),
                        entryRow(May2, "08:00", "09:00", 101, "", "04560", 1),
                        entryRow(May2, "08:00", "09:00", 101, "", "00123", 2)});
    // Whole rows are taken before open(), so any changed column, not only a count, shows up in the
    // comparison.
    const QStringList tripsBefore = rows(QStringLiteral("SELECT * FROM turdata_Data ORDER BY TURID"));
    const QStringList observationsBefore = rows(QStringLiteral("SELECT * FROM fugledata_Data ORDER BY OBSNR"));
    const QStringList entriesBefore = rows(QStringLiteral("SELECT * FROM dataentry_Data ORDER BY ID"));
    auto dm = fx.open();

    try {
        dm->TransferDataEntry();
        FAIL() << "transferred";
    } catch (const EVakError& e) {
        // Only the ending is checked. This row's species number 00123 appears as 123.
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("\rFejl ved overførsel af observationen: (02-05-2024 LOKNR: 101 ARTNR:123)")))
            << e.message().toStdString();
    }
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM turdata_Data ORDER BY TURID")), tripsBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM fugledata_Data ORDER BY OBSNR")), observationsBefore);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM dataentry_Data ORDER BY ID")), entriesBefore);
    // Three trips: the fixture's two plus the one inserted above, and no trip 4 from the May 3
    // row.
    EXPECT_EQ(dm->tblTurData->recordCount(), 3);
    EXPECT_EQ(dm->tblDataEntry->recordCount(), 3);
}

// A null time gives "00:00", and a set time comes back unchanged.
TEST(TimeOrZero, NullIsMidnight) {
    EXPECT_EQ(TVakDataModule::TimeOrZero(QVariant()), QStringLiteral("00:00"));
    EXPECT_EQ(TVakDataModule::TimeOrZero(QStringLiteral("08:15")), QStringLiteral("08:15"));
}

} // namespace
