// The conversion wizard driven offscreen on a real installation: reading files from the file box,
// the counters, pairing observers, the error list's locality links, printing, closing, the buttons
// while a read runs, and a conversion left pending taken up at later starts; on a 1366x768 laptop screen.
#include "entry/import/Import22ErrorList.h"
#include "entry/import/Import22FormU.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/KilledChild.h"
#include "tests/support/ScriptedPrompts.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace exchangetest;
using namespace entrytest;

namespace {

class Import22FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        vak::IniFile(m_local.iniFile())
            .WriteString(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("-1"));
        // The locality lookup lists localities of a group.
        vak::Database& db = m_local.dm().LocalDatabase;
        db.exec(QStringLiteral("INSERT INTO LOKGRPTYPE (id, navn) VALUES (5, 'Kommuner')"));
        db.exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (31, 'København', 5, 'K101')"));
        db.exec(QStringLiteral("INSERT INTO LOKGRPLINK (id, grpid, loknr) VALUES (1, 31, 101001), (2, 31, 101002)"));
        m_local.dm().LoadLocalityMemTable();
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        m_prompts.asked.clear();
    }
    void TearDown() override { delete m_form.data(); }

    QString vk3File(const QString& name, const QStringList& lines) {
        const QString path = m_files.file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((QStringList{";VK3"} + lines + QStringList{";VK3SLUT"}).join(QLatin1Char('\n')).toUtf8());
        return path;
    }
    // Types the name into the file box and leaves it with Enter.
    void enterFile(const QString& path) {
        m_form->edtFileName->selectAll();
        typeText(m_form->edtFileName, path);
        key(m_form->edtFileName, Qt::Key_Return);
    }
    QStringList counters() {
        return {m_form->edtObservations->text(), m_form->edtSpecies->text(), m_form->edtObservers->text()};
    }
    int staged() { return m_local.value(QStringLiteral("SELECT COUNT(*) FROM Import22")).toInt(); }
    QStringList mapping() {
        QStringList rows;
        for (int i = 0; i < m_form->lvObservers->topLevelItemCount(); ++i)
            rows << m_form->lvObservers->topLevelItem(i)->text(0) + QLatin1Char('=') +
                        m_form->lvObservers->topLevelItem(i)->text(1);
        return rows;
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Clicks the number in the error list and chooses Kalvebod Fælled in the locality lookup.
    void correctLocality(const QString& number) {
        whileModal([] {
            auto* lookup = vak::FindForm<TLookupLokForm>();
            ASSERT_NE(lookup, nullptr);
            typeText(lookup->Grid, QStringLiteral("Kalv"));
            key(lookup->Grid, Qt::Key_Return);
        });
        clickInErrorList(number);
    }
    // Clicks the middle of the text in the error list with the mouse.
    void clickInErrorList(const QString& text) {
        TImport22ErrorList* list = m_form->ErrorList;
        const QTextCursor found = list->document()->find(text);
        ASSERT_FALSE(found.isNull()) << list->toPlainText().toStdString();
        QTextCursor inside(list->document());
        inside.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cursorRect(inside).center());
    }

    vaktest::ScriptedPrompts m_prompts;
    LocalInstallation m_local;
    vaktest::ScratchDir m_files;
    QPointer<TImport22Form> m_form;
};

