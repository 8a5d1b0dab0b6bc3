// Giving up a trip whose save was refused, with other trips in the grid: a new trip or an edited
// one, refused by a field check or by a database that cannot be written, given up with the
// navigator's cancel button or with Alt+Backspace and "Ja". The window lives on, a new trip is gone,
// an edited one has its old values, and nothing reaches the table file. A refused new observation
// and breeding record go the same way.
#include "entry/entrywindow/DataSetNavigator.h"
#include "tests/entry/entrywindow/EntryWindowDriver.h"
#include "tests/support/FileOpHook.h"

#include <QToolButton>

#include <cerrno>

namespace {

using namespace entrytest;

enum class Row { New, Edited };
enum class Refusal { FieldCheck, ReadOnlyDatabase };
enum class GiveUp { CancelButton, AltBackspace };

struct Case {
    Row row;
    Refusal refusal;
    GiveUp giveUp;
};

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(c.row == Row::New ? "New" : "Edited") +
           (c.refusal == Refusal::FieldCheck ? "FieldCheck" : "ReadOnly") +
           (c.giveUp == GiveUp::CancelButton ? "CancelButton" : "AltBackspace");
}

const QString TripsSql = QStringLiteral("SELECT TURID, DATO, LOKNR, TIDFRA, TIDTIL FROM turdata_Data ORDER BY TURID");

class EntryCancelTest : public EntryWindowTest, public ::testing::WithParamInterface<Case> {
protected:
    void click(vak::DataSetNavigator::Button which) {
        w->Navigator->button(which)->click();
        settle();
    }
    // Types into a cell of the trip grid's current row and leaves it with Tab.
    void typeInto(const char* field, const QString& text) {
        go(w->GridTurData, QString::fromLatin1(field));
        enter(text);
    }
    void clearCell(const char* field) {
        go(w->GridTurData, QString::fromLatin1(field));
        ASSERT_TRUE(w->GridTurData->openEditor());
        w->GridTurData->cellEditor()->selectAll();
        press(Qt::Key_Delete);
        press(Qt::Key_Tab);
    }
};

TEST_P(EntryCancelTest, TheRefusedTripIsGivenUpAndTheWindowLivesOn) {
    const Case c = GetParam();
    open();
    ASSERT_EQ(focusedGrid(), w->GridTurData);
    ASSERT_EQ(w->Navigator->dataSet(), trips());
    const QStringList before = fx.rows(TripsSql);
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(text(trips(), "TURID"), QStringLiteral("2")) << "the window opens on the last trip";

    if (c.row == Row::New) {
        // The new trip goes in above the current one, between the two trips.
        click(vak::DataSetNavigator::Insert);
        ASSERT_EQ(trips()->state(), vak::DataSetState::Insert);
        ASSERT_EQ(trips()->currentRow(), 1);
        if (c.refusal == Refusal::ReadOnlyDatabase)
            typeInto("DATO", QStringLiteral("02062024"));
        typeInto("LOKNR", QStringLiteral("103"));
    } else {
        typeInto("LOKNR", QStringLiteral("103"));
        if (c.refusal == Refusal::FieldCheck)
            clearCell("DATO");
    }
    ASSERT_TRUE(trips()->isEditing());
    ASSERT_EQ(text(trips(), "LOKNR"), QStringLiteral("103"));

    if (c.refusal == Refusal::ReadOnlyDatabase) {
        vaktest::fileops::onlyFilesNamed("vaktavle.db");
        vaktest::fileops::arm(1, vaktest::fileops::Action::Fail, EROFS);
    }
    const qsizetype asked = fx.prompts.asked.size();
    click(vak::DataSetNavigator::Post);
    vaktest::fileops::disarm();
    vaktest::fileops::onlyFilesNamed(nullptr);
    ASSERT_EQ(fx.prompts.asked.size(), asked + 1) << "the refusal is shown";
    EXPECT_EQ(fx.prompts.lastText(), c.refusal == Refusal::FieldCheck
                                         ? QStringLiteral("Feltet DATO skal udfyldes.")
                                         : QStringLiteral("Databasefilen kan ikke læses eller skrives (disken kan "
                                                          "være fuld eller skrivebeskyttet)."));
    ASSERT_TRUE(trips()->isEditing()) << "the refused trip is still being typed";

    if (c.giveUp == GiveUp::CancelButton) {
        click(vak::DataSetNavigator::Cancel);
    } else {
        fx.prompts.messageAnswers.enqueue(vak::mrYes);
        press(Qt::Key_Backspace, Qt::AltModifier);
        EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Fortryd ændringer i aktuelle record?"));
    }

    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(trips()->state(), vak::DataSetState::Browse);
    EXPECT_EQ(shown(*trips(), QStringLiteral("TURID")), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(shown(*trips(), QStringLiteral("LOKNR")), QStringList({QStringLiteral("101"), QStringLiteral("102")}))
        << "an edited trip has its old values";
    // The cursor is on the trip the new row stood above, or stays on the edited one, and the grid shows it.
    EXPECT_EQ(text(trips(), "TURID"), QStringLiteral("2"));
    EXPECT_EQ(w->GridTurData->model()->rowCount(), 2);
    EXPECT_EQ(w->GridTurData->currentIndex().row(), trips()->currentRow());
    EXPECT_EQ(text(observations(), "ARTNR"), QStringLiteral("04930")) << "the observations follow the trip";
    EXPECT_EQ(fx.rows(TripsSql), before) << "nothing is written";

    // The window goes on working: the next trip is saved.
    click(vak::DataSetNavigator::Insert);
    typeInto("DATO", QStringLiteral("03062024"));
    typeInto("LOKNR", QStringLiteral("103"));
    click(vak::DataSetNavigator::Post);
    EXPECT_EQ(trips()->state(), vak::DataSetState::Browse);
    EXPECT_EQ(fx.count(QStringLiteral("turdata_Data")), 3);
    EXPECT_TRUE(fx.closeWindow());
}

INSTANTIATE_TEST_SUITE_P(Table, EntryCancelTest,
                         ::testing::Values(Case{Row::New, Refusal::FieldCheck, GiveUp::CancelButton},
                                           Case{Row::New, Refusal::FieldCheck, GiveUp::AltBackspace},
                                           Case{Row::New, Refusal::ReadOnlyDatabase, GiveUp::CancelButton},
                                           Case{Row::New, Refusal::ReadOnlyDatabase, GiveUp::AltBackspace},
                                           Case{Row::Edited, Refusal::FieldCheck, GiveUp::CancelButton},
                                           Case{Row::Edited, Refusal::FieldCheck, GiveUp::AltBackspace},
                                           Case{Row::Edited, Refusal::ReadOnlyDatabase, GiveUp::CancelButton},
                                           Case{Row::Edited, Refusal::ReadOnlyDatabase, GiveUp::AltBackspace}),
                         caseName);

} // namespace

