// TRIM input files and the series behind them: line layout, whole-file writes, filling of the years a
// route was not counted or had no birds, the count cap and the species groups.
#include "surveys/pointcount/TrimData.h"
#include "core/VakError.h"
#include "platform/db/Field.h"
#include "platform/db/MemTable.h"
#include "surveys/pointcount/TrimQueries.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <memory>

namespace {

using vak::FieldType;

// One working-table row; workingTable always gives it a weight of 1.
struct Row {
    int site, year, count;
};

// The export's working table: six integer fields and the index "SiteId" on site and year.
std::unique_ptr<vak::MemTable> workingTable(const QList<Row>& rows) {
    // Fields are added before createTable. The two-field index "SiteId" is only defined here, and
    // rows load in append order unless a test selects the index, as
    // SavesEveryRowInTableOrderWithCrLf does. The covariate fields are never set.
    auto table = std::make_unique<vak::MemTable>();
    for (const char* name :
         {"SiteId", "TimePointID", "CountValue", "WeightValue", "Covariate1Category", "Covariate2Category"})
        table->addFieldDef(QString::fromLatin1(name), FieldType::Integer);
    table->createTable();
    table->addIndexDef(QStringLiteral("SiteId"), QStringLiteral("SiteId;TimePointID"));
    table->open();
    for (const Row& row : rows) {
        table->append();
        table->fieldByName(QStringLiteral("SiteId"))->setValue(row.site);
        table->fieldByName(QStringLiteral("TimePointID"))->setValue(row.year);
        table->fieldByName(QStringLiteral("CountValue"))->setValue(row.count);
        table->fieldByName(QStringLiteral("WeightValue"))->setValue(1);
        table->post();
    }
    return table;
}

// A server result with integer columns.
std::unique_ptr<vak::MemTable> result(const QStringList& fields, const QList<QList<int>>& rows) {
    // Each row must hold one value per field name, in the same order; row.at(i) on a shorter row
    // is out of range.
    auto table = std::make_unique<vak::MemTable>();
    for (const QString& field : fields)
        table->addFieldDef(field, FieldType::Integer);
    table->createTable();
    table->open();
    for (const auto& row : rows) {
        table->append();
        for (int i = 0; i < fields.size(); ++i)
            table->fieldByName(fields.at(i))->setValue(row.at(i));
        table->post();
    }
    return table;
}

QStringList lines(const TTrimData& data) {
    QStringList out;
    for (const auto& record : data.Records())
        out.append(record.TrimLine());
    return out;
}

// Note the argument order: FillMissingYears takes end before start. The callback must report each
// listed route once, in the given order, and this holds even when nothing is filled. The lines are
// then read back through LoadFromTable.
QStringList filled(const QList<Row>& totals, const QList<int>& routes, int start, int end,
                   const QList<QList<int>>& countedYears, const vak::trim::CountCap& cap = {}) {
    auto table = workingTable(totals);
    QList<QList<int>> routeRows;
    for (int route : routes)
        routeRows.append(QList<int>{route});
    auto routeTable = result({QStringLiteral("RID")}, routeRows);
    auto years = result({QStringLiteral("RID"), QStringLiteral("AArstal")}, countedYears);
    QList<int> reported;
    vak::trim::FillMissingYears(*table, *routeTable, end, start, *years, cap,
                                [&](int route) { reported.append(route); });
    EXPECT_EQ(reported, routes);
    TTrimData data;
    data.LoadFromTable(*table);
    return lines(data);
}

// Each line is 33 characters: site right-aligned in 10, year in 6 and count in 17. A value that is
// too wide keeps only its rightmost characters. 1234567 becomes "234567", and -2147483647 (11
// characters) becomes "2147483647", losing its minus sign.
TEST(TrimFile, LinesAreRightAlignedFixedWidthFields) {
    struct Case {
        int site, year, count;
        const char* line;
    };
    const Case cases[] = {
        {4711, 2001, 17, "      4711  2001               17"},
        {12, 1999, -1, "        12  1999               -1"},
        {-5, 0, 0, "        -5     0                0"},
        // Too wide: only the rightmost digits are kept.
        {2147483647, 1234567, 2000000000, "2147483647234567       2000000000"},
        {-2147483647, 2000, 5, "2147483647  2000                5"},
    };
    for (const Case& c : cases) {
        TTrimFileRecord record;
        record.SetSiteID(c.site);
        record.SetTimePointID(c.year);
        record.SetCountValue(c.count);
        EXPECT_EQ(record.TrimLine(), QString::fromLatin1(c.line)) << c.site;
        EXPECT_EQ(record.TrimLine().size(), 33);
    }
}

TEST(TrimFile, SavesEveryRowInTableOrderWithCrLf) {
    vaktest::ScratchDir dir;
    // The rows are appended out of site order. Selecting the "SiteId" index before loading gives
    // site-then-year order: 10/2001, 10/2002, 20/2001.
    auto table = workingTable({{20, 2001, 3}, {10, 2002, 7}, {10, 2001, 120}});
    table->setIndexName(QStringLiteral("SiteId"));
    TTrimData data;
    data.LoadFromTable(*table);
    ASSERT_EQ(data.Count(), 3);
    EXPECT_EQ(data.Records().at(0).WeightValue, 1.0);

    // The file name contains a space and a non-ASCII letter, which the save must handle.
    const QString path = dir.file(QStringLiteral("Grå Hejre.trm"));
    data.SaveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("        10  2001              120\r\n"
                                         "        10  2002                7\r\n"
                                         "        20  2001                3\r\n"));