TEST_F(Import22FormTest, LeavingTheFileBoxReadsAChangedNameOnceAndAgainAfterAFailedRead) {
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Konvertering af observationer"));
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
    EXPECT_EQ(counters(), (QStringList{"0", "0", "0"}));

    const QString good =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJ;01020;1", "12-05-2024;101001;EJ;05110;2", "13-05-2024;101002;QQ;01020;1"});
    enterFile(good);
    EXPECT_EQ(counters(), (QStringList{"3", "2", "2"}));
    EXPECT_EQ(m_form->pbTransfer->value(), m_form->pbTransfer->maximum());
    EXPECT_EQ(m_form->LastFileRead(), good);

    // The same name again is not read again, even though the file changed.
    vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJ;01020;1"});
    key(m_form->edtFileName, Qt::Key_Return);
    EXPECT_EQ(staged(), 3);

    const QString broken = m_files.file(QStringLiteral("b.txt"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(";VK3\n12-05-2024;101001;EJ;01020;1\n");
    out.close();
    enterFile(broken);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Filen mangler slutlinie!"));
    EXPECT_EQ(staged(), 0);
    EXPECT_EQ(counters(), (QStringList{"0", "0", "0"}));
    m_prompts.asked.clear();
    key(m_form->edtFileName, Qt::Key_Return);
    EXPECT_EQ(m_prompts.texts(), QStringList{"Filen mangler slutlinie!"}) << "a failed read is tried again";

    enterFile(m_files.file(QStringLiteral("findes-ikke.txt")));
    EXPECT_FALSE(m_form->btnNext->isEnabled());
    enterFile(good);
    EXPECT_TRUE(m_form->btnNext->isEnabled());
    EXPECT_EQ(staged(), 1);
}

TEST_F(Import22FormTest, PagesMoveWithNextAndBackAndTheTaskListFollows) {
    const QString path = vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1"});
    m_form->edtFileName->setText(path);
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageObservers) << "Next reads the file first";
    EXPECT_EQ(m_form->lblHeader->text(), QStringLiteral("Sammenkod observatører"));
    EXPECT_EQ(m_form->lblSubHeader->text(),
              QStringLiteral("Angiv her hvikle initialer, der modsvarer en Vaktavle3-obserkode"));
    EXPECT_TRUE(m_form->btnBack->isEnabled());
    EXPECT_FALSE(m_form->lstTasks->item(0)->icon().isNull()) << "done";
    EXPECT_TRUE(m_form->lstTasks->item(1)->font().bold()) << "current";
    EXPECT_TRUE(m_form->memGuide->toPlainText().startsWith(QStringLiteral("Her sammenkodes initialerne")));

    click(m_form->btnNext);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("0/0"));
    click(m_form->btnBack);
    click(m_form->btnBack);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    EXPECT_EQ(m_form->btnNext->text(), QStringLiteral("&Næste"));
    EXPECT_TRUE(m_form->memGuide->toHtml().contains(QStringLiteral("href=\"help:f1\""))) << "the help link";
}

TEST_F(Import22FormTest, ObserverPairsAreChosenFromTheObserversAndKeptForTheNextFile) {
    const QString path =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;KH;01020;1", "12-05-2024;101001;PP;05110;1"});
    enterFile(path);
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=?", "PP=?"})) << "initials that are a code pair themselves";

    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    whileModal([&] {
        auto* lookup = vak::FindForm<TLookupForm>();
        ASSERT_NE(lookup, nullptr);
        EXPECT_EQ(lookup->SelectedColumn(), QStringLiteral("OBSERKODE"));
        typeText(lookup->Grid, QStringLiteral("AND"));
        key(lookup->Grid, Qt::Key_Return);
    });
    key(m_form->lvObservers, Qt::Key_Return);
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=ANDEN", "PP=?"}));
    const vak::IniFile konvert(m_local.programFolder() + QStringLiteral("/_konvert.ini"));
    EXPECT_EQ(konvert.ReadString(QStringLiteral("SAMMENKOD"), QStringLiteral("KH"), QString()),
              QStringLiteral("ANDEN"));
    EXPECT_EQ(konvert.ReadString(QStringLiteral("SAMMENKOD"), QStringLiteral("PP"), QString()), QStringLiteral("?"));

    // Converting with a row still unpaired is refused.
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("En eller flere observatører er ikke blevet sammenkodet med "
                                                   "Vaktavle3-obserkoden!. Konverteringen kan ikke udføres for dette "
                                                   "er gjort"));
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);

    // "&Nulstil" sets the chosen row back to unpaired.
    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    click(m_form->btnResetObserver);
    EXPECT_EQ(mapping(), (QStringList{"EJER=EJER", "KH=?", "PP=?"}));
    m_form->lvObservers->setCurrentItem(m_form->lvObservers->topLevelItem(1));
    whileModal([&] {
        auto* lookup = vak::FindForm<TLookupForm>();
        typeText(lookup->Grid, QStringLiteral("EJ"));
        key(lookup->Grid, Qt::Key_Return);
    });
    click(m_form->btnEditObserver);

    // Another file with the same initials finds them paired.
    const QString next = vk3File(QStringLiteral("b.txt"), {"14-05-2024;101001;KH;01020;1"});
    click(m_form->btnBack);
    click(m_form->btnBack);
    enterFile(next);
    EXPECT_EQ(mapping(), QStringList{"KH=EJER"});
}

