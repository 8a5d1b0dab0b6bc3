// Which rows a dataset shows and in what order: orders, filters, ranges, Locate, lookups and
// master-detail links.
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "tests/platform/db/dataset_fixtures.h"

#include <gtest/gtest.h>

using namespace vak;
using datasettest::column;

namespace {

// Builds a new memory table of seven localities (LOKNR, LOKNAVN, AMT) on each call, with entry
// order LOKNR 1 to 7, so every test starts from the same rows and orders.
std::unique_ptr<MemTable> danishPlaces() {
    auto t = datasettest::localities({{1, QStringLiteral("Århus"), 70},
                                      {2, QStringLiteral("Aalborg"), 80},
                                      {3, QStringLiteral("Ølsted"), 15},
                                      {4, QStringLiteral("Zealand"), 15},
                                      {5, QStringLiteral("æblehaven"), 20},
                                      {6, QStringLiteral("Grå Sø"), 70},
                                      {7, QStringLiteral("Gravlev"), 70}});
    // The NAVN index sorts LOKNAVN without case and puts Æ, Ø and Å after Z, so Aalborg comes
    // first and Århus last.
    t->addIndexDef(QStringLiteral("NAVN"), QStringLiteral("LOKNAVN;"), IndexOption::CaseInsensitive);
    // Under AMTNAVN the rows run 4,3 (AMT 15), 5 (20), 7,6,1 (70), 2 (80); the range cases below
    // are checked against this order.
    t->addIndexDef(QStringLiteral("AMTNAVN"), QStringLiteral("AMT;LOKNAVN"), IndexOption::CaseInsensitive);
    return t;
}

TEST(DataSetOrder, NamedIndexOrdersByDanishRulesAndKeepsTheCurrentRow) {
    auto t = danishPlaces();
    t->setRecNo(3); // Ølsted
    // The index name is matched without case ("navn" finds NAVN), and the change of order keeps
    // the cursor on Ølsted, now the sixth row.
    t->setIndexName(QStringLiteral("navn"));
    EXPECT_EQ(column(*t, QStringLiteral("LOKNAVN")),
              QStringLiteral("Aalborg,Gravlev,Grå Sø,Zealand,æblehaven,Ølsted,Århus"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Ølsted"));
    // AMT descending, with ties broken by LOKNR: 80 gives 2, 70 gives 1,6,7, 20 gives 5, and 15
    // gives 3,4.
    t->setIndexFieldNames(QStringLiteral("AMT:D;LOKNR"));
    EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), QStringLiteral("2,1,6,7,5,3,4"));
    // An empty index name returns the view to entry order.
    t->setIndexName(QString());
    EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), QStringLiteral("1,2,3,4,5,6,7"));
    EXPECT_THROW(t->setIndexName(QStringLiteral("NOPE")), DataSetError);
}

TEST(DataSetOrder, PostedRowsMoveToTheirPlaceInTheOrder) {
    auto t = danishPlaces();
    t->setIndexName(QStringLiteral("NAVN"));
    t->append();
    t->fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("Bøtø"));
    // Bøtø sorts right after Aalborg, so the posted row lands at recNo 2 of 8.
    t->post();
    EXPECT_EQ(t->recNo(), 2);
    // first() is now Aalborg; renamed to Åmosen, it moves from row 1 to row 7 of 8.
    t->first();
    t->edit();
    t->fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("Åmosen"));
    t->post();
    EXPECT_EQ(t->recNo(), t->recordCount() - 1); // Åmosen before Århus
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Åmosen"));
}

// A filter text and the LOKNR values of the rows it lets through, comma-joined in entry order; an
// empty string means no row passes.
struct FilterCase {
    QString text;
    QString expectedNumbers;
};

