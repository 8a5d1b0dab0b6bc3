// The import window driven offscreen: exported rows in a memory-table file or in a table of another
// installation's database, opened, thinned and merged into a real local installation.
#include "entry/import/ImportFormU.h"
#include "entry/import/ImportSourceDialog.h"
#include "exchange/download/TripMerge.h"
#include "platform/db/Catalogue.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

using vak::FieldType;

// Exported rows: the trip's columns and the observation's, one line per observation.
const QList<vak::ColumnDef> ExportColumns = {
    {QStringLiteral("TURID"), FieldType::Integer},    {QStringLiteral("dato"), FieldType::Date},
    {QStringLiteral("tidfra"), FieldType::String, 5}, {QStringLiteral("tidtil"), FieldType::String, 5},
    {QStringLiteral("loknr"), FieldType::Integer},    {QStringLiteral("obserid"), FieldType::Integer},
    {QStringLiteral("metode"), FieldType::Integer},   {QStringLiteral("ARTNR"), FieldType::String, 5},
    {QStringLiteral("ANTAL"), FieldType::Integer},    {QStringLiteral("SEX"), FieldType::String, 1},
    {QStringLiteral("ADF"), FieldType::Integer},      {QStringLiteral("USERID"), FieldType::Integer}};

// One exported observation with the trip it belongs to; valuesOf fills the other columns with
// fixed values. obserId goes into both obserid and USERID, so changing it changes the observer and
// the user together, as the failing-merge test does with 9999.
struct ExportRow {
    int turId;
    QDate dato;
    QString artNr;
    int antal;
    int obserId = OwnerId;
};

// Three observations on two trips.
const QList<ExportRow> ThreeRows = {
    {7, QDate(2023, 9, 2), Species1, 4}, {7, QDate(2023, 9, 2), Species2, 1}, {8, QDate(2023, 9, 3), Species1, 12}};

// Keys must match the ExportColumns names exactly, because kbmFile looks each key up with
// fieldByName; the same map feeds both the memory-table file and the other installation's table,
// so both sources hold identical rows.
QVariantMap valuesOf(const ExportRow& row) {
    return {{QStringLiteral("TURID"), row.turId}, {QStringLiteral("dato"), row.dato},
            {QStringLiteral("tidfra"), "05:30"},  {QStringLiteral("tidtil"), "07:00"},
            {QStringLiteral("loknr"), Locality2}, {QStringLiteral("obserid"), row.obserId},
            {QStringLiteral("metode"), 1},        {QStringLiteral("ARTNR"), row.artNr},
            {QStringLiteral("ANTAL"), row.antal}, {QStringLiteral("SEX"), "M"},
            {QStringLiteral("ADF"), 12},          {QStringLiteral("USERID"), row.obserId}};
}

