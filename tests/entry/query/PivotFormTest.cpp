// The pivot window on a query result: its layout from the stored query, the modal show, the
// export, printing and help buttons, and fields dragged into the grid.
#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "entry/query/frmPivotU.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/pivot/PivotCube.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotFieldBar.h"
#include "platform/pivot/PivotGrid.h"
#include "platform/pivot/PivotMap.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/ProgramFolderFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Connects a data module in a temporary program folder and publishes it through the global
// VakDataModule. It then fills the first memory result table with four fields and six rows, and
// every test pivots over that table.
class PivotForm : public ::testing::Test {
protected:
    void SetUp() override {
        dm = folder.connectedDataModule();
        // The global must point at this module while the forms run. TearDown clears it, because
        // the module is destroyed together with the fixture.
        VakDataModule = dm.get();
        result = dm->GetMemResult1()->ResultTable();
        result->addFieldDef(QStringLiteral("ARTNAVN"), vak::FieldType::String, 30);
        result->addFieldDef(QStringLiteral("LOKNAVN"), vak::FieldType::String, 30);
        result->addFieldDef(QStringLiteral("AAR"), vak::FieldType::Integer);
        result->addFieldDef(QStringLiteral("ANTAL"), vak::FieldType::Integer);
        // Field definitions must all be added before createTable, and the table must be open
        // before rows can be appended.
        result->createTable();
        result->open();
        // Only two rows fall in 2023: Stær at Amager with 300 and Ederfugl at Skagen with 40.
        // These give the 300, 40 and 340 cells that the registered-window test expects. Ørn has
        // two Amager 2024 rows, with 1 and 2.
        const QList<QVariantList> rows = {{"Ederfugl", "Skagen", 2023, 40}, {"Ederfugl", "Skagen", 2024, 25},
                                          {"Stær", "Amager", 2023, 300},    {"Stær", "Skagen", 2024, 50},
                                          {"Ørn", "Amager", 2024, 1},       {"Ørn", "Amager", 2024, 2}};
        for (const QVariantList& row : rows) {
            result->append();
            for (int i = 0; i < row.size(); ++i)
                result->field(i)->setValue(row.at(i));
            result->post();
        }
    }
    void TearDown() override { VakDataModule = nullptr; }

    // A window on the result as the query window leaves it, shown modeless for the buttons.
    std::unique_ptr<TfrmPivot> openWindow(const TPivotSettings& settings = {"AAR", "", "ARTNAVN", "", "ANTAL"}) {
        auto form = std::make_unique<TfrmPivot>();
        form->Configure(settings, result);
        form->PivotCube1->activate();
        form->show();
        return form;
    }
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

    coretest::ProgramFolder folder;
    vaktest::ScriptedPrompts prompts;
    std::unique_ptr<TVakDataModule> dm;
    vak::MemTable* result = nullptr;
};

