// Searching a field of a dataset from the first row or onward, with and without letter case and
// containment; the cursor stays put when nothing matches.
#include "platform/db/DataSetError.h"
#include "platform/db/FindInDataSet.h"
#include "tests/platform/db/dataset_fixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using vak::FindInDataSet;

// Rows 1 and 4 (0-based) differ only in the case of their first letter, and row 2 contains "Grå"
// as a prefix. Together they separate the four match modes.
std::unique_ptr<vak::MemTable> birds() {
    return datasettest::localities({{1, QStringLiteral("Skarv"), 0},
                                    {2, QStringLiteral("grå hejre"), 0},
                                    {3, QStringLiteral("Gråand"), 0},
                                    {4, QStringLiteral("Hvid stork"), 0},
                                    {5, QStringLiteral("Grå hejre"), 0}});
}

// The case names and outcomes pair flags 0 with whole text matched with case, 1 with whole text
// ignoring case, 2 with containment with case, and 3 with containment ignoring case. endRow is the
// row current after the call, which equals startRow whenever nothing is found.
struct FindCase {
    const char* name;
    int startRow; // 0-based
    const char* text;
    bool fromFirst;
    int flags;
    bool found;
    int endRow;
};

class FindInDataSetCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindInDataSetCases, FindsOrStays) {
    const FindCase& c = GetParam();
    auto t = birds();
    t->setCurrentRow(c.startRow);
    EXPECT_EQ(FindInDataSet(*t, QStringLiteral("LOKNAVN"), QString::fromUtf8(c.text), c.fromFirst, c.flags), c.found);
    EXPECT_EQ(t->currentRow(), c.endRow);
}

// With fromFirst false, the search skips the current row: from row 1, "hejre" lands on row 4. In
// NotFoundGoesBackToTheRememberedRow, the search from the first row walks away from row 2 and then
// must return to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindInDataSetCases,
    ::testing::Values(FindCase{"ContainsIgnoringCaseFindsLowerCaseText", 0, "Grå", true, 3, true, 1},
                      FindCase{"ContainsWithCaseSkipsLowerCaseText", 0, "Grå", true, 2, true, 2},
                      FindCase{"WholeTextIgnoringCase", 0, "GRÅ HEJRE", true, 1, true, 1},
                      FindCase{"WholeTextNeedsAllOfIt", 3, "Grå", true, 1, false, 3},
                      FindCase{"WholeTextWithCase", 0, "Grå hejre", true, 0, true, 4},
                      FindCase{"NextStartsAfterTheCurrentRow", 1, "hejre", false, 3, true, 4},
                      FindCase{"NextFromTheLastRowFindsNothingAndStays", 4, "Skarv", false, 3, false, 4},
                      FindCase{"FromFirstIncludesTheFirstRow", 4, "skarv", true, 3, true, 0},
                      FindCase{"NotFoundGoesBackToTheRememberedRow", 2, "Ugle", true, 3, false, 2}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

// LOKNR holds numbers, yet the text "4" matches whole and with case. The name shows the cursor
// landed on the fourth locality.
TEST(FindInDataSet, NumbersAreSearchedAsTheirText) {
    auto t = birds();
    EXPECT_TRUE(FindInDataSet(*t, QStringLiteral("LOKNR"), QStringLiteral("4"), true, 0));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Hvid stork"));
}

// Starting on row 2 lets the single move signal prove that the starting row was restored, not the
// last row walked.
TEST(FindInDataSet, ControlsAreDisabledWhileSearchingAndEnabledAfter) {
    auto t = birds();
    t->setCurrentRow(2);
    QSignalSpy moves(t.get(), &vak::DataSet::currentRowChanged);
    QSignalSpy resets(t.get(), &vak::DataSet::dataReset);
    EXPECT_FALSE(FindInDataSet(*t, QStringLiteral("LOKNAVN"), QStringLiteral("Ugle"), true, 3));
    EXPECT_FALSE(t->controlsDisabled());
    // The rows walked were never announced: one refresh when the controls come back, on the
    // row the search started from.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_EQ(moves.first().first().toInt(), 2);
}

// The error is thrown while searching, yet the controls must come back enabled.
TEST(FindInDataSet, UnknownFieldRaisesTheDataSetErrorAndLeavesControlsEnabled) {
    auto t = birds();
    EXPECT_THROW(FindInDataSet(*t, QStringLiteral("NOPE"), QStringLiteral("x"), true, 3), vak::DataSetError);
    EXPECT_FALSE(t->controlsDisabled());
}

// With no rows, neither mode finds anything, and there is no row to move to.
TEST(FindInDataSet, EmptyDataSetFindsNothing) {
    auto t = datasettest::localities({});
    EXPECT_FALSE(FindInDataSet(*t, QStringLiteral("LOKNAVN"), QStringLiteral("x"), true, 3));
    EXPECT_FALSE(FindInDataSet(*t, QStringLiteral("LOKNAVN"), QStringLiteral("x"), false, 3));
}

} // namespace