// Each test gets a fresh local installation, a scratch folder and scripted prompts, so no data or
// answers carry over between tests.
class ImportFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The merge function is static on the form class, so it is set again before every form is
        // made; each import then runs MergeTrips on the local data module with the form's progress
        // callback.
        TImportForm::SetMergeFunction(
            [](TVakDataModule& dm, vak::DataSet& source, const TImportForm::ProgressFunction& progress) {
                MergeTrips(dm, source, progress, false);
            });
        // m_form is a QPointer, so closedAndKept can tell whether the window has been deleted; if
        // it has, TearDown deletes a null pointer, which does nothing.
        m_form = new TImportForm(m_local.dm());
        m_form->show();
    }
    void TearDown() override { delete m_form.data(); }

    // A memory-table file of the rows.
    QString kbmFile(const QString& name, const QList<ExportRow>& rows) {
        // The table must be created before it is opened, and each appended record is posted before
        // the next append, or its values would not be kept in the saved file.
        vak::MemTable table;
        table.setFieldDefs(ExportColumns);
        table.createTable();
        table.open();
        for (const ExportRow& row : rows) {
            table.append();
            const QVariantMap values = valuesOf(row);
            for (auto it = values.cbegin(); it != values.cend(); ++it)
                table.fieldByName(it.key())->setValue(it.value());
            table.post();
        }
        const QString path = m_files.file(name);
        table.saveToFile(path);
        return path;
    }

    // The Data folder of another installation, whose database holds the rows as a table.
    QString otherDataFolder() {
        // mkpath succeeds when the folder already exists, so datFile and otherTableRows can call
        // this any number of times.
        QDir(m_files.path()).mkpath(QStringLiteral("Andet/Data"));
        QDir(m_files.path()).mkpath(QStringLiteral("Andet/System"));
        return m_files.file(QStringLiteral("Andet/Data"));
    }
    // The table's file name as the user chooses it.
    QString datFile(const QString& table, const QList<ExportRow>& rows) {
        // The table is written through a separate Database on the other installation's folders and
        // never through the local one. The path returned is what a user would type or pick.
        vak::Database other;
        other.open(otherDataFolder(), m_files.file(QStringLiteral("Andet/System")));
        vak::TableDef def;
        def.name = table;
        def.columns = ExportColumns;
        other.createTable(table, def);
        for (const ExportRow& row : rows)
            other.insertRow(table, valuesOf(row));
        return otherDataFolder() + QLatin1Char('/') + table + QStringLiteral(".dat");
    }
    // Opens the other database again to count the chosen table's rows, which shows whether an
    // import or a grid deletion touched it.
    int otherTableRows(const QString& table) {
        vak::Database other;
        other.open(otherDataFolder(), m_files.file(QStringLiteral("Andet/System")));
        return int(other.readTable(table).rows.size());
    }

    // Each line is "date|species|count", for example "2023-09-02|01020|4". Observations are joined
    // to their trips and ordered by OBSNR, so the lines follow the order of merging.
    QStringList mergedObservations() {
        return m_local.rows(QStringLiteral("SELECT T.DATO, F.ARTNR, F.ANTAL FROM fugledata_Data F, turdata_Data T "
                                           "WHERE F.TURID = T.TURID ORDER BY F.OBSNR"));
    }
    // Gives 0 while the grid has no data set, for example before anything has been opened.
    int shownRows() { return m_form->grdImport->dataSet() ? m_form->grdImport->dataSet()->recordCount() : 0; }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // The answer is queued before the key press because the "Slet record?" confirmation takes it
    // from the queue. setRecNo counts from 1. From ThreeRows, deleting row 1 and then row 2 of the
    // remaining two leaves only the 05110 observation.
    void deleteRowInGrid(int row, int answer) {
        m_prompts.messageAnswers.enqueue(answer);
        m_form->grdImport->dataSet()->setRecNo(row);
        QTest::keyClick(m_form->grdImport, Qt::Key_Delete, Qt::ControlModifier);
    }
    // Hidden but still there: the window is only hidden when it closes.
    bool closedAndKept() {
        // Windows that were closed are freed first; after that the form must still exist and be
        // hidden.
        entrytest::freeClosedWindows();
        return !m_form.isNull() && !m_form->isVisible();
    }

    vaktest::ScriptedPrompts m_prompts;
    LocalInstallation m_local;
    vaktest::ScratchDir m_files;
    QPointer<TImportForm> m_form;
};