TEST(DataSetFilter, FilterTextsSelectRows) {
    // Field names and keywords are read without case. A double-quoted value ending in * matches as
    // a prefix, so Gr* gives Grå Sø and Gravlev. Text compares with case unless asked otherwise,
    // so 'århus' finds nothing.
    const QList<FilterCase> cases = {
        {QStringLiteral("AMT = 70"), QStringLiteral("1,6,7")},
        {QStringLiteral("(AMT = 70) AND (LOKNR <> 6)"), QStringLiteral("1,7")},
        {QStringLiteral("amt <> 70 and loknr >= 4"), QStringLiteral("4,5")},
        {QStringLiteral("loknr in (2, 4,9) OR LOKNAVN = 'Grå Sø'"), QStringLiteral("2,4,6")},
        {QStringLiteral("LOKNAVN = \"Gr*\""), QStringLiteral("6,7")},
        {QStringLiteral("NOT (AMT = 15)"), QStringLiteral("1,2,5,6,7")},
        {QStringLiteral("loknr = -1"), QString()},
        {QStringLiteral("LOKNAVN = 'århus'"), QString()},
    };
    for (const FilterCase& c : cases) {
        // Each case starts from a new unfiltered table, so one filter cannot affect the next.
        auto t = danishPlaces();
        t->setFilterText(c.text);
        t->setFiltered(true);
        EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), c.expectedNumbers) << c.text.toStdString();
    }
}

TEST(DataSetFilter, CaseInsensitiveFilterCallbackAndSwitchingOff) {
    auto t = danishPlaces();
    // With the case-insensitive switch on, the same 'århus' text that found nothing above matches
    // Århus.
    t->setFilterText(QStringLiteral("LOKNAVN = 'århus'"));
    t->setFilterCaseInsensitive(true);
    t->setFiltered(true);
    EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), QStringLiteral("1"));
    // Clearing the text leaves only the callback; refilter() runs it again over all rows and keeps
    // the even LOKNR values 2, 4 and 6.
    t->setFilterText(QString());
    t->onFilterRecord = [](DataSet& ds) { return ds.fieldByName(QStringLiteral("LOKNR"))->asInteger() % 2 == 0; };
    t->refilter();
    EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), QStringLiteral("2,4,6"));
    t->setFiltered(false);
    EXPECT_EQ(t->recordCount(), 7);
}

TEST(DataSetFilter, BadFilterTextsAreRefused) {
    auto t = danishPlaces();
    // Each text is refused as soon as it is set, before filtering is switched on. The texts hold
    // an unknown field, a missing value, text compared with an integer field, an unclosed
    // parenthesis and an unclosed quote.
    for (const QString& text : {QStringLiteral("NOPE = 1"), QStringLiteral("AMT = "), QStringLiteral("AMT = 'x'"),
                                QStringLiteral("(AMT = 1"), QStringLiteral("LOKNAVN = 'open")})
        EXPECT_THROW(t->setFilterText(text), DataSetError) << text.toStdString();
}

TEST(DataSetFilter, APostedRowThatNoLongerPassesLeavesTheView) {
    // The cursor starts on LOKNR 1, the first row that passes AMT = 70. Once AMT 15 is posted,
    // that row fails the filter and drops out, leaving 6 and 7.
    auto t = danishPlaces();
    t->setFilterText(QStringLiteral("AMT = 70"));
    t->setFiltered(true);
    t->edit();
    t->fieldByName(QStringLiteral("AMT"))->setAsInteger(15);
    t->post();
    EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), QStringLiteral("6,7"));
}

// A range on the AMTNAVN index: its start and end key values, how they are compared, and the LOKNR
// values expected in index order.
struct RangeCase {
    const char* name;
    QVariantList start, end;
    KeyRange::Mode mode;
    QString expectedNumbers;
};

TEST(DataSetRange, CompositeAndPerFieldRanges) {
    // Composite compares whole keys in index order, so {15,Zealand} to {70,Grå Sø} spans
    // 4,3,5,7,6, and a one-field key takes every row with that AMT. PerField bounds each field on
    // its own, so LOKNAVN from Zealand to Grå Sø is empty, while a to h keeps Gravlev and Grå Sø.
    const QList<RangeCase> cases = {
        {"one field", {70}, {70}, KeyRange::Composite, QStringLiteral("7,6,1")},
        {"composite",
         {15, QStringLiteral("Zealand")},
         {70, QStringLiteral("Grå Sø")},
         KeyRange::Composite,
         QStringLiteral("4,3,5,7,6")},
        {"per field", {15, QStringLiteral("Zealand")}, {70, QStringLiteral("Grå Sø")}, KeyRange::PerField, QString()},
        {"per field wide",
         {15, QStringLiteral("a")},
         {70, QStringLiteral("h")},
         KeyRange::PerField,
         QStringLiteral("7,6")},
        {"case-insensitive key",
         {70, QStringLiteral("GRÅ SØ")},
         {70, QStringLiteral("gRå sØ")},
         KeyRange::Composite,
         QStringLiteral("6")},
    };
    for (const RangeCase& c : cases) {
        auto t = danishPlaces();
        t->setIndexName(QStringLiteral("AMTNAVN"));
        t->setRange(c.start, c.end, c.mode);
        EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), c.expectedNumbers) << c.name;
        // cancelRange shows all seven rows again.
        t->cancelRange();
        EXPECT_EQ(t->recordCount(), 7) << c.name;
    }
}

