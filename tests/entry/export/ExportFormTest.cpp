// The table export tool on a local installation: folders and tables offered, and the workbook
// written for a chosen table.
#include "entry/export/ExportFormU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/export/ExportXlsxReader.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

// Fixture that opens the table export tool on the local database. Its target box is set to
// arter.xlsx in the scratch folder, and the scripted prompts record every dialog.
class ExportFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_form = new TExportForm(m_local.dm().LocalDatabase);
        m_form->show();
        m_form->Edit1->setText(m_dir.file(QStringLiteral("arter.xlsx")));
    }
    void TearDown() override { delete m_form.data(); }

    QStringList items(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    void selectTable(const QString& name) {
        // The name must match exactly one entry, so a failed check names the missing table.
        const QList<QListWidgetItem*> found = m_form->FileListBox1->findItems(name, Qt::MatchFixedString);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Scrolling first makes the item's rectangle visible, so the click at its centre lands on
        // it and goes through the list's own mouse handling.
        m_form->FileListBox1->scrollToItem(found.first());
        QTest::mouseClick(m_form->FileListBox1->viewport(), Qt::LeftButton, {},
                          m_form->FileListBox1->visualItemRect(found.first()).center());
    }
    void exportNow() { QTest::mouseClick(m_form->BitBtn1, Qt::LeftButton); }

    LocalInstallation m_local;
    vaktest::ScratchDir m_dir;
    vaktest::ScriptedPrompts m_prompts;
    QPointer<TExportForm> m_form;
};

TEST_F(ExportFormTest, FoldersAndTheirTables) {
    // The captions are the widgets' default texts.
    EXPECT_EQ(m_form->Caption(), QStringLiteral("ExportForm"));
    EXPECT_EQ(m_form->BitBtn1->text(), QStringLiteral("BitBtn1"));
    EXPECT_EQ(m_form->BitBtn2->text(), QStringLiteral("BitBtn2"));
    EXPECT_EQ(m_form->FilterComboBox1->currentText(), QStringLiteral("Data filer (*.dat)"));
    // No export format is chosen at the start, which is index -1.
    EXPECT_EQ(m_form->ComboBox1->currentIndex(), -1);
    QStringList formats;
    for (int i = 0; i < m_form->ComboBox1->count(); ++i)
        formats << m_form->ComboBox1->itemText(i);
    EXPECT_EQ(formats, (QStringList{"Excel", "Word", "Html", "Csv (komma separeret)"}));

    // There are two folders. The first is selected and lists the data folder's .dat tables without
    // SYSTEM.dat.
    ASSERT_EQ(m_form->DirectoryListBox1->count(), 2);
    EXPECT_EQ(m_form->SelectedFolder(), QDir::cleanPath(m_local.dm().LocalDatabase.dataFolder()));
    const QStringList data = items(m_form->FileListBox1);
    EXPECT_TRUE(data.contains(QStringLiteral("ARTDATA.dat"), Qt::CaseInsensitive)) << data.join(' ').toStdString();
    EXPECT_FALSE(data.contains(QStringLiteral("SYSTEM.dat"), Qt::CaseInsensitive));

    // Switching to the second folder replaces the list with its tables: SYSTEM.dat appears and
    // ARTDATA.dat is gone.
    m_form->DirectoryListBox1->setCurrentRow(1);
    const QStringList system = items(m_form->FileListBox1);
    EXPECT_TRUE(system.contains(QStringLiteral("SYSTEM.dat"), Qt::CaseInsensitive)) << system.join(' ').toStdString();
    EXPECT_FALSE(system.contains(QStringLiteral("ARTDATA.dat"), Qt::CaseInsensitive));
}

TEST_F(ExportFormTest, NoFormatWritesNothing) {
    selectTable(QStringLiteral("ARTDATA.dat"));
    // Without a chosen format the click does nothing: there is no prompt and no file.
    exportNow();
    EXPECT_TRUE(m_prompts.texts().isEmpty());
    EXPECT_FALSE(QFile::exists(m_form->Edit1->text()));
}

TEST_F(ExportFormTest, EveryFormatWritesAWorkbookOverTheTarget) {
    {
        QFile old(m_form->Edit1->text());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("gammel");
    }
    // Choosing "Html" still produces an .xlsx workbook, and it replaces the old file at the
    // target.
    m_form->ComboBox1->setCurrentIndex(2); // "Html"
    selectTable(QStringLiteral("ARTDATA.dat"));
    exportNow();
    EXPECT_TRUE(m_prompts.texts().isEmpty()) << m_prompts.texts().join(QLatin1Char('\n')).toStdString();
    const entrytest::XlsxSheet sheet = entrytest::ReadXlsx(m_form->Edit1->text());
    EXPECT_EQ(sheet.name, QStringLiteral("Vaktavle3"));
    // There is one header row and one row for each of the two species.
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.cell(QStringLiteral("A1")).value, QStringLiteral("ARTNR"));
    QStringList numbers;
    for (const char* ref : {"A2", "A3"})
        numbers << sheet.cell(QString::fromLatin1(ref)).value;
    // The numbers are sorted before comparing, so row order is not part of the check.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{Species1, Species2}));
    // Species numbers are stored as text cells, not as numbers.
    EXPECT_EQ(sheet.cell(QStringLiteral("A2")).kind, QStringLiteral("s"));
    // The progress bar advances once per data row and ends full at 2 of 2.
    EXPECT_EQ(m_form->ProgressBar1->value(), 2);
    EXPECT_EQ(m_form->ProgressBar1->maximum(), 2);
}

TEST_F(ExportFormTest, NoTableChosenOrUnwritableTargetIsReported) {
    m_form->ComboBox1->setCurrentIndex(0);
    // A format is chosen but no table, so the click gives one error prompt.
    exportNow();
    ASSERT_EQ(m_prompts.asked.size(), 1);
    EXPECT_EQ(m_prompts.asked.first().type, vak::DialogType::Error);

    selectTable(QStringLiteral("ARTDATA.dat"));
    // A target in a folder that does not exist gives a second error, and the tool stays open.
    m_form->Edit1->setText(m_dir.file(QStringLiteral("mangler/arter.xlsx")));
    exportNow();
    ASSERT_EQ(m_prompts.asked.size(), 2);
    EXPECT_EQ(m_prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_TRUE(m_form->isVisible());
}

TEST_F(ExportFormTest, TargetButtonAndClosingOnlyHides) {
    m_prompts.fileAnswers.enqueue(m_dir.file(QStringLiteral("valgt.xlsx")));
    QTest::mouseClick(m_form->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(m_form->Edit1->text(), m_dir.file(QStringLiteral("valgt.xlsx")));
    // Closing only hides the tool: freeing closed windows leaves the object alive.
    m_form->Close();
    entrytest::freeClosedWindows();
    ASSERT_FALSE(m_form.isNull());
    EXPECT_TRUE(m_form->isHidden());
}

} // namespace

namespace {

// A picture of the tool with a table chosen, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(ExportFormTest, Screen) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    // The screenshot shows the first format chosen and ARTDATA selected.
    m_form->ComboBox1->setCurrentIndex(0);
    selectTable(QStringLiteral("ARTDATA.dat"));
    QApplication::processEvents();
    EXPECT_TRUE(m_form->grab().save(QDir(folder).filePath(QStringLiteral("export-form.png"))));
}

} // namespace
