// The end of the program with an entry window open: the quit path (every window asked to close, then
// the end after the message loop) with a refused value in each entry grid, and closing the main
// window, which closes the entry window first and stays open when that one does.
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/entrywindow/IndtastOldStyleFormU.h"
#include "platform/db/Database.h"
#include "platform/ui/DBGrid.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vaktest::settle;

const QString RefusedLocality = QStringLiteral("99999760001");
const QString RefusedSpecies = QStringLiteral("99999");

class QuitPathTest : public ::testing::Test {
public:
    void SetUp() override {
        RegisterEntryForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        installation.addLocalities(2);
        vak::Database db;
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        db.insertRow(QStringLiteral("turdata_Data"), {{QStringLiteral("TURID"), 1},
                                                      {QStringLiteral("OBSER_KODE"), QStringLiteral("OBS7")},
                                                      {QStringLiteral("DATO"), QDate(2024, 5, 1)},
                                                      {QStringLiteral("TIDFRA"), QStringLiteral("08:00")},
                                                      {QStringLiteral("LOKNR"), 1},
                                                      {QStringLiteral("OBSERID"), 7},
                                                      {QStringLiteral("IFACE"), 1}});
        db.close();
        vaktest::startProgram(installation);
        prompts.asked.clear();
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    TIndtastFormMD* openEntryWindow() {
        MainForm->ActDataEntrySchema->trigger();
        settle();
        auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
        if (entry)
            activate(entry);
        return entry;
    }

    static void activate(QWidget* window) {
        QApplication::setActiveWindow(window);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
    }

    // Types the text into the field's cell of the grid (a new row first when asked) and leaves the
    // cell with Tab; the value is refused, so the cell keeps it.
    static void typeRefused(vak::DBGrid* grid, bool newRow, const QString& field, const QString& text) {
        grid->setFocus();
        settle();
        if (newRow)
            QTest::keyClick(grid, Qt::Key_Insert);
        grid->setSelectedField(field);
        settle();
        for (const QChar c : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
    }

    int rows(const QString& sql) const {
        vak::Database db;
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        const int n = db.query(sql).rows.value(0).value(0).toInt();
        db.close();
        return n;
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
};

struct GridCase {
    const char* name;
    // Opens the window and types the refused value; returns the grid.
    std::function<vak::DBGrid*(QuitPathTest&)> refuse;
    const char* storedCheck; // counts rows holding the refused value
};

TEST_F(QuitPathTest, QuitWithARefusedValueInAnEntryGridDropsItAndRunsNoCheck) {
    const QList<GridCase> cases = {
        {"trips",
         [](QuitPathTest& t) {
             TIndtastFormMD* w = t.openEntryWindow();
             typeRefused(w->GridTurData, true, QStringLiteral("LOKNR"), RefusedLocality);
             return w->GridTurData;
         },
         "SELECT COUNT(*) FROM turdata_Data WHERE TURID <> 1"},
        {"observations",
         [](QuitPathTest& t) {
             TIndtastFormMD* w = t.openEntryWindow();
             VakDataModule->tblTurData->first();
             typeRefused(w->GridFugleData, true, QStringLiteral("ARTNR"), RefusedSpecies);
             return w->GridFugleData;
         },
         "SELECT COUNT(*) FROM fugledata_Data"},
        {"breeding records",
         [](QuitPathTest& t) {
             TIndtastFormMD* w = t.openEntryWindow();
             VakDataModule->tblTurData->first();
             w->PageControlBottom->setCurrentWidget(w->TabYnglepar);
             settle();
             typeRefused(w->GridYngleData, true, QStringLiteral("ARTNR"), RefusedSpecies);
             return w->GridYngleData;
         },
         "SELECT COUNT(*) FROM yngledata_Data"},
        {"one-line entry",
         [](QuitPathTest&) {
             auto* w = new TIndtastOldStyleForm;
             w->Show();
             activate(w);
             typeRefused(w->GridDataEntry, false, QStringLiteral("LOKNR"), RefusedLocality);
             return w->GridDataEntry;
         },
         "SELECT COUNT(*) FROM dataentry_Data"},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!MainForm) {
            vaktest::startProgram(installation);
            prompts.asked.clear();
        }
        vak::DBGrid* grid = c.refuse(*this);
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(grid->isEditorOpen());
        ASSERT_FALSE(prompts.asked.isEmpty()) << "the value is refused";
        QPointer<QWidget> window = grid->window();

        // The desktop session ends: every window is asked to close; the entry window keeps its
        // refused value and stays. Then the message loop is over and the program ends.
        QApplication::closeAllWindows();
        settle();
        EXPECT_TRUE(window && window->isVisible());
        const QStringList asked = prompts.texts();
        vaktest::shutDownProgram();

        EXPECT_EQ(prompts.texts(), asked) << "nothing is checked or reported while the program ends";
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(VakDataModule, nullptr);
        EXPECT_EQ(MainForm, nullptr);
        EXPECT_EQ(rows(QString::fromLatin1(c.storedCheck)), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM turdata_Data")), 1) << "the stored trip stays";
    }
}

// Closing the main window ends the program; the entry window's own close rules run first, and while
// it keeps a refused value both windows stay.
TEST_F(QuitPathTest, ClosingTheMainWindowClosesTheEntryWindowFirstOrStays) {
    const QList<QPair<const char*, std::function<void()>>> ways = {
        {"close box", [] { MainForm->close(); }},
        {"Afslut", [] { MainForm->ActExit->trigger(); }},
        {"Alt+F4",
         [] {
             activate(MainForm);
             QTest::keyClick(MainForm, Qt::Key_F4, Qt::AltModifier);
         }},
    };
    for (const auto& [way, closeMain] : ways) {
        SCOPED_TRACE(way);
        if (!MainForm) {
            vaktest::startProgram(installation);
            prompts.asked.clear();
        }
        QSignalSpy ended(MainForm, &TMainForm::closed);
        TIndtastFormMD* entry = openEntryWindow();
        ASSERT_NE(entry, nullptr);
        QPointer<TIndtastFormMD> guard(entry);
        VakDataModule->tblTurData->first();
        typeRefused(entry->GridFugleData, true, QStringLiteral("ARTNR"), RefusedSpecies);
        ASSERT_TRUE(entry->GridFugleData->isEditorOpen());

        closeMain();
        settle();
        EXPECT_TRUE(MainForm->isVisible()) << "the entry window stayed, so the main window stays";
        EXPECT_TRUE(guard && guard->isVisible());
        EXPECT_EQ(ended.count(), 0);

        // The refused value given up (Esc) and the new row undone: now both close and the program ends.
        activate(entry);
        QTest::keyClick(entry->GridFugleData->cellEditor(), Qt::Key_Escape);
        VakDataModule->tblFugleData->cancel();
        settle();
        closeMain();
        settle();
        EXPECT_FALSE(guard && guard->isVisible()) << "the entry window closed by its own rules";
        EXPECT_FALSE(MainForm->isVisible());
        EXPECT_EQ(ended.count(), 1);
        vaktest::shutDownProgram();
        EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data")), 0);
    }
}

} // namespace
