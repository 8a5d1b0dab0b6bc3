// The IBA count's work table: trip columns added, refreshed and removed, sums, species totals, the
// inclusion rule, the print class, the snapshot file and the print copy.
#include "surveys/iba/IbaWorkTable.h"
#include "core/VakError.h"
#include "platform/db/MemTable.h"
#include "platform/db/MemTableFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <limits>

// This makes gtest print QStrings in quotes when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "\n    \"" << texts.join(QStringLiteral("\"\n    \"")).toStdString() << '"';
}

namespace {

// The two fixed "-" values sit after adf and after alder, the same four-code order CodeText takes.
TIbaTripObservation obs(const char* species, const char* name, int count, const char* adf = "-",
                        const char* alder = "-") {
    return {QString::fromLatin1(species), QString::fromUtf8(name), count, QString::fromLatin1(adf), QStringLiteral("-"),
            QString::fromLatin1(alder),   QStringLiteral("-")};
}

class IbaWorkTableTest : public ::testing::Test {
protected:
    QObject owner;
    // owner is declared before work, so it is constructed first and destroyed last.
    TIbaWorkTable work{&owner};

    vak::MemTable& table() { return *work.table(); }
    // The rows as "artnr/info: trip values | Ialt total | rectype medtag cl", in index order.
    QStringList rows() {
        QStringList result;
        vak::MemTable& t = table();
        for (int row = 0; row < t.viewCount(); ++row) {
            QString line = t.valueAt(row, *t.fieldByName(QStringLiteral("artnr"))).toString() + QLatin1Char('/') +
                           t.valueAt(row, *t.fieldByName(QStringLiteral("info"))).toString() + QLatin1Char(':');
            for (const QString& trip : work.TripColumns())
                line += QLatin1Char(' ') + t.displayTextAt(row, *t.fieldByName(trip));
            line += QStringLiteral(" | ") + t.displayTextAt(row, *t.fieldByName(QStringLiteral("Ialt"))) +
                    QLatin1Char(' ') + t.displayTextAt(row, *t.fieldByName(QStringLiteral("total"))) +
                    QStringLiteral(" | ") + t.displayTextAt(row, *t.fieldByName(QStringLiteral("rectype"))) +
                    (t.valueAt(row, *t.fieldByName(QStringLiteral("medtag"))).toBool() ? QStringLiteral(" in")
                                                                                       : QStringLiteral(" out")) +
                    QLatin1Char(' ') + t.displayTextAt(row, *t.fieldByName(QStringLiteral("cl")));
            result << line;
        }
        return result;
    }
    void goToRow(const QString& species, int rowType) {
        // An ASSERT inside a helper only returns from the helper; the calling test carries on.
        ASSERT_TRUE(table().locate(QStringLiteral("artnr;rectype"), {species, rowType}));
    }
    void setTotal(const QString& species, int value) {
        // Only the ordinary (code) row is edited, never a total row.
        goToRow(species, TIbaWorkTable::OrdinaryRow);
        table().edit();
        table().fieldByName(QStringLiteral("total"))->setValue(value);
        table().post();
    }
    void addTwoTrips() {
        // The two trips match seeded trips 1 and 2, added in the order 1 then 2.
        work.AddTripColumn(1, TIbaWorkTable::TripTitle(QStringLiteral("Nordstrand"), QStringLiteral("ABC")),
                           TIbaColumnMode::Add,
                           {obs("01860", "Gråand", 120, "R"), obs("04930", "Vibe", 30), obs("00720", "Skarv", 5, "T")});
        work.AddTripColumn(
            2, TIbaWorkTable::TripTitle(QStringLiteral("Sydengen"), QStringLiteral("JKL")), TIbaColumnMode::Add,
            {obs("01860", "Gråand", 80, "R"), obs("01860", "Gråand", 10, "T", "AD"), obs("04930", "Vibe", 0)});
    }
};

TEST_F(IbaWorkTableTest, CodeTextsJoinTheCodesWithoutDashes) {
    // "-" codes become empty, the four pieces are joined with single spaces, and the ends are
    // trimmed. For example, T,-,AD,- gives "T" + " " + "" + " " + "AD" + " " + "", trimmed to "T
    // AD". Dashes inside a code are dropped too, so "R-T" becomes "RT".
    const QList<std::pair<QStringList, QString>> cases = {{{"R", "-", "-", "-"}, "R"},
                                                          {{"-", "-", "-", "-"}, ""},
                                                          {{"T", "-", "AD", "-"}, "T  AD"},
                                                          {{"-", "F", "1K", "PR"}, "F 1K PR"},
                                                          {{"R-T", "", "", ""}, "RT"}};
    for (const auto& [codes, text] : cases)
        EXPECT_EQ(TIbaWorkTable::CodeText(codes[0], codes[1], codes[2], codes[3]), text)
            << codes.join(',').toStdString();
}

TEST_F(IbaWorkTableTest, TripsBecomeColumnsBeforeTheSumInTheOrderAdded) {
    addTwoTrips();
    EXPECT_EQ(work.TripColumns(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(work.Titles(), QStringList({QStringLiteral("Nordstrand\r\nABC"), QStringLiteral("Sydengen\r\nJKL")}));
    // Ialt sits two fields after trip 1, so trip 2 falls between them and the sum comes right
    // after the last trip.
    EXPECT_EQ(table().fieldByName(QStringLiteral("1"))->index() + 2,
              table().fieldByName(QStringLiteral("Ialt"))->index());
    // One row per species and code text, ordered by species number; Vibe 0 takes no place.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("00720/T: 5  | 5 5 | 1 in 0"),
                                   QStringLiteral("01860/R: 120 80 | 200 200 | 1 in 0"),
                                   QStringLiteral("01860/T  AD:  10 | 10 10 | 1 in 0"),
                                   QStringLiteral("04930/: 30  | 30 30 | 1 in 0")}));
    // Row type 1 is the ordinary row, shown as "1" in the rows() strings.
    goToRow(QStringLiteral("01860"), 1);
    EXPECT_EQ(table().fieldByName(QStringLiteral("artnavn"))->asString(), QStringLiteral("Gråand"));
    EXPECT_EQ(table().fieldByName(QStringLiteral("adf"))->asString(), QStringLiteral("R"));
    EXPECT_EQ(table().fieldByName(QStringLiteral("alder"))->asString(), QStringLiteral("-"));
}