// Import without Open: the file is read directly and merged.
TEST_F(ImportFormTest, AMemoryTableFileIsMergedWithoutOpeningAndTheProgressRunsToItsRowCount) {
    m_form->edtFileName->setText(kbmFile(QStringLiteral("obs.kbm"), ThreeRows));
    QList<int> positions;
    QObject::connect(m_form->ProgressBar1, &QProgressBar::valueChanged, [&](int value) { positions << value; });

    click(m_form->btnImport);

    EXPECT_EQ(mergedObservations(), QStringList({"2023-09-02|01020|4", "2023-09-02|05110|1", "2023-09-03|01020|12"}));
    // Three rows give two trips, because the first two rows share TURID 7.
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT COUNT(*) FROM turdata_Data")).toInt(), 2);
    EXPECT_EQ(m_form->ProgressBar1->maximum(), 3);
    // The bar is set once per row, and its maximum is the row count.
    EXPECT_EQ(positions, QList<int>({1, 2, 3}));
    EXPECT_EQ(shownRows(), 3) << "the imported rows are shown";
    EXPECT_TRUE(closedAndKept());
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.lastText().toStdString();
    // The data module's MergeMode flag is cleared again after the merge.
    EXPECT_FALSE(m_local.dm().MergeMode);

    // The same file again: its rows are found, and the bar starts from 0 again.
    positions.clear();
    // The import hides the window, so it is shown again before the second click.
    m_form->show();
    click(m_form->btnImport);
    // The bar was left at 3, so resetting it to 0 emits a change that the first run had no reason
    // to emit.
    EXPECT_EQ(positions, QList<int>({0, 1, 2, 3}));
    // The rows are already in the local database, so none are added a second time.
    EXPECT_EQ(mergedObservations().size(), 3);
}

// Opening a table file shows a working copy, so deletions in the grid never reach the chosen
// table.
TEST_F(ImportFormTest, RowsDeletedFromAnOpenedTableFileLeaveTheChosenTableWhole) {
    const QString chosen = datFile(QStringLiteral("EKSPORT"), ThreeRows);
    m_form->edtFileName->setText(chosen);
    click(m_form->btnOpen);
    ASSERT_EQ(shownRows(), 3);

    // Cancelling the confirmation keeps the row.
    deleteRowInGrid(1, vak::mrCancel);
    EXPECT_EQ(shownRows(), 3);
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Slet record?"));
    deleteRowInGrid(1, vak::mrOk);
    deleteRowInGrid(2, vak::mrOk);
    EXPECT_EQ(shownRows(), 1);

    click(m_form->btnImport);
    EXPECT_EQ(mergedObservations(), QStringList({"2023-09-02|05110|1"}));
    // The chosen table still holds all three rows, although only one was imported.
    EXPECT_EQ(otherTableRows(QStringLiteral("EKSPORT")), 3);
    EXPECT_TRUE(closedAndKept());

    // The working copy stays in the program's Temp folder.
    vak::Database work;
    // ProgramFolder is joined without a separator, so the test relies on it ending with one.
    const QString temp = m_local.dm().ProgramFolder + QStringLiteral("Temp");
    work.open(temp, temp);
    // The working copy, IMPORT, holds only the row that was left after the deletions.
    EXPECT_EQ(work.readTable(QStringLiteral("IMPORT")).rows.size(), 1);
}

TEST_F(ImportFormTest, ATableFileImportedWithoutOpeningMergesTheChosenTable) {
    m_form->edtFileName->setText(datFile(QStringLiteral("eksport"), ThreeRows));
    click(m_form->btnImport);
    EXPECT_EQ(mergedObservations().size(), 3);
    EXPECT_EQ(otherTableRows(QStringLiteral("eksport")), 3);
    EXPECT_TRUE(closedAndKept());
    // Reopening afterwards shows that the table was read only for the merge and was not left open.
    EXPECT_FALSE(m_form->TableFile().isOpen()) << "closing the window closes the table";

    // The chosen table itself is only read.
    const vak::DataSet& chosen = m_form->TableFile().open(m_form->edtFileName->text());
    // A table opened by name can't be modified, so the user's chosen file is protected.
    EXPECT_FALSE(chosen.canModify());
}

TEST_F(ImportFormTest, ATableOpenedAfterAMemoryTableFileIsShown) {
    m_form->edtFileName->setText(kbmFile(QStringLiteral("obs.kbm"), ThreeRows));
    click(m_form->btnOpen);
    // A memory-table file is shown through the form's memImport data set.
    EXPECT_EQ(m_form->grdImport->dataSet(), m_form->memImport);
    EXPECT_EQ(shownRows(), 3);

    // Opening a second file replaces the grid's data set. Table "TO" holds the first and last
    // rows, so ANTAL shows 4 and 12.
    m_form->edtFileName->setText(datFile(QStringLiteral("TO"), {ThreeRows.first(), ThreeRows.last()}));
    click(m_form->btnOpen);
    EXPECT_EQ(m_form->grdImport->dataSet(), &m_form->TableFile().table());
    EXPECT_EQ(entrytest::shown(m_form->TableFile().table(), QStringLiteral("ANTAL")), QStringList({"4", "12"}));
    EXPECT_TRUE(m_prompts.asked.isEmpty()) << m_prompts.lastText().toStdString();
}

