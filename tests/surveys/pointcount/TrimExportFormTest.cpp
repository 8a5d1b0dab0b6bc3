// The TRIM export window against a central test database: species and counties ticked with the mouse,
// one file per species with the filled-in series, the settings it keeps, and a failing server.
#include "core/VakError.h"
#include "exchange/server/RemoteMemQuery.h"
#include "platform/ui/GradientButton.h"
#include "surveys/pointcount/frmPktTrimU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include "platform/ui/TextFileViewer.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace exchangetest;

namespace {

// Routes 7, 9 and 13 are 'Y' and routes 11 and 12 are 'V', in county 15 or 20. Counts tie TID to
// route and year, and several observations fall on species that SpeciesClause groups together.
const char* const ServerSchema = R"(
INSERT INTO ARTDATA (artnr, artnavn) VALUES ('00720', 'Skarv'), ('00721', 'Mellemskarv'), ('00722', 'Storskarv'),
  ('01860', 'Gråand'), ('04930', 'Vibe');
INSERT INTO PKTRUTE (RID, SEASON, Amt) VALUES (7, 'Y', 15), (9, 'Y', 20), (11, 'V', 15), (12, 'V', 20), (13, 'Y', 15);
INSERT INTO PKTTAELLING (TID, RID, tyear) VALUES (1, 7, 2001), (2, 7, 2003), (3, 9, 2002), (4, 11, 2001), (5, 13, 2001),
  (6, 9, 1999), (8, 11, 2002), (10, 12, 2001);
INSERT INTO PKTOBS (TID, ARTNR, ANTAL) VALUES (1, '00720', 5), (1, '00721', 3), (1, '00722', 2), (1, '01860', 4),
  (3, '00721', 60), (3, '00721', 1), (4, '00722', 120), (8, '00720', 50), (5, '01860', 2), (6, '00721', 1),
  (10, '00721', 500);
)";

class TrimExportFormTest : public ::testing::Test {
protected:
    // The ASSERT stops the test when no central test database could be made. Its settings go into
    // the local ini, and the local ARTDATA gets species with PKT codes. The remote query factory
    // and the static settings and position files are installed before any form opens.
    void SetUp() override {
        ASSERT_FALSE(m_server.name().isEmpty()) << m_server.error().toStdString();
        m_server.writeSettings(m_local.iniFile());
        m_server.root(QString::fromUtf8(ServerSchema));
        m_local.dm().ExecLocalSQL(QStringLiteral(
            "INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN, PKT) VALUES ('00721', 'MSKAR', 'Mellem skarv', 'Y'), "
            "('01860', 'GRAAN', 'Gråand', 'YV'), ('04930', 'VIBE', 'Vibe', 'Y')"));
        vak::InstallRemoteMemQueries();
        vak::TfrmVAK::setSettingsFileName(m_local.iniFile());
        vak::TfrmVAK::setPositionStoreFile(m_positions.file(QStringLiteral("positions.ini")));
        m_out = m_local.programFolder() + QStringLiteral("/Out");
        QDir().mkpath(m_out);
    }
    void TearDown() override {
        // The form is destroyed first, and only then are the query factory and the static settings
        // and position file names cleared, so later tests do not inherit them.
        m_form.reset();
        TMemQuery::SetRemoteQueryFactory({});
        vak::TfrmVAK::setSettingsFileName({});
        vak::TfrmVAK::setPositionStoreFile({});
    }

    TfrmPktTrim& open() {
        // Replacing m_form destroys any form opened before, which KeepsFolderAndYearsInTheSettings
        // relies on for its second open.
        m_form = std::make_unique<TfrmPktTrim>(m_local.dm());
        m_form->Show();
        m_form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
        return *m_form;
    }

