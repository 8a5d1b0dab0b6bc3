// The export-to-disk window on a local installation: its defaults, the search into the export
// table, and the CSV and memory-table files it writes.
#include "entry/export/ExportDataFormU.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Fixture with one owner and two trips. The spring trip holds three observations, and only the
// third carries a different user id. The summer trip is at a second locality and holds one
// breeding record. A fresh export window is built on the installation's data module and shown.
class ExportDataFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The owner-only search (CheckBox2 checked) leaves out the observation added with
        // OtherObserver and finds 3 rows. With the box cleared it finds 4.
        m_local.setOwner(OwnerId, QStringLiteral("pw"));
        LocalInstallation::Trip spring;
        // The two trip dates become the window's default range: DateTimePicker1 starts at
        // 2024-04-02 and DateTimePicker2 at 2024-07-09 (see Defaults).
        spring.dato = QDate(2024, 4, 2);
        const qint64 t1 = m_local.addTrip(spring);
        // The note holds a double quote and a semicolon. The CSV export writes them as ' and #,
        // while the .kbm file keeps the note exactly as written.
        m_local.addObservation(t1, {.noter = QStringLiteral("ved \"søen\"; nord")});
        m_local.addObservation(t1, {.artNr = Species2, .antal = 3});
        m_local.addObservation(t1, {.tid = QStringLiteral("07:00"), .userId = OtherObserver});
        LocalInstallation::Trip summer;
        summer.dato = QDate(2024, 7, 9);
        summer.lokNr = Locality2;
        // The breeding record's last argument reads back as ypmax 2, and its row has a null ANTAL.
        m_local.addBreedingRecord(m_local.addTrip(summer), Species1, 1, 2);
        // m_form is a QPointer, so a test can see whether the window deleted itself.
        m_form = new TExportDataForm(m_local.dm());
        m_form->show();
    }
    // If the window already freed itself, data() is null and deleting a null pointer does nothing.
    void TearDown() override { delete m_form.data(); }

    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString path(const QString& name) const { return m_dir.file(name); }
    QString read(const QString& file) const {
        QFile f(file);
        // A file that cannot be opened reads as "<missing>", so a failed check shows that word
        // rather than an empty text.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // Searches and exports to the target; returns what the window said.
    QStringList exportTo(const QString& target) {
        m_form->Edit1->setText(target);
        // Earlier prompts are dropped first, so the returned list holds only what this one export
        // said.
        m_prompts.asked.clear();
        click(m_form->btnExport);
        return m_prompts.texts();
    }
    QStringList column(vak::DataSet& table, const QString& field) {
        QStringList values;
        // The walk leaves the cursor at eof. Null fields come back as "null" so they can be told
        // apart from empty strings.
        for (table.first(); !table.eof(); table.next())
            values << (table.fieldByName(field)->isNull() ? QStringLiteral("null")
                                                          : table.fieldByName(field)->asString());
        return values;
    }

    LocalInstallation m_local;
    vaktest::ScratchDir m_dir;
    vaktest::ScriptedPrompts m_prompts;
    QPointer<TExportDataForm> m_form;
};

