// The locality memory table: built at start-up when its file is missing (driving the gauge), loaded
// from the file otherwise, built again when the file cannot be used; and the lookup's ranges on it.
#include "core/LocalityLookup.h"
#include "core/VakMessages.h"
#include "platform/db/MemTableFile.h"
#include "tests/core/EntryFixture.h"

#include <QFile>
#include <gtest/gtest.h>

using coretest::EntryFixture;
using vak::LocalityLookup;

namespace {

// Stands in for the main window as the data module's message target: each window message is
// recorded as its message id and wParam in order of arrival, lParam is ignored, and 0 is returned.
class GaugeRecorder : public QObject, public vak::MessageReceiver {
public:
    // Tests compare this whole list, so both the order and the count of gauge messages matter.
    QList<QPair<int, qintptr>> messages;
    qintptr windowMessage(int message, qintptr wParam, qintptr) override {
        messages.append({message, wParam});
        return 0;
    }
};

// One row of the table: "LOKNR GRPID lunique lgname / lkommune".
QStringList rowsOf(vak::DataSet& table) {
    // Walks the table from its first record to eof in the current index order, so the result
    // follows whatever index or range is active, and the cursor is left at eof.
    QStringList rows;
    table.first();
    while (!table.eof()) {
        rows << QStringLiteral("%1 %2 %3 %4 / %5")
                    .arg(table.fieldByName(QStringLiteral("LOKNR"))->asString(),
                         table.fieldByName(QStringLiteral("GRPID"))->asString(),
                         table.fieldByName(QStringLiteral("lunique"))->asString(),
                         table.fieldByName(QStringLiteral("lgname"))->asString(),
                         table.fieldByName(QStringLiteral("lkommune"))->asString());
        table.next();
    }
    return rows;
}

// Collects only LOKNR in the current order; rows of a locality in several groups appear once per
// row, and callers sort the list before comparing.
QStringList numbersOf(vak::DataSet& table) {
    QStringList numbers;
    table.first();
    while (!table.eof()) {
        numbers << table.fieldByName(QStringLiteral("LOKNR"))->asString();
        table.next();
    }
    return numbers;
}

// The table in name order as the fixture's localities give it.
const QStringList ExpectedRows = {QStringLiteral("101 1 1 København / København"),
                                  QStringLiteral("101 2 0 København / Fuglelokaliteter"),
                                  QStringLiteral("101 3 0 København / Vådområder"),
                                  QStringLiteral("102 2 1 Fuglelokaliteter / Fuglelokaliteter"),
                                  QStringLiteral("103 2 0 Norddjurs / Fuglelokaliteter"),
                                  QStringLiteral("103 4 1 Norddjurs / Norddjurs")};

// Each test gets a fresh fixture, so the memory table file exists only if an earlier start in the
// same test wrote it.
class LocalityMemTableTest : public ::testing::Test {
protected:
    // The start-up step of the locality table, with the gauge and the status lines recorded; with
    // fullStart the whole opening of the local database runs.
    std::unique_ptr<TVakDataModule> start(bool fullStart = false) {
        // Cleared before every start so the recorded messages and status lines belong to this
        // start alone; a test that starts twice sees only the second start's gauge.
        gauge.messages.clear();
        statusLines.clear();
        // Handed to the fixture so the data module it makes sends its gauge messages to the
        // recorder and reports each status line into statusLines.
        auto record = [this](TVakDataModule& dm) {
            dm.MainWindowTarget = &gauge;
            QObject::connect(&dm, &TVakDataModule::statusLine, [this](const QString& line) { statusLines << line; });
        };
        // fullStart runs the fixture's whole opening of the local database; otherwise only the
        // locality table's start-up step runs through fixture.open.
        return fullStart ? fixture.start(record) : fixture.open(record);
    }
    QString file() const { return fixture.folder.file(QStringLiteral("Data/_QLOK.MT")); }
    // A rebuild sets the gauge maximum to the row count, resets the position, then steps once per
    // row; rebuildGauge(6) gives 8 messages: MAX 6, POS 0 and six STEP 1.
    QList<QPair<int, qintptr>> rebuildGauge(int rows) const {
        QList<QPair<int, qintptr>> expected = {{WM_VAK_GAUGE_MAX, rows}, {WM_VAK_GAUGE_POS, 0}};
        for (int i = 0; i < rows; ++i)
            expected.append({WM_VAK_GAUGE_STEP, 1});
        return expected;
    }
    // A rebuild is recognised only by this exact status line, so a change to its wording fails
    // every test that uses this check.
    bool rebuilt() const {
        return statusLines.contains(
            QStringLiteral("Genopbygger lokalitetstabel. Dette kan tage nogle minutter. Vent venligst..."));
    }

    EntryFixture fixture;
    GaugeRecorder gauge;
    QStringList statusLines;
};

} // namespace