// a.kbm is opened with three rows, but b.kbm, which holds only the last row, is what the box
// names. The merge must therefore give the single 2023-09-03 observation of 12.
TEST_F(ImportFormTest, TheFileInTheBoxIsTheOneImportedEvenAfterAnotherWasOpened) {
    m_form->edtFileName->setText(kbmFile(QStringLiteral("a.kbm"), ThreeRows));
    click(m_form->btnOpen);
    m_form->edtFileName->setText(kbmFile(QStringLiteral("b.kbm"), {ThreeRows.last()}));
    click(m_form->btnImport);
    EXPECT_EQ(mergedObservations(), QStringList({"2023-09-03|01020|12"}));
}

TEST_F(ImportFormTest, ChoosingTheFile) {
    // The internal working file may not be chosen, whatever its folder or letter case.
    const QString refused = QStringLiteral("\"..\\TEMP\\IMPORT.DAT\" må ikke benyttes. Dette er en intern "
                                           "programfil, der benyttes af Vaktavlen. Vælg en anden tabel/fil!");
    struct Case {
        // A null answer stands for a cancelled file dialog.
        QString answer;  // null: the dialog is cancelled
        QString box;     // the box afterwards
        QString message; // shown, or empty
    };
    const QString kbm = m_files.file(QStringLiteral("obs.kbm"));
    // In order: a file is accepted; a cancel keeps the box; IMPORT.DAT in the program's Temp
    // folder is refused; "Import.Dat" in another folder is refused too; "IMPORT.DAT.kbm" is
    // accepted, because only the exact file name counts.
    const QList<Case> cases = {
        {kbm, kbm, {}},
        {QString(), kbm, {}},
        {m_local.dm().ProgramFolder + QStringLiteral("Temp/import.dat"), kbm, refused},
        {m_files.file(QStringLiteral("Import.Dat")), kbm, refused},
        {m_files.file(QStringLiteral("IMPORT.DAT.kbm")), m_files.file(QStringLiteral("IMPORT.DAT.kbm")), {}},
    };
    // "..." opens the chooser; the test acts on it once it shows.
    const auto choose = [this](const std::function<void(TImportSourceDialog&)>& act) {
        // Clicking "..." blocks in the chooser's modal loop, so the zero-delay timer fires inside
        // that loop, where the chooser is the active modal widget.
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<TImportSourceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(chooser, nullptr);
            shown = true;
            act(*chooser);
            // The chooser is rejected if the action left it open, so the click can return.
            if (chooser->isVisible())
                chooser->reject();
        });
        click(m_form->btnSelectFile);
        EXPECT_TRUE(shown);
    };
    for (const Case& c : cases) {
        m_prompts.asked.clear();
        // The file dialog opened by btnFile takes its answer from this queue.
        m_prompts.fileAnswers.enqueue(c.answer);
        choose([](TImportSourceDialog& chooser) { chooser.btnFile->click(); });
        EXPECT_EQ(m_form->edtFileName->text(), c.box) << c.answer.toStdString();
        EXPECT_EQ(m_prompts.lastText(), c.message) << c.answer.toStdString();
    }

    // The tables of the Data and System folders are offered; one is chosen by double click or OK.
    const QString dataFolder = m_local.dm().LocalDatabase.dataFolder();
    QStringList offered;
    choose([&](TImportSourceDialog& chooser) {
        for (int i = 0; i < chooser.lstTables->count(); ++i)
            offered << chooser.lstTables->item(i)->text();
        // MatchFixedString compares without regard to case.
        const auto found = chooser.lstTables->findItems(QStringLiteral("Data/turdata_Data.dat"), Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1);
        chooser.lstTables->setCurrentItem(found.first());
        chooser.btnOk->click();
    });
    EXPECT_TRUE(offered.contains(QStringLiteral("System/SYSTEM.dat"), Qt::CaseInsensitive))
        << offered.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(offered.contains(QStringLiteral("Data/ARTDATA.dat"), Qt::CaseInsensitive));
    // Compared in lower case, because the letter case of the chosen table's path may differ from
    // the file's own.
    EXPECT_EQ(m_form->edtFileName->text().toLower(), (dataFolder + QStringLiteral("/turdata_Data.dat")).toLower());
    // Cancelling the chooser keeps the box.
    choose([](TImportSourceDialog& chooser) { chooser.btnCancel->click(); });
    EXPECT_EQ(m_form->edtFileName->text().toLower(), (dataFolder + QStringLiteral("/turdata_Data.dat")).toLower());

    // With an empty box, both Open and Import give the same message and do nothing else.
    m_form->edtFileName->clear();
    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_form->btnOpen), static_cast<QAbstractButton*>(m_form->btnImport)}) {
        click(button);
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Angiv først et filnavn i felter til venstre"));
    }
    EXPECT_TRUE(m_form->isVisible());
}