TEST_F(IbaWorkTableTest, SeveralObservationsOfOneSpeciesAndCodeInATripCountTogether) {
    work.AddTripColumn(1, QStringLiteral("A"), TIbaColumnMode::Add,
                       {obs("01860", "Gråand", 12, "R"), obs("01860", "Gråand", 8, "R")});
    // 12 + 8 makes one R row of 20.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("01860/R: 20 | 20 20 | 1 in 0")}));
}

TEST_F(IbaWorkTableTest, ARefreshMarksChangedNumbersAndNewSpeciesAndCountsThem) {
    addTwoTrips();
    setTotal(QStringLiteral("01860"), 150);
    // The same trip again, unchanged: nothing to report, and the adjustment is lost to the new sum.
    TIbaTripChanges same =
        work.AddTripColumn(1, QString(), TIbaColumnMode::Refresh,
                           {obs("01860", "Gråand", 120, "R"), obs("04930", "Vibe", 30), obs("00720", "Skarv", 5, "T")});
    EXPECT_EQ(same.added, 0);
    EXPECT_EQ(same.changed, 0);
    goToRow(QStringLiteral("01860"), 1);
    // The adjustment to 150 is replaced by the new sum, 120 + 80 = 200.
    EXPECT_EQ(table().fieldByName(QStringLiteral("total"))->asInteger(), 200);
    // The print class, once set by the adjustment, stays.
    EXPECT_EQ(table().fieldByName(QStringLiteral("cl"))->asInteger(), TIbaWorkTable::AdjustedClass);

    TIbaTripChanges changes = work.AddTripColumn(
        1, QString(), TIbaColumnMode::Refresh,
        {obs("01860", "Gråand", 125, "R"), obs("04930", "Vibe", 30), obs("02590", "Knortegås", 400)});
    // Knortegås is new and counts as added; Gråand R going from 120 to 125 counts as changed.
    // Skarv is missing from the refresh, yet its row keeps 5 in trip 1 and is not counted.
    EXPECT_EQ(changes.added, 1);
    EXPECT_EQ(changes.changed, 1);
    // Ordered by species, row type and code text.
    EXPECT_EQ(rows(),
              QStringList(
                  {QStringLiteral("00720/T: 5  | 5 5 | 1 in 0"), QStringLiteral("01860/T  AD:  10 | 10 10 | 1 in 0"),
                   QStringLiteral("01860/R: 125 80 | 205 205 | 100 in 1"),
                   QStringLiteral("02590/: 400  | 400 400 | 3 in 0"), QStringLiteral("04930/: 30  | 30 30 | 1 in 0")}));
    // The changed row has row type 100, which sorts it after Gråand "T  AD" (type 1). Its Ialt is
    // 125 + 80 = 205, and the new Knortegås row has type 3.
    goToRow(QStringLiteral("01860"), TIbaWorkTable::ChangedRow);
    // updcols lists the refreshed trip columns, each preceded by ";".
    EXPECT_EQ(table().fieldByName(QStringLiteral("updcols"))->asString(), QStringLiteral(";1"));

    // Saved: the marks go.
    work.MarkSaved();
    // After MarkSaved, the changed and new rows are back to type 1. The changed row keeps print
    // class 1.
    EXPECT_EQ(rows().value(1), QStringLiteral("01860/R: 125 80 | 205 205 | 1 in 1"));
    EXPECT_EQ(rows().value(2), QStringLiteral("01860/T  AD:  10 | 10 10 | 1 in 0"));
    EXPECT_EQ(rows().value(3), QStringLiteral("02590/: 400  | 400 400 | 1 in 0"));
    goToRow(QStringLiteral("01860"), 1);
    EXPECT_EQ(table().fieldByName(QStringLiteral("updcols"))->asString(), QString());
}

