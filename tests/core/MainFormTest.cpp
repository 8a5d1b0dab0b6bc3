// The main window: database list, opening windows, guards, menus, hints and window messages.
#include "core/AboutFormU.h"
#include "core/DatabaseGrid.h"
#include "core/MainFormU.h"
#include "core/StartUp.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/ShadowHint.h"
#include "tests/core/StandInForms.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/PlainDesktop.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vaktest::StandInForm;

namespace {

// Counts top-level widgets whose class name matches exactly, so a reused window can be told from a
// newly created one.
int windowsOf(const char* className) {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += QLatin1String(w->metaObject()->className()) == QLatin1String(className) ? 1 : 0;
    return n;
}

// A menu as lines: items by caption, "--<caption>" for group captions, "<caption> >" for submenus,
// followed by their items indented.
QStringList menuLines(const QMenu* menu, const QString& indent = QString()) {
    QStringList lines;
    // A separator carries its section caption as text and is written with "--". A submenu recurses
    // with two more blanks of indent.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            lines << indent + QStringLiteral("--") + a->text();
        else if (a->menu()) {
            lines << indent + a->text() + QStringLiteral(" >");
            lines << menuLines(a->menu(), indent + QStringLiteral("  "));
        } else
            lines << indent + a->text();
    }
    return lines;
}

// Each test gets fresh scripted prompts, which answer dialogs from queues and record what was
// asked, and a fresh installation folder. TearDown shuts the program down so the next StartUp
// begins from nothing.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This host name is what the upload texts, menu captions and web addresses below carry.
        installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"),
                            QStringLiteral("vaktavlen.example"));
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    // StartUp runs the whole program start on the installation's program file.
    void start() {
        StartUp(installation.programFile());
        // Held, so that a busy machine does not show the main window before the test means to.
        VakAboutForm->Timer1->stop();
        VakAboutForm->Timer2->stop();
        QCoreApplication::processEvents();
    }

    // Runs the splash's Timer1 handler by hand to show the main window. The prompts asked while it
    // shows are cleared, so each test counts only its own.
    void showMain() {
        start();
        VakAboutForm->Timer1Timer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        prompts.asked.clear();
    }

    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
    // Closes the owner window the first show opens without an owner.
    vaktest::ModalCloser closer;
};

TEST_F(MainFormTest, DatabaseListFollowsTheSettingsWithTheMarkerOnTheExactName) {
    // Each entry has a description and a row count. "Data" is the active name by default, so row 0
    // carries the marker.
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 3);
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Skagen 2024"), 5);
    start();
    MainForm->FillDatabaseList();

    TDatabaseGrid* grid = MainForm->GridView1;
    ASSERT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Name(0), QStringLiteral("Data"));
    EXPECT_EQ(grid->Name(1), QStringLiteral("Skagen"));
    EXPECT_EQ(grid->Description(1), QStringLiteral("Skagen 2024"));
    EXPECT_EQ(grid->Count(0), 3);
    EXPECT_EQ(grid->Count(1), 5);
    EXPECT_TRUE(grid->HasMarker(0));
    EXPECT_FALSE(grid->HasMarker(1));

    // The active name compares with its letter case.
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("skagen"));
    MainForm->FillDatabaseList();
    EXPECT_FALSE(grid->HasMarker(0));
    EXPECT_FALSE(grid->HasMarker(1));
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Skagen"));
    MainForm->FillDatabaseList();
    EXPECT_FALSE(grid->HasMarker(0));
    EXPECT_TRUE(grid->HasMarker(1));

    // A new entry shows up when the set-up window asks for a refresh.
    installation.setIni(QStringLiteral("DATABASE"), QStringLiteral("Tom"), QStringLiteral("Ingen data"));
    // A posted message is handled only while events are processed, hence the processEvents call
    // after it.
    vak::PostMessage(MainForm, WM_VAK_REFRESH_DATABASES);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->RowCount(), 3);
    // A database named in the settings but holding no data shows a count of 0.
    EXPECT_EQ(grid->Count(2), 0);
}