    // Returns the first row whose cell matches, or -1. clickCell then fails its ASSERT, so a
    // species missing from the grid is reported rather than clicked at random.
    static int row(QTableWidget* grid, int column, const QString& text) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column)->text() == text)
                return r;
        return -1;
    }
    static void clickCell(QTableWidget* grid, int r, int column) {
        ASSERT_GE(r, 0);
        // Scrolling first puts the item's rectangle inside the viewport, so the click lands on the
        // cell.
        grid->scrollToItem(grid->item(r, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(r, column)).center());
    }
    // Reads the species numbers in column 3 of each row whose tick in column 0 is checked.
    static QStringList tickedSpecies(TfrmPktTrim& form) {
        QStringList out;
        for (int r = 0; r < form.grdArter->rowCount(); ++r)
            if (form.grdArter->item(r, 0)->checkState() == Qt::Checked)
                out.append(form.grdArter->item(r, 3)->text());
        return out;
    }
    // The checks after run read files and the log straight away, so they rely on the export
    // finishing inside the click.
    void run(TfrmPktTrim& form, const QString& start, const QString& end) {
        form.edtStartYear->setText(start);
        form.edtEndYear->setText(end);
        form.edtFolder->setText(m_out);
        QTest::mouseClick(form.btnUdfor, Qt::LeftButton);
    }
    QByteArray file(const QString& name) const {
        QFile f(m_out + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    CentralTestDatabase m_server;
    LocalInstallation m_local;
    vaktest::ScriptedPrompts m_prompts;
    vaktest::ScratchDir m_positions;
    QString m_out;
    std::unique_ptr<TfrmPktTrim> m_form;
};

TEST_F(TrimExportFormTest, ExportsTheSpeciesGroupPerRouteAndYearOfTheSeason) {
    TfrmPktTrim& form = open();
    EXPECT_EQ(form.Caption(), QStringLiteral("Trim-eksport"));
    // Species by point-count code, then number; the installation's species without a code come last.
    QStringList numbers;
    for (int r = 0; r < form.grdArter->rowCount(); ++r)
        numbers.append(form.grdArter->item(r, 3)->text());
    // The first three rows are the local species with PKT codes; the last two have none.
    EXPECT_EQ(numbers, QStringList({"01860", "00721", "04930", "01020", "05110"}));
    EXPECT_EQ(form.grdAmter->rowCount(), 14);

    // A click on the name does not tick; a click on the tick column toggles.
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 1);
    EXPECT_EQ(tickedSpecies(form), QStringList());
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    EXPECT_EQ(tickedSpecies(form), QStringList{QStringLiteral("00721")});

    // Traced for route 7 in 2000–2003: TID 1 in 2001 gives 5+3+2=10, and TID 2 in 2003 has no
    // group species, so 0. Route 9: TID 3 in 2002 gives 60+1=61, TID 6 in 1999 falls outside the
    // range, and 2003 is -1. The file takes the local species name, not the server's.
    run(form, QStringLiteral("2000"), QStringLiteral("2003"));
    EXPECT_EQ(m_prompts.texts(), QStringList());
    // Route 7: the three species together in 2001, counted without them 2003; route 9: 61 in 2002;
    // route 13 was counted but never had them; routes 11 and 12 are winter routes.
    EXPECT_EQ(file(QStringLiteral("Mellem skarv.trm")), QByteArray("         7  2000               -1\r\n"
                                                                   "         7  2001               10\r\n"
                                                                   "         7  2002               -1\r\n"
                                                                   "         7  2003                0\r\n"
                                                                   "         9  2000               -1\r\n"
                                                                   "         9  2001               -1\r\n"
                                                                   "         9  2002               61\r\n"
                                                                   "         9  2003               -1\r\n"));
    // Short log lines are filled to 48 characters ending in a dot; start and end carry the time.
    const QStringList log = form.memLog->toPlainText().split(QLatin1Char('\n'));
    QStringList steps;
    for (const QString& line : log) {
        // Each line must be 48 characters and end in a dot. Dropping the dot and trimming leaves
        // the step text checked below.
        EXPECT_EQ(line.size(), 48) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QLatin1Char('.')));
        steps.append(line.chopped(1).trimmed());
    }
    ASSERT_EQ(steps.size(), 9);
    EXPECT_TRUE(steps.first().contains(QRegularExpression(QStringLiteral("^\\.\\.\\.Startet: \\d\\d:\\d\\d:\\d\\d$"))));
    EXPECT_TRUE(
        steps.last().contains(QRegularExpression(QStringLiteral("^\\.\\.\\.Afsluttet: \\d\\d:\\d\\d:\\d\\d {16}>>$"))));
    EXPECT_EQ(steps.mid(1, 7),
              QStringList({".  Fremsøger data fra Webserver", ".  Gemmer søgeresultat lokalt",
                           ".  Henter ruteoplysninger fra Webserver", ".  Antal ruter: 2", ".  Efterbahandler data",
                           ".  Danner trim-fil", ".  Resultat: Trim-fil indeholder 8 poster"}));
    // After a successful run the status panel holds a single space, the animation is hidden but
    // still names SortFiles.avi, and the override cursor is gone.
    EXPECT_EQ(form.StatusPanel1->text(), QStringLiteral(" "));
    EXPECT_TRUE(form.Animate1->isHidden());
    EXPECT_EQ(form.AnimationFile(), m_local.dm().ProgramFolder + QStringLiteral("System/Avi/SortFiles.avi"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A picture of the window after the run, when VAK_SCREENSHOT_DIR names a folder.
    if (const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR"); !screens.isEmpty()) {
        EXPECT_TRUE(form.grab().save(QDir(screens).filePath(QStringLiteral("trim-export.png"))));
    }
}

TEST_F(TrimExportFormTest, WinterCountiesAndCapOverSeveralSpecies) {
    TfrmPktTrim& form = open();
    for (QRadioButton* choice : {form.rbVinter, form.rbAmt})
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(8, choice->height() / 2));
    ASSERT_TRUE(form.rbVinter->isChecked() && form.rbAmt->isChecked());
    clickCell(form.grdAmter, row(form.grdAmter, 2, QStringLiteral("15")), 0);
    // Only county 15 is ticked, so CheckedCounties gives just "15".
    EXPECT_EQ(form.CheckedCounties(), QStringLiteral("15"));
    form.chkMax->setChecked(true);
    form.spnMax->setValue(50);
    form.spnNy->setValue(40);
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("01860")), 0);

    // Traced for winter routes in county 15, which is route 11 only. TID 4 in 2001 has 120, above
    // 50, so 40. TID 8 in 2002 has 50, which stays. 2003 was not counted, so -1. Gråand has no
    // winter observations, so its file exists with zero bytes rather than being absent.
    run(form, QStringLiteral("2001"), QStringLiteral("2003"));
    EXPECT_EQ(m_prompts.texts(), QStringList());
    // Route 12 of county 20 is left out; 120 becomes 40, 50 stays.
    EXPECT_EQ(file(QStringLiteral("Mellem skarv.trm")), QByteArray("        11  2001               40\r\n"
                                                                   "        11  2002               50\r\n"
                                                                   "        11  2003               -1\r\n"));
    EXPECT_EQ(file(QStringLiteral("Gråand.trm")), QByteArray());

    // A start year after the end year finds nothing.
    run(form, QStringLiteral("2003"), QStringLiteral("2001"));
    EXPECT_EQ(file(QStringLiteral("Mellem skarv.trm")), QByteArray());
}