TEST(DataSetRange, NeedsAnOrder) {
    auto t = danishPlaces();
    // Neither an index name nor index fields are set, so there is no order to bound and setRange
    // throws.
    EXPECT_THROW(t->setRange({1}, {2}), DataSetError);
}

TEST(DataSetLocate, FindsDanishTextWithAndWithoutCase) {
    auto t = danishPlaces();
    const LocateOptions ci = LocateOption::CaseInsensitive;
    // A failed locate leaves the cursor where it was, here on row 1.
    EXPECT_FALSE(t->locate(QStringLiteral("LOKNAVN"), QStringLiteral("ÅRHUS")));
    EXPECT_EQ(t->recNo(), 1);
    ASSERT_TRUE(t->locate(QStringLiteral("LOKNAVN"), QStringLiteral("ÅRHUS"), ci));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 1);
    // Field names match without case. The partial key grå matches Grå Sø but not Gravlev, whose
    // third letter is a.
    ASSERT_TRUE(t->locate(QStringLiteral("loknavn"), QStringLiteral("grå"), ci | LocateOption::PartialKey));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 6);
    EXPECT_FALSE(t->locate(QStringLiteral("LOKNAVN"), QStringLiteral("Gra Sø"), ci)); // å is a letter of its own
    EXPECT_FALSE(t->locate(QStringLiteral("LOKNAVN"), QStringLiteral("Ålborg"), ci)); // aa stays two letters
    // Several fields are separated by semicolons and matched with one value each; with no index,
    // the row is found at its entry position 7.
    ASSERT_TRUE(t->locate(QStringLiteral("AMT;LOKNAVN"), {70, QStringLiteral("Gravlev")}));
    EXPECT_EQ(t->recNo(), 7);
    // A text value given for an integer field is converted before it is compared.
    ASSERT_TRUE(t->locate(QStringLiteral("LOKNR"), QStringLiteral("5")));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("æblehaven"));
}

TEST(DataSetLocate, LookupDoesNotMoveTheCursor) {
    auto t = danishPlaces();
    t->setRecNo(4);
    EXPECT_EQ(t->lookup(QStringLiteral("LOKNR"), {6}, QStringLiteral("LOKNAVN")), QVariant(QStringLiteral("Grå Sø")));
    // A key that matches no row gives an invalid QVariant. Several result fields come back as a
    // QVariantList, with integers as qint64.
    EXPECT_EQ(t->lookup(QStringLiteral("LOKNR"), {99}, QStringLiteral("LOKNAVN")), QVariant());
    EXPECT_EQ(t->lookup(QStringLiteral("LOKNR"), {2}, QStringLiteral("LOKNAVN;AMT")),
              QVariant(QVariantList{QStringLiteral("Aalborg"), qint64(80)}));
    EXPECT_EQ(t->recNo(), 4);
}

// Two memory tables: trips 1 to 3 with LOKNR 101 to 103, and six observations where trip n holds n
// rows with ARTNR 00000 upward. The observations are ordered by the TUR index, on TURID and then
// ARTNR.
struct TripsAndObservations {
    std::unique_ptr<MemTable> trips = std::make_unique<MemTable>();
    std::unique_ptr<MemTable> obs = std::make_unique<MemTable>();

    TripsAndObservations() {
        trips->addFieldDef(QStringLiteral("TURID"), FieldType::AutoInc);
        trips->addFieldDef(QStringLiteral("LOKNR"), FieldType::Integer);
        trips->createTable();
        trips->open();
        obs->setObjectName(QStringLiteral("tblFugleData"));
        obs->addFieldDef(QStringLiteral("OBSNR"), FieldType::AutoInc);
        obs->addFieldDef(QStringLiteral("TURID"), FieldType::Integer);
        obs->addFieldDef(QStringLiteral("ARTNR"), FieldType::String, 6);
        obs->addIndexDef(QStringLiteral("TUR"), QStringLiteral("TURID;ARTNR"));
        obs->createTable();
        obs->setIndexName(QStringLiteral("TUR"));
        obs->open();
        for (int trip = 1; trip <= 3; ++trip) {
            trips->append();
            trips->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(100 + trip);
            trips->post();
            // Trip 1 gets OBSNR 1, trip 2 gets OBSNR 2 and 3, and trip 3 gets OBSNR 4 to 6; the
            // tests that clear the index rely on this entry order.
            for (int n = 0; n < trip; ++n) {
                obs->append();
                obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(trip);
                obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("0000%1").arg(n));
                obs->post();
            }
        }
        // Leaving trips on trip 1 means a detail linked later starts with trip 1's single row.
        trips->first();
    }
};