// The news window opens in front at once as the main window first shows, so that the main window is
// not activated before it closes: the counts are right behind it all the same.
TEST_F(MainFormTest, CountsAreRightWhileTheNewsWindowIsInFront) {
    installation.setOwner(5, QStringLiteral("OBS5"));
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 4);
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Skagen 2024"), 7);
    installation.setIni(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QStringLiteral("1"));
    QFile news(installation.folder() + QStringLiteral("whatsnew.htm"));
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write("<p>Nyt</p>");
    news.close();
    QList<int> behindNews;
    QTimer watch;
    watch.setInterval(0);
    // The zero-interval timer also fires inside the news window's modal loop. It takes the two
    // counts the first time that window is the active modal widget; once the list is filled, it is
    // left alone.
    QObject::connect(&watch, &QTimer::timeout, [&behindNews] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (behindNews.isEmpty() && modal && QLatin1String(modal->metaObject()->className()) == "TNewsForm")
            behindNews = {MainForm->GridView1->Count(0), MainForm->GridView1->Count(1)};
    });
    watch.start();
    showMain();
    // Waits at most 50 rounds of 10 ms for the news window to have opened modally.
    for (int round = 0; round < 50 && !StandInForm::openings().contains(QStringLiteral("TNewsForm:modal")); ++round)
        QTest::qWait(10);
    EXPECT_EQ(behindNews, (QList<int>{4, 7}));
}