TEST_F(Import22FormTest, AnUnknownLocalityIsCorrectedFromItsLinkInTheErrorList) {
    const QString path =
        vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1", "12-05-2024;999999;EJER;05110;2"});
    enterFile(path);
    const QString errorFile = m_local.programFolder() + QStringLiteral("/VakImportError.vak");
    EXPECT_EQ(
        QDir::cleanPath(
            m_prompts.lastText().section(QStringLiteral(" er gemt i "), 1).section(QStringLiteral(". Linierne"), 0, 0)),
        QDir::cleanPath(errorFile));
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral(
        "Der er fundet lokalitetsnumre i den importerede fil, der ikke er gyldige. De observationer, der "
        "ikke kan importeres er gemt i ")));
    EXPECT_TRUE(m_prompts.lastText().endsWith(QStringLiteral(". Linierne vises desuden i fejl-listen herunder")));
    ASSERT_EQ(m_form->ErrorList->OpenLinks().size(), 1);
    const qint64 recId = m_form->ErrorList->OpenLinks().first();

    // Click the number in the list.
    TImport22ErrorList* list = m_form->ErrorList;
    correctLocality(QStringLiteral("999999"));

    EXPECT_EQ(
        m_local.value(QStringLiteral("SELECT LOKNR FROM Import22 WHERE RECID = :R"), {{QStringLiteral("R"), recId}}),
        QVariant(qint64(Locality2)));
    EXPECT_TRUE(list->OpenLinks().isEmpty());
    EXPECT_TRUE(list->toHtml().contains(QStringLiteral("#008000"))) << "the new number stands in green";
    EXPECT_TRUE(list->PlainText().contains(QStringLiteral("12-05-2024;101002;EJER;05110;2")));
}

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
        enterFile(vk3File(QStringLiteral("tom%1.txt").arg(++file), c.lines));
        TImport22ErrorList* list = m_form->ErrorList;
        ASSERT_EQ(list->OpenLinks().size(), 1);
        const qint64 recId = list->OpenLinks().first();
        const QTextCursor mark = list->document()->find(QStringLiteral("?"));
        ASSERT_FALSE(mark.isNull()) << list->toPlainText().toStdString();
        EXPECT_TRUE(mark.charFormat().isAnchor());
        QTextCursor inside(list->document());
        inside.setPosition(mark.selectionStart());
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

TEST_F(Import22FormTest, PrintPrintsTheErrorListUnderItsHeader) {
    const QString path = vk3File(QStringLiteral("a.txt"), {"12-05-2024;999999;EJER;01020;1"});
    enterFile(path);
    const QString pdf = m_files.file(QStringLiteral("fejl.pdf"));
    m_form->Printer().setOutputFormat(QPrinter::PdfFormat);
    m_form->Printer().setOutputFileName(pdf);
    click(m_form->btnPrint);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Fejlliste for \"") + path + QLatin1Char('"')))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("12-05-2024;999999;EJER;01020;1"))) << printed.toStdString();
}