namespace {

// The detail grids share the grid and the dataset: a refused new observation or breeding record put
// in above the current one goes as well.
TEST_F(EntryWindowTest, ARefusedNewDetailRowIsGivenUp) {
    open();
    trips()->first();
    struct Detail {
        vak::DBGrid* grid;
        vak::DataSet* table;
        QWidget* page;
        const char* typedField;
        const char* sql;
    };
    for (const Detail& d : {Detail{w->GridFugleData, observations(), w->TabObservationer, "ANTAL",
                                   "SELECT OBSNR, ARTNR, ANTAL FROM fugledata_Data ORDER BY OBSNR"},
                            Detail{w->GridYngleData, breeding(), w->TabYnglepar, "ypmin",
                                   "SELECT artnr, ypmin, ypmax FROM yngledata_Data ORDER BY artnr"}}) {
        SCOPED_TRACE(d.grid->objectName().toStdString());
        w->PageControlBottom->setCurrentWidget(d.page);
        d.table->last();
        go(d.grid, QString::fromLatin1(d.typedField));
        ASSERT_EQ(w->Navigator->dataSet(), d.table);
        const QStringList before = fx.rows(QString::fromLatin1(d.sql));
        const QStringList shownBefore = shown(*d.table, QString::fromLatin1(d.typedField));
        const int row = d.table->currentRow();

        w->Navigator->button(vak::DataSetNavigator::Insert)->click();
        settle();
        go(d.grid, QString::fromLatin1(d.typedField));
        enter(QStringLiteral("5"));
        const qsizetype asked = fx.prompts.asked.size();
        w->Navigator->button(vak::DataSetNavigator::Post)->click();
        settle();
        ASSERT_EQ(fx.prompts.asked.size(), asked + 1) << "no species: the save is refused";
        ASSERT_EQ(d.table->state(), vak::DataSetState::Insert);

        fx.prompts.messageAnswers.enqueue(vak::mrYes);
        press(Qt::Key_Backspace, Qt::AltModifier);
        EXPECT_EQ(d.table->state(), vak::DataSetState::Browse);
        EXPECT_EQ(shown(*d.table, QString::fromLatin1(d.typedField)), shownBefore);
        EXPECT_EQ(d.table->currentRow(), row);
        EXPECT_EQ(d.grid->currentIndex().row(), row);
        EXPECT_EQ(fx.rows(QString::fromLatin1(d.sql)), before);
    }
}

} // namespace