// Returns the message of a PivotError thrown by the action, or an empty string when the action
// returns normally. Exceptions of any other type propagate.
QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vak::PivotError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST_F(PivotForm, ShowsTheQueryLayoutModallyAndStaysAfterClosing) {
    struct Case {
        TPivotSettings settings;
        QStringList rows, columns;
        QStringList firstRow; // the sheet's first row
    };
    // Each extra level widens the first sheet row. A second row field adds a blank header cell
    // before the years. A second column field adds a blank cell after each year, because each year
    // then spans two localities.
    const Case cases[] = {
        {{"AAR", "", "ARTNAVN", "", "ANTAL"}, {"ARTNAVN"}, {"AAR"}, {"AAR", "2023", "2024", "Rækketotaler"}},
        {{"AAR", "", "ARTNAVN", "LOKNAVN", "ANTAL"},
         {"ARTNAVN", "LOKNAVN"},
         {"AAR"},
         {"AAR", "", "2023", "2024", "Rækketotaler"}},
        {{"AAR", "LOKNAVN", "ARTNAVN", "", "ANTAL"},
         {"ARTNAVN"},
         {"AAR", "LOKNAVN"},
         {"AAR", "2023", "", "2024", "", "Rækketotaler"}},
    };
    QWidget owner;
    // Every case adds a new form under the same owner, because closing a form does not free it.
    for (const Case& c : cases) {
        QPointer<TfrmPivot> seen;
        bool wasModal = false;
        QStringList firstRow;
        // The zero-delay timer fires inside ShowPivot's modal loop. It records the newest form,
        // whether that form is modal and visible, and the sheet's first row, then clicks BtnAfslut
        // to end the loop.
        QTimer::singleShot(0, [&] {
            // Forms from earlier cases are still children of the owner, so the newest one is the
            // last in the list.
            seen = owner.findChildren<TfrmPivot*>().last();
            wasModal = seen->isModal() && seen->isVisible();
            firstRow = seen->PivotGrid1->sheet().rowTexts(0);
            click(seen->BtnAfslut);
        });
        TfrmPivot* form = ShowPivot(&owner, c.settings, *result);
        ASSERT_EQ(form, seen.data());
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Pivot"));
        EXPECT_EQ(form->PivotMap1->rows(), c.rows);
        EXPECT_EQ(form->PivotMap1->columns(), c.columns);
        EXPECT_EQ(firstRow, c.firstRow);
        EXPECT_TRUE(form->PivotMap1->hideEmptyRows());
        // One summed measure, a dimension per result field in field order.
        ASSERT_EQ(form->PivotCube1->measures().size(), 1);
        EXPECT_EQ(form->PivotCube1->measures().first().fieldName, QStringLiteral("ANTAL"));
        EXPECT_EQ(form->PivotCube1->measures().first().format, QStringLiteral("#0"));
        EXPECT_EQ(form->PivotCube1->dimensionNames(), QStringList({"ARTNAVN", "LOKNAVN", "AAR", "ANTAL"}));
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->parentWidget(), &owner);
    }
    // Processing events runs any deferred deletions first. A count of three afterwards shows that
    // none of the closed forms was deleted.
    QCoreApplication::processEvents();
    EXPECT_EQ(owner.findChildren<TfrmPivot*>().size(), 3); // closed, not freed: the owner frees them
}

TEST_F(PivotForm, LayoutComesFromTheStoredQuery) {
    // The row's missing X2 and Y2 columns come back as empty strings. last() makes this row the
    // current record, which is the record FromQueryData reads.
    dm->LocalDatabase.insertRow(QStringLiteral("QueryData"), {{"Title", "Arter pr. år"},
                                                              {"PIVOT_X1", "AAR"},
                                                              {"PIVOT_Y1", "ARTNAVN"},
                                                              {"PIVOT_Y2", "LOKNAVN"},
                                                              {"PIVOT_VALUE", "ANTAL"}});
    vak::LocalTable queryData(&dm->LocalDatabase);
    queryData.setTableName(QStringLiteral("QueryData"));
    queryData.open();
    queryData.last();
    const TPivotSettings s = TPivotSettings::FromQueryData(queryData);
    EXPECT_EQ(QStringList({s.X1, s.X2, s.Y1, s.Y2, s.Value}), QStringList({"AAR", "", "ARTNAVN", "LOKNAVN", "ANTAL"}));

    // Keys that are left out read as empty strings. Settings with empty X2 and Y2 still count as
    // complete.
    const TPivotSettings a =
        TPivotSettings::FromArgs({{"PIVOT_X1", "AAR"}, {"PIVOT_Y1", "ARTNAVN"}, {"PIVOT_VALUE", "ANTAL"}});
    EXPECT_TRUE(a.IsComplete());
    EXPECT_EQ(QStringList({a.X1, a.X2, a.Y1, a.Y2, a.Value}), QStringList({"AAR", "", "ARTNAVN", "", "ANTAL"}));
}

