// The conversion wizard driven offscreen on a real installation: reading files from the file box,
// the counters, pairing observers, the error list's locality links, printing, closing, the buttons
// while a read runs, and a conversion left pending taken up at later starts; on a 1366x768 laptop screen.
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/entry/import/Import22FormFixture.h"

#include <QLabel>
#include <QListWidget>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace exchangetest;
using namespace entrytest;

namespace {

// Walks one file box through its cases in order: a first read, a repeat of the same name, a broken
// file, a missing file, then the first name again. Each step relies on the staged rows and
// remembered name the step before left behind.
TEST_F(Import22FormTest, LeavingTheFileBoxReadsAChangedNameOnceAndAgainAfterAFailedRead) {
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Konvertering af observationer"));
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
    // Before any file is read, all three counters (observations, species, observers) show zero.
    EXPECT_EQ(counters(), (QStringList{"0", "0", "0"}));

    // The counters below come from these three lines. There are 3 observation lines. There are 2
    // species (01020 and 05110) and 2 observers (EJ and QQ).
    const QString good =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJ;01020;1", "12-05-2024;101001;EJ;05110;2", "13-05-2024;101002;QQ;01020;1"});
    enterFile(good);
    EXPECT_EQ(counters(), (QStringList{"3", "2", "2"}));
    // A full progress bar shows that the read ran to its end and did not stop partway.
    EXPECT_EQ(m_form->pbTransfer->value(), m_form->pbTransfer->maximum());
    EXPECT_EQ(m_form->LastFileRead(), good);

    // The same name again is not read again, even though the file changed.
    vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJ;01020;1"});
    key(m_form->edtFileName, Qt::Key_Return);
    EXPECT_EQ(staged(), 3);

    // The broken file has the opening marker but no closing marker. Writing it by hand avoids
    // vk3File, which always adds both markers.
    const QString broken = m_files.file(QStringLiteral("b.txt"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(";VK3\n12-05-2024;101001;EJ;01020;1\n");
    out.close();
    enterFile(broken);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Filen mangler slutlinie!"));
    // A failed read empties the staging table and sets the counters back to zero. It does not keep
    // the earlier file's rows.
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(counters(), (QStringList{"0", "0", "0"}));
    // Clearing the prompts here lets the next check prove that the same name is read again after a
    // failure.
    m_prompts.asked.clear();
    key(m_form->edtFileName, Qt::Key_Return);
    EXPECT_EQ(m_prompts.texts(), QStringList{"Filen mangler slutlinie!"}) << "a failed read is tried again";

    // A name that does not exist disables Next. The test then enters the first name again to show
    // that Next comes back.
    enterFile(m_files.file(QStringLiteral("findes-ikke.txt")));
    EXPECT_FALSE(m_form->btnNext->isEnabled());
    enterFile(good);
    EXPECT_TRUE(m_form->btnNext->isEnabled());
    // Only 1 row is staged because a.txt was rewritten with a single line. It is read again
    // because the box held a different name in between.
    EXPECT_EQ(staged(), 1);
}

// Follows the header texts, the guide, the task list and the Back/Next state as the pages move
// forward and back.
TEST_F(Import22FormTest, PagesMoveWithNextAndBackAndTheTaskListFollows) {
    const QString path = vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1"});
    // setText does not read the file. Only the press of Next below reads it.
    m_form->edtFileName->setText(path);
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageObservers) << "Next reads the file first";
    EXPECT_EQ(m_form->lblHeader->text(), QStringLiteral("Sammenkod observatører"));
    EXPECT_EQ(m_form->lblSubHeader->text(),
              QStringLiteral("Angiv her hvikle initialer, der modsvarer en Vaktavle3-obserkode"));
    EXPECT_TRUE(m_form->btnBack->isEnabled());
    // On the observers page, the file task shows an icon (done) and the observers task is in bold
    // (current).
    EXPECT_FALSE(m_form->lstTasks->item(0)->icon().isNull()) << "done";
    EXPECT_TRUE(m_form->lstTasks->item(1)->font().bold()) << "current";
    EXPECT_TRUE(m_form->memGuide->toPlainText().startsWith(QStringLiteral("Her sammenkodes initialerne")));

    click(m_form->btnNext);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    // With no conversion run yet, the count on the convert page reads 0/0.
    EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("0/0"));
    click(m_form->btnBack);
    // Two presses of Back go from the convert page to the observers page and then to the file
    // page.
    click(m_form->btnBack);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    EXPECT_EQ(m_form->btnNext->text(), QStringLiteral("&Næste"));
    EXPECT_TRUE(m_form->memGuide->toHtml().contains(QStringLiteral("href=\"help:f1\""))) << "the help link";
}

// Pairs read initials with observer codes through the lookup, resets a pair, and checks that the
// pairs are stored in _konvert.ini. A later file reuses those stored pairs.
TEST_F(Import22FormTest, ObserverPairsAreChosenFromTheObserversAndKeptForTheNextFile) {
    const QString path =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;KH;01020;1", "12-05-2024;101001;PP;05110;1"});
    enterFile(path);
    // EJER is paired with itself straight away. KH and PP show "?" until they are paired.
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=?", "PP=?"})) << "initials that are a code pair themselves";

    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    // The lookup handling is set up before the Return below, which opens the lookup on the
    // selected KH row. Typing "AND" there picks ANDEN.
    whileModal([&] {
        auto* lookup = vak::FindForm<TLookupForm>();
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(lookup->SelectedColumn(), QStringLiteral("OBSERKODE"));
        typeText(lookup->Grid, QStringLiteral("AND"));
        key(lookup->Grid, Qt::Key_Return);
    });
    key(m_form->lvObservers, Qt::Key_Return);
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=ANDEN", "PP=?"}));
    // The pairs are stored under the SAMMENKOD section of _konvert.ini in the program folder. A
    // row that is still unpaired is stored as "?".
    const vak::IniFile konvert(m_local.programFolder() + QStringLiteral("/_konvert.ini"));
    EXPECT_EQ(konvert.ReadString(QStringLiteral("SAMMENKOD"), QStringLiteral("KH"), QString()),
              QStringLiteral("ANDEN"));
    EXPECT_EQ(konvert.ReadString(QStringLiteral("SAMMENKOD"), QStringLiteral("PP"), QString()), QStringLiteral("?"));

    // Converting with a row still unpaired is refused.
    click(m_form->btnNext);
    // The first Next goes to the observers page and the second goes to the convert page. The third
    // Next, below, tries to convert.
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("En eller flere observatører er ikke blevet sammenkodet med "
                                                   "Vaktavle3-obserkoden!. Konverteringen kan ikke udføres for dette "
                                                   "er gjort"));
    // After the refusal, the wizard stays on the convert page.
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);

    // "&Nulstil" sets the chosen row back to unpaired.
    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    // Nulstil acts only on the current row, so the test selects row 1 (KH) first.
    click(m_form->btnResetObserver);
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=?", "PP=?"}));
    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    whileModal([&] {
        auto* lookup = vak::FindForm<TLookupForm>();
        typeText(lookup->Grid, QStringLiteral("EJ"));
        key(lookup->Grid, Qt::Key_Return);
    });
    // The edit button opens the same lookup as Return. Typing "EJ" picks EJER, so KH is now paired
    // with EJER.
    click(m_form->btnEditObserver);

    // Another file with the same initials finds them paired.
    const QString next = vk3File(QStringLiteral("b.txt"), {"14-05-2024;101001;KH;01020;1"});
    // Two presses of Back return to the file page, where a new name can be entered.
    click(m_form->btnBack);
    click(m_form->btnBack);
    enterFile(next);
    // The new file has no EJER or PP lines, so only KH is listed. Its pair comes from
    // _konvert.ini.
    EXPECT_EQ(mapping(), QStringList{"KH=EJER"});
}