TEST_F(ExportDataFormTest, Defaults) {
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Eksport til disk"));
    EXPECT_EQ(m_form->property("helpContext").toInt(), 13001);
    // The date range starts at the earliest and the latest trip date.
    EXPECT_EQ(m_form->DateTimePicker1->date(), QDate(2024, 4, 2));
    EXPECT_EQ(m_form->DateTimePicker2->date(), QDate(2024, 7, 9));
    EXPECT_EQ(m_form->eLok1->text(), QStringLiteral("000000"));
    EXPECT_EQ(m_form->eLok2->text(), QStringLiteral("999999"));
    EXPECT_EQ(m_form->eArt1->text(), QStringLiteral("00000"));
    EXPECT_EQ(m_form->eArt2->text(), QStringLiteral("ÅÅÅÅÅ"));
    EXPECT_TRUE(m_form->CheckBox1->isChecked());
    // CheckBox1 is checked and cannot be changed.
    EXPECT_FALSE(m_form->CheckBox1->isEnabled());
    EXPECT_EQ(m_form->CheckBox2->text(), QStringLiteral("Fremsøg kun observationer der er ændret/indtastet af EJER"));
    EXPECT_TRUE(m_form->CheckBox2->isChecked());
    EXPECT_TRUE(m_form->btnSearch->isDefault());
    // Export stays disabled until a search has filled the table.
    EXPECT_FALSE(m_form->btnExport->isEnabled());

    // cbFieldNames is enabled only while cbCsv is checked. Two clicks take it there and back.
    EXPECT_FALSE(m_form->cbCsv->isChecked());
    EXPECT_FALSE(m_form->cbFieldNames->isEnabled());
    click(m_form->cbCsv);
    EXPECT_TRUE(m_form->cbFieldNames->isEnabled());
    click(m_form->cbCsv);
    EXPECT_FALSE(m_form->cbFieldNames->isEnabled());
}

TEST_F(ExportDataFormTest, SearchJoinsObservationsAndBreedingRecords) {
    click(m_form->btnSearch);
    // A search that finds rows prompts nothing and reports the count in the caption instead.
    EXPECT_TRUE(m_prompts.texts().isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_form->Caption(), QStringLiteral(" Der er fundet 3 observationer."));
    EXPECT_TRUE(m_form->btnExport->isEnabled());
    // The grid shows the window's own export table, so the rows checked below are the rows that
    // get exported.
    vak::MemTable& table = *m_form->ExportTable();
    EXPECT_EQ(m_form->DBGrid1->dataSet(), &table);
    // The two owner observations come first and the breeding record last. The observations are
    // Species1 with ANTAL 1 and Species2 with ANTAL 3, both at locality 101001. The breeding
    // record is Species1 at 101002, with a null ANTAL and ypmax 2.
    EXPECT_EQ(column(table, QStringLiteral("ARTNR")), (QStringList{Species1, Species2, Species1}));
    EXPECT_EQ(column(table, QStringLiteral("ANTAL")), (QStringList{"1", "3", "null"}));
    EXPECT_EQ(column(table, QStringLiteral("ypmax")), (QStringList{"null", "null", "2"}));
    EXPECT_EQ(column(table, QStringLiteral("LOKNR")), (QStringList{"101001", "101001", "101002"}));
    // Breeding-record fields come after the observation fields.
    EXPECT_LT(table.fieldByName(QStringLiteral("FUGLWEB_ID"))->index(),
              table.fieldByName(QStringLiteral("yid"))->index());

    // Every observer's rows without the owner check.
    click(m_form->CheckBox2);
    // The same table object is refilled: the reference taken above now counts 4 rows.
    click(m_form->btnSearch);
    EXPECT_EQ(m_form->Caption(), QStringLiteral(" Der er fundet 4 observationer."));
    EXPECT_EQ(table.recordCount(), 4);
}

TEST_F(ExportDataFormTest, OnlyBreedingRecordsFoundStillFillTheGrid) {
    // Starting the range at 2024-07-01 drops the spring trip and its observations, which leaves
    // only the summer breeding record.
    m_form->DateTimePicker1->setDate(QDate(2024, 7, 1));
    click(m_form->btnSearch);
    // When no observation is found, the count goes to a prompt and the caption keeps its title.
    // The breeding record still fills the table and the grid, and it can be exported.
    EXPECT_EQ(m_prompts.texts(), QStringList{QStringLiteral("Der er fundet 0 observationer.")});
    EXPECT_EQ(m_form->Caption(), QStringLiteral("Eksport til disk"));
    EXPECT_EQ(m_form->ExportTable()->recordCount(), 1);
    EXPECT_EQ(m_form->DBGrid1->model()->rowCount(), 1);
    EXPECT_TRUE(m_form->btnExport->isEnabled());
}