// Four sources that can't be read: a missing file, a text file named .kbm, a .dat in a folder with
// no database, and a table that the other database doesn't hold.
TEST_F(ImportFormTest, AFileThatCannotBeReadIsReportedAndTheWindowStaysOpen) {
    QFile text(m_files.file(QStringLiteral("tekst.kbm")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Dato;Art\n2023-09-02;01020\n");
    text.close();
    QDir(m_files.path()).mkpath(QStringLiteral("Tom"));
    datFile(QStringLiteral("EKSPORT"), ThreeRows);
    const QStringList files = {m_files.file(QStringLiteral("mangler.kbm")), text.fileName(),
                               m_files.file(QStringLiteral("Tom/EKSPORT.dat")),
                               otherDataFolder() + QStringLiteral("/ANDEN.DAT")};
    for (const QString& file : files) {
        m_form->edtFileName->setText(file);
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(m_form->btnOpen), static_cast<QAbstractButton*>(m_form->btnImport)}) {
            m_prompts.asked.clear();
            click(button);
            // Each button gives exactly one error prompt for each source.
            ASSERT_EQ(m_prompts.asked.size(), 1) << file.toStdString();
            EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error) << file.toStdString();
            EXPECT_TRUE(m_form->isVisible());
        }
    }
    // Opening a .dat in a folder with no database must not create one there.
    EXPECT_FALSE(QFile::exists(m_files.file(QStringLiteral("Tom/vaktavle.db"))))
        << "nothing is made in a chosen folder";
    EXPECT_TRUE(mergedObservations().isEmpty());
}

TEST_F(ImportFormTest, AFailingMergeIsReportedByTheMergeAndClosesTheWindow) {
    // Observer 9999 is unknown locally, so the third row fails.
    QList<ExportRow> rows = ThreeRows;
    rows[2].obserId = 9999;
    m_form->edtFileName->setText(kbmFile(QStringLiteral("obs.kbm"), rows));
    click(m_form->btnImport);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("Observatøren med ID:9999 findes ikke lokalt")));
    // Although the first two rows are valid, none of them is kept.
    EXPECT_TRUE(mergedObservations().isEmpty()) << "the whole merge is rolled back";
    // The merge reports the failure itself, with one prompt, and the window still closes.
    EXPECT_TRUE(closedAndKept());
}

// A picture of the window with an opened file, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(ImportFormTest, Picture) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    // Without the variable, the test is skipped rather than failed.
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    m_form->edtFileName->setText(kbmFile(QStringLiteral("obs.kbm"), ThreeRows));
    click(m_form->btnOpen);
    // Lets the grid paint before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(m_form->grab().save(QDir(folder).filePath(QStringLiteral("import-form.png"))));
}

} // namespace