// A line with locality 999999, which is not in the group's list, is reported, written to the error
// file, and linked in the error list. Choosing a locality through the link updates the staged row.
TEST_F(Import22FormTest, AnUnknownLocalityIsCorrectedFromItsLinkInTheErrorList) {
    const QString path =
        vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1", "12-05-2024;999999;EJER;05110;2"});
    enterFile(path);
    const QString errorFile = m_local.programFolder() + QStringLiteral("/VakImportError.vak");
    // The error file's path is cut out from between " er gemt i " and ". Linierne" in the message.
    // Both sides pass through cleanPath, so separators and doubled slashes do not matter.
    EXPECT_EQ(
        QDir::cleanPath(
            m_prompts.lastText().section(QStringLiteral(" er gemt i "), 1).section(QStringLiteral(". Linierne"), 0, 0)),
        QDir::cleanPath(errorFile));
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral(
        "Der er fundet lokalitetsnumre i den importerede fil, der ikke er gyldige. De observationer, der "
        "ikke kan importeres er gemt i ")));
    EXPECT_TRUE(m_prompts.lastText().endsWith(QStringLiteral(". Linierne vises desuden i fejl-listen herunder")));
    // Each open link holds the RECID of one staged row. Here there is one unknown locality, so
    // there is one link.
    ASSERT_EQ(m_form->ErrorList->OpenLinks().size(), 1);
    const qint64 recId = m_form->ErrorList->OpenLinks().first();

    // Click the number in the list.
    TImport22ErrorList* list = m_form->ErrorList;
    // Clicking the number opens the locality lookup. Typing "Kalv" there picks Kalvebod Fælled.
    correctLocality(QStringLiteral("999999"));

    EXPECT_EQ(
        m_local.value(QStringLiteral("SELECT LOKNR FROM Import22 WHERE RECID = :R"), {{QStringLiteral("R"), recId}}),
        QVariant(qint64(Locality2)));
    // Once the row has a valid locality, its link is no longer open.
    EXPECT_TRUE(list->OpenLinks().isEmpty());
    EXPECT_TRUE(list->toHtml().contains(QStringLiteral("#008000"))) << "the new number stands in green";
    // The error list now shows the line with the chosen number in place of 999999.
    EXPECT_TRUE(list->PlainText().contains(QStringLiteral("12-05-2024;101002;EJER;05110;2")));
}