TEST_F(IbaWorkTableTest, ATripWithoutNumbersAddsAnEmptyColumnAndRemovingTheLastTripEmptiesTheTable) {
    // A count of 0 creates the trip column but no row, so the table counts as empty.
    work.AddTripColumn(5, QStringLiteral("Tom"), TIbaColumnMode::Add, {obs("04930", "Vibe", 0)});
    EXPECT_EQ(work.TripColumns(), QStringList({QStringLiteral("5")}));
    EXPECT_TRUE(work.isEmpty());

    addTwoTrips();
    // Remove mode needs no observations. The column order of the rest is kept, giving trip 5 and
    // then trip 1.
    work.AddTripColumn(2, QString(), TIbaColumnMode::Remove, {});
    EXPECT_EQ(work.TripColumns(), QStringList({QStringLiteral("5"), QStringLiteral("1")}));
    EXPECT_EQ(work.Titles().value(1), QStringLiteral("Nordstrand\r\nABC"));
    // The code row only trip 2 had goes with it.
    EXPECT_EQ(rows(), QStringList({QStringLiteral("00720/T:  5 | 5 5 | 1 in 0"),
                                   QStringLiteral("01860/R:  120 | 120 120 | 1 in 0"),
                                   QStringLiteral("04930/:  30 | 30 30 | 1 in 0")}));
    work.AddTripColumn(1, QString(), TIbaColumnMode::Remove, {});
    work.AddTripColumn(5, QString(), TIbaColumnMode::Remove, {});
    EXPECT_TRUE(work.TripColumns().isEmpty());
    EXPECT_TRUE(work.isEmpty());
}