TEST_F(TrimExportFormTest, AServerErrorStopsTheExportWithoutFiles) {
    // Dropping PKTOBS on the server makes the first species' query fail. The test expects a single
    // error prompt naming the table, no files, one start line in the log, and animation and cursor
    // restored.
    m_server.root(QStringLiteral("DROP TABLE PKTOBS;"));
    TfrmPktTrim& form = open();
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("01860")), 0);
    run(form, QStringLiteral("2000"), QStringLiteral("2003"));
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("PKTOBS"), Qt::CaseInsensitive))
        << m_prompts.lastText().toStdString();
    EXPECT_EQ(QDir(m_out).entryList(QDir::Files), QStringList());
    // Only the first species was started.
    EXPECT_EQ(form.memLog->toPlainText().count(QStringLiteral("...Startet")), 1);
    EXPECT_TRUE(form.Animate1->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(TrimExportFormTest, AFolderThatCannotBeWrittenIsReported) {
    TfrmPktTrim& form = open();
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    form.edtStartYear->setText(QStringLiteral("2000"));
    form.edtEndYear->setText(QStringLiteral("2003"));
    // The subfolder does not exist. The error shows once, starting with the quoted file name, and
    // the export does not create the folder.
    form.edtFolder->setText(m_out + QStringLiteral("/missing"));
    QTest::mouseClick(form.btnUdfor, Qt::LeftButton);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Filen \""))) << m_prompts.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_out + QStringLiteral("/missing")));
}