TEST_F(Import22FormTest, ClosingEmptiesTheStagingTableUnlessAConversionIsInProgress) {
    enterFile(vk3File(QStringLiteral("a.txt"), {"12-05-2024;101001;EJER;01020;1"}));
    ASSERT_EQ(staged(), 1);
    click(m_form->btnClose);
    freeClosedWindows();
    ASSERT_FALSE(m_form.isNull()) << "only hidden";
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(staged(), 0);

    m_form->show();
    enterFile(vk3File(QStringLiteral("b.txt"), {"12-05-2024;101001;EJER;01020;1", "12-05-2024;999999;EJER;01020;2"}));
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral("Filen \"") + m_form->edtFileName->text() +
                                                QStringLiteral("\" er konverteret!\r1 observation med ukendt")));
    click(m_form->btnClose);
    EXPECT_EQ(staged(), 2) << "kept while the conversion waits for approval";
}

TEST_F(Import22FormTest, NothingElseCanStartWhileAReadLetsMessagesThrough) {
    QStringList lines;
    for (int i = 1; i <= 250; ++i)
        lines << QStringLiteral("12-05-2024;101001;EJER;01020;%1").arg(i);
    const QString path = vk3File(QStringLiteral("many.txt"), lines);
    m_form->edtFileName->setText(path);
    bool checked = false;
    QTimer::singleShot(0, [&] {
        checked = true;
        EXPECT_TRUE(m_form->Busy());
        for (QWidget* control : QList<QWidget*>{m_form->btnNext, m_form->btnBack, m_form->btnClose, m_form->btnBrowse,
                                                m_form->edtFileName})
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        click(m_form->btnNext);
        m_form->close();
        EXPECT_TRUE(m_form->isVisible()) << "the window does not close under a read";
    });
    click(m_form->btnNext);
    EXPECT_TRUE(checked);
    EXPECT_EQ(staged(), 250);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageObservers) << "one step, not two";
    EXPECT_TRUE(m_form->btnNext->isEnabled());
    EXPECT_TRUE(m_form->btnClose->isEnabled());
}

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
    EXPECT_EQ(counters(), (QStringList{"0", "2", "1"}));

    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.lastText(),
              QStringLiteral("Der skal markeres om konverteringen skal godkendes eller fortrydes!"));
    click(m_form->btnBack);
    click(m_form->btnNext);
    EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"998"})
        << "the kind of the file read last";
}

TEST_F(Import22FormTest, ApprovingAConversionCutShortKeepsTheRowsNotConvertedForTheNextStart) {
    const QString path =
        vk3File(QStringLiteral("a.txt"),
                {"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;EJER;05110;2", "13-05-2024;101002;EJER;01020;3",
                 "13-05-2024;101002;EJER;05110;4", "13-05-2024;999999;EJER;01020;5"});
    enterFile(path);
    ASSERT_EQ(staged(), 5);
    // The run ended after the first trip: its rows are converted, the others are not.
    vak::Database& db = m_local.dm().LocalDatabase;
    db.exec(QStringLiteral("UPDATE Import22 SET TRANS = TRUE WHERE LOKNR <> 101001"));
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    db.exec(QStringLiteral("UPDATE Import22 SET TRANS = FALSE WHERE LOKNR <> 101001"));
    delete m_form.data();

    // The next start: the unapproved observations are approved and the window closes.
    m_prompts.asked.clear();
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 2 observationer, ikke er "
                          "blevet endeligt gemt. Dette skal gøres før andre data kan konverteres!"});
    EXPECT_FALSE(m_form->btnBack->isEnabled());
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
    EXPECT_FALSE(m_form->isVisible());
    EXPECT_EQ(staged(), 5) << "approving keeps the rows not converted";
    delete m_form.data();

    // The start after it offers the rows not converted; back on page C they are converted.
    m_prompts.asked.clear();
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 3 observationer, ikke er "
                          "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!"});
    ASSERT_TRUE(m_form->btnBack->isEnabled());
    click(m_form->btnBack);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
    click(m_form->btnNext);
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    EXPECT_FALSE(m_form->isVisible());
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
    EXPECT_EQ(m_prompts.texts(),
              QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 1 observationer, ikke er "
                          "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!"});
}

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
    ASSERT_EQ(m_local.rows(numbers), QStringList{"2|2"});

    m_prompts.asked.clear();
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    EXPECT_EQ(m_prompts.texts(), QStringList{"Observationerne er gemt!"}) << "the breeding step is not run again";
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ypmin, ypmax, adf FROM yngledata_Data")), QStringList{"1|1|YP B"});
    EXPECT_EQ(m_local.rows(numbers), QStringList{"2|2"});
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"3"});
}