TEST_F(PivotForm, AnIncompleteLayoutGivesNoMeasureAndNoWindow) {
    QWidget owner;
    // An empty value, an empty X1 or an empty Y1 each gives the same message.
    for (const TPivotSettings& s :
         {TPivotSettings{"AAR", "", "ARTNAVN", "", ""}, TPivotSettings{"", "", "ARTNAVN", "", "ANTAL"},
          TPivotSettings{"AAR", "", "", "", "ANTAL"}})
        EXPECT_EQ(errorOf([&] { ShowPivot(&owner, s, *result); }),
                  QStringLiteral("Der skal angives mindst en measure"));
    // A field name that is missing from the result table gives a separate message that names the
    // field.
    EXPECT_EQ(errorOf([&] {
                  ShowPivot(&owner, {"AAR", "", "VAEGT", "", "ANTAL"}, *result);
              }),
              QStringLiteral("Dimensionen VAEGT findes ikke"));
    // Neither failure leaves a form behind under the owner.
    EXPECT_TRUE(owner.findChildren<TfrmPivot*>().isEmpty());
}

TEST_F(PivotForm, TheRegisteredWindowWorksOnTheFirstResultSlot) {
    // Registration must come before Create. The form built from the arguments uses the first
    // memory result table as its fact table.
    RegisterPivotForm();
    QWidget owner;
    const QVariantMap args = {
        {"PIVOT_X1", "LOKNAVN"}, {"PIVOT_X2", ""}, {"PIVOT_Y1", "AAR"}, {"PIVOT_Y2", ""}, {"PIVOT_VALUE", "ANTAL"}};
    auto* form = qobject_cast<TfrmPivot*>(TFormRegistry::instance().Create(QStringLiteral("TfrmPivot"), &owner, args));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &owner);
    EXPECT_TRUE(form->PivotCube1->isActive());
    EXPECT_EQ(form->PivotCube1->factTable(), result);
    // Sheet row 2 is the 2023 row, with Amager and Skagen as the columns: Stær 300, Ederfugl 40,
    // and the total 300 + 40 = 340.
    EXPECT_EQ(form->PivotGrid1->sheet().rowTexts(2), QStringList({"2023", "300", "40", "340"}));
}

