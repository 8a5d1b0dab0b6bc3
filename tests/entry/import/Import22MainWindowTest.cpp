// The conversion wizard in the running program, driven with keys and clicks: a VK3 file from the
// menu item through all four pages to approval, and a new run that finds the conversion unapproved.
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/EntryForms.h"
#include "entry/import/Import22FormU.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/db/Database.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace entrytest;

namespace {

// Runs the action once a window of the class is the modal window (not before its loop runs).
template <class F> void whenModal(std::function<void(F*)> action, int tries = 200) {
    // Each try is a zero-delay timer, so it runs only when an event loop processes events, which
    // for the lookup below is the modal loop its Return key starts. A miss posts the next try, and
    // after the default 200 retries (201 tries in all) the test fails instead of hanging.
    QTimer::singleShot(0, [action = std::move(action), tries] {
        auto* modal = qobject_cast<F*>(QApplication::activeModalWidget());
        // A window can already be the active modal widget before its loop runs, and keys sent then
        // would not be handled by it, so this also waits for isShowingModal.
        if (!modal || !modal->isShowingModal()) {
            if (tries > 0)
                whenModal<F>(action, tries - 1);
            else
                ADD_FAILURE() << "no modal window came";
            return;
        }
        action(modal);
    });
}

class Import22MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The forms are registered before startProgram, which runs at the end of SetUp.
        RegisterEntryForms();
        // OBS7 is the observer of the file's first two lines, so on the pairing page that observer
        // shows OBS7 already and only XY shows "?".
        installation.setOwner(7, QStringLiteral("OBS7"));
        {
            // The block ends this handle before startProgram opens the same Data and System
            // folders.
            vak::Database db;
            db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
            // The file gives the species as 1020 and 5110, and the reader pads them to five
            // digits, so they meet 01020 and 05110 here.
            db.exec(QStringLiteral("INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN) VALUES ('01020', 'GRLAP', "
                                   "'Gråstrubet Lappedykker'), ('05110', 'ENGSN', 'Engsnarre')"));
            db.exec(QStringLiteral("INSERT INTO LOKALITETDATA (LOKNR, LOKNAVN) VALUES (101001, 'Ørestad Sø')"));
            // The lookup below types "AND" and settles on this observer, whose code ANDEN then
            // pairs with XY.
            db.exec(QStringLiteral("INSERT INTO OBSERDATA (OBSERID, INITIALER, OBSERKODE, AREA, FORNAVN, EFTERNAVN, "
                                   "POSTNR) VALUES (8, 'AA', 'ANDEN', 'DK', 'Anders', 'Anden', '8000')"));
            db.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('-', 0), ('YF B', 90)"));
            db.exec(QStringLiteral("INSERT INTO ALDER (KODE, KODENR) VALUES ('-', 0), ('AD', 21)"));
            db.exec(QStringLiteral("INSERT INTO DRAGT (KODE, KODENR) VALUES ('-', 0)"));
        }
        file = files.file(QStringLiteral("fra andet system.txt"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // There are three observation lines with two species (1020, 5110) and two observers (OBS7,
        // XY), the counts the file page shows. They make two trips: 12-05 with OBS7 from 06:30 to
        // 09:15, and 13-05 with XY without times, which trips() reads back as 00:00.
        out.write(";VK3\r\n;FELTER;DATO;LOKNR;OBSER;ARTNR;ANTAL;TIDFRA;TIDTIL;ADF;KØN\r\n"
                  "12-05-2024;101001;OBS7;1020;3;0630;0915;B;K\r\n"
                  "12-05-2024;101001;OBS7;5110;1;0630;0915;;\r\n"
                  "13-05-2024;101001;XY;1020;2;;;;\r\n;VK3SLUT\r\n");
        out.close();
        vaktest::startProgram(installation);
        // Prompts asked while the program started are dropped, so lastText and texts see only the
        // test's own.
        prompts.asked.clear();
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    // Returns null when the active modal widget is not the wizard, which the tests assert right
    // after.
    static TImport22Form* wizard() { return qobject_cast<TImport22Form*>(QApplication::activeModalWidget()); }
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // File, pairing and conversion, ending on page D.
    void convertTheFile(TImport22Form* form) {
        // Keys go to the active window, so the wizard must be active before typing.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->edtFileName->setFocus();
        typeText(form->edtFileName, file);
        key(form->edtFileName, Qt::Key_Tab);
        EXPECT_EQ(form->edtObservations->text(), QStringLiteral("3")) << "leaving the box reads the file";
        EXPECT_EQ(form->edtSpecies->text(), QStringLiteral("2"));
        EXPECT_EQ(form->edtObservers->text(), QStringLiteral("2"));
        click(form->btnNext);
        ASSERT_EQ(form->CurrentPage(), TImport22Form::PageObservers);
        ASSERT_EQ(form->lvObservers->topLevelItemCount(), 2);
        EXPECT_EQ(form->lvObservers->topLevelItem(0)->text(1), QStringLiteral("OBS7"));
        EXPECT_EQ(form->lvObservers->topLevelItem(1)->text(1), QStringLiteral("?"));
        form->lvObservers->setFocus();
        // Down moves from the first observer, OBS7, to XY, the one still shown as "?".
        key(form->lvObservers, Qt::Key_Down);
        // This is queued before Return, because Return opens the lookup's modal loop and does not
        // come back until that loop ends. The queued action runs inside the loop, picks ANDEN and
        // closes it with Return.
        whenModal<TLookupForm>([](TLookupForm* lookup) {
            typeText(lookup->Grid, QStringLiteral("AND"));
            key(lookup->Grid, Qt::Key_Return);
        });
        key(form->lvObservers, Qt::Key_Return);
        EXPECT_EQ(form->lvObservers->topLevelItem(1)->text(1), QStringLiteral("ANDEN"));
        click(form->btnNext);
        ASSERT_EQ(form->CurrentPage(), TImport22Form::PageConvert);
        click(form->btnNext);
        ASSERT_EQ(form->CurrentPage(), TImport22Form::PageFinish);
        // Next on the convert page converts and then shows page D, so the conversion's message is
        // the last prompt by now.
        EXPECT_EQ(prompts.lastText(), QStringLiteral("Filen \"") + file + QStringLiteral("\" er konverteret!"));
        EXPECT_EQ(form->btnNext->text(), QStringLiteral("&Udfør"));
        // Converted over total lines: all three, XY's included now that it is paired.
        EXPECT_EQ(form->lblConvertCount->text(), QStringLiteral("3/3"));
    }
    // Each trip comes back as its columns joined by '|', in TURID order. IFACE is 998 while the
    // conversion waits for approval and 3 once it is approved, as the first test compares.
    QStringList trips() {
        QStringList rows;
        for (const auto& row : VakDataModule->LocalDatabase
                                   .query(QStringLiteral("SELECT DATO, OBSER_KODE, TIDFRA, TIDTIL, IFACE FROM "
                                                         "turdata_Data ORDER BY TURID"))
                                   .rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << v.toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
    vaktest::ScratchDir files;
    QString file;
};

TEST_F(Import22MainWindowTest, AVK3FileGoesThroughAllFourPagesToApproval) {
    ASSERT_TRUE(MainForm->ActImport22->isEnabled());
    QPointer<TImport22Form> form;
    // The body drives the wizard that the trigger further down opens, so it is set up before that
    // trigger.
    whileModal([&] {
        form = wizard();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->Caption(), QStringLiteral("Konvertering af observationer"));
        convertTheFile(form);
        // The trips are already written before approval, marked with IFACE 998.
        EXPECT_EQ(trips(), (QStringList{"2024-05-12|OBS7|06:30|09:15|998", "2024-05-13|ANDEN|00:00|00:00|998"}));
        // The click lands near the radio button's left edge at mid-height, not at the widget's
        // centre, where a plain click would land.
        QTest::mouseClick(form->rbApprove, Qt::LeftButton, {}, QPoint(8, form->rbApprove->height() / 2));
        EXPECT_TRUE(form->rbApprove->isChecked());
        click(form->btnNext);
        EXPECT_EQ(prompts.lastText(), QStringLiteral("Observationerne er gemt!"));
    });
    // Opens the wizard. The body above drives it to approval, which ends its modal run.
    MainForm->ActImport22->trigger();
    vaktest::settle();

    ASSERT_FALSE(form.isNull()) << "only hidden when closed";
    EXPECT_FALSE(form->isVisible());
    // Approval keeps the same two trips and turns their IFACE to 3.
    EXPECT_EQ(trips(), (QStringList{"2024-05-12|OBS7|06:30|09:15|3", "2024-05-13|ANDEN|00:00|00:00|3"}));
    // There is one bird row per line of the file.
    EXPECT_EQ(VakDataModule->LocalDatabase
                  .query(QStringLiteral("SELECT ARTNR, ANTAL, ADF, SEX FROM fugledata_Data ORDER BY OBSNR"))
                  .rows.size(),
              3);
    EXPECT_FALSE(VakDataModule->ConversionMode);
}

TEST_F(Import22MainWindowTest, ANewRunWithTheConversionUnapprovedLandsOnTheLastPageWithoutBack) {
    QPointer<TImport22Form> first;
    whileModal([&] {
        first = wizard();
        ASSERT_NE(first, nullptr);
        convertTheFile(first);
        // To look at the observations first.
        click(first->btnClose);
    });
    MainForm->ActImport22->trigger();
    vaktest::settle();
    // Shutting down here, with the conversion unapproved, ends the first run. The QPointer then
    // tells whether the window went with it.
    vaktest::shutDownProgram();
    EXPECT_TRUE(first.isNull()) << "the window goes with the program's data";

    // The second run uses the same installation, whose conversion is still staged and unapproved.
    vaktest::startProgram(installation);
    prompts.asked.clear();
    whileModal([&] {
        TImport22Form* form = wizard();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(prompts.texts(),
                  QStringList{"Den seneste konvertering er ikke afsluttet helt. Der findes 3 observationer, ikke er "
                              "blevet endeligt gemt. Dette skal gøres før andre data kan konverteres!"});
        // The wizard opens on page D with Back disabled, so approving or discarding is the only
        // way on. Next reads "&Udfør" as it does on page D after a conversion.
        EXPECT_EQ(form->CurrentPage(), TImport22Form::PageFinish);
        EXPECT_FALSE(form->btnBack->isEnabled());
        EXPECT_TRUE(form->btnNext->isEnabled());
        EXPECT_EQ(form->btnNext->text(), QStringLiteral("&Udfør"));
        form->rbDiscard->setFocus();
        // Space on the focused radio button checks it.
        key(form->rbDiscard, Qt::Key_Space);
        EXPECT_TRUE(form->rbDiscard->isChecked());
        form->btnNext->setFocus();
        key(form->btnNext, Qt::Key_Space);
        EXPECT_EQ(prompts.lastText(), QStringLiteral("Observationerne er slettet!"));
        // Discarding returns to page A, the file page, ready for a new file.
        EXPECT_EQ(form->CurrentPage(), TImport22Form::PageFile);
        click(form->btnClose);
    });
    MainForm->ActImport22->trigger();
    vaktest::settle();
    // The discard removed the converted trips and emptied the staging table Import22.
    EXPECT_TRUE(trips().isEmpty());
    EXPECT_EQ(VakDataModule->LocalDatabase.query(QStringLiteral("SELECT COUNT(*) FROM Import22")).rows[0][0].toInt(),
              0);
}

} // namespace