// "&Næste" on page C converts and shows the last page; only a press of "&Udfør" there without a choice
// asks for one. A double click on "&Næste" is one step, so its second press does not reach the last
// page.
TEST_F(Import22FormTest, TheLastPageAsksForAChoiceOnlyWhenUdfoerIsPressedWithoutOne) {
    const QString choose = QStringLiteral("Der skal markeres om konverteringen skal godkendes eller fortrydes!");
    const struct {
        const char* how;
        std::function<void(TImport22Form*)> press;
    } ways[] = {
        {"mouse", [](TImport22Form* form) { QTest::mouseClick(form->btnNext, Qt::LeftButton); }},
        {"double click",
         [](TImport22Form* form) {
             QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                                form->btnNext->mapTo(form, form->btnNext->rect().center()));
         }},
        {"Alt+N", [](TImport22Form* form) { key(form, Qt::Key_N, Qt::AltModifier); }},
        {"Space",
         [](TImport22Form* form) {
             form->btnNext->setFocus();
             key(form->btnNext, Qt::Key_Space);
         }},
    };
    int file = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
        ++file;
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
        EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("1/1"));
        EXPECT_EQ(m_form->btnNext->text(), QStringLiteral("&Udfør"));

        m_prompts.asked.clear();
        click(m_form->btnNext);
        EXPECT_EQ(m_prompts.texts(), QStringList{choose});
        key(m_form, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_prompts.asked.size() == 2; }, 120000));
        EXPECT_EQ(m_prompts.texts(), (QStringList{choose, choose}));
        QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
        click(m_form->btnNext);
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
        EXPECT_FALSE(m_form->isVisible());
    }
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT COUNT(*) FROM fugledata_Data")), QStringList{"4"})
        << "each file converted once";
}

// A conversion left pending (a row whose locality is unknown, or a run killed after its first batch)
// is offered at a later start with the file box showing the file read last and the rows whose locality
// is unknown in the error list. There the user approves, goes back and converts the rest (correcting
// the locality first) before approving, discards, or closes the window. The start after that finds the
// rows still staged, only those converted marked so, and counts the rest.
enum class Pending { UnknownLocality, CutRun };
enum class Action { Approve, BackConvertApprove, BackConvertDiscard, Discard, Close };

class Import22ResumeTest : public Import22FormTest, public ::testing::WithParamInterface<std::tuple<Pending, Action>> {
protected:
    // Chooses on page D from the keyboard: Space on the radio button, then Alt+U for "&Udfør", whose
    // click comes on a timer.
    void finish(QRadioButton* choice) {
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
        choice->setFocus();
        key(choice, Qt::Key_Space);
        ASSERT_TRUE(choice->isChecked());
        const qsizetype asked = m_prompts.asked.size();
        key(m_form, Qt::Key_U, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_prompts.asked.size() > asked; }, ClickWait))
            << "the button is clicked";
    }
    // Approves; the focus stays on the radio button, so it moves into the file box when page A shows
    // before the window closes.
    void approve() {
        finish(m_form->rbApprove);
        EXPECT_FALSE(m_form->isVisible());
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
    }
    // The program ends and starts again: a new wizard on the installation, shown and active.
    void start() {
        delete m_form.data();
        m_prompts.asked.clear();
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        m_form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_form));
    }
    // From page D back to page C, and "&Næste" converts what is left: the counter and the message.
    QStringList convertAgain() {
        click(m_form->btnBack);
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageConvert);
        m_prompts.asked.clear();
        click(m_form->btnNext);
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        return {m_form->lblConvertCount->text(), m_prompts.texts().join(QLatin1Char('|'))};
    }
    static QString notConverted(int rows) {
        return QStringLiteral("Den seneste konvertering er ikke afsluttet helt. Der findes %1 observationer, ikke er "
                              "blevet konverteret. Denne skal afsluttes før andre data kan konverteres!")
            .arg(rows);
    }
    // Each staged line and whether it is marked converted.
    QStringList stagedLines() {
        return m_local.rows(QStringLiteral("SELECT SOURCELINE, TRANS FROM Import22 ORDER BY SOURCELINE"));
    }
    // A keyboard click's timer fires within 100 ms; this margin is for a machine under any load.
    static constexpr int ClickWait = 120000;
};