TEST_F(ExportDataFormTest, LocalityThatIsNoNumber) {
    m_form->eLok1->setText(QStringLiteral("1x"));
    // A locality bound that is not a number stops the search with an error prompt, and export
    // stays disabled.
    click(m_form->btnSearch);
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().text, QStringLiteral("'1x' er ikke et gyldigt tal"));
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_FALSE(m_form->btnExport->isEnabled());
}

TEST_F(ExportDataFormTest, MemoryTableFileReadsBack) {
    click(m_form->btnSearch);
    // The default export, with cbCsv unchecked, writes a memory-table file. The ".txt" ending is
    // replaced by ".kbm", and no .txt file is created.
    EXPECT_EQ(exportTo(path(QStringLiteral("obs.txt"))),
              QStringList{QStringLiteral("Data er kopieret til ") + path(QStringLiteral("obs.kbm"))});
    // A successful export disables the button until the next search.
    EXPECT_FALSE(m_form->btnExport->isEnabled());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("obs.txt"))));
    vak::MemTable back;
    back.loadFromFile(path(QStringLiteral("obs.kbm")));
    back.open();
    // Reading the file back gives the same fields in the same order and the same rows as the table
    // in the window.
    EXPECT_EQ(back.fieldNames(), m_form->ExportTable()->fieldNames());
    EXPECT_EQ(column(back, QStringLiteral("FUGLNOTER")),
              (QStringList{QStringLiteral("ved \"søen\"; nord"), QStringLiteral("null"), QStringLiteral("null")}));
    EXPECT_EQ(column(back, QStringLiteral("yid")), column(*m_form->ExportTable(), QStringLiteral("yid")));
}