// The locality can be missing in two ways: as an empty field, or because a ;FELTER header puts
// LOKNR last and the line ends with it empty. Both cases must give a "?" link.
TEST_F(Import22FormTest, ALineWithoutALocalityNumberGetsALinkToo) {
    struct Case {
        const char* name;
        QStringList lines;
    };
    const QList<Case> cases = {
        {"empty field", {"12-05-2024;;EJER;05110;2"}},
        {"no field", {";FELTER;DATO;OBSER;ARTNR;ANTAL;LOKNR", "12-05-2024;EJER;05110;2;"}},
    };
    int file = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each case its own file name (tom1.txt, tom2.txt). A new name is read
        // even though the file box already holds a name.
        enterFile(vk3File(QStringLiteral("tom%1.txt").arg(++file), c.lines));
        TImport22ErrorList* list = m_form->ErrorList;
        ASSERT_EQ(list->OpenLinks().size(), 1);
        const qint64 recId = list->OpenLinks().first();
        // The "?" stands where the number would be, and it must be an anchor so that a click can
        // follow it.
        const QTextCursor mark = list->document()->find(QStringLiteral("?"));
        ASSERT_FALSE(mark.isNull()) << list->toPlainText().toStdString();
        EXPECT_TRUE(mark.charFormat().isAnchor());
        QTextCursor inside(list->document());
        inside.setPosition(mark.selectionStart());
        // The rectangle at the start of the "?" is a narrow caret box. The click 2 pixels to its
        // right lands on the "?" itself.
        const QRect box = list->cursorRect(inside);
        whileModal([&] {
            auto* lookup = vak::FindForm<TLookupLokForm>();
            ASSERT_NE(lookup, nullptr);
            typeText(lookup->Grid, QStringLiteral("Kalv"));
            key(lookup->Grid, Qt::Key_Return);
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(box.right() + 2, box.center().y()));

        EXPECT_EQ(m_local.value(QStringLiteral("SELECT LOKNR FROM Import22 WHERE RECID = :R"),
                                {{QStringLiteral("R"), recId}}),
                  QVariant(qint64(Locality2)));
        EXPECT_TRUE(list->OpenLinks().isEmpty());
        EXPECT_TRUE(list->toHtml().contains(QStringLiteral("#008000")));
    }
}