TEST_F(TrimExportFormTest, AYearThatIsNoNumberStopsTheExport) {
    TfrmPktTrim& form = open();
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("01860")), 0);
    form.edtFolder->setText(m_out);
    form.edtEndYear->setText(QStringLiteral("2003"));
    // The start year is emptied by select-all and Delete. The empty text is quoted in the one
    // error, no file is written and the status stays a single space.
    form.edtStartYear->setFocus();
    form.edtStartYear->selectAll();
    QTest::keyClick(form.edtStartYear, Qt::Key_Delete);
    QTest::mouseClick(form.btnUdfor, Qt::LeftButton);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("'' er ikke et gyldigt heltal."));
    EXPECT_EQ(QDir(m_out).entryList(QDir::Files), QStringList());
    EXPECT_EQ(form.StatusPanel1->text(), QStringLiteral(" "));
}

// "Vis resultat" shows the written file of one species in the program's own text viewer.
TEST_F(TrimExportFormTest, ShowsTheResultOfOneSpeciesInTheTextViewer) {
    TfrmPktTrim& form = open();
    // With "Vis resultat" ticked and a single species, the written file opens in a modal viewer.
    form.chkVis->setChecked(true);
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("00721")), 0);
    QString title, text;
    int viewers = 0;
    // Looks for the viewer until it shows (or the run is over), reads it and closes it.
    QTimer poll;
    // Every 20 ms the timer looks for a modal viewer; it reads its title and text and closes it.
    // The title is the full path, and the text equals the file read in text mode.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* viewer = qobject_cast<vak::TextFileViewer*>(QApplication::activeModalWidget())) {
            ++viewers;
            title = viewer->windowTitle();
            text = viewer->Text->toPlainText();
            viewer->close();
        }
    });
    poll.start();
    run(form, QStringLiteral("2000"), QStringLiteral("2003"));
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(title, m_out + QStringLiteral("/Mellem skarv.trm"));
    QFile written(m_out + QStringLiteral("/Mellem skarv.trm"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly | QIODevice::Text));
    EXPECT_EQ(text, QString::fromUtf8(written.readAll()));
    EXPECT_FALSE(text.isEmpty());

    // A file that cannot be read is reported.
    form.ShowResult(m_out + QStringLiteral("/Findes ikke.trm"));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Resultatet kan ikke vises: filen \"") + m_out +
                                        QStringLiteral("/Findes ikke.trm\" kan ikke læses."));

    // With two species nothing is shown.
    clickCell(form.grdArter, row(form.grdArter, 3, QStringLiteral("01860")), 0);
    run(form, QStringLiteral("2000"), QStringLiteral("2003"));
    // Letting pending events run gives any late poll tick the chance to count a viewer before the
    // count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(viewers, 1);
}

TEST_F(TrimExportFormTest, KeepsFolderAndYearsInTheSettings) {
    {
        TfrmPktTrim& form = open();
        // These are the defaults on a fresh ini. rbRute is disabled, and both spin boxes start at
        // 99.
        EXPECT_EQ(form.edtStartYear->text(), QStringLiteral("1975"));
        EXPECT_EQ(form.edtEndYear->text(), QStringLiteral("2004"));
        EXPECT_EQ(form.edtFolder->text(), m_local.programFolder());
        EXPECT_TRUE(form.rbYngle->isChecked());
        EXPECT_TRUE(form.rbAlle->isChecked());
        EXPECT_FALSE(form.rbRute->isEnabled());
        EXPECT_EQ(form.spnMax->value(), 99);
        EXPECT_EQ(form.spnNy->value(), 99);

        form.edtStartYear->setText(QStringLiteral("1990"));
        form.edtEndYear->setText(QStringLiteral("2010"));
        form.edtFolder->setText(m_out);
        // Escape only hides the form; m_form still owns it, so freeClosedWindows must not delete
        // it. The three TRIM values are written to the ini by then.
        entrytest::key(&form, Qt::Key_Escape);
        EXPECT_TRUE(form.isHidden());
        entrytest::freeClosedWindows();
        EXPECT_FALSE(form.isBeingDestroyed());
    }
    EXPECT_EQ(m_local.dm().ReadIniString(QStringLiteral("TRIM"), QStringLiteral("LASTDIR"), {}), m_out);
    EXPECT_EQ(m_local.dm().ReadIniString(QStringLiteral("TRIM"), QStringLiteral("STARTYEAR"), {}),
              QStringLiteral("1990"));
    EXPECT_EQ(m_local.dm().ReadIniString(QStringLiteral("TRIM"), QStringLiteral("ENDYEAR"), {}),
              QStringLiteral("2010"));
    // open() replaces m_form. The new form reads back the saved start year and folder.
    TfrmPktTrim& again = open();
    EXPECT_EQ(again.edtStartYear->text(), QStringLiteral("1990"));
    EXPECT_EQ(again.edtFolder->text(), m_out);
}

