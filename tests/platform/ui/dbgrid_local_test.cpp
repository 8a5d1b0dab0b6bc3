// The data grid over a table of the local database: typed rows reach the SQLite file.
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "tests/platform/ui/dbcontrols_fixtures.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QDir>

using namespace vak;
using namespace uitest;

namespace {

struct LocalGrid {
    vaktest::ScriptedPrompts prompts;
    vaktest::ScratchDir scratch;
    Database db;
    std::unique_ptr<LocalTable> table;
    Window window;
    DBGrid* grid = new DBGrid;

    LocalGrid() {
        QDir().mkpath(scratch.file(QStringLiteral("Data")));
        QDir().mkpath(scratch.file(QStringLiteral("System")));
        db.open(scratch.file(QStringLiteral("Data")), scratch.file(QStringLiteral("System")));
        db.exec(
            QStringLiteral("CREATE TABLE \"FUGLEDATA_Test\" (\"OBSNR\" AUTOINC NOT NULL, \"ARTNR\" CHAR(5) NOT NULL, "
                           "\"ANTAL\" INTEGER, \"HEMMELIG\" BOOLEAN DEFAULT FALSE, PRIMARY KEY (\"OBSNR\"))"));
        for (const char* species : {"00120", "00010"})
            db.insertRow(QStringLiteral("FUGLEDATA_Test"),
                         {{QStringLiteral("ARTNR"), QString::fromLatin1(species)}, {QStringLiteral("ANTAL"), 1}});
        table = std::make_unique<LocalTable>(&db);
        table->setObjectName(QStringLiteral("tblFugle"));
        table->setTableName(QStringLiteral("FUGLEDATA_Test"));
        table->open();
        grid->setDataSet(table.get());
        window.add(grid);
        window.show();
        grid->setFocus();
        settle();
    }

    QStringList stored(const QString& column) {
        QStringList out;
        for (const auto& row :
             db.query(QStringLiteral("SELECT %1 FROM FUGLEDATA_Test ORDER BY OBSNR").arg(column)).rows)
            out << row[0].toString();
        return out;
    }

    void go(int row, const char* name) {
        grid->setCurrentIndex(grid->model()->index(row, grid->columnOf(QString::fromLatin1(name))));
        settle();
    }
};

TEST(DBGridLocal, EditedAndAppendedRowsReachTheDatabase) {
    LocalGrid g;
    g.go(0, "ANTAL");
    type(QStringLiteral("12"));
    press(Qt::Key_Down);
    EXPECT_EQ(g.stored(QStringLiteral("ANTAL")), QStringList({"12", "1"}));

    press(Qt::Key_Down); // past the last row: a new one
    press(Qt::Key_Left);
    type(QStringLiteral("02690"));
    press(Qt::Key_Tab);
    type(QStringLiteral("4"));
    press(Qt::Key_Up); // moving away posts it
    EXPECT_EQ(g.stored(QStringLiteral("ARTNR")), QStringList({"00120", "00010", "02690"}));
    EXPECT_EQ(g.stored(QStringLiteral("ANTAL")), QStringList({"12", "1", "4"}));
    EXPECT_EQ(g.table->fieldByName(QStringLiteral("OBSNR"))->asInteger(), 2);
    EXPECT_TRUE(g.prompts.asked.isEmpty());
}

TEST(DBGridLocal, ARefusedPostKeepsTheRowAndShowsTheMessage) {
    LocalGrid g;
    g.go(1, "ANTAL");
    press(Qt::Key_Down); // a new row with no species
    type(QStringLiteral("3"));
    press(Qt::Key_Up); // the species is required: the post is refused
    ASSERT_EQ(g.prompts.asked.size(), 1);
    EXPECT_TRUE(g.prompts.asked[0].text.contains(QStringLiteral("ARTNR")));
    EXPECT_EQ(g.grid->currentIndex().row(), 2);
    EXPECT_EQ(g.table->state(), DataSetState::Insert);
    EXPECT_EQ(g.stored(QStringLiteral("ARTNR")).size(), 2);
    press(Qt::Key_Escape); // the row is given up
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.grid->model()->rowCount(), 2);
}

// A new row put in between others, refused and given up with Esc: the view leaves the removed row
// on its own, and the grid must not move (or post) the dataset then.
TEST(DBGridLocal, ARefusedRowInsertedBetweenOthersIsGivenUp) {
    LocalGrid g;
    g.go(1, "ANTAL");
    press(Qt::Key_Insert); // a new row above the second one
    ASSERT_EQ(g.table->state(), DataSetState::Insert);
    ASSERT_EQ(g.grid->currentIndex().row(), 1);
    type(QStringLiteral("3"));
    press(Qt::Key_Up); // the species is required: the post is refused
    ASSERT_EQ(g.prompts.asked.size(), 1);
    ASSERT_EQ(g.table->state(), DataSetState::Insert);
    press(Qt::Key_Escape); // the typed text
    press(Qt::Key_Escape); // the row
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.grid->model()->rowCount(), 2);
    EXPECT_EQ(g.table->currentRow(), 1);
    EXPECT_EQ(g.grid->currentIndex().row(), 1);
    EXPECT_EQ(g.table->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00010"));
    EXPECT_EQ(g.stored(QStringLiteral("ARTNR")), QStringList({"00120", "00010"}));
    EXPECT_EQ(g.prompts.asked.size(), 1);
}

TEST(DBGridLocal, BooleanCheckBoxWritesThrough) {
    LocalGrid g;
    g.go(0, "ARTNR");
    const QModelIndex cell = g.grid->model()->index(0, g.grid->columnOf(QStringLiteral("HEMMELIG")));
    QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, g.grid->visualRect(cell).center());
    settle();
    press(Qt::Key_Down);
    EXPECT_EQ(g.stored(QStringLiteral("HEMMELIG")), QStringList({"true", "false"}));
}

} // namespace