// Prints the error list to a PDF and reads the PDF back with pdftotext. This checks that the
// header names the file in quotes and that the bad line is printed.
TEST_F(Import22FormTest, PrintPrintsTheErrorListUnderItsHeader) {
    const QString path = vk3File(QStringLiteral("a.txt"), {"12-05-2024;999999;EJER;01020;1"});
    enterFile(path);
    const QString pdf = m_files.file(QStringLiteral("fejl.pdf"));
    m_form->Printer().setOutputFormat(QPrinter::PdfFormat);
    m_form->Printer().setOutputFileName(pdf);
    click(m_form->btnPrint);
    QProcess text;
    // The "-" argument makes pdftotext write the text to standard output. The test waits up to 30
    // seconds for it.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Fejlliste for \"") + path + QLatin1Char('"')))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("12-05-2024;999999;EJER;01020;1"))) << printed.toStdString();
}

// Closing hides the form and empties the staging table. After a conversion, closing keeps the rows
// until the conversion is approved or undone.
TEST_F(Import22FormTest, ClosingEmptiesTheStagingTableUnlessAConversionIsInProgress) {
    enterFile(vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1"}));
    ASSERT_EQ(staged(), 1);
    click(m_form->btnClose);
    // After closed windows are freed, the QPointer is still set. That shows the form was hidden
    // and not deleted.
    freeClosedWindows();
    ASSERT_FALSE(m_form.isNull()) << "only hidden";
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(staged(), 0);

    m_form->show();
    enterFile(vk3File(QStringLiteral("b.txt"), {"12-05-2024;101001;EJER;01020;1", "12-05-2024;999999;EJER;01020;2"}));
    // The three presses go to the observers page, then the convert page, then run the conversion
    // and land on the last page.
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Filen \"") + m_form->edtFileName->text() +
                                                QStringLiteral("\" er konverteret!\r1 observation med ukendt")));
    click(m_form->btnClose);
    // Both staged rows are kept: the converted one and the one with the unknown locality.
    EXPECT_EQ(staged(), 2) << "kept while the conversion waits for approval";
}

// The read lets events run while it works. A timer that fires during the read checks that the
// controls are disabled and that a second Next or a close has no effect.
TEST_F(Import22FormTest, NothingElseCanStartWhileAReadLetsMessagesThrough) {
    QStringList lines;
    // The test uses 250 lines so the read runs long enough for the zero-delay timer to fire inside
    // it.
    for (int i = 1; i <= 250; ++i)
        lines << QStringLiteral("12-05-2024;101001;EJER;01020;%1").arg(i);
    const QString path = vk3File(QStringLiteral("many.txt"), lines);
    m_form->edtFileName->setText(path);
    bool checked = false;
    // A zero-delay single shot runs at the first point where events are processed. Here that point
    // is inside the read started by the click below.
    QTimer::singleShot(0, [&] {
        checked = true;
        EXPECT_TRUE(m_form->Busy());
        for (QWidget* control : QList<QWidget*>{m_form->btnNext, m_form->btnBack, m_form->btnClose, m_form->btnBrowse,
                                                m_form->edtFileName})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        click(m_form->btnNext);
        m_form->close();
        // close() is refused during the read, so the window stays visible.
        EXPECT_TRUE(m_form->isVisible()) << "the window does not close under a read";
    });
    click(m_form->btnNext);
    // This checks that the timer really fired. Without it, the checks inside the timer would pass
    // without running.
    EXPECT_TRUE(checked);
    EXPECT_EQ(staged(), 250);
    // The extra Next pressed during the read was dropped, so the wizard advanced only once.
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageObservers) << "one step, not two";
    EXPECT_TRUE(m_form->btnNext->isEnabled());
    EXPECT_TRUE(m_form->btnClose->isEnabled());
}