TEST_F(IbaWorkTableTest, SpeciesTotalsFollowTheCodeRowsAndTheInclusionRuleKeepsOneKind) {
    addTwoTrips();
    setTotal(QStringLiteral("01860"), 150);
    // The Gråand total row adds the code rows' totals (150 + 10 = 160). Its trip cells and Ialt
    // are blank, and it has type 1000, is excluded and has class 2.
    work.BuildSpeciesTotals(true);
    // Only Gråand has two code rows: its total row sums their adjusted totals and starts excluded.
    EXPECT_EQ(
        rows(),
        QStringList({QStringLiteral("00720/T: 5  | 5 5 | 1 in 0"), QStringLiteral("01860/R: 120 80 | 200 150 | 1 in 1"),
                     QStringLiteral("01860/T  AD:  10 | 10 10 | 1 in 0"),
                     QStringLiteral("01860/:   |  160 | 1000 out 2"), QStringLiteral("04930/: 30  | 30 30 | 1 in 0")}));
    // Built again after a change: one total row, with the new sum.
    setTotal(QStringLiteral("01860"), 100);
    // A rebuild replaces the total row instead of adding a second one, giving 100 + 10 = 110 in
    // five rows.
    work.BuildSpeciesTotals(true);
    EXPECT_EQ(rows().value(3), QStringLiteral("01860/:   |  110 | 1000 out 2"));
    EXPECT_EQ(rows().size(), 5);

    // Including the total row excludes the species' code rows, not other species.
    goToRow(QStringLiteral("01860"), TIbaWorkTable::TotalRow);
    // Including the total row excludes both Gråand code rows and sets their print class to 2. The
    // current row stays on the total row.
    work.ToggleInclusion();
    EXPECT_EQ(rows(),
              QStringList(
                  {QStringLiteral("00720/T: 5  | 5 5 | 1 in 0"), QStringLiteral("01860/R: 120 80 | 200 100 | 1 out 2"),
                   QStringLiteral("01860/T  AD:  10 | 10 10 | 1 out 2"), QStringLiteral("01860/:   |  110 | 1000 in 1"),
                   QStringLiteral("04930/: 30  | 30 30 | 1 in 0")}));
    EXPECT_EQ(table().fieldByName(QStringLiteral("rectype"))->asInteger(), TIbaWorkTable::TotalRow);
    // Including a code row again excludes the total row; the other code row stays as it is. The
    // print class follows the row's state: adjusted, then excluded.
    goToRow(QStringLiteral("01860"), TIbaWorkTable::OrdinaryRow);
    // The R row's class becomes 1 because its total (100) differs from Ialt (200). The total row
    // goes back to excluded with class 2.
    work.ToggleInclusion();
    EXPECT_EQ(rows().value(1), QStringLiteral("01860/R: 120 80 | 200 100 | 1 in 1"));
    EXPECT_EQ(rows().value(2), QStringLiteral("01860/T  AD:  10 | 10 10 | 1 out 2"));
    EXPECT_EQ(rows().value(3), QStringLiteral("01860/:   |  110 | 1000 out 2"));

    // Adding a trip takes the total rows away (their trip columns sum to 0); switching totals off too.
    work.BuildSpeciesTotals(true);
    // Adding a trip removes the total row, leaving four rows. Building again restores it (five
    // rows), and building with false removes it again.
    work.AddTripColumn(3, QStringLiteral("C"), TIbaColumnMode::Add, {obs("04930", "Vibe", 12)});
    EXPECT_EQ(rows().size(), 4);
    work.BuildSpeciesTotals(true);
    EXPECT_EQ(rows().size(), 5);
    work.BuildSpeciesTotals(false);
    EXPECT_EQ(rows().size(), 4);
    // The current row goes back to the first row.
    EXPECT_EQ(table().currentRow(), 0);
}

TEST_F(IbaWorkTableTest, TheSnapshotKeepsTheWholeTableWithTitlesAndRowsMarkedSaved) {
    vaktest::ScratchDir dir;
    addTwoTrips();
    // The refresh turns Gråand R into a changed row (121). Setting Vibe's total to 25 adjusts
    // another row, so the file holds both kinds of state.
    work.AddTripColumn(1, QString(), TIbaColumnMode::Refresh, {obs("01860", "Gråand", 121, "R")});
    setTotal(QStringLiteral("04930"), 25);
    const QStringList before = rows();
    const QString path = dir.file(QStringLiteral("_1.bin"));
    vak::MemTableFile::save(path, work.SnapshotImage());
    // Writing the snapshot leaves the table itself alone.
    EXPECT_EQ(rows(), before);

    QObject otherOwner;
    TIbaWorkTable reopened(&otherOwner);
    // The new table gets the trip columns, the titles and the "art" index from the file.
    reopened.LoadSnapshot(path);
    EXPECT_EQ(reopened.TripColumns(), work.TripColumns());
    EXPECT_EQ(reopened.Titles(), QStringList({QStringLiteral("Nordstrand\r\nABC"), QStringLiteral("Sydengen\r\nJKL")}));
    // The original is marked saved before the field comparison, because the file stores its rows
    // already marked saved.
    work.MarkSaved();
    const vak::MemTable& t = *reopened.table();
    EXPECT_EQ(t.indexName(), QStringLiteral("art"));
    EXPECT_EQ(t.recordCount(), table().recordCount());
    // The refreshed row is an ordinary row in the file, its adjusted total and print class kept.
    work.table()->first();
    reopened.table()->first();
    // Both tables are walked in step, and the listed fields are compared row by row.
    for (; !work.table()->eof(); work.table()->next(), reopened.table()->next())
        for (const char* field : {"artnr", "info", "1", "2", "Ialt", "total", "rectype", "updcols", "cl", "medtag"})
            EXPECT_EQ(reopened.table()->fieldByName(QString::fromLatin1(field))->value(),
                      work.table()->fieldByName(QString::fromLatin1(field))->value())
                << field;
}