TEST(DataSetMasterDetail, DetailFollowsTheMastersCursor) {
    TripsAndObservations d;
    int detailScrolls = 0;
    // Setting the link and the two master moves each scroll the detail, so at least three calls
    // are expected.
    d.obs->afterScroll = [&](DataSet&) { ++detailScrolls; };
    d.obs->setMasterSource(d.trips.get(), QStringLiteral("TURID"));
    EXPECT_EQ(column(*d.obs, QStringLiteral("TURID")), QStringLiteral("1"));
    d.trips->next();
    EXPECT_EQ(column(*d.obs, QStringLiteral("ARTNR")), QStringLiteral("00000,00001"));
    d.trips->last();
    EXPECT_EQ(d.obs->recordCount(), 3);
    EXPECT_GE(detailScrolls, 3);
    d.trips->append(); // a new trip has no id yet, so no observations
    EXPECT_EQ(d.obs->recordCount(), 0);
    d.trips->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(200);
    // Posting gives the new trip TURID 4, one past the three entered, and it still has no
    // observations.
    d.trips->post();
    EXPECT_EQ(d.trips->fieldByName(QStringLiteral("TURID"))->asInteger(), 4);
    EXPECT_EQ(d.obs->recordCount(), 0);
    d.obs->append();
    EXPECT_EQ(d.obs->fieldByName(QStringLiteral("TURID"))->asInteger(), 4); // the link fills the key
    d.obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00120"));
    d.trips->first(); // the pending observation is posted before the detail moves on
    EXPECT_EQ(d.obs->state(), DataSetState::Browse);
    d.trips->last();
    // Back on trip 4, the observation posted during the earlier move is there.
    EXPECT_EQ(column(*d.obs, QStringLiteral("ARTNR")), QStringLiteral("00120"));
    d.obs->clearMasterSource();
    // Without the link, the detail holds the six original rows plus the new one.
    EXPECT_EQ(d.obs->recordCount(), 7);
}

TEST(DataSetMasterDetail, ExplicitDetailFieldsAndDisabledMaster) {
    TripsAndObservations d;
    d.obs->setIndexName(QString());
    d.obs->setMasterSource(d.trips.get(), QStringLiteral("TURID"), QStringLiteral("TURID"));
    // While the master's controls are disabled, its moves do not reach the detail; enableControls
    // brings the detail up to trip 3's three rows.
    d.trips->disableControls();
    d.trips->last();
    EXPECT_EQ(d.obs->recordCount(), 1); // follows only when the master's controls are on again
    d.trips->enableControls();
    EXPECT_EQ(d.obs->recordCount(), 3);
    d.trips->close();
    EXPECT_EQ(d.obs->recordCount(), 6); // a closed master limits nothing
}

// The detail finds its rows by the link value; edits, deletes and a reload must move rows between trips.
TEST(DataSetMasterDetail, RowsFollowEditsDeletesAndReloads) {
    TripsAndObservations d;
    d.obs->setMasterSource(d.trips.get(), QStringLiteral("TURID"));
    d.trips->last(); // trip 3: three rows
    // Under the TUR order, the first of trip 3's rows is ARTNR 00000; moving it to trip 1 leaves
    // two rows here.
    d.obs->first();
    d.obs->edit();
    d.obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(1);
    d.obs->post();
    EXPECT_EQ(d.obs->recordCount(), 2);
    d.trips->first();
    // Trip 1 now holds its own 00000 and the moved one.
    EXPECT_EQ(column(*d.obs, QStringLiteral("ARTNR")), QStringLiteral("00000,00000"));
    d.obs->last();
    // The deleted row stays gone after the master leaves and comes back.
    d.obs->deleteRecord();
    EXPECT_EQ(d.obs->recordCount(), 1);
    d.trips->last();
    d.trips->first();
    EXPECT_EQ(d.obs->recordCount(), 1);
    // emptyTable clears the whole table, not only trip 1's rows, so trip 3 is empty too.
    d.obs->emptyTable();
    EXPECT_EQ(d.obs->recordCount(), 0);
    d.trips->last();
    EXPECT_EQ(d.obs->recordCount(), 0);
}