// Deleting the form after a read leaves rows in the staging table. A new form reports those rows
// and opens on the last page with the earlier file name.
TEST_F(Import22FormTest, StagedRowsLeftFromAnEarlierRunLandOnTheLastPage) {
    const QString path =
        vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;EJER;05110;1"});
    enterFile(path);
    delete m_form.data();
    m_prompts.asked.clear();

    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 2 observationer, ikke er "
                          "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!"});
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_EQ(m_form->btnNext->text(), QStringLiteral("&Udfør"));
    EXPECT_TRUE(m_form->btnBack->isEnabled());
    EXPECT_EQ(m_form->edtFileName->text(), path);
    // The counters show 0 observations, 2 species (01020 and 05110) and 1 observer (EJER), taken
    // from the rows left in the staging table.
    EXPECT_EQ(counters(), (QStringList{"0", "2", "1"}));

    click(m_form->btnNext);
    // Udfør without a choice of approve or undo only asks for one. It does not leave the page.
    EXPECT_EQ(m_prompts.lastText(),
              QStringLiteral("Der skal markeres om konverteringen skal godkendes eller fortrydes!"));
    click(m_form->btnBack);
    // Back and then Next run the conversion again and return to the last page.
    click(m_form->btnNext);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"998"})
        << "the kind of the file read last";
}

// Simulates a run that stopped partway. Three later starts each find a different remainder, and
// each remainder is finished in turn.
TEST_F(Import22FormTest, ApprovingAConversionCutShortKeepsTheRowsNotConvertedForTheNextStart) {
    const QString path =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;EJER;05110;2", "13-05-2024;101002;EJER;01020;3",
                 "13-05-2024;101002;EJER;05110;4", "13-05-2024;999999;EJER;01020;5"});
    enterFile(path);
    ASSERT_EQ(staged(), 5);
    // The run ended after the first trip: its rows are converted, the others are not.
    vak::Database& db = m_local.dm().LocalDatabase;
    // Marking the rows outside 101001 as converted makes this run convert only the two 101001
    // rows. The marks are removed again afterwards, so those three rows stay unconverted.
    db.exec(QStringLiteral("UPDATE Import22 SET TRANS = TRUE WHERE LOKNR <> 101001"));
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    db.exec(QStringLiteral("UPDATE Import22 SET TRANS = FALSE WHERE LOKNR <> 101001"));
    delete m_form.data();

    // The next start: the unapproved observations are approved and the window closes.
    m_prompts.asked.clear();
    // The new start finds the 2 converted but unapproved observations. It opens on the last page
    // with Back disabled.
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 2 observationer, ikke er "
                          "blevet endeligt gemt. Dette skal gøres før andre data kan konverteres!"});
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    // The click lands 8 pixels from the left edge at half the height, which is on the radio
    // button's indicator.
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
    EXPECT_FALSE(m_form->isVisible());
    // Approving saves the 2 converted rows, but all 5 staged rows are still there.
    EXPECT_EQ(staged(), 5) << "approving keeps the rows not converted";
    delete m_form.data();

    // The start after it offers the rows not converted; back on page C they are converted.
    m_prompts.asked.clear();
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    // The following start counts the 3 rows that were never converted: two at 101002 and one at
    // 999999.
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 3 observationer, ikke er "
                          "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!"});
    ASSERT_TRUE(m_form->btnBack->isEnabled());
    // Back from the last page leads to the convert page, where Next converts the remaining rows.
    click(m_form->btnBack);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    EXPECT_FALSE(m_form->isVisible());
    // There are two trips, one per date. The four counts 1 to 4 each give one bird record. The
    // 999999 line gives none.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DATO, LOKNR, IFACE FROM turdata_Data ORDER BY DATO")),
              (QStringList{"2024-05-12|101001|3", "2024-05-13|101002|3"}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ANTAL FROM fugledata_Data ORDER BY ANTAL")),
              (QStringList{"1", "2", "3", "4"}));

    // The row with an unknown locality is still offered, also after the window was closed in this run.
    m_form->show();
    click(m_form->btnClose);
    delete m_form.data();
    m_prompts.asked.clear();
    m_form = new TImport22Form(m_local.dm());
    // Only the row with the unknown locality is left, so the count is 1. The constructor alone
    // reports it, without a call to show().
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 1 observationer, ikke er "
                          "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!"});
}