TEST_F(MainFormTest, DoubleClickChangesTheActiveDatabaseAfterTheQuestion) {
    installation.addNamedDatabase(QStringLiteral("Skagen"), QStringLiteral("Skagen 2024"), 2);
    showMain();
    TDatabaseGrid* grid = MainForm->GridView1;
    ASSERT_EQ(grid->RowCount(), 2);
    // The events go to the grid's viewport at the centre of the row's cell, where real mouse
    // events arrive.
    auto doubleClick = [grid](int row) {
        const QRect cell = grid->visualItemRect(grid->topLevelItem(row));
        // As the mouse does it: a click, then the second press as a double click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, cell.center());
    };

    // Row 0 is already the active database, so no question is asked.
    doubleClick(0);
    EXPECT_TRUE(prompts.asked.isEmpty());

    // The queued answer No leaves everything as it was: the marker stays on row 0 and "Data" stays
    // active.
    prompts.messageAnswers.enqueue(vak::mrNo);
    doubleClick(1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Skal den aktive database ændres til Skagen"));
    EXPECT_EQ(prompts.asked[0].buttons, vak::mbYesNo);
    EXPECT_TRUE(grid->HasMarker(0));
    EXPECT_FALSE(grid->HasMarker(1));
    EXPECT_EQ(VakDataModule->ActiveDatabaseName, QStringLiteral("Data"));

    // With Yes, the marker moves, the active name changes, the window title shows it and the
    // setting is written to the settings file.
    prompts.messageAnswers.enqueue(vak::mrYes);
    doubleClick(1);
    EXPECT_FALSE(grid->HasMarker(0));
    EXPECT_TRUE(grid->HasMarker(1));
    EXPECT_EQ(VakDataModule->ActiveDatabaseName, QStringLiteral("Skagen"));
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Vaktavlen 3       -      Aktiv database: Skagen"));
    EXPECT_EQ(
        vak::IniFile(installation.iniFile()).ReadString(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), {}),
        QStringLiteral("Skagen"));

    // Enter on a row does the same.
    prompts.messageAnswers.enqueue(vak::mrYes);
    grid->SetCurrentRow(0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Skal den aktive database ændres til Data"));
    EXPECT_TRUE(grid->HasMarker(0));
    EXPECT_EQ(VakDataModule->ActiveDatabaseName, QStringLiteral("Data"));
}

// With only the core's windows registered, every action whose window class is absent is disabled.
TEST_F(MainFormTest, ActionsWithoutTheirWindowStayDisabled) {
    start();
    QStringList enabled;
    for (QAction* action : MainForm->WindowActions()) {
        if (action->isEnabled())
            enabled << action->text();
    }
    // Only the core's own windows are there yet.
    enabled.sort();
    EXPECT_EQ(enabled,
              (QStringList{QStringLiteral("Backup"), QStringLiteral("Indstillinger..."), QStringLiteral("Nyheder"),
                           QStringLiteral("Opsætning"), QStringLiteral("Stamdata")}));
    for (QAction* action : {MainForm->ActExit, MainForm->Action2, MainForm->ActManual, MainForm->ActWWWMy,
                            MainForm->ActWWWFront, MainForm->ActWWWNew, MainForm->ActAbout})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    EXPECT_FALSE(MainForm->XiButton2->isEnabled());
    EXPECT_FALSE(MainForm->mUploadTo->isEnabled());

    {
        vaktest::StandIns standIns;
        standIns.add<TQueryForm>().add<TUploadForm>();
        EXPECT_TRUE(MainForm->ActQuery->isEnabled());
        EXPECT_TRUE(MainForm->XiButton2->isEnabled());
        EXPECT_TRUE(MainForm->mUploadTo->isEnabled());
    }
    EXPECT_FALSE(MainForm->ActQuery->isEnabled());
}

TEST_F(MainFormTest, CoreWindowsOpenModallyFromTheirActions) {
    installation.setOwner(5, QStringLiteral("OBS5"));
    QFile news(installation.folder() + QStringLiteral("whatsnew.htm"));
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write("<p>Nyt</p>");
    news.close();
    start();
    for (QAction* action :
         {MainForm->ActStamdata, MainForm->ActSetup, MainForm->ActOptions, MainForm->ActBackup, MainForm->ActNews})
        action->trigger();
    EXPECT_EQ(StandInForm::openings(),
              (QStringList{QStringLiteral("TStamDataForm:modal"), QStringLiteral("TSetupForm:modal"),
                           QStringLiteral("TfrmOptions:modal"), QStringLiteral("TBackupForm:modal"),
                           QStringLiteral("TNewsForm:modal")}));
}

// ShowForm returns true for a window that is already open and hands it back with created set to
// false. An unknown class name makes it return false.
TEST_F(MainFormTest, ShowFormReusesTheOpenWindowWhileLookupsOpenNewOnes) {
    vaktest::StandIns standIns;
    standIns.add<TQueryForm>().add<TLookupBrowseForm>();
    start();
    MainForm->ActQuery->trigger();
    MainForm->ActQuery->trigger();
    EXPECT_EQ(windowsOf("TQueryForm"), 1);
    QWidget* form = nullptr;
    bool created = true;
    EXPECT_TRUE(MainForm->ShowForm(QStringLiteral("TQueryForm"), true, false, &form, &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(form, MainForm->FindForm(QStringLiteral("TQueryForm")));
    EXPECT_FALSE(MainForm->ShowForm(QStringLiteral("TNoSuchForm"), true, false));

    // Lookup actions open a new window each time, even for the same table: two for ARTDATA and one
    // for DRAGT, told apart by their table argument.
    MainForm->ActOpslagArter->trigger();
    MainForm->ActOpslagArter->trigger();
    MainForm->ActOpslagDragt->trigger();
    EXPECT_EQ(windowsOf("TLookupBrowseForm"), 3);
    QStringList tables;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* lookup = qobject_cast<TLookupBrowseForm*>(w))
            tables << lookup->args.value(QStringLiteral("table")).toString();
    }
    tables.sort();
    EXPECT_EQ(tables, (QStringList{QStringLiteral("ARTDATA"), QStringLiteral("ARTDATA"), QStringLiteral("DRAGT")}));
}

TEST_F(MainFormTest, OpenEntryWindowStopsTheGuardedActions) {
    installation.setOwner(7, QStringLiteral("OBS7"));
    vaktest::StandIns standIns;
    standIns.add<TIndtastFormMD>().add<TMaintainaceForm>().add<TUploadForm>();
    start();
    // The first trigger opens the entry window and runs its setup once. The second trigger reuses
    // the window without running setup again.
    MainForm->ActDataEntrySchema->trigger();
    auto* entry = qobject_cast<TIndtastFormMD*>(MainForm->FindForm(QStringLiteral("TIndtastFormMD")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->setupRuns, 1);
    MainForm->ActDataEntrySchema->trigger();
    EXPECT_EQ(entry->setupRuns, 1);
    StandInForm::openings().clear();

    // While the entry window is open, each guarded action shows one warning with only an OK button
    // and opens nothing.
    for (QAction* action : {MainForm->ActMaintainace, MainForm->ActUpload, MainForm->ActSetup}) {
        prompts.asked.clear();
        action->trigger();
        ASSERT_EQ(prompts.asked.size(), 1) << action->text().toStdString();
        EXPECT_EQ(prompts.asked[0].text,
                  QStringLiteral("Indtastningsvinduet skal afsluttes for den valgte funktion kan udføres!"));
        EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Warning);
        EXPECT_EQ(prompts.asked[0].buttons, vak::mbOK);
    }
    EXPECT_TRUE(StandInForm::openings().isEmpty()) << StandInForm::openings().join(QLatin1Char('|')).toStdString();

    // The close is processed through the event loop; after it, the maintenance action opens its
    // window again.
    entry->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(MainForm->EntryFormClosed());
    MainForm->ActMaintainace->trigger();
    EXPECT_EQ(StandInForm::openings(), QStringList{QStringLiteral("TMaintainaceForm:modal")});
}

// Without an owner, the entry action shows a message and the upload action warns with the server
// host in its text; neither opens a window.
TEST_F(MainFormTest, EntryAndUploadRefuseWithoutAnOwner) {
    vaktest::StandIns standIns;
    standIns.add<TIndtastFormMD>().add<TUploadForm>();
    start();
    MainForm->ActDataEntrySchema->trigger();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].kind, QStringLiteral("show"));
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Indtastning af observationer er ikke muligt uden at registrere programmet til en bruger. "
                             "Dette gøres under <Program><Stamdata>"));
    MainForm->ActUpload->trigger();
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(
        prompts.asked[1].text,
        QStringLiteral("Det er ikke muligt at uploade til vaktavlen.example, før programmet er blevet registreret "
                       "til en bruger"));
    EXPECT_EQ(prompts.asked[1].type, vak::DialogType::Warning);
    EXPECT_TRUE(StandInForm::openings().isEmpty());
}

