// The database set-up window and its name dialog, driven with mouse and keys.
#include "core/CreateDatabaseFormU.h"
#include "core/SetupFormU.h"
#include "core/VakMessages.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "tests/core/SetupFixture.h"
#include "tests/core/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

// The fixture owns the installation, the scripted answers, a MessageSink that stands in for the
// main window, and a QPointer to the window under test. Members are destroyed in reverse order
// after TearDown, so the window must be gone before inst is. The QPointer turns null when the
// window frees itself on closing, which the locality test checks.
class SetupFormTest : public ::testing::Test {
protected:
    // The set-up window is the only shown window, so closing it must not quit the application in
    // the middle of a test.
    void SetUp() override { QApplication::setQuitOnLastWindowClosed(false); }
    // Windows free themselves later; they go before the installation does.
    void TearDown() override {
        // Deleting a null QPointer does nothing, so a window that has already freed itself is
        // skipped.
        delete form;
        // Objects queued with deleteLater are freed now, while inst and its data module still
        // exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A shown set-up window whose main window is the sink.
    TSetupForm* open() {
        form = new TSetupForm;
        // The window's refresh messages go to the sink, which counts them for refreshes().
        form->setRefreshTarget(&mainWindow);
        form->show();
        return form;
    }
    void close() {
        // Closing through the real button runs the window's closing handler, which stores the
        // preferred group and closes the trip and observation tables.
        QTest::mouseClick(form->BtnAfslut, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    int refreshes() {
        // Messages the window posted are delivered first, and the checks compare against the
        // running total within one test: 0 after a refused delete, then 1 after the accepted one.
        QCoreApplication::processEvents();
        return mainWindow.count(WM_VAK_REFRESH_DATABASES);
    }
    void addDatabase(const QString& name, const QString& description) {
        // A database is both its tables and its key in the DATABASE section; the window lists what
        // that section holds.
        inst.dm().CreateDatabaseTables(name);
        inst.writeSetting(QStringLiteral("DATABASE"), name, description);
    }
    // indexOf gives -1 when the name is not in the grid.
    int row(const QString& name) const { return int(rowTexts(form->GridDatabases).indexOf(name)); }

    Installation inst;
    vaktest::ScriptedPrompts prompts;
    MessageSink mainWindow;
    QPointer<TSetupForm> form;
};

} // namespace

TEST_F(SetupFormTest, WithoutDatabaseSectionShowsDataAndWritesIt) {
    // With the section erased, the window falls back to Data and writes it back with the
    // description "Default database".
    vak::IniFile(inst.iniFile()).EraseSection(QStringLiteral("DATABASE"));
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Database opsætning"));
    EXPECT_EQ(rowTexts(form->GridDatabases), QStringList{QStringLiteral("Data")});
    EXPECT_EQ(form->SelectedDatabase(), QStringLiteral("Data"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Data")), QStringLiteral("Default database"));
    EXPECT_EQ(form->MemoBeskrivelse->toPlainText(), QStringLiteral("Default database"));
    // Data is the active database, so it can be neither activated nor deleted.
    EXPECT_FALSE(form->BtnAktiver->isEnabled());
    EXPECT_FALSE(form->BtnSlet->isEnabled());
    EXPECT_EQ(form->focusWidget(), form->GridDatabases);
    EXPECT_EQ(form->property("helpContext").toInt(), 8001);
    close();
}

TEST_F(SetupFormTest, SelectingADatabaseShowsItsDescriptionAndEnablesItsButtons) {
    addDatabase(QStringLiteral("Felt"), QStringLiteral("Turene i marken"));
    open();
    EXPECT_EQ(rowTexts(form->GridDatabases), (QStringList{QStringLiteral("Data"), QStringLiteral("Felt")}));
    EXPECT_EQ(form->SelectedDatabase(), QStringLiteral("Data"));
    EXPECT_FALSE(form->BtnAktiver->isEnabled());

    // Selecting a database that is not active enables both buttons and shows its stored
    // description.
    clickRow(form->GridDatabases, row(QStringLiteral("Felt")));
    EXPECT_EQ(form->MemoBeskrivelse->toPlainText(), QStringLiteral("Turene i marken"));
    EXPECT_TRUE(form->MemoBeskrivelse->isReadOnly());
    EXPECT_TRUE(form->BtnAktiver->isEnabled());
    EXPECT_TRUE(form->BtnSlet->isEnabled());
    EXPECT_EQ(form->BtnOpret->toolTip(), QStringLiteral("Opret en ny database"));
    EXPECT_EQ(form->BtnSlet->toolTip(), QStringLiteral("Slet den valgte database"));

    // Activating it tells the main window and leaves nothing to activate or delete.
    QTest::mouseClick(form->BtnAktiver, Qt::LeftButton);
    // Activation changes the data module's active database straight away, with no question asked.
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Felt"));
    EXPECT_EQ(refreshes(), 1);
    EXPECT_FALSE(form->BtnAktiver->isEnabled());
    EXPECT_FALSE(form->BtnSlet->isEnabled());
    // Once Felt is active, Data can be deleted.
    clickRow(form->GridDatabases, row(QStringLiteral("Data")));
    EXPECT_TRUE(form->BtnSlet->isEnabled());
    close();
}

TEST_F(SetupFormTest, DeleteAsksFirst) {
    addDatabase(QStringLiteral("Felt"), QStringLiteral("Turene i marken"));
    open();
    clickRow(form->GridDatabases, row(QStringLiteral("Felt")));

    // A No answer removes nothing, leaves both rows in place and sends no refresh.
    prompts.messageAnswers.enqueue(vak::mrNo);
    QTest::mouseClick(form->BtnSlet, Qt::LeftButton);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Alle data i databasen Felt slettes. Handlingen kan ikke fortrydes. "
                                                 "Vil du fortsætte?"));
    // The question is asked with Yes and No buttons.
    EXPECT_EQ(prompts.asked.last().buttons, vak::mbYesNo);
    EXPECT_TRUE(inst.tableExists(QStringLiteral("TURDATA_Felt")));
    EXPECT_EQ(rowTexts(form->GridDatabases).size(), 2);
    EXPECT_EQ(refreshes(), 0);

    prompts.messageAnswers.enqueue(vak::mrYes);
    QTest::mouseClick(form->BtnSlet, Qt::LeftButton);
    // A Yes answer drops every table with the _Felt suffix, keeps Data's tables, and removes
    // Felt's key from the settings.
    EXPECT_FALSE(inst.tableExists(QStringLiteral("TURDATA_Felt")));
    EXPECT_FALSE(inst.tableExists(QStringLiteral("YNGLEPAR_Felt")));
    EXPECT_TRUE(inst.tableExists(QStringLiteral("TURDATA_Data")));
    EXPECT_EQ(inst.settingKeys(QStringLiteral("DATABASE")), QStringList{QStringLiteral("Data")});
    EXPECT_EQ(rowTexts(form->GridDatabases), QStringList{QStringLiteral("Data")});
    EXPECT_FALSE(form->BtnSlet->isEnabled());
    EXPECT_EQ(refreshes(), 1);
    close();
}

TEST_F(SetupFormTest, CreateThroughTheNameDialog) {
    open();
    bool seen = false;
    // onNextModal runs the lambda once the dialog opens modally, and seen shows that it ran;
    // otherwise the checks inside it would pass by never running.
    onNextModal<TCreateDatabaseForm>([&](TCreateDatabaseForm& dialog) {
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Opret ny database"));
        QTest::keyClicks(dialog.EditNavn, QStringLiteral("Felt"));
        QTest::keyClick(dialog.EditNavn, Qt::Key_Tab);
        // Tab moves focus to the description field, and the text goes to whichever widget has
        // focus, so the dialog's tab order is tested too.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Turene i marken"));
        // Return triggers the dialog's default button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    QTest::mouseClick(form->BtnOpret, Qt::LeftButton);
    ASSERT_TRUE(seen);

    // A new database is made active and selected at once, so there is nothing left to activate.
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Felt"));
    EXPECT_TRUE(inst.tableExists(QStringLiteral("FUGLEDATA_Felt")));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt")), QStringLiteral("Turene i marken"));
    EXPECT_EQ(rowTexts(form->GridDatabases), (QStringList{QStringLiteral("Data"), QStringLiteral("Felt")}));
    EXPECT_EQ(form->SelectedDatabase(), QStringLiteral("Felt"));
    EXPECT_FALSE(form->BtnAktiver->isEnabled());
    EXPECT_EQ(refreshes(), 1);
    // A successful create asks nothing.
    EXPECT_TRUE(prompts.asked.isEmpty());
    close();
}

TEST_F(SetupFormTest, NameDialogRefusals) {
    open();
    const QString before = inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Data"));
    bool seen = false;
    onNextModal<TCreateDatabaseForm>([&](TCreateDatabaseForm& dialog) {
        seen = true;
        // No name: nothing happens and the dialog stays.
        QTest::mouseClick(dialog.BtnUdfoer, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(prompts.asked.isEmpty());
        // A name with a path separator: a message, and the dialog stays.
        QTest::keyClicks(dialog.EditNavn, QStringLiteral("Felt/2024"));
        QTest::mouseClick(dialog.BtnUdfoer, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(prompts.asked.first().kind, QStringLiteral("show"));
        EXPECT_EQ(prompts.lastText(), QStringLiteral("Der er benyttet ugyldige tegn i database-navnet!"));
        // An existing database: the error closes the dialog and keeps that database's description.
        dialog.EditNavn->clear();
        QTest::keyClicks(dialog.EditNavn, QStringLiteral("Data"));
        QTest::keyClicks(dialog.EditBeskrivelse, QStringLiteral("Skal ikke skrives"));
        QTest::mouseClick(dialog.BtnUdfoer, Qt::LeftButton);
    });
    QTest::mouseClick(form->BtnOpret, Qt::LeftButton);
    ASSERT_TRUE(seen);
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Databasen findes i forvejen!"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Data")), before);
    EXPECT_EQ(refreshes(), 0);

    // Esc cancels.
    seen = false;
    onNextModal<TCreateDatabaseForm>([&](TCreateDatabaseForm& dialog) {
        seen = true;
        QTest::keyClicks(dialog.EditNavn, QStringLiteral("Mark"));
        // Esc closes the dialog without creating anything.
        QTest::keyClick(dialog.EditNavn, Qt::Key_Escape);
    });
    QTest::mouseClick(form->BtnOpret, Qt::LeftButton);
    ASSERT_TRUE(seen);
    EXPECT_FALSE(inst.tableExists(QStringLiteral("TURDATA_Mark")));
    close();
}

TEST_F(SetupFormTest, RenameThroughTheNameDialog) {
    addDatabase(QStringLiteral("Felt"), QStringLiteral("Turene i marken"));
    open();
    clickRow(form->GridDatabases, row(QStringLiteral("Felt")));
    bool seen = false;
    onNextModal<TCreateDatabaseForm>([&](TCreateDatabaseForm& dialog) {
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ret database"));
        // The rename dialog opens filled with the selected database's name and description.
        EXPECT_EQ(dialog.EditNavn->text(), QStringLiteral("Felt"));
        EXPECT_EQ(dialog.EditBeskrivelse->text(), QStringLiteral("Turene i marken"));
        // Everything is selected first so that typing replaces the old name instead of adding to
        // it.
        dialog.EditNavn->selectAll();
        QTest::keyClicks(dialog.EditNavn, QStringLiteral("Mark"));
        // Key_Enter, the keypad key, accepts the dialog just as Return does in the create test.
        QTest::keyClick(dialog.EditNavn, Qt::Key_Enter);
    });
    QTest::mouseClick(form->BtnOmdoeb, Qt::LeftButton);
    ASSERT_TRUE(seen);
    // Renaming moves the tables to the new suffix and keeps the description.
    EXPECT_TRUE(inst.tableExists(QStringLiteral("TURDATA_Mark")));
    EXPECT_FALSE(inst.tableExists(QStringLiteral("TURDATA_Felt")));
    EXPECT_EQ(rowTexts(form->GridDatabases), (QStringList{QStringLiteral("Data"), QStringLiteral("Mark")}));
    EXPECT_EQ(form->SelectedDatabase(), QStringLiteral("Mark"));
    EXPECT_EQ(form->MemoBeskrivelse->toPlainText(), QStringLiteral("Turene i marken"));
    EXPECT_FALSE(form->BtnAktiver->isEnabled());
    EXPECT_EQ(refreshes(), 1);

    // A new description for the active database is refused as a used name.
    clickRow(form->GridDatabases, row(QStringLiteral("Data")));
    // For the active Data database a changed description alone is refused with the used-name
    // error, and no refresh is sent, so the count stays at 1.
    onNextModal<TCreateDatabaseForm>([&](TCreateDatabaseForm& dialog) {
        dialog.EditBeskrivelse->selectAll();
        QTest::keyClicks(dialog.EditBeskrivelse, QStringLiteral("Ny"));
        QTest::mouseClick(dialog.BtnUdfoer, Qt::LeftButton);
    });
    QTest::mouseClick(form->BtnOmdoeb, Qt::LeftButton);
    ASSERT_FALSE(prompts.asked.isEmpty());
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Databasenavnet er brugt i forvejen!"));
    EXPECT_EQ(prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(refreshes(), 1);
    close();
}

TEST_F(SetupFormTest, LocalityGroupsAndThePreferredGroup) {
    // Three group types and four groups; neither the Skjulte type nor its group appears in the
    // grid the test expects below.
    for (const char* sql : {"INSERT INTO LOKGRPTYPE (ID, NAVN) VALUES (1, 'Amter')",
                            "INSERT INTO LOKGRPTYPE (ID, NAVN) VALUES (2, 'IBA-områder')",
                            "INSERT INTO LOKGRPTYPE (ID, NAVN) VALUES (3, 'Skjulte')",
                            "INSERT INTO LOKGRP (ID, NAVN, GRPTYPE, REFKODE) VALUES (11, 'Viborg Amt', 1, 'B')",
                            "INSERT INTO LOKGRP (ID, NAVN, GRPTYPE, REFKODE) VALUES (12, 'Århus Amt', 1, 'A')",
                            "INSERT INTO LOKGRP (ID, NAVN, GRPTYPE, REFKODE) VALUES (21, 'Vejlerne', 2, 'X')",
                            "INSERT INTO LOKGRP (ID, NAVN, GRPTYPE, REFKODE) VALUES (31, 'Skjult gruppe', 3, 'A')"})
        inst.exec(QString::fromUtf8(sql));
    // 11 is the id of Viborg Amt, so that row is current when the window opens.
    inst.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("11"));
    open();
    vak::ListGrid* groups = form->GridGroups;
    EXPECT_EQ(rowTexts(groups), (QStringList{QStringLiteral("<Alle lokaliteter>"), QStringLiteral("IBA-områder"),
                                             QStringLiteral("Vejlerne"), QStringLiteral("Amter"),
                                             QStringLiteral("Århus Amt"), QStringLiteral("Viborg Amt")}));
    EXPECT_EQ(groups->headerItem()->text(0), QStringLiteral("Navn"));
    // The all-localities row and the type rows (1 and 3) are coloured, while a group row such as 2
    // has no brush.
    EXPECT_EQ(groups->topLevelItem(0)->background(0).color(), QColor(QStringLiteral("#A6CAF0")));
    EXPECT_EQ(groups->topLevelItem(1)->background(0).color(), QColor(QStringLiteral("#C0DCC0")));
    EXPECT_EQ(groups->topLevelItem(3)->background(0).color(), QColor(QStringLiteral("#C0DCC0")));
    EXPECT_EQ(groups->topLevelItem(2)->background(0).style(), Qt::NoBrush);
    EXPECT_EQ(groups->currentItem()->text(0), QStringLiteral("Viborg Amt"));

    // A group-type row stores the type's id.
    clickRow(groups, 3);
    close();
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA")), QStringLiteral("1"));
    // The window freed itself on closing, so the QPointer is null.
    EXPECT_TRUE(form.isNull());

    open();
    EXPECT_EQ(form->GridGroups->currentItem()->text(0), QStringLiteral("Amter"));
    // Row 0, the all-localities row, is stored as -1.
    clickRow(form->GridGroups, 0);
    close();
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA")), QStringLiteral("-1"));

    open();
    EXPECT_EQ(form->GridGroups->currentItem()->text(0), QStringLiteral("<Alle lokaliteter>"));
    // Row 2, the group Vejlerne, is stored as its id, 21.
    clickRow(form->GridGroups, 2);
    close();
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA")), QStringLiteral("21"));
}

TEST_F(SetupFormTest, ClosingClosesTheTripAndObservationTables) {
    // Both tables are opened before the window is shown, so the test can see that closing the
    // window closes them.
    inst.dm().tblTurData->open();
    inst.dm().tblFugleData->open();
    // With no group chosen the preferred group stays as it was.
    open();
    // With no PRIMARY_AREA setting in the fresh installation, no group row is current.
    EXPECT_EQ(form->GridGroups->currentItem(), nullptr);
    close();
    // Closing the window leaves both tables inactive, and since no group was chosen, no preferred
    // group is written.
    EXPECT_FALSE(inst.dm().tblTurData->isActive());
    EXPECT_FALSE(inst.dm().tblFugleData->isActive());
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("none")),
              QStringLiteral("none"));
}