// Two lines give breeding numbers for the same species, trip and code B. The first becomes a
// breeding record (1|1). The second keeps its numbers (2|2) in the bird record and is reported in
// the message.
TEST_F(Import22FormTest, ApprovingAfterTheConversionLeavesWhatItsBreedingStepCouldNotMove) {
    // Breeding numbers twice for one species, trip and code: the breeding step makes a record of the
    // first and lists the second.
    m_local.dm().LocalDatabase.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('YF B', 90)"));
    const QString path = vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1;0630;0915;;B;M;;;1;1",
                                                           "12-05-2024;101001;EJER;01020;1;0630;0915;;B;F;;;2;2"});
    enterFile(path);
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Filen \"") + path +
                                                QStringLiteral("\" er konverteret!\rMen under konverteringen")));
    const QString numbers = QStringLiteral("SELECT YNGLEMIN, YNGLEMAX FROM fugledata_Data WHERE YNGLEMIN <> 0");
    // Only the second line's numbers remain on a bird record. The first line's numbers became the
    // breeding record.
    ASSERT_EQ(m_local.rows(numbers), QStringList{"2|2"});

    m_prompts.asked.clear();
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    // Approving shows only the saved message. A second run of the breeding step would have moved
    // or reported the numbers again.
    EXPECT_EQ(m_prompts.texts(), QStringList{"Observationerne er gemt!"}) << "the breeding step is not run again";
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ypmin, ypmax, adf FROM yngledata_Data")), QStringList{"1|1|YP B"});
    EXPECT_EQ(m_local.rows(numbers), QStringList{"2|2"});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"3"});
}