// Rows the caller deleted in the store leave the memory without a reload; the link still finds the
// others in entry order, also after a post moved a row to another trip.
TEST(DataSetMasterDetail, ForgottenRowsLeaveTheDetailWithoutAReload) {
    TripsAndObservations d;
    d.obs->setIndexName(QString());
    d.obs->setMasterSource(d.trips.get(), QStringLiteral("TURID"), QStringLiteral("TURID"));
    d.trips->last(); // trip 3: 00000, 00001, 00002
    d.obs->last();
    // The last row, 00002 (OBSNR 6), moves to trip 2, where it follows trip 2's rows by entry
    // order.
    d.obs->edit();
    d.obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(2);
    d.obs->post();
    d.trips->prior();
    EXPECT_EQ(column(*d.obs, QStringLiteral("ARTNR")), QStringLiteral("00000,00001,00002"));
    d.obs->setRecNo(2);
    // Forgetting TURID 3 drops the two rows still on trip 3 (OBSNR 4 and 5). The cursor stays on
    // 00001, which is not one of them.
    EXPECT_EQ(d.obs->forgetRows(QStringLiteral("TURID"), 3), 2);
    EXPECT_EQ(d.obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00001"));
    // The field name is matched without case; no row with TURID 3 is left, so the count is 0.
    EXPECT_EQ(d.obs->forgetRows(QStringLiteral("turid"), 3), 0);
    d.trips->last();
    EXPECT_EQ(d.obs->recordCount(), 0);
    d.obs->clearMasterSource();
    // The rows left are OBSNR 1, 2, 3 and 6, in entry order.
    EXPECT_EQ(column(*d.obs, QStringLiteral("TURID")), QStringLiteral("1,2,2,2"));
    EXPECT_THROW(d.obs->forgetRows(QStringLiteral("NOPE"), 1), DataSetError);
}

// Forgotten rows in runs at the front, between kept rows, at the end, alone and all: the rows left keep
// their entry order.
TEST(DataSetMasterDetail, ForgettingRowsKeepsTheOthersInEntryOrder) {
    // Each case gives one AMT per locality, the AMT value to forget, how many rows should go, and
    // the LOKNR values left.
    struct Case {
        QList<int> groups; // AMT of localities 1, 2, ... in entry order
        int forget;
        int forgotten;
        QString left;
    };
    // In the first case, forgetting AMT 1 removes localities 1, 2, 6 and 8, four rows, and leaves
    // 3,4,5,7 in entry order.
    const QList<Case> cases = {
        {{1, 1, 2, 2, 2, 1, 2, 1}, 1, 4, QStringLiteral("3,4,5,7")},
        {{1, 1, 2, 2, 2, 1, 2, 1}, 2, 4, QStringLiteral("1,2,6,8")},
        {{3, 3, 3, 0, 0, 0}, 3, 3, QStringLiteral("4,5,6")},
        {{0, 0, 0, 3, 3}, 3, 2, QStringLiteral("1,2,3")},
        {{0, 3, 0, 0, 3, 0, 3}, 3, 3, QStringLiteral("1,3,4,6")},
        {{0, 0, 3, 0}, 3, 1, QStringLiteral("1,2,4")},
        {{3, 3, 3}, 3, 3, QString()},
        {{0, 0}, 3, 0, QStringLiteral("1,2")},
    };
    for (const Case& c : cases) {
        QList<std::tuple<int, QString, int>> rows;
        for (int i = 0; i < c.groups.size(); ++i)
            rows.append({i + 1, QStringLiteral("Lok %1").arg(i + 1), c.groups[i]});
        auto t = datasettest::localities(rows);
        EXPECT_EQ(t->forgetRows(QStringLiteral("AMT"), c.forget), c.forgotten);
        EXPECT_EQ(column(*t, QStringLiteral("LOKNR")), c.left) << c.left.toStdString();
        t->append(); // a row posted after the forget comes last
        t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(99);
        t->post();
        EXPECT_EQ(column(*t, QStringLiteral("LOKNR")),
                  c.left.isEmpty() ? QStringLiteral("99") : c.left + QStringLiteral(",99"));
    }
}

} // namespace