TEST_F(ExportDataFormTest, CsvFileTakesTheNameBeforeTheFirstDot) {
    click(m_form->btnSearch);
    // cbCsv has to be checked first, because cbFieldNames is disabled until it is.
    click(m_form->cbCsv);
    click(m_form->cbFieldNames);
    // For "x.y.z" the name ends at the first dot, so the CSV is x.csv. The message names the path
    // without any extension.
    EXPECT_EQ(exportTo(path(QStringLiteral("x.y.z"))),
              QStringList{QStringLiteral("Data er kopieret til ") + path(QStringLiteral("x"))});
    const QStringList lines = read(path(QStringLiteral("x.csv"))).split(QStringLiteral("\r\n"));
    // Each line ends in CRLF, so splitting on it leaves an empty last piece.
    ASSERT_EQ(lines.size(), 5); // names, three rows, the empty rest after the last line end
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("TURID;DATO;LOKNR;"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(";\"ved 'søen'# nord\";"))) << lines.at(1).toStdString();
    // Dates are quoted as dd-MM-yyyy, and the locality number is written without quotes.
    EXPECT_TRUE(lines.at(1).contains(QStringLiteral(";\"02-04-2024\";101001;"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(4).isEmpty());
}

TEST_F(ExportDataFormTest, ExistingFileIsOnlyOverwrittenWhenAllowed) {
    click(m_form->btnSearch);
    click(m_form->cbCsv);
    {
        QFile old(path(QStringLiteral("obs.csv")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("gammel");
    }
    // The answer is queued before the click, and the overwrite question takes it.
    m_prompts.messageAnswers.enqueue(vak::mrNo);
    EXPECT_EQ(exportTo(path(QStringLiteral("obs.csv"))),
              QStringList{QStringLiteral("Filen findes i forvejen. Skal den overskrives?")});
    EXPECT_EQ(m_prompts.asked.first().buttons, vak::mbYesNo);
    // Answering No leaves the old file untouched and keeps export enabled, so the user can retry.
    EXPECT_EQ(read(path(QStringLiteral("obs.csv"))), QStringLiteral("gammel"));
    EXPECT_TRUE(m_form->btnExport->isEnabled());

    m_prompts.messageAnswers.enqueue(vak::mrYes);
    exportTo(path(QStringLiteral("obs.csv")));
    // cbFieldNames was never checked here, so the file starts with the first data row, whose first
    // field is 1.
    EXPECT_TRUE(read(path(QStringLiteral("obs.csv"))).startsWith(QStringLiteral("1;\"02-04-2024\";")));
    EXPECT_FALSE(m_form->btnExport->isEnabled());
}

TEST_F(ExportDataFormTest, InvalidTargets) {
    click(m_form->btnSearch);
    struct Case {
        QString target;
        QString message;
    };
    const QString noName =
        QStringLiteral("Biblioteket/filnavnet er ikke gyldigt!! (<Drev>:\\[biblioteker]\\<Filnavn>)");
    // An empty or blank target gets one message. A folder with no file name, or a name that is
    // only an extension, has an empty base name and gets the other message.
    for (const Case& c : {Case{QString(), QStringLiteral("Filnavnet er ikke gyldigt")},
                          Case{QStringLiteral("   "), QStringLiteral("Filnavnet er ikke gyldigt")},
                          Case{m_dir.path() + QLatin1Char('/'), noName}, Case{path(QStringLiteral(".kbm")), noName}}) {
        EXPECT_EQ(exportTo(c.target), QStringList{c.message}) << c.target.toStdString();
        EXPECT_TRUE(m_form->btnExport->isEnabled());
    }
    // None of the four targets left a file behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(ExportDataFormTest, FolderThatDoesNotExistIsReported) {
    click(m_form->btnSearch);
    // Only the number and the kind of the prompts are checked here, not their wording.
    const QStringList said = exportTo(path(QStringLiteral("mangler/obs")));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_TRUE(m_form->btnExport->isEnabled());
    // The window stays open with export enabled, so another target can be tried.
    EXPECT_TRUE(m_form->isVisible());
}

TEST_F(ExportDataFormTest, TargetButtonAndSpeciesLookup) {
    m_prompts.fileAnswers.enqueue(path(QStringLiteral("valgt.kbm")));
    click(m_form->btnTarget);
    EXPECT_EQ(m_form->Edit1->text(), path(QStringLiteral("valgt.kbm")));
    // An empty answer queue acts as a cancelled file dialog.
    m_prompts.fileAnswers.clear();
    click(m_form->btnTarget); // cancelled: the box keeps its name
    EXPECT_EQ(m_form->Edit1->text(), path(QStringLiteral("valgt.kbm")));

    // Every ARTDATA row gets these flag values before the species lookup opens.
    m_local.dm().LocalDatabase.exec(QStringLiteral("UPDATE ARTDATA SET VIS = TRUE, KATEGORI = 1, SUART = FALSE"));
    // The handler is registered before the click because the lookup runs modally and the click
    // returns only after it closes. Typing into its grid and pressing Return picks the species
    // that ends up in eArt1.
    entrytest::whileModal([] {
        auto* lookup = vak::FindForm<TLookupForm>();
        ASSERT_NE(lookup, nullptr);
        entrytest::typeText(lookup->Grid, QStringLiteral("051"));
        entrytest::key(lookup->Grid, Qt::Key_Return);
    });
    click(m_form->btnArt1);
    EXPECT_EQ(m_form->eArt1->text(), Species2);
}

TEST_F(ExportDataFormTest, AfslutFreesTheWindow) {
    click(m_form->btnSearch);
    click(m_form->btnClose);
    entrytest::freeClosedWindows();
    // Closing with btnClose lets the window be freed, so the QPointer is null afterwards.
    EXPECT_TRUE(m_form.isNull());
}

} // namespace

namespace {

// A picture of the window after a search, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(ExportDataFormTest, Screen) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so normal runs write no picture.
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    click(m_form->btnSearch);
    click(m_form->cbCsv);
    m_form->Edit1->setText(path(QStringLiteral("obs.csv")));
    // Pending events are processed so the window is painted with the new state before grab().
    QApplication::processEvents();
    EXPECT_TRUE(m_form->grab().save(QDir(folder).filePath(QStringLiteral("export-data-form.png"))));
}

} // namespace
