// The start-up road: splash, data module, local database, start messages and the main window's first show.
#include "core/StartUp.h"
#include "core/AboutFormU.h"
#include "core/DatabaseGrid.h"
#include "core/MainFormU.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/ShadowHint.h"
#include "platform/util/CrashReport.h"
#include "tests/core/StandInForms.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using vaktest::StandInForm;

namespace {

// The splash's timers are stopped after the start: a busy machine must not let them show the main
// window before a test means to.
void holdSplashTimers() {
    // With both timers stopped, only showMainWindow's direct Timer1Timer call brings up the main
    // window.
    VakAboutForm->Timer1->stop();
    VakAboutForm->Timer2->stop();
}

class StartUpTest : public ::testing::Test {
protected:
    // After each test the windows and the data module are removed (see
    // ShutDownRemovesWindowsAndDataModule), so the next StartUp begins from scratch.
    void TearDown() override { vaktest::shutDownProgram(); }

    void start() {
        StartUp(installation.programFile());
        holdSplashTimers();
    }

    // Lets the splash's first timer show the main window and waits for its first-show questions.
    static void showMainWindow() {
        // The first pass delivers the queued start messages; Timer1Timer is then called in place
        // of the stopped timer. The two further passes let the work queued by the first show, such
        // as its questions, be handled.
        QCoreApplication::processEvents();
        VakAboutForm->Timer1Timer();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    static QStringList memoLines(const QPlainTextEdit* memo) {
        // Skipping empty parts drops blank lines and the empty part after a final newline, so
        // last() is the last line of text.
        return memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Records each question as asked and answers it from messageAnswers.
    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
    // Closes the owner window the first show opens without an owner.
    vaktest::ModalCloser closer;
};

// On a fresh installation, StartUp returns with the main window still hidden, the splash shown,
// both splash timers running and the title naming the active database.
TEST_F(StartUpTest, FreshInstallationGoesThroughTheStartUpInOrder) {
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 3);
    StartUp(installation.programFile());

    ASSERT_NE(MainForm, nullptr);
    ASSERT_NE(VakAboutForm, nullptr);
    ASSERT_NE(VakDataModule, nullptr);
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_TRUE(VakAboutForm->isVisible());
    EXPECT_TRUE(VakAboutForm->Timer1->isActive());
    EXPECT_TRUE(VakAboutForm->Timer2->isActive());
    holdSplashTimers();
    EXPECT_TRUE(VakDataModule->IsLocalDatabaseOpen());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vaktavlen 3"));
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Vaktavlen 3       -      Aktiv database: Data"));

    // The main window was made before the data module: its list shows no counts yet.
    ASSERT_EQ(MainForm->GridView1->RowCount(), 1);
    // GridView1 has one row, and its count is still 0.
    EXPECT_EQ(MainForm->GridView1->Count(0), 0);

    // The repair pass of a first start, then the dictionary pass, then the locality table.
    const QStringList lines = memoLines(VakAboutForm->Memo1);
    // The memo's lines are checked for order next.
    EXPECT_TRUE(VakAboutForm->Panel1->isVisible());
    ASSERT_GE(lines.size(), 3);
    const auto repair = [](const QString& line) { return line.startsWith(QStringLiteral("Opgraderer ")); };
    const qsizetype firstOther = std::find_if_not(lines.begin(), lines.end(), repair) - lines.begin();
    EXPECT_TRUE(std::none_of(lines.begin() + firstOther, lines.end(), repair));
    // The System folder before the Data folder.
    const qsizetype system = lines.indexOf(QStringLiteral("Opgraderer SYSTEM.dat"));
    const qsizetype data = lines.indexOf(QStringLiteral("Opgraderer ARTDATA.dat"));
    // indexOf gives -1 when a line is missing. The first check requires the SYSTEM line, and the
    // second then also requires the ARTDATA line after it.
    EXPECT_GE(system, 0);
    EXPECT_GT(data, system) << lines.join(QLatin1Char('|')).toStdString();
    // The locality load and its index update are the last two lines.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("Loader lokaliteter..."));
    EXPECT_EQ(lines.last(), QStringLiteral("Søgeindekser til lokaliterer opdateres..."));

    // Both package actions are disabled once the start has finished.
    EXPECT_FALSE(MainForm->ActDownloadPkt->isEnabled());
    EXPECT_FALSE(MainForm->ActUploadPkt->isEnabled());

    // The start messages are handled once the loop runs, while the main window is still hidden.
    EXPECT_FALSE(MainForm->OwnerMissing);
    EXPECT_FALSE(MainForm->NewsPending);
    // One pass delivers the posted start messages, which set both flags while the main window
    // stays hidden; the splash's Edit1 shows the version.
    QCoreApplication::processEvents();
    EXPECT_TRUE(MainForm->OwnerMissing);
    EXPECT_TRUE(MainForm->NewsPending);
    EXPECT_FALSE(MainForm->isVisible());
    EXPECT_EQ(VakAboutForm->Edit1->text(), QStringLiteral("3.1.3.07"));

    // Showing the main window hides the splash.
    showMainWindow();
    EXPECT_TRUE(MainForm->isVisible());
    EXPECT_FALSE(VakAboutForm->isVisible());
}

TEST_F(StartUpTest, NoOwnerMessageOnlyWithoutAnOwner) {
    // With owner 4711 the owner flag stays off, while the news flag is on as in the fresh start.
    installation.setOwner(4711, QStringLiteral("OBS1"));
    start();
    QCoreApplication::processEvents();
    EXPECT_FALSE(MainForm->OwnerMissing);
    EXPECT_TRUE(MainForm->NewsPending);
}

TEST_F(StartUpTest, OwnerRowWithUserIdZeroCountsAsNoOwner) {
    // A user id of 0 is treated as no owner.
    installation.setOwner(0, QStringLiteral("OBS0"));
    start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(MainForm->OwnerMissing);
}

TEST_F(StartUpTest, VersionAndFeaturesShownAfterTheFirstShow) {
    // After the first show, the main window shows the version and the list of switched-on
    // features; the splash's mmSys memo holds exactly six system lines.
    installation.setOwner(12, QStringLiteral("ABC"));
    start();
    showMainWindow();
    EXPECT_EQ(MainForm->StaticText1->text(), QStringLiteral("3.1.3.07"));
    EXPECT_EQ(MainForm->StaticText2->text(),
              QStringLiteral("[Observationer],[Punkttælling],[TrimData],[IBA-Rast],[IBA-Ynglefugle]"));
    EXPECT_TRUE(MainForm->mPunkt->menuAction()->isVisible());
    EXPECT_TRUE(MainForm->ActTrim->isVisible());
    // The migrating-bird feature is never switched on.
    EXPECT_FALSE(MainForm->ActIBATraek->isEnabled());

    const QStringList system = memoLines(VakAboutForm->mmSys);
    ASSERT_EQ(system.size(), 6);
    EXPECT_TRUE(system[0].startsWith(QStringLiteral("<Systeminfo ")));
    EXPECT_TRUE(system[0].endsWith(QLatin1Char('>')));
    EXPECT_EQ(system[1], QStringLiteral("Programversion: 3.1.3.07"));
    EXPECT_TRUE(system[2].startsWith(QStringLiteral("Programfil dato: ")));
    // folder() is joined to names without a separator, so it ends in one.
    EXPECT_EQ(system[3], QStringLiteral("Programplacering: ") + installation.folder());
    EXPECT_EQ(system[4], QStringLiteral("Databaseplacering: ") + installation.folder() + QStringLiteral("Data"));
    EXPECT_EQ(system[5], QStringLiteral("Registreret til: ABC"));
}

// One first-show case. askSync tells whether exactly one synchronisation question is expected, and
// windows is the exact list of recorded openings.
struct FirstShowCase {
    const char* name;
    bool owner;
    const char* sync;     // UPGRADE/SYNC, null for none
    const char* showNews; // SETUP/SHOWNEWS, null for none
    int answer;           // answer to the synchronisation question
    bool askSync;
    QStringList windows;  // windows opened, in order
    // When true, the test writes a small whatsnew.htm into the program folder before the start.
    bool newsPage = true; // whatsnew.htm in the program folder
};

// The parameterised fixture inherits StartUpTest, so each case gets the same prompts, installation
// and closer.
class FirstShow : public StartUpTest, public ::testing::WithParamInterface<FirstShowCase> {};

TEST_P(FirstShow, AsksAndOpensWhatTheStartCalls) {
    const FirstShowCase& c = GetParam();
    if (c.owner)
        installation.setOwner(3, QStringLiteral("OWN"));
    if (c.sync)
        installation.setIni(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QString::fromLatin1(c.sync));
    if (c.showNews)
        installation.setIni(QStringLiteral("SETUP"), QStringLiteral("SHOWNEWS"), QString::fromLatin1(c.showNews));
    if (c.newsPage) {
        QFile page(installation.folder() + QStringLiteral("whatsnew.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<p>Nyt</p>");
    }
    vaktest::StandIns standIns;
    standIns.add<TMaintainaceForm>();
    // One answer is queued; it answers the synchronisation question if that is asked and stays
    // unused otherwise.
    prompts.messageAnswers.enqueue(c.answer);

    start();
    showMainWindow();

    if (c.askSync) {
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_EQ(
            prompts.asked[0].text,
            QStringLiteral("Hvis Vaktavlen netop er installeret eller opdateret er det en god ide at få sin database "
                           "synkroniseret. \rSkal synkronisereingen foretages nu? \r(Der vil blive foretaget et "
                           "opkald til internettet, og de nyeste data hentes fra Vaktavlens hjemmeside)"));
        EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Confirmation);
        EXPECT_EQ(prompts.asked[0].buttons, vak::mbYesNo);
        EXPECT_EQ(prompts.asked[0].helpContext, 10001);
    } else {
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.texts().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(StandInForm::openings(), c.windows);
}

// Without an owner the question is asked even with no SYNC setting. With an owner it is asked only
// when SYNC is "1": "0" and an absent value both skip it.
INSTANTIATE_TEST_SUITE_P(
    StartUp, FirstShow,
    ::testing::Values(
        FirstShowCase{"NoOwnerNo", false, nullptr, nullptr, vak::mrNo, true, {QStringLiteral("TStamDataForm:modal")}},
        FirstShowCase{"NoOwnerYes",
                      false,
                      nullptr,
                      nullptr,
                      vak::mrYes,
                      true,
                      {QStringLiteral("TMaintainaceForm:modal"), QStringLiteral("TStamDataForm:modal")}},
        FirstShowCase{"SyncWithOwner", true, "1", nullptr, vak::mrNo, true, {}},
        FirstShowCase{
            "SyncWithOwnerYes", true, "1", nullptr, vak::mrYes, true, {QStringLiteral("TMaintainaceForm:modal")}},
        FirstShowCase{"OwnerNoSync", true, "0", nullptr, vak::mrYes, false, {}},
        FirstShowCase{"NewsOff", true, nullptr, "0", vak::mrYes, false, {}},
        FirstShowCase{"NewsOn", true, nullptr, "1", vak::mrYes, false, {QStringLiteral("TNewsForm:modal")}},
        // A news page that is not there opens no blank window, and says nothing at start.
        FirstShowCase{"NewsOnWithoutPage", true, nullptr, "1", vak::mrYes, false, {}, false}),
    [](const ::testing::TestParamInfo<FirstShowCase>& info) { return std::string(info.param.name); });

TEST_F(StartUpTest, SyncYesWithoutTheSynchronisationWindowOpensOnlyTheOwnerWindow) {
    start();
    EXPECT_FALSE(MainForm->ActMaintainace->isEnabled());
    showMainWindow();
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(StandInForm::openings(), QStringList{QStringLiteral("TStamDataForm:modal")});
}

// The missing folder is named in the exact message expected from both entry points.
TEST_F(StartUpTest, MissingDatabaseFolderEndsTheProgramWithTheError) {
    const QString missing = installation.folder() + QStringLiteral("Nowhere");
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_PATH"), missing);
    const QString expected = QStringLiteral("Biblioteket med databasen eksisterer ikke!!!\rProgrammet vil ikke kunne "
                                            "køre korrekt. Kontroller at biblioteket \"") +
                             missing + QStringLiteral("\" eksisterer");
    try {
        StartUp(installation.programFile());
        // Reaching this line means StartUp did not throw.
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_EQ(e.message(), expected);
    }
    // The program is shut down before StartProgram tries again from scratch.
    vaktest::shutDownProgram();

    // StartProgram catches the same error, shows it as one error prompt and returns false.
    EXPECT_FALSE(StartProgram(installation.programFile()));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, expected);
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Error);
}

// Without the locality table file the start rebuilds it, and the splash gauge follows the rebuild:
// its maximum becomes the number of rows and every row moves it on.
TEST_F(StartUpTest, SplashGaugeFollowsTheLocalityRebuild) {
    // Removing the locality file forces a rebuild of the 40 added rows: the gauge's maximum and
    // final value are both 40, and the file is written again.
    installation.addLocalities(40);
    ASSERT_TRUE(QFile::remove(installation.localityFile()));
    start();
    const QStringList lines = memoLines(VakAboutForm->Memo1);
    EXPECT_EQ(lines.last(),
              QStringLiteral("Genopbygger lokalitetstabel. Dette kan tage nogle minutter. Vent venligst..."));
    EXPECT_EQ(VakAboutForm->Gauge1->maximum(), 40);
    EXPECT_EQ(VakAboutForm->Gauge1->value(), 40);
    EXPECT_TRUE(QFile::exists(installation.localityFile()));
    // After this start the hint pause is five times its default.
    EXPECT_EQ(vak::TShadowHint::hintHidePause(), 5 * vak::TShadowHint::DefaultHintHidePause);
}

// The locality table file only caches the local tables: when it cannot be written the start goes on
// with the table in memory and notes it in the log.
TEST_F(StartUpTest, LocalityFileThatCannotBeWrittenDoesNotStopTheStart) {
    installation.addLocalities(3);
    ASSERT_TRUE(QFile::remove(installation.localityFile()));
    // A directory, with a subfolder inside, sits where the locality file should be written, so the
    // file cannot be created.
    ASSERT_TRUE(QDir().mkpath(installation.localityFile() + QStringLiteral("/in the way")));
    start();
    // The start still loads the 3 rows into memory, asks nothing, and notes the failed save in
    // Vaktavle3.log.
    EXPECT_EQ(VakDataModule->tblMemLok->recordCount(), 3);
    EXPECT_TRUE(QFileInfo(installation.localityFile()).isDir());
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.texts().join(QLatin1Char('|')).toStdString();
    QFile log(installation.folder() + QStringLiteral("Vaktavle3.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Kunne ikke gemme ")));
    showMainWindow();
    EXPECT_TRUE(MainForm->isVisible());
}