TEST_F(LocalityMemTableTest, StartWithoutTheFileBuildsAndSavesIt) {
    // Precondition: the fixture folder starts without the file, so this start must build it.
    ASSERT_FALSE(QFile::exists(file()));
    auto dm = start(true);
    EXPECT_TRUE(rebuilt());
    EXPECT_EQ(gauge.messages, rebuildGauge(6));
    EXPECT_EQ(dm->tblMemLok->indexName(), LocalityLookup::NameIndex);
    EXPECT_EQ(rowsOf(*dm->tblMemLok), ExpectedRows);
    EXPECT_TRUE(QFile::exists(file()));
    // The lookup query is left closed after the build; only the memory table is filled.
    EXPECT_FALSE(dm->qryLokLookup->isActive());

    // The columns: every column of LOKALITETDATA, then the group's.
    QStringList names = dm->LocalDatabase.tableDef(QStringLiteral("LOKALITETDATA")).columnNames();
    // Expected columns are all of LOKALITETDATA's in table order followed by the group columns;
    // both sides are joined and upper-cased, so order counts but letter case does not.
    names << LocalityLookup::GroupColumns();
    EXPECT_EQ(dm->tblMemLok->fieldNames().join(QLatin1Char(',')).toUpper(), names.join(QLatin1Char(',')).toUpper());
    // Locality 103 has two rows, one per group; LOKNAVN is checked on the row that locate finds
    // first.
    dm->tblMemLok->locate(QStringLiteral("LOKNR"), 103);
    EXPECT_EQ(dm->tblMemLok->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Ørsted Fjord"));
    EXPECT_EQ(dm->tblMemLok->fieldByName(QStringLiteral("refkode"))->asString(), QStringLiteral("R2"));
}

TEST_F(LocalityMemTableTest, TheNextStartLoadsTheFile) {
    // The first start writes the file, so the second start finds it and loads it instead of
    // rebuilding.
    start();
    auto dm = start();
    // Only the last two status lines are compared; a load reports these two lines and no rebuild
    // line.
    EXPECT_EQ(statusLines.mid(statusLines.size() - 2).join(QLatin1Char('|')),
              QStringLiteral("Loader lokaliteter...|Søgeindekser til lokaliterer opdateres..."));
    EXPECT_FALSE(rebuilt());
    EXPECT_TRUE(gauge.messages.isEmpty());
    EXPECT_EQ(dm->tblMemLok->indexName(), LocalityLookup::NameIndex);
    EXPECT_EQ(rowsOf(*dm->tblMemLok), ExpectedRows);
}

TEST_F(LocalityMemTableTest, AFileThatCannotBeUsedIsBuiltAgain) {
    start();
    // The bytes of a good file, written by the first start, serve as the base for the truncated
    // and damaged cases.
    const QByteArray good = [&] {
        QFile f(file());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A file that MemTableFile itself writes and reads, holding one integer LOKNR column and one
    // row, so its format is valid but its layout is not the locality table's.
    vak::MemTableImage foreign;
    vak::MemTableFieldDef number;
    number.column = vak::ColumnDef{QStringLiteral("LOKNR"), vak::FieldType::Integer};
    foreign.fields.append(number);
    foreign.rows.append({QVariant(qint64(1))});
    vak::MemTableFile::save(fixture.folder.file(QStringLiteral("Temp/foreign.mt")), foreign);
    const QByteArray foreignBytes = [&] {
        QFile f(fixture.folder.file(QStringLiteral("Temp/foreign.mt")));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // Each case replaces the file before a start; every one must lead to a rebuild of the 6 rows,
    // never to a failed start.
    const struct {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"not ours", QByteArray("kbmMemTable stream 3.00 ....")},
        {"truncated", good.left(good.size() / 2)},
        {"damaged", QByteArray(good).replace(40, 4, "XXXX")},
        {"another layout", foreignBytes},
        {"empty", QByteArray()},
    };
    for (const auto& c : cases) {
        QFile f(file());
        // Truncate matters when the new content is shorter than the file: without it the old bytes
        // would remain past the written ones, and the empty case would not be empty.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        auto dm = start();
        EXPECT_TRUE(rebuilt()) << c.what;
        EXPECT_EQ(gauge.messages, rebuildGauge(6)) << c.what;
        EXPECT_EQ(rowsOf(*dm->tblMemLok), ExpectedRows) << c.what;
        // A load that does not throw shows that the rebuild also saved a readable file over the
        // broken one.
        EXPECT_NO_THROW(vak::MemTableFile::load(file())) << c.what << ": written anew";
    }
}

TEST_F(LocalityMemTableTest, RebuildAfterTheLocalitiesChange) {
    auto dm = start();
    // Two new links raise the row count from 6 to 8: locality 105 in group 2 and locality 102 in
    // group 4.
    dm->LocalDatabase.exec(QStringLiteral("INSERT INTO LOKGRPLINK (id, grpid, loknr) VALUES (8, 2, 105)"));
    dm->LocalDatabase.exec(QStringLiteral("INSERT INTO LOKGRPLINK (id, grpid, loknr) VALUES (9, 4, 102)"));

    // Rebuilt on the structure it has, and on a structure taken afresh (as the synchronisation does).
    for (bool fresh : {false, true}) {
        // With fields and indexes cleared, the rebuild must define the table's structure itself,
        // as it must after a synchronisation.
        if (fresh) {
            dm->tblMemLok->close();
            dm->tblMemLok->clearFieldDefs();
            dm->tblMemLok->clearIndexDefs();
        }
        gauge.messages.clear();
        // Opening and closing the lookup query is what triggers the rebuild here; the gauge
        // expectation shows it ran over all 8 rows.
        dm->qryLokLookup->open();
        dm->qryLokLookup->close();
        EXPECT_EQ(gauge.messages, rebuildGauge(8));
        const QStringList rows = rowsOf(*dm->tblMemLok);
        // 105 is the only locality of group 2 among its rows, so its lunique is 1; 102 gets 0 in
        // group 4, where 103 already has 1.
        EXPECT_TRUE(rows.contains(QStringLiteral("105 2 1 Fuglelokaliteter / Fuglelokaliteter")))
            << rows.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(rows.contains(QStringLiteral("102 4 0 Norddjurs / Norddjurs")))
            << rows.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dm->tblMemLok->indexName(), LocalityLookup::NameIndex);
    }
    // A new data module sees all 8 rows, so the rebuilt table outlasts the module that built it.
    auto loaded = start();
    EXPECT_EQ(rowsOf(*loaded->tblMemLok).size(), 8);
}

TEST_F(LocalityMemTableTest, LookupRanges) {
    auto dm = start();
    vak::MemTable& table = *dm->tblMemLok;
    const struct {
        const char* column;
        const char* typed;
        int group; // 0: all localities
        const char* numbers;
    } cases[] = {
        {"LOKNAVN", "", 0, "101,102,103"},
        {"LOKNAVN", "sk", 0, "102"},
        {"LOKNAVN", "AMAGER f", 0, "101"},
        {"LOKNAVN", "ø", 0, "103"},
        {"LOKNAVN", "", 2, "101,102,103"},
        {"LOKNAVN", "", 1, "101"},
        {"LOKNAVN", "s", 1, ""},
        {"lgname", "sk", 2, "102"},
        {"LOKNR", "102", 0, "102,103"},
        {"LOKNR", "", 4, "103"},
        {"LOKNR", "101", 2, "101,102,103"},
        {"UTM32NORD", "6000102", 0, "102,103"},
        {"UTM32OST", "699898", 0, "101,102"},
    };
    // The cases run in order on one table, so each ApplyRange must reset whatever range and index
    // the previous case left.
    for (const auto& c : cases) {
        EXPECT_TRUE(LocalityLookup::ApplyRange(table, QString::fromUtf8(c.column), QString::fromUtf8(c.typed),
                                               c.group == 0, c.group));
        QStringList numbers = numbersOf(table);
        numbers.sort();
        EXPECT_EQ(numbers.join(QLatin1Char(',')), QString::fromUtf8(c.numbers))
            << c.column << " '" << c.typed << "' group " << c.group;
    }
    // The last case ranged on UTM32OST, so ApplyRange switched the table to that column's index,
    // and it stays there.
    EXPECT_EQ(table.indexName(), LocalityLookup::EastIndex);
    // Text that is not a number on the number column is refused with false rather than an
    // exception.
    EXPECT_FALSE(LocalityLookup::ApplyRange(table, QStringLiteral("LOKNR"), QStringLiteral("12a"), true, 0));
    // Column names are matched without regard to letter case; a column without an index maps to an
    // empty index name.
    EXPECT_EQ(LocalityLookup::IndexForColumn(QStringLiteral("loknr")), LocalityLookup::NumberIndex);
    EXPECT_EQ(LocalityLookup::IndexForColumn(QStringLiteral("BESKRIVELSE")), QString());
}

TEST_F(LocalityMemTableTest, APickCountsInTheUsageCounter) {
    auto dm = start();
    // Two picks of the same locality; only row 102's HITS is expected to change, and 101 keeps its
    // own value.
    LocalityLookup::CountPick(dm->LocalDatabase, 102);
    LocalityLookup::CountPick(dm->LocalDatabase, 102);
    EXPECT_EQ(fixture.count(QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR = 102 AND HITS = 9999997")), 1);
    EXPECT_EQ(fixture.count(QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR = 101 AND HITS = 9999999")), 1);
}