TEST_P(Import22ResumeTest, TheStartAfterTheActionFindsTheRowsLeftStagedAndCountsThem) {
    const auto [pending, action] = GetParam();
    // The number of birds, the last field, tells the lines and their observations apart.
    QStringList lines{"12-05-2024;101001;EJER;01020;1", "12-05-2024;101001;EJER;05110;2",
                      "13-05-2024;101002;EJER;01020;3", "13-05-2024;101002;EJER;05110;4",
                      "14-05-2024;101001;EJER;01020;5"};
    if (pending == Pending::UnknownLocality)
        lines.last() = QStringLiteral("14-05-2024;999999;EJER;01020;5");
    const QString path = vk3File(QStringLiteral("fem linier.txt"), lines);
    enterFile(path);
    ASSERT_EQ(staged(), 5);
    const QString converted = QStringLiteral("SELECT ANTAL FROM fugledata_Data ORDER BY ANTAL");
    const QString unknownLeft = QStringLiteral("1 observation med ukendt lokalitetsnummer er ikke konverteret. Ret "
                                               "lokalitetsnumrene i fejl-listen og start konverteringen igen.");

    if (pending == Pending::UnknownLocality) {
        click(m_form->btnNext);
        click(m_form->btnNext);
        m_prompts.asked.clear();
        click(m_form->btnNext);
        ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        EXPECT_EQ(m_form->lblConvertCount->text(), QStringLiteral("4/5"));
        EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Filen \"") + path +
                                                 QStringLiteral("\" er konverteret!\r") + unknownLeft});
        approve();
    } else {
        // The program is killed during the conversion at its first file operation after it committed
        // the first trip, while it writes the second.
        delete m_form.data();
        const auto convert = [&] {
            TImport22Staging staging(m_local.dm());
            TObservationConversion conversion(m_local.dm(), staging);
            conversion.FileKind = TImportFileKind::Vk3;
            conversion.FileName = path;
            conversion.Mapping = {{QStringLiteral("EJER"), QStringLiteral("EJER")}};
            conversion.RowsPerCommit = 1;
            TConversionEvents events;
            events.Progress = [](int position, int, int) {
                if (position == 3)
                    vaktest::fileops::arm(1, vaktest::fileops::Action::Kill);
            };
            conversion.ConvertObservations(events);
        };
        ASSERT_EQ(vaktest::fileops::runKilledAt(0, "", convert), vaktest::fileops::KilledExitCode);
        ASSERT_EQ(m_local.rows(converted), (QStringList{"1", "2"}));
        start();
        ASSERT_EQ(m_prompts.texts(),
                  QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 2 observationer, ikke er "
                              "blevet endeligt gemt. Dette skal gøres før andre data kan konverteres!"});
        approve();
    }
    int left = pending == Pending::UnknownLocality ? 1 : 3;
    ASSERT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM Import22 WHERE TRANS = FALSE")).toInt(), left);

    // The start that offers the rest, with the file box showing the file as read and the line of the
    // unknown locality in the error list.
    start();
    ASSERT_EQ(m_prompts.texts(), QStringList{notConverted(left)});
    ASSERT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
    EXPECT_EQ(m_form->edtFileName->text(), path);
    EXPECT_TRUE(m_form->edtFileName->isReadOnly());
    EXPECT_FALSE(m_form->btnBrowse->isEnabled());
    EXPECT_EQ(m_form->ErrorList->PlainText(),
              pending == Pending::UnknownLocality ? QStringLiteral("14-05-2024;999999;EJER;01020;5") : QString());
    EXPECT_EQ(m_form->ErrorList->OpenLinks().size(), pending == Pending::UnknownLocality ? 1 : 0);
    QStringList convertedNow = m_local.rows(converted);
    const QStringList tripsBefore = m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID"));
    bool discarded = false;
    switch (action) {
    case Action::Approve:
        // Nothing waits for approval: the window says what is left and stays.
        finish(m_form->rbApprove);
        EXPECT_EQ(m_prompts.lastText(),
                  QStringLiteral("Der er ingen konverterede observationer at godkende. ") +
                      (left == 1 ? QStringLiteral("1 observation") : QStringLiteral("%1 observationer").arg(left)) +
                      QStringLiteral(" er endnu ikke konverteret. Gå [Tilbage] og konverter dem, eller fortryd "
                                     "konverteringen."));
        EXPECT_TRUE(m_form->isVisible());
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFinish);
        break;
    case Action::BackConvertDiscard:
        if (pending == Pending::UnknownLocality) {
            correctLocality(QStringLiteral("999999"));
        }
        EXPECT_EQ(convertAgain().value(0), QStringLiteral("%1/%1").arg(left));
        finish(m_form->rbDiscard);
        // What this run converted goes; what was approved before stays.
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Observationerne er slettet!\rDe observationer fra filen, der "
                                                       "allerede er godkendt, er bevaret."));
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID")), tripsBefore);
        discarded = true;
        left = 0;
        break;
    case Action::BackConvertApprove:
        if (pending == Pending::UnknownLocality) {
            // Converted before the locality is corrected, nothing is.
            EXPECT_EQ(convertAgain(),
                      (QStringList{QStringLiteral("0/1"), QStringLiteral("Ingen observationer i filen \"") + path +
                                                              QStringLiteral("\" er konverteret!\r") + unknownLeft}));
            EXPECT_EQ(m_local.rows(converted), convertedNow);
            correctLocality(QStringLiteral("999999"));
            EXPECT_TRUE(m_form->ErrorList->OpenLinks().isEmpty());
        }
        EXPECT_EQ(convertAgain(),
                  (QStringList{QStringLiteral("%1/%1").arg(left),
                               QStringLiteral("Filen \"") + path + QStringLiteral("\" er konverteret!")}));
        approve();
        if (pending == Pending::CutRun)
            convertedNow << "3"
                         << "4";
        convertedNow << "5";
        convertedNow.sort();
        left = 0;
        break;
    case Action::Discard:
        finish(m_form->rbDiscard);
        EXPECT_EQ(m_prompts.lastText(),
                  QStringLiteral("Konverteringen er fortrudt: ") +
                      (left == 1 ? QStringLiteral("1 observation") : QStringLiteral("%1 observationer").arg(left)) +
                      QStringLiteral(", der ikke var konverteret, er fjernet. Der er ikke slettet observationer i "
                                     "databasen."));
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_TRUE(m_form->ErrorList->PlainText().isEmpty());
        EXPECT_EQ(m_local.rows(QStringLiteral("SELECT TURID FROM turdata_Data ORDER BY TURID")), tripsBefore)
            << "the approved trips stay";
        discarded = true;
        left = 0;
        break;
    case Action::Close:
        click(m_form->btnClose);
        EXPECT_FALSE(m_form->isVisible());
        break;
    }
    EXPECT_EQ(m_local.rows(converted), convertedNow) << "every row converted once";

    start();
    EXPECT_EQ(m_prompts.texts(), left > 0 ? QStringList{notConverted(left)} : QStringList{});
    QStringList expected;
    for (const QString& line : std::as_const(lines))
        if (!discarded)
            expected << line + (convertedNow.contains(line.section(QLatin1Char(';'), -1)) ? QStringLiteral("|true")
                                                                                          : QStringLiteral("|false"));
    expected.sort();
    EXPECT_EQ(stagedLines(), expected);
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT DISTINCT IFACE FROM turdata_Data")), QStringList{"3"});
    if (left == 0) {
        // Nothing left: the conversion is over, and the next file is read.
        EXPECT_EQ(m_form->CurrentPage(), TImport22Form::PageFile);
        EXPECT_FALSE(m_form->edtFileName->isReadOnly());
        enterFile(vk3File(QStringLiteral("næste.txt"), {"15-05-2024;101001;EJER;01020;6"}));
        EXPECT_EQ(stagedLines(), QStringList{"15-05-2024;101001;EJER;01020;6|false"});
    }
}