// One stored-name case: the name in the ini, the name the tables carry, and the active database
// expected after the start.
struct StoredNameCase {
    const char* label;
    QString stored;      // SYSTEM/DATABASE_NAME
    QString tables;      // the name the tables carry; empty for none
    QString active;      // the active database after the start
    bool fallbackNotice; // "Data" opened in its place, with a message
};

class StoredDatabaseName : public StartUpTest, public ::testing::WithParamInterface<StoredNameCase> {};

// A stored active name opens when its tables exist, whatever an older version let through; one that
// cannot be opened gives way to "Data" with a message, and the program starts.
TEST_P(StoredDatabaseName, OpensOrFallsBackToData) {
    // "Data" gets 1 observation and the stored database 4, which is why observations below is 1
    // after a fallback and 4 otherwise. In TrailingBlank, for example, the tables carry "Ole "
    // while the stored name is "Ole", and "Ole" becomes active.
    const StoredNameCase& c = GetParam();
    installation.setOwner(3, QStringLiteral("OWN"));
    installation.addNamedDatabase(QStringLiteral("Data"), QStringLiteral("Standarddatabase"), 1);
    if (!c.tables.isEmpty())
        installation.addStoredNamedDatabase(c.tables, QStringLiteral("Gammel"), 4);
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), c.stored);

    start();

    EXPECT_EQ(VakDataModule->ActiveDatabaseName, c.active);
    EXPECT_EQ(MainForm->windowTitle(), QStringLiteral("Vaktavlen 3       -      Aktiv database: ") + c.active);
    // A fallback gives exactly one message, naming the stored database and saying "Data" opens
    // instead.
    if (c.fallbackNotice) {
        ASSERT_EQ(prompts.asked.size(), 1);
        EXPECT_TRUE(prompts.asked[0].text.startsWith(QStringLiteral("Den aktive database \"") + c.stored +
                                                     QStringLiteral("\" kan ikke åbnes")))
            << prompts.asked[0].text.toStdString();
        EXPECT_TRUE(prompts.asked[0].text.contains(QStringLiteral("\"Data\" åbnes i stedet")));
    } else {
        EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.texts().join(QLatin1Char('|')).toStdString();
    }
    // The tables open and take rows; the main window counts the database's observations.
    const int observations = c.fallbackNotice ? 1 : 4;
    // The three tables are opened before rows are counted or added.
    VakDataModule->tblTurData->open();
    VakDataModule->tblFugleData->open();
    VakDataModule->tblDataEntry->open();
    // The table name comes already quoted from the data module, so names holding apostrophes,
    // quotes or colons still form valid SQL.
    EXPECT_EQ(VakDataModule->LocalDatabase
                  .query(QStringLiteral("SELECT COUNT(*) FROM ") + VakDataModule->QuotedTableName(tkFugleData))
                  .rows.value(0)
                  .value(0)
                  .toInt(),
              observations);
    vak::LocalTable& trips = *VakDataModule->tblTurData;
    // Appending and posting one trip shows that the active database's trip table accepts rows: the
    // count goes from 0 to 1.
    trips.append();
    trips.fieldByName(QStringLiteral("DATO"))->setValueNoValidate(QDate(2024, 5, 2));
    trips.fieldByName(QStringLiteral("LOKNR"))->setValueNoValidate(1);
    trips.fieldByName(QStringLiteral("OBSERID"))->setValueNoValidate(3);
    trips.fieldByName(QStringLiteral("OBSER_KODE"))->setValueNoValidate(QStringLiteral("OWN"));
    trips.post();
    EXPECT_EQ(trips.recordCount(), 1);
    showMainWindow();
    // After the list is filled, the search goes upwards from the last row to the row named after
    // the active database; row ends at -1 if none matches.
    MainForm->FillDatabaseList();
    int row = MainForm->GridView1->RowCount() - 1;
    while (row >= 0 && MainForm->GridView1->Name(row) != c.active)
        --row;
    ASSERT_GE(row, 0);
    // That row counts the active database's observations and carries the marker.
    EXPECT_EQ(MainForm->GridView1->Count(row), observations);
    EXPECT_TRUE(MainForm->GridView1->HasMarker(row));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, StoredDatabaseName,
    ::testing::Values(
        StoredNameCase{"Valid", QStringLiteral("Felt"), QStringLiteral("Felt"), QStringLiteral("Felt"), false},
        StoredNameCase{"Apostrophe", QStringLiteral("Ole's"), QStringLiteral("Ole's"), QStringLiteral("Ole's"), false},
        StoredNameCase{"Colon", QStringLiteral("Felt:2"), QStringLiteral("Felt:2"), QStringLiteral("Felt:2"), false},
        StoredNameCase{"DoubleQuote", QStringLiteral("Ole \"Gl\""), QStringLiteral("Ole \"Gl\""),
                       QStringLiteral("Ole \"Gl\""), false},
        StoredNameCase{"TrailingBlank", QStringLiteral("Ole"), QStringLiteral("Ole "), QStringLiteral("Ole"), false},
        StoredNameCase{"MissingTables", QStringLiteral("Mangler"), QString(), QStringLiteral("Data"), true},
        StoredNameCase{"OtherFolder", QStringLiteral("../Data"), QString(), QStringLiteral("Data"), true}),
    [](const ::testing::TestParamInfo<StoredNameCase>& info) { return std::string(info.param.label); });