// "&Næste" on page C converts and shows the last page; only a press of "&Udfør" there without a choice
// asks for one. A double click on "&Næste" is one step, so its second press does not reach the last
// page.
TEST_F(Import22FormTest, TheLastPageAsksForAChoiceOnlyWhenUdfoerIsPressedWithoutOne) {
    // The same text is expected for every press of Udfør without a choice, both by mouse and by
    // Alt+U.
    const QString choose = QStringLiteral("Der skal markeres om konverteringen skal godkendes eller fortrydes!");
    const struct {
        const char* how;
        std::function<void(TImport22Form*)> press;
    } ways[] = {
        {"mouse", [](TImport22Form* form) { QTest::mouseClick(form->btnNext, Qt::LeftButton); }},
        {"double click",
         [](TImport22Form* form) {
             // The double click is sent to the window at the button's centre, mapped into form
             // coordinates. Both clicks therefore reach Next while it still converts.
             QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                                form->btnNext->mapTo(form, form->btnNext->rect().center()));
         }},
        {"Alt+N", [](TImport22Form* form) { key(form, Qt::Key_N, Qt::AltModifier); }},
        {"Space",
         [](TImport22Form* form) {
             // The button needs focus, because Space clicks only the focused button.
             form->btnNext->setFocus();
             key(form->btnNext, Qt::Key_Space);
         }},
    };
    int file = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        m_form->show();
        // The Alt shortcuts and the focus need an active window. Each pass also shows the form
        // again, since approving hid it.
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
        ++file;
        // The counter gives each pass its own file and date: 11-05-2024 for the first file, then
        // 12, 13 and 14.
        const QString path = vk3File(QStringLiteral("fil%1.txt").arg(file),
                                     {QStringLiteral("1%1-05-2024;101001;EJER;01020;1").arg(file)});
        enterFile(path);
        click(m_form->btnNext);
        click(m_form->btnNext);
        ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
        m_prompts.asked.clear();
        way.press(m_form);
        // A key's click comes on the button's timer; this margin is for a machine under any load.
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->CurrentPage() == TImport22Form::PageFinish; }, 120000));
        EXPECT_EQ(m_prompts.texts(),
                  QStringList{QStringLiteral("Filen \"") + path + QStringLiteral("\" er konverteret!")});
        // 1/1 means the single line was converted once, even after a double click.
        EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("1/1"));
        EXPECT_EQ(m_form->btnNext->text(), QStringLiteral("&Udfør"));

        m_prompts.asked.clear();
        click(m_form->btnNext);
        EXPECT_EQ(m_prompts.texts(), QStringList{choose});
        // Alt+U also reaches Udfør, and its click is delayed, so the test waits for the second
        // prompt.
        key(m_form, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompts.asked.size() == 2; }, 120000));
        EXPECT_EQ(m_prompts.texts(), (QStringList{choose, choose}));
        QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
        // Udfør with approve chosen saves the rows and hides the window, ready for the next pass.
        click(m_form->btnNext);
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
        EXPECT_FALSE(m_form->isVisible());
    }
    // Four passes of one line each give four bird records, so no press converted a file twice.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data")), QStringList{"4"})
        << "each file converted once";
}

// Pictures of every page at 9 and 12 pt, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(Import22FormTest, Pictures) {
    // The test is skipped unless the variable names a folder. Pictures are written only on
    // request.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    // The application font is changed for each size. The original is kept so it can be restored
    // after the loop.
    const QFont original = QApplication::font();
    const QString path =
        vk3File(QStringLiteral("fra andet system.txt"),
                {"12-05-2024;101001;EJER;01020;3;0630;0915", "12-05-2024;101001;EJER;05110;1;0630;0915",
                 "13-05-2024;101002;KH;01020;2", "13-05-2024;999999;KH;05110;12;0700;1100", "14-05-2024;;KH;01020;4"});
    for (const int size : {9, 12}) {
        QFont font = original;
        font.setPointSize(size);
        QApplication::setFont(font);
        // Clearing the tables and _konvert.ini makes each size start from the same state. The 12
        // pt pass then shows no leftover conversion and no pairs from the 9 pt pass.
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM Import22"));
        QFile::remove(m_local.programFolder() + QStringLiteral("/_konvert.ini"));
        delete m_form.data();
        // A new form is built so that it lays itself out with the font just set.
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        auto save = [&](const char* page) {
            // Pending events are processed first, so the grab shows the finished layout.
            QApplication::processEvents();
            EXPECT_TRUE(m_form->grab().save(
                QDir(folder).filePath(QStringLiteral("import22-%1-%2pt.png").arg(QLatin1String(page)).arg(size))));
        };
        enterFile(path);
        save("a-file");
        click(m_form->btnNext);
        save("b-observers");
        m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
        whileModal([&] {
            auto* lookup = vak::FindForm<TLookupForm>();
            typeText(lookup->Grid, QStringLiteral("AND"));
            key(lookup->Grid, Qt::Key_Return);
        });
        click(m_form->btnEditObserver);
        click(m_form->btnNext);
        save("c-convert");
        // The scripted prompts answer the next question during the conversion with Yes.
        m_prompts.messageAnswers << vak::mrYes;
        click(m_form->btnNext);
        m_form->rbApprove->setChecked(true);
        save("d-finish");
    }
    // The font is restored because the application font outlives this test.
    QApplication::setFont(original);
}

} // namespace