std::string caseName(const ::testing::TestParamInfo<Import22ResumeTest::ParamType>& info) {
    const char* pending[] = {"UnknownLocality", "CutRun"};
    const char* action[] = {"Approve", "BackConvertApprove", "BackConvertDiscard", "Discard", "Close"};
    return std::string(pending[int(std::get<0>(info.param))]) + "_" + action[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(PendingTimesAction, Import22ResumeTest,
                         ::testing::Combine(::testing::Values(Pending::UnknownLocality, Pending::CutRun),
                                            ::testing::Values(Action::Approve, Action::BackConvertApprove,
                                                              Action::BackConvertDiscard, Action::Discard,
                                                              Action::Close)),
                         caseName);

// Pictures of every page at 9 and 12 pt, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(Import22FormTest, Pictures) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    const QFont original = QApplication::font();
    const QString path =
        vk3File(QStringLiteral("fra andet system.txt"),
                {"12-05-2024;101001;EJER;01020;3;0630;0915", "12-05-2024;101001;EJER;05110;1;0630;0915",
                 "13-05-2024;101002;KH;01020;2", "13-05-2024;999999;KH;05110;12;0700;1100", "14-05-2024;;KH;01020;4"});
    for (const int size : {9, 12}) {
        QFont font = original;
        font.setPointSize(size);
        QApplication::setFont(font);
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM turdata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM fugledata_Data"));
        m_local.dm().LocalDatabase.exec(QStringLiteral("DELETE FROM Import22"));
        QFile::remove(m_local.programFolder() + QStringLiteral("/_konvert.ini"));
        delete m_form.data();
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        auto save = [&](const char* page) {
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
        m_prompts.messageAnswers << vak::mrYes;
        click(m_form->btnNext);
        m_form->rbApprove->setChecked(true);
        save("d-finish");
    }
    QApplication::setFont(original);
}

// Pictures of a conversion taken up at a later start, written when VAK_SCREENSHOT_DIR names a folder:
// the last page as the start shows it, the locality corrected from the error list, the last page after
// the rest is converted, and the counter of that conversion.
TEST_F(Import22FormTest, ResumedPictures) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    auto save = [&](const char* name) {
        QApplication::processEvents();
        EXPECT_TRUE(
            m_form->grab().save(QDir(folder).filePath(QStringLiteral("import22-%1.png").arg(QLatin1String(name)))));
    };
    const QString path = vk3File(QStringLiteral("fra andet system.txt"), {"12-05-2024;101001;EJER;01020;3;0630;0915",
                                                                          "12-05-2024;101001;EJER;05110;1;0630;0915",
                                                                          "13-05-2024;999999;EJER;05110;12;0700;1100"});
    enterFile(path);
    click(m_form->btnNext);
    click(m_form->btnNext);
    click(m_form->btnNext);
    QTest::mouseClick(m_form->rbApprove, Qt::LeftButton, {}, QPoint(8, m_form->rbApprove->height() / 2));
    click(m_form->btnNext);
    ASSERT_FALSE(m_form->isVisible());

    delete m_form.data();
    m_form = new TImport22Form(m_local.dm());
    m_form->show();
    save("resumed-1-start");
    correctLocality(QStringLiteral("999999"));
    save("resumed-2-corrected");
    click(m_form->btnBack);
    click(m_form->btnNext);
    save("resumed-3-converted");
    click(m_form->btnBack);
    save("resumed-4-counter");
}

} // namespace