    // An empty series gives an empty file.
    TTrimData empty;
    // Saving an empty series over the existing file leaves it at zero bytes.
    empty.SaveToFile(path);
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

TEST(TrimFile, AnEmptyNameWritesBesideTheProgram) {
    // The file is removed first, so a file left over from an earlier run cannot make the test
    // pass.
    const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".trm");
    QFile::remove(path);
    TTrimData data;
    data.LoadFromTable(*workingTable({{3, 2010, 4}}));
    data.SaveToFile(QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("         3  2010                4\r\n"));
    file.remove();
}

TEST(TrimFile, AFailedWriteLeavesNoFileAndRaises) {
    vaktest::ScratchDir dir;
    TTrimData data;
    data.LoadFromTable(*workingTable({{1, 2000, 1}}));
    // The folder "missing" does not exist, so the file cannot be created. The error starts with
    // the quoted path, and no partial file is left behind.
    const QString path = dir.file(QStringLiteral("missing/Skarv.trm"));
    try {
        data.SaveToFile(path);
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Filen \"") + path + QStringLiteral("\" kan ikke oprettes.")))
            << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(TrimFill, YearsWithoutTheSpeciesAreZeroAndUncountedYearsMinusOne) {
    // Route 7 counted 2001 and 2003, the species seen only in 2001; route 9 has 2002 only.
    const QStringList out = filled({{9, 2002, 4}, {7, 2001, 12}}, {7, 9}, 2000, 2003,
                                   {{7, 2001}, {7, 2003}, {9, 2002}, {9, 2003}, {8, 2001}});
    EXPECT_EQ(out, QStringList({
                       "         7  2000               -1",
                       "         7  2001               12",
                       "         7  2002               -1",
                       "         7  2003                0",
                       "         9  2000               -1",
                       "         9  2001               -1",
                       "         9  2002                4",
                       "         9  2003                0",
                   }));
}

TEST(TrimFill, StartAfterEndFillsNothing) {
    // With start 2004 after end 2003 no rows are added, and with no totals the output is empty.
    // Route 7 is still reported through the callback.
    EXPECT_EQ(filled({}, {7}, 2004, 2003, {{7, 2003}}), QStringList());
}

TEST(TrimFill, CapReplacesOnlyCountsAboveTheLimit) {
    // The cap is applied with limit 50 and replacement 40. 120 and 51 are above 50 and become 40,
    // while 50 stays. The counted 2003 with no total gives 0, and the uncounted 2004 gives -1.
    const vak::trim::CountCap cap{true, 50, 40};
    const QStringList out = filled({{1, 2000, 120}, {1, 2001, 50}, {1, 2002, 51}}, {1}, 2000, 2004,
                                   {{1, 2000}, {1, 2001}, {1, 2002}, {1, 2003}}, cap);
    EXPECT_EQ(out, QStringList({
                       "         1  2000               40",
                       "         1  2001               50",
                       "         1  2002               40",
                       "         1  2003                0",
                       "         1  2004               -1",
                   }));
    // Without the tick nothing is capped.
    EXPECT_EQ(filled({{1, 2000, 120}}, {1}, 2000, 2000, {}, {false, 50, 40}),
              QStringList({"         1  2000              120"}));
}

TEST(TrimQueries, SpeciesGroupsCountAsOneSpecies) {
    struct Case {
        const char* species;
        const char* clause;
        bool param;
    };
    const Case cases[] = {
        {"00721", "(A.ARTNR = '00720' OR A.ARTNR = '00721' OR A.ARTNR = '00722') AND ", false},
        {"00720", "(A.ARTNR = '00720' OR A.ARTNR = '00721' OR A.ARTNR = '00722') AND ", false},
        {"15673", "(A.ARTNR = '15670' OR A.ARTNR = '15671' OR A.ARTNR = '15673') AND ", false},
        {"16634", "(A.ARTNR = '16630' OR A.ARTNR = '16631' OR A.ARTNR = '16634' OR A.ARTNR = '16635') AND ", false},
        {"15672", "(A.ARTNR = :ART) AND ", true},
        {"01860", "(A.ARTNR = :ART) AND ", true},
        {"", "(A.ARTNR = :ART) AND ", true},
    };
    for (const Case& c : cases) {
        // param starts as the opposite of the expected value, so the test proves SpeciesClause
        // writes it. Members of a group, such as 00720 and 00721, get the same OR clause and
        // false. Any other species, the empty one included, gets the :ART clause and true.
        bool param = !c.param;
        EXPECT_EQ(vak::trim::SpeciesClause(QString::fromLatin1(c.species), param), QString::fromLatin1(c.clause))
            << c.species;
        EXPECT_EQ(param, c.param) << c.species;
    }
}

} // namespace