// Three kinds of input are refused: a valid table file whose fields do not form a work table, a
// file holding arbitrary bytes, and a path that does not exist.
TEST_F(IbaWorkTableTest, AFileThatHoldsNoWorkTableIsRefused) {
    vaktest::ScratchDir dir;
    vak::MemTable other;
    other.addFieldDef(QStringLiteral("ARTNR"), vak::FieldType::String, 5);
    other.createTable();
    other.open();
    const QString foreign = dir.file(QStringLiteral("foreign.bin"));
    other.saveToFile(foreign);
    const QString damaged = dir.file(QStringLiteral("damaged.bin"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These are arbitrary bytes, not a table image.
    file.write("VAKMTAB\x1a garbage");
    file.close();
    addTwoTrips();
    for (const QString& path : {foreign, damaged, dir.file(QStringLiteral("missing.bin"))}) {
        EXPECT_ANY_THROW(work.LoadSnapshot(path)) << path.toStdString();
        // The table is as it was.
        EXPECT_EQ(work.TripColumns().size(), 2);
        // After each refused load, the two trip columns and four rows are unchanged.
        EXPECT_EQ(rows().size(), 4);
    }
}

// A damaged file's numbers beyond 32 bits would overflow the sums of the trip columns.
TEST_F(IbaWorkTableTest, NumbersBeyondThirtyTwoBitsAreRefused) {
    // The image is edited directly so out-of-range numbers reach the loader.
    vaktest::ScratchDir dir;
    addTwoTrips();
    vak::MemTableImage image = work.SnapshotImage();
    const int trip = table().fieldByName(QStringLiteral("1"))->index();
    const QString path = dir.file(QStringLiteral("_1.bin"));
    TIbaWorkTable reopened(nullptr);
    // Both 2^62 and one below the smallest 32-bit integer must throw EVakError and leave the
    // reopened table with no trip columns.
    for (const qint64 number : {qint64(1) << 62, qint64(std::numeric_limits<qint32>::min()) - 1}) {
        image.rows[0][trip] = number;
        vak::MemTableFile::save(path, image);
        EXPECT_THROW(reopened.LoadSnapshot(path), EVakError) << number;
        EXPECT_TRUE(reopened.TripColumns().isEmpty());
    }
    // The largest 32-bit value is accepted, and the two trip columns load.
    image.rows[0][trip] = qint64(std::numeric_limits<qint32>::max());
    vak::MemTableFile::save(path, image);
    EXPECT_NO_THROW(reopened.LoadSnapshot(path));
    EXPECT_EQ(reopened.TripColumns().size(), 2);
}

// The print copy renames the trip columns by position.
TEST_F(IbaWorkTableTest, ThePrintCopyNamesTheTripColumnsByPosition) {
    addTwoTrips();
    setTotal(QStringLiteral("04930"), 25);
    goToRow(QStringLiteral("00720"), 1);
    // Toggling twice leaves the Skarv row included, so it prints with class 0.
    work.ToggleInclusion();
    work.ToggleInclusion(); // included again: printed as included
    QObject printOwner;
    std::unique_ptr<vak::MemTable> copy = work.PrintCopy(&printOwner);
    // TUR1 and TUR2 take positions 5 and 6; the field named "1" no longer exists.
    EXPECT_EQ(copy->fieldByName(QStringLiteral("TUR1"))->index(), 5);
    EXPECT_EQ(copy->fieldByName(QStringLiteral("TUR2"))->index(), 6);
    EXPECT_EQ(copy->findField(QStringLiteral("1")), nullptr);
    EXPECT_EQ(copy->recordCount(), 4);
    QStringList printed;
    for (copy->first(); !copy->eof(); copy->next())
        printed << copy->fieldByName(QStringLiteral("artnr"))->asString() + QLatin1Char(' ') +
                       copy->fieldByName(QStringLiteral("TUR1"))->asString() + QLatin1Char(' ') +
                       copy->fieldByName(QStringLiteral("cl"))->asString();
    // The cl values show each row's print class: the trip-2-only Gråand row prints an empty TUR1,
    // and Vibe prints class 1 after its total was set to 25.
    EXPECT_EQ(printed, QStringList({QStringLiteral("00720 5 0"), QStringLiteral("01860 120 0"),
                                    QStringLiteral("01860  0"), QStringLiteral("04930 30 1")}));
}

} // namespace