// One damaged-file case: the file below the installation folder, what it is written with, and the
// words its message must contain.
struct DatabaseFileCase {
    const char* label;
    const char* file;    // below the installation folder
    const char* content; // null: the file is missing
    const char* said;    // in the message
};

class DatabaseFileFault : public StartUpTest, public ::testing::WithParamInterface<DatabaseFileCase> {};

// A missing, empty or foreign database file ends the start with a Danish message that names the file
// and what to do; no stub is made and neither file is changed.
TEST_P(DatabaseFileFault, EndsTheStartWithADanishMessageAndChangesNothing) {
    const DatabaseFileCase& c = GetParam();
    const QString path = installation.folder() + QString::fromLatin1(c.file);
    // A null content deletes the file, an empty one truncates it to zero bytes, and any other
    // content is written as it stands.
    if (c.content) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
    } else {
        ASSERT_TRUE(QFile::remove(path));
    }
    const auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString data = installation.folder() + QStringLiteral("Data/vaktavle.db");
    const QString system = installation.folder() + QStringLiteral("System/system.db");
    // Both databases are read before the start so that any write during the failed start shows.
    const QByteArray dataBefore = bytes(data), systemBefore = bytes(system);

    EXPECT_FALSE(StartProgram(installation.programFile()));
    ASSERT_EQ(prompts.asked.size(), 1);
    const QString text = prompts.asked[0].text;
    // section(-1) keeps the part after the last slash: "Data/vaktavle.db" gives "vaktavle.db".
    EXPECT_TRUE(text.contains(QString::fromLatin1(c.file).section(QLatin1Char('/'), -1))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.said))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Genskab filen fra en sikkerhedskopi, eller geninstallér "
                                             "installationsdatabasen")))
        << text.toStdString();
    // The message must not carry text starting with "Table ".
    EXPECT_FALSE(text.contains(QStringLiteral("Table "))) << text.toStdString();
    EXPECT_EQ(QFile::exists(path), c.content != nullptr);
    EXPECT_EQ(bytes(data), dataBefore);
    EXPECT_EQ(bytes(system), systemBefore);
    // No journal file may be left beside either database.
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("-journal")));
    EXPECT_FALSE(QFile::exists(system + QStringLiteral("-journal")));
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, DatabaseFileFault,
    ::testing::Values(DatabaseFileCase{"DataMissing", "Data/vaktavle.db", nullptr, "mangler"},
                      DatabaseFileCase{"DataEmpty", "Data/vaktavle.db", "", "er tom eller beskadiget"},
                      DatabaseFileCase{"SystemMissing", "System/system.db", nullptr, "mangler"},
                      DatabaseFileCase{"SystemEmpty", "System/system.db", "", "er tom eller beskadiget"},
                      DatabaseFileCase{"SystemNotADatabase", "System/system.db", "SYSTEM;QueryData\n",
                                       "er ikke en databasefil fra dette program"}),
    [](const ::testing::TestParamInfo<DatabaseFileCase>& info) { return std::string(info.param.label); });