TEST_F(MainFormTest, MenuBarCarriesEveryMenuAndItem) {
    start();
    QStringList bar;
    for (QAction* a : MainForm->menuBar()->actions())
        bar << a->text();
    // The last two bar items are a single blank and sixteen blanks, the text an empty status item
    // gets in the status test below.
    EXPECT_EQ(bar, (QStringList{QStringLiteral("Program"), QStringLiteral("Database"), QStringLiteral("Punkttælling"),
                                QStringLiteral("Hjælp        "), QStringLiteral(" "), QString(16, QLatin1Char(' '))}));
    EXPECT_EQ(menuLines(MainForm->mProgram),
              (QStringList{QStringLiteral("Stamdata"),
                           QStringLiteral("Vedligehold/Synkronisér"),
                           QStringLiteral("Backup"),
                           QStringLiteral("--Dataudveksling"),
                           QStringLiteral("Importér observationer >"),
                           QStringLiteral("  Download observationer"),
                           QStringLiteral("  Indlæs observationer fra diskette eller HD"),
                           QStringLiteral("  Importér fra andet program"),
                           QStringLiteral("  --Punkttælling"),
                           QStringLiteral("  Download egne punkttælinger og ruter"),
                           QStringLiteral("  --IBA"),
                           QStringLiteral("  Download IBA-bearbejdninger"),
                           QStringLiteral("Exporter observarioner >"),
                           QStringLiteral("  Upload observationer til vaktavlen.example"),
                           QStringLiteral("  Udlæs observationer til diskette eller HD"),
                           QStringLiteral("  --Punkttælling"),
                           QStringLiteral("  Upload Punkttællingsruter og tællinger"),
                           QStringLiteral("  --IBA"),
                           QStringLiteral("  Upload IBA-bearbejdninger"),
                           QStringLiteral("--Program"),
                           QStringLiteral("Indstillinger..."),
                           QStringLiteral("Afslut")}));
    EXPECT_EQ(menuLines(MainForm->mDatabase), (QStringList{QStringLiteral("--Indtastning"),
                                                           QStringLiteral("Observationer og tællinger >"),
                                                           QStringLiteral("  Observationer"),
                                                           QStringLiteral("  Indtast observationer i tabelform"),
                                                           QStringLiteral("  IBA-tællinger >"),
                                                           QStringLiteral("    Rastefugle"),
                                                           QStringLiteral("    Trækfugle"),
                                                           QStringLiteral("    Ynglefugle"),
                                                           QStringLiteral("--Søgninger"),
                                                           QStringLiteral("Søgninger"),
                                                           QStringLiteral("--Opslagstabeller"),
                                                           QStringLiteral("Lokaliteter"),
                                                           QStringLiteral("Observatører"),
                                                           QStringLiteral("Arter"),
                                                           QStringLiteral("Adfærd"),
                                                           QStringLiteral("Alder"),
                                                           QStringLiteral("Dragt"),
                                                           QStringLiteral("--IBA"),
                                                           QStringLiteral("Overlokaliteter"),
                                                           QStringLiteral("IBA-lokaliteter"),
                                                           QStringLiteral("--Opsætning"),
                                                           QStringLiteral("Opsætning")}));
    EXPECT_EQ(menuLines(MainForm->mPunkt), (QStringList{QStringLiteral("Ruter"), QStringLiteral("Upload / Download"),
                                                        QStringLiteral("Eksport til Trim")}));
    EXPECT_EQ(menuLines(MainForm->mHelp),
              (QStringList{QStringLiteral("Hjælp"), QStringLiteral("Manual (pdf)"), QStringLiteral("Nyheder"),
                           QStringLiteral("Vaktavlens hjemmeside >"), QStringLiteral("  Mine observationer"),
                           QStringLiteral("  Vaktavlen - forsiden"), QStringLiteral("  Nyeste observationer"),
                           QStringLiteral("Om Vaktavlen")}));
    EXPECT_EQ(menuLines(MainForm->pmIBA),
              (QStringList{QStringLiteral("Bearbejdning af rastfugle"), QStringLiteral("Bearbejdning af ynglepar"),
                           QStringLiteral("Bearbejdning af trækfugle")}));

    // Shortcuts and the one item that never works.
    EXPECT_EQ(MainForm->ActDataEntrySchema->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(MainForm->ActExit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_EQ(MainForm->ActExport->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    EXPECT_EQ(MainForm->mRastefugle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    EXPECT_EQ(MainForm->mYnglefugle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y));
    EXPECT_EQ(MainForm->mTraekfugle->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    // This item has a shortcut but stays disabled.
    EXPECT_FALSE(MainForm->mTraekfugle->isEnabled());
    EXPECT_EQ(MainForm->ActSetup->toolTip(), QStringLiteral("Databaser/indtastning"));
}

// A ToolTip event sent to the button shows its hint in the shared hint window. ReleaseHint removes
// it again.
TEST_F(MainFormTest, ButtonHintsCarryTheShortcutOfTheirAction) {
    start();
    // Through the application's hint window, as the mouse resting on the button shows it.
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), MainForm->XiButton1->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(MainForm->XiButton1, &rest);
    ASSERT_NE(vak::TShadowHint::instance(), nullptr);
    EXPECT_EQ(vak::TShadowHint::instance()->hint(), QStringLiteral("[F5] - Indtastning og gennemsyn af observationer"));
    vak::TShadowHint::instance()->ReleaseHint();

    QString hint = MainForm->XiButton1->toolTip();
    // HintWithShortCut puts the shortcut of the button's action in front, as "[F5] - ".
    // XiButton2's hint is left unchanged by it.
    TMainForm::HintWithShortCut(hint, MainForm->XiButton1);
    EXPECT_EQ(hint, QStringLiteral("[F5] - Indtastning og gennemsyn af observationer"));
    hint = MainForm->XiButton2->toolTip();
    TMainForm::HintWithShortCut(hint, MainForm->XiButton2);
    EXPECT_EQ(hint, QStringLiteral("Forskellige muligheder for at fremsøge oplysninger fra databasen"));
    EXPECT_EQ(MainForm->XiButton5->toolTip(),
              QStringLiteral("Bearbejdning af rastefugle, ynglefugle og trækfugle på IBA-lokaliteter"));
}

// SetStatusText puts eight blanks on each side of the text and sets an icon. An empty text gives
// sixteen blanks and no icon.
TEST_F(MainFormTest, StatusItemShowsTheTextBetweenBlanks) {
    start();
    MainForm->SetStatusText(QStringLiteral("Indtastning"));
    EXPECT_EQ(MainForm->mStatus->text(), QStringLiteral("        Indtastning        "));
    EXPECT_FALSE(MainForm->mStatus->icon().isNull());
    MainForm->SetStatusText(QString());
    EXPECT_EQ(MainForm->mStatus->text(), QString(16, QLatin1Char(' ')));
    EXPECT_TRUE(MainForm->mStatus->icon().isNull());
}

// The owner's id "ABC" goes into OBSERVATID. The manual file must exist for the fourth address to
// be opened. The prompts record each address instead of opening it.
TEST_F(MainFormTest, WebActionsOpenPagesOnTheServerHost) {
    installation.setOwner(12, QStringLiteral("ABC"));
    QFile manual(installation.folder() + QStringLiteral("Vaktavle3.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.close();
    start();
    MainForm->ActWWWMy->trigger();
    MainForm->ActWWWFront->trigger();
    MainForm->ActWWWNew->trigger();
    MainForm->ActManual->trigger();
    ASSERT_EQ(prompts.openedUrls.size(), 4);
    EXPECT_EQ(
        prompts.openedUrls[0].toString(),
        QStringLiteral("https://vaktavlen.example/observationer/index.php?visning=fugle&OBSERVATID=ABC&daysnumber=10"));
    EXPECT_EQ(prompts.openedUrls[1].toString(), QStringLiteral("https://vaktavlen.example/"));
    EXPECT_EQ(prompts.openedUrls[2].toString(), QStringLiteral("https://vaktavlen.example/observationer"));
    EXPECT_EQ(prompts.openedUrls[3], QUrl::fromLocalFile(installation.folder() + QStringLiteral("Vaktavle3.pdf")));
}

// With neither the manual file nor the Help folder present, each action shows a message naming the
// missing path and opens no address.
TEST_F(MainFormTest, ManualAndHelpSayWhenTheyAreNotInstalled) {
    start();
    MainForm->ActManual->trigger();
    MainForm->Action2->trigger();
    EXPECT_TRUE(prompts.openedUrls.isEmpty());
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Manualen er ikke installeret: filen ") + installation.folder() +
                                         QStringLiteral("Vaktavle3.pdf findes ikke."));
    EXPECT_EQ(prompts.asked[1].text, QStringLiteral("Hjælpen er ikke installeret: mappen ") + installation.folder() +
                                         QStringLiteral("Help findes ikke."));
}

// With urlResult set to false, opening fails. The prompts of kind "url" are the open attempts and
// are filtered out, which leaves the two messages.
TEST_F(MainFormTest, ManualAndHelpSayWhenNothingCanShowThem) {
    QDir(installation.folder()).mkpath(QStringLiteral("Help"));
    for (const QString& name : {QStringLiteral("Help/index.htm"), QStringLiteral("Vaktavle3.pdf")}) {
        QFile file(installation.folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    prompts.urlResult = false;
    start();
    MainForm->ActManual->trigger();
    MainForm->Action2->trigger();
    QStringList messages;
    for (const auto& prompt : prompts.asked)
        if (prompt.kind != QStringLiteral("url"))
            messages << prompt.text;
    EXPECT_EQ(messages,
              QStringList({installation.folder() + QStringLiteral("Vaktavle3.pdf kan ikke åbnes, da der "
                                                                  "ikke er noget program til at vise den."),
                           installation.folder() + QStringLiteral("Help/index.htm kan ikke åbnes, da der "
                                                                  "ikke er noget program til at vise den.")}));
}

// Without a browser or a viewer the desktop's opener starts and gives up seconds later: the same
// message comes then.
TEST_F(MainFormTest, ManualAndHelpSaySoWhenTheDesktopsOpenerGivesUp) {
    QDir(installation.folder()).mkpath(QStringLiteral("Help"));
    for (const QString& name : {QStringLiteral("Help/index.htm"), QStringLiteral("Vaktavle3.pdf")}) {
        QFile file(installation.folder() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    vaktest::PlainDesktop desktop;
    // The addresses go to the desktop's own opener, which reports its failure only later.
    prompts.desktopUrls = true;
    installation.setOwner(12, QStringLiteral("ABC"));
    showMain();
    MainForm->ActManual->trigger();
    MainForm->activateWindow();
    (void)QTest::qWaitForWindowActive(MainForm, 2000);
    QWidget* focus = QApplication::focusWidget();
    // F1 goes to the focused widget if it belongs to the main window, and otherwise to the main
    // window itself.
    QTest::keyClick(focus && focus->window() == MainForm ? focus : MainForm, Qt::Key_F1);
    auto messages = [this] {
        QStringList texts;
        for (const auto& prompt : prompts.asked)
            if (prompt.kind != QStringLiteral("url"))
                texts << prompt.text;
        texts.sort();
        return texts;
    };
    // The opener started: nothing is known yet, and the program goes on.
    EXPECT_EQ(messages(), QStringList());
    // Both addresses were handed on at once, before any answer came.
    EXPECT_EQ(prompts.openedUrls.size(), 2);
    // The failures arrive later, within at most 60 seconds. The texts are sorted because the two
    // openers can give up in either order.
    EXPECT_TRUE(QTest::qWaitFor([&] { return messages().size() >= 2; }, 60000));
    EXPECT_EQ(messages(),
              QStringList({installation.folder() + QStringLiteral("Help/index.htm kan ikke åbnes, da der "
                                                                  "ikke er noget program til at vise den."),
                           installation.folder() + QStringLiteral("Vaktavle3.pdf kan ikke åbnes, da der "
                                                                  "ikke er noget program til at vise den.")}));
}

// The Help action and F1 on a control without its own topic open the same Help/index.htm.
TEST_F(MainFormTest, HelpOfTheMainWindowIsTheStartPage) {
    QDir(installation.folder()).mkpath(QStringLiteral("Help"));
    QFile index(installation.folder() + QStringLiteral("Help/index.htm"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    installation.setOwner(12, QStringLiteral("ABC"));
    showMain();
    MainForm->Action2->trigger();
    MainForm->activateWindow();
    (void)QTest::qWaitForWindowActive(MainForm, 2000);
    // F1 goes to the focused control, which has no topic of its own.
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == MainForm ? focus : MainForm, Qt::Key_F1);
    ASSERT_EQ(prompts.openedUrls.size(), 2);
    EXPECT_EQ(prompts.openedUrls[0], QUrl::fromLocalFile(installation.folder() + QStringLiteral("Help/index.htm")));
    EXPECT_EQ(prompts.openedUrls[1], prompts.openedUrls[0]);
}

TEST_F(MainFormTest, OwnPageWithoutAnOwnerIsTheFrontPage) {
    start();
    MainForm->ActWWWMy->trigger();
    ASSERT_EQ(prompts.openedUrls.size(), 1);
    EXPECT_EQ(prompts.openedUrls[0].toString(), QStringLiteral("https://vaktavlen.example/"));
}

// Maximum 200, position 10, then two steps of 5 give a progress of 20. A step of 500 stops at the
// maximum of 200.
TEST_F(MainFormTest, GaugeMessagesDriveTheSplashGauge) {
    start();
    VakAboutForm->Timer2->stop();
    vak::SendMessage(MainForm, WM_VAK_GAUGE_MAX, 200);
    vak::SendMessage(MainForm, WM_VAK_GAUGE_POS, 10);
    vak::SendMessage(MainForm, WM_VAK_GAUGE_STEP, 5);
    vak::SendMessage(MainForm, WM_VAK_GAUGE_STEP, 5);
    EXPECT_EQ(VakAboutForm->Gauge1->maximum(), 200);
    EXPECT_EQ(VakAboutForm->GaugeProgress(), 20);
    vak::SendMessage(MainForm, WM_VAK_GAUGE_STEP, 500);
    EXPECT_EQ(VakAboutForm->GaugeProgress(), 200);
}

// The starter hook replaces the real update check. Start calls it exactly once, and it is reset
// afterwards so later starts do not run the lambda. The notice label stays hidden until a message
// arrives.
TEST_F(MainFormTest, UpdateCheckIsStartedAndItsNoticeShown) {
    int starts = 0;
    TMainForm::SetUpdateCheckStarter([&starts](TMainForm&) { ++starts; });
    start();
    TMainForm::SetUpdateCheckStarter(nullptr);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(MainForm->glLabel1->isHidden());

    // The check that posts goes with its message.
    const QPointer<QObject> check = new QObject(MainForm);
    // The message carries the posting object's address. Handling the message deletes that object,
    // which the QPointer shows as null.
    vak::PostMessage(MainForm, WM_VAK_UPDATE_AVAILABLE, reinterpret_cast<qintptr>(check.data()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(check.isNull());
    EXPECT_FALSE(MainForm->glLabel1->isHidden());
    EXPECT_FALSE(MainForm->XiButton6->isHidden());
    EXPECT_EQ(MainForm->glLabel1->text(), QStringLiteral("Opdatering findes"));

    // The updater hook stands in for the download. The byte count is written with dots between
    // thousands. The status call with 2 leaves that text in place, while the later call with 1
    // replaces it.
    TMainForm::SetProgramUpdater([](TMainForm& form) {
        form.ShowUpdateProgress();
        form.ShowUpdateBytes(1234567);
        form.ShowUpdateStatus(QStringLiteral("ignored"), 2, 0);
    });
    MainForm->XiButton6->click();
    TMainForm::SetProgramUpdater(nullptr);
    EXPECT_EQ(MainForm->glLabel1->text(), QStringLiteral("Bytes : 1.234.567"));
    MainForm->ShowUpdateStatus(QStringLiteral("Henter Version.inf"), 1, 0);
    EXPECT_EQ(MainForm->glLabel1->text(), QStringLiteral("Henter Version.inf"));
}

TEST_F(MainFormTest, NewsMessageWhileShowingLoadsTheRequestedPage) {
    installation.setOwner(3, QStringLiteral("OWN"));
    QFile page(installation.folder() + QStringLiteral("pktinfo.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>Husk punkttællingerne</p>");
    page.close();
    showMain();
    StandInForm::openings().clear();

    // Parameter 2 opens the news window on pktinfo.htm. Opening the window sets SHOWPKTNEWS to 1.
    vak::SendMessage(MainForm, WM_VAK_SHOW_NEWS, 2);
    EXPECT_EQ(StandInForm::openings(), QStringList{QStringLiteral("TNewsForm:modal")});
    // The box is ticked when the window opens, so closing it keeps the notice on.
    EXPECT_EQ(
        vak::IniFile(installation.iniFile()).ReadString(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), {}),
        QStringLiteral("1"));

    // Without its page the news action opens no blank window; it says there is nothing to show.
    MainForm->ActNews->trigger();
    // Still only one opening: the action opened nothing and showed the message instead.
    EXPECT_EQ(StandInForm::openings().size(), 1);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text,
              QStringLiteral("Der er ingen nyheder at vise. Nyhederne hentes, når databasen synkroniseres."));
    QCoreApplication::processEvents();
    EXPECT_EQ(windowsOf("TNewsForm"), 0);

    // A page that does not load is not shown, and the window goes; so does a message without a page.
    for (const int page : {1, 0}) {
        vak::SendMessage(MainForm, WM_VAK_SHOW_NEWS, page);
        QCoreApplication::processEvents();
        EXPECT_EQ(StandInForm::openings().size(), 1) << page;
        EXPECT_EQ(windowsOf("TNewsForm"), 0) << page;
    }

    // With its page the action shows it.
    QFile news(installation.folder() + QStringLiteral("whatsnew.htm"));
    ASSERT_TRUE(news.open(QIODevice::WriteOnly));
    news.write("<p>Nyt i denne version</p>");
    news.close();
    // Now that whatsnew.htm exists, the action opens the window, which makes the second opening.
    MainForm->ActNews->trigger();
    EXPECT_EQ(StandInForm::openings().size(), 2);
}

// The single shot runs inside the about box's modal loop. It checks that the box is a second
// TVakAboutForm, not the splash, that it shows the Esc hint and the owner, and then closes it with
// Escape.
TEST_F(MainFormTest, AboutBoxShowsVersionAndClosesWithEsc) {
    installation.setOwner(12, QStringLiteral("ABC"));
    start();
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        auto* about = qobject_cast<TVakAboutForm*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        ASSERT_NE(about, VakAboutForm);
        EXPECT_TRUE(about->BitBtn1->isVisible());
        EXPECT_TRUE(about->Label9->isVisible());
        EXPECT_EQ(about->Label9->text(), QStringLiteral("Esc = afslut"));
        EXPECT_FALSE(about->Panel1->isVisible());
        EXPECT_FALSE(about->Timer1->isActive());
        EXPECT_TRUE(about->mmSys->isVisible());
        EXPECT_TRUE(about->mmSys->toPlainText().contains(QStringLiteral("Registreret til: ABC")));
        EXPECT_TRUE(QTest::qWaitFor([about] { return about->Edit1->text() == QStringLiteral("3.1.3.07"); }, 2000))
            << about->Edit1->text().toStdString();
        checked = true;
        QTest::keyClick(about, Qt::Key_Escape);
    });
    MainForm->ActAbout->trigger();
    // checked proves that the lambda ran inside the modal loop. After Escape, no modal widget
    // remains.
    EXPECT_TRUE(checked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