TEST_F(TrimExportFormTest, LogLinesAndStatusTexts) {
    TfrmPktTrim& form = open();
    // short45 is 45 characters and long46 is 46. A shorter line is padded with spaces to 47 and
    // ends in a dot (45+2+1=48), while a 46-character line is kept as it is.
    const QString short45 = QStringLiteral(".") + QString(44, QLatin1Char('x'));
    const QString long46 = QStringLiteral(".") + QString(45, QLatin1Char('y'));
    // Kind 0 shows the animation with websearch.avi, and kind 2 switches to web2file.avi.
    form.AddLogLine(short45, 0);
    EXPECT_TRUE(form.Animate1->isVisible());
    EXPECT_EQ(form.AnimationFile(), m_local.dm().ProgramFolder + QStringLiteral("System/Avi/websearch.avi"));
    form.AddLogLine(long46, 2);
    EXPECT_EQ(form.AnimationFile(), m_local.dm().ProgramFolder + QStringLiteral("System/Avi/web2file.avi"));
    // Kind -1 hides the animation and puts the text into the status panel only, so the log keeps
    // two lines.
    form.AddLogLine(QStringLiteral("Efterkontrollerer data på rute [7]"), -1);
    EXPECT_TRUE(form.Animate1->isHidden());
    EXPECT_EQ(form.memLog->toPlainText(), short45 + QStringLiteral("  .\n") + long46);
    EXPECT_EQ(form.StatusPanel1->text(), QStringLiteral("Efterkontrollerer data på rute [7]"));
}

TEST_F(TrimExportFormTest, SpeciesGridMenuSearchesAndUnticks) {
    TfrmPktTrim& form = open();
    // Rows 0 and 2 are ticked, so the unticking at the end has two ticks to clear.
    clickCell(form.grdArter, 0, 0);
    clickCell(form.grdArter, 2, 0);
    form.grdArter->setFocus();
    for (const QString& answer : {QStringLiteral("vib"), QStringLiteral("0186"), QString(), QStringLiteral("xyz")})
        m_prompts.inputAnswers.enqueue(answer);
    // Ctrl+F searches by name: "vib" moves to 04930. Ctrl+N searches by number: "0186" moves to
    // 01860. An empty answer and the unknown "xyz" leave the row where it is. Each search asks
    // once, so there are four prompts.
    entrytest::key(form.grdArter, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(form.grdArter->item(form.grdArter->currentRow(), 3)->text(), QStringLiteral("04930"));
    entrytest::key(form.grdArter, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(form.grdArter->item(form.grdArter->currentRow(), 3)->text(), QStringLiteral("01860"));
    // Cancelled or not found: the row stays.
    entrytest::key(form.grdArter, Qt::Key_F, Qt::ControlModifier);
    entrytest::key(form.grdArter, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(form.grdArter->item(form.grdArter->currentRow(), 3)->text(), QStringLiteral("01860"));
    ASSERT_EQ(m_prompts.asked.size(), 4);
    EXPECT_EQ(m_prompts.asked.at(0).kind, QStringLiteral("input"));
    EXPECT_EQ(m_prompts.asked.at(0).text, QStringLiteral("Søg efter Artsnavn:"));
    EXPECT_EQ(m_prompts.asked.at(1).text, QStringLiteral("Søg efter Artnummer:"));

    EXPECT_EQ(tickedSpecies(form).size(), 2);
    // The species menu's first action clears every tick in the grid.
    form.mnuArter->actions().first()->trigger();
    EXPECT_EQ(tickedSpecies(form), QStringList());
}

} // namespace