// An engine error reaches the user in Danish; its technical detail goes to the log.
TEST_F(StartUpTest, EngineErrorsAreDanishWithTheDetailInTheLog) {
    installation.setOwner(3, QStringLiteral("OWN"));
    start();
    try {
        // The insert is expected to be refused by the database.
        VakDataModule->LocalDatabase.exec(QStringLiteral("INSERT INTO \"OBSERDATA\" (\"OBSERID\") VALUES (3)"));
        FAIL() << "accepted";
    } catch (const std::exception& e) {
        // ExceptionMessage gives the text the user sees, which must start with one of two Danish
        // forms and must not contain the word "constraint".
        const QString shown = ExceptionMessage(e);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Posten findes i forvejen")) ||
                    shown.startsWith(QStringLiteral("Feltet ")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("constraint"))) << shown.toStdString();
    }
    QFile log(installation.folder() + QStringLiteral("Vaktavle3.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log holds the engine's own text.
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("constraint failed")));
}

TEST_F(StartUpTest, ShutDownRemovesWindowsAndDataModule) {
    StartUp(installation.programFile());
    // The QPointer shows whether the data module object itself was deleted, not only whether the
    // global was cleared.
    QPointer<TVakDataModule> dm = VakDataModule;
    vaktest::shutDownProgram();
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(VakAboutForm, nullptr);
    EXPECT_EQ(VakDataModule, nullptr);
    EXPECT_TRUE(dm.isNull());
}