TEST_F(PivotForm, ExportWritesTheChosenKindUnderTheChosenName) {
    struct Case {
        int filter;
        QString answer;
        QString written;
        QByteArray start;
    };
    const QString dir = folder.path() + "/";
    // The extension that matches the chosen filter is always appended, even when the typed name
    // already ends with it, so "tabel.html" is written as "tabel.html.html". Filter 1 gives html,
    // 2 gives xlsx and 3 gives png.
    const Case cases[] = {{1, dir + "tabel", dir + "tabel.html", "<!DOCTYPE html>"},
                          {1, dir + "tabel.html", dir + "tabel.html.html", "<!DOCTYPE html>"},
                          {2, dir + "ark", dir + "ark.xlsx", "PK"},
                          {3, dir + "billede", dir + "billede.png", "\x89PNG"}};
    auto form = openWindow();
    for (const Case& c : cases) {
        // The answers are queued before the click, because the export asks for the file name and
        // the filter during the click.
        prompts.fileAnswers.enqueue(c.answer);
        prompts.filterAnswers.enqueue(c.filter);
        click(form->BtnExport);
        QFile file(c.written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written.toStdString();
        EXPECT_TRUE(file.read(20).startsWith(c.start)) << c.written.toStdString();
    }
    EXPECT_EQ(prompts.lastFolder, dm->ProgramFolder);
    EXPECT_EQ(prompts.lastFilter, QStringLiteral("HTML filer (*.html);;Excell filer (*.xlsx);;PNG filer (*.png)"));

    // Cancel writes nothing; a file that cannot be written is reported and the window stays.
    const int files = int(QDir(dir).entryList(QDir::Files).size());
    // No file answer is queued, so the dialog is answered as cancelled. The number of files in the
    // folder must stay the same.
    click(form->BtnExport);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), files);
    // The subfolder does not exist, so the write fails. The error message names the file with
    // .html already appended.
    prompts.fileAnswers.enqueue(dir + "ingen/mappe/tabel");
    click(form->BtnExport);
    ASSERT_EQ(prompts.asked.last().kind, QStringLiteral("message"));
    EXPECT_EQ(prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_TRUE(prompts.lastText().contains("tabel.html"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(PivotForm, PrintsTheGridAndOpensItsHelpTopic) {
    auto form = openWindow();
    const QString pdf = folder.file("pivot.pdf");
    // Printing into a PDF file lets the test check the output without a printer. The file must
    // start with the %PDF header.
    form->Printer().setOutputFormat(QPrinter::PdfFormat);
    form->Printer().setOutputFileName(pdf);
    click(form->BtnUdskriv);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == "%PDF");

    // An empty topic file is enough for the help button to find it. The help path is reset right
    // after the click so that later tests are not affected.
    QDir(folder.path()).mkpath("Help");
    QFile topic(folder.file("Help/6002.htm"));
    ASSERT_TRUE(topic.open(QIODevice::WriteOnly));
    topic.close();
    SetApplicationHelpFile(folder.file("Help"));
    click(form->BtnHjaelp);
    SetApplicationHelpFile(QString());
    ASSERT_FALSE(prompts.openedUrls.isEmpty());
    EXPECT_TRUE(prompts.openedUrls.last().toLocalFile().endsWith("Help/6002.htm"));
}

TEST_F(PivotForm, DraggingAFieldIntoTheColumnsAddsALevelToTheGrid) {
    auto form = openWindow();
    form->resize(900, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The field bar lists only the fields not yet placed. The default layout already uses AAR for
    // the columns and ARTNAVN for the rows.
    EXPECT_EQ(form->BarFelter->fields(), QStringList({"LOKNAVN", "ANTAL"}));
    EXPECT_EQ(form->BarFelter->caption(), QStringLiteral("Tilgængelige felter"));
    EXPECT_EQ(form->BarRaekker->caption(), QStringLiteral("Rækker"));
    EXPECT_EQ(form->BarMeasures->fields(), QStringList({"ANTAL"}));

    QWidget* chip = form->BarFelter->chip("LOKNAVN");
    vak::PivotFieldBar* target = form->BarKolonner;
    const QPoint start = chip->rect().center();
    // The drop point lies near the right end of the column bar. It is mapped into the chip's
    // coordinates because every QTest mouse event here is sent to the chip.
    const QPoint end = chip->mapFromGlobal(target->mapToGlobal(QPoint(target->width() - 8, target->height() / 2)));
    QTest::mousePress(chip, Qt::LeftButton, {}, start);
    // A short first move starts the drag before the pointer jumps to the target.
    QTest::mouseMove(chip, start + QPoint(12, 12));
    QTest::mouseMove(chip, end);
    QTest::mouseRelease(chip, Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();
    // Dropping at the right end adds LOKNAVN after AAR. Sheet row 1 then shows Amager and Skagen
    // under each year, and a blank cell over the totals.
    EXPECT_EQ(form->PivotMap1->columns(), QStringList({"AAR", "LOKNAVN"}));
    EXPECT_EQ(form->PivotGrid1->sheet().rowTexts(1),
              QStringList({"LOKNAVN", "Amager", "Skagen", "Amager", "Skagen", ""}));
    EXPECT_EQ(form->BarKolonner->fields(), QStringList({"AAR", "LOKNAVN"}));

    // The picture is written only when the variable names a folder. The folder is created first if
    // it is missing.
    const QString shots = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_TRUE(form->grab().save(shots + "/pivot-window.png"));
    }
}