// Qt's own texts (the edit boxes' context menu, the file dialog) are Danish once the program has started.
TEST_F(StartUpTest, QtsOwnTextsAreDanish) {
    start();
    QLineEdit edit;
    edit.setText(QStringLiteral("tekst"));
    // The standard context menu belongs to the caller, hence the unique_ptr. Each action text is
    // cut at the tab, dropping the shortcut part.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("&Fortryd"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Kopiér"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("&Undo")));
    // The file dialog's texts come through the same installed translation.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Kig i:"));
}

TEST_F(StartUpTest, DebugSettingSwitchesCrashReportsOn) {
    // "1" turns crash reports on; "0" and an empty value leave them off. Each round starts and
    // shuts down the program on its own.
    for (const auto& [value, on] : {std::pair{"1", true}, std::pair{"0", false}, std::pair{"", false}}) {
        installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QString::fromLatin1(value));
        StartUp(installation.programFile());
        EXPECT_EQ(vak::CrashReport::isEnabled(), on) << value;
        vaktest::shutDownProgram();
    }
    // Crash reports are switched off at the end so that later tests do not run with them on.
    vak::CrashReport::disable();
}

TEST_F(StartUpTest, EscapingErrorShowsTheDefaultErrorDialog) {
    try {
        throw EVakError(QStringLiteral("Noget gik galt"));
    } catch (...) {
        // Inside the catch, the dialog shows the message of the exception being handled rather
        // than the fallback text, as one error prompt with an OK button.
        ShowDefaultErrorDialog(QStringLiteral("fallback"));
    }
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].text, QStringLiteral("Noget gik galt"));
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Error);
    EXPECT_EQ(prompts.asked[0].buttons, vak::mbOK);
}

} // namespace
