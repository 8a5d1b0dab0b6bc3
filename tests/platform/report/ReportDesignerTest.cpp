/*
 * Drives ReportDesigner by editing its public widgets directly on a Report bound to observation
 * test data, then checks what it saves and what the report builds from it. The first test edits
 * columns, grouping, a title text and orientation, saves with the Save button, and reloads the
 * file with ReportLayoutFile. The second test reorders columns, adds a section for a second
 * dataset and opens a preview. The designer reads the report's datasets and file name, so both
 * must be set before the designer is built.
 */
#include "platform/report/ReportDesigner.h"
#include "ReportTestData.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLayoutFile.h"
#include "platform/report/ReportPreviewWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vak;

TEST(ReportDesigner, ColumnsTitlesWidthsAndGroupingAreSavedToTheLayoutFile) {
    vaktest::ScratchDir dir;
    auto rows = reporttest::observations(6);
    Report report;
    report.setFileName(dir.file(QStringLiteral("Liste.fr3")));
    report.setDataSet(1, rows.get());

    ReportDesigner designer(report);
    // addAllFields adds one row per dataset field, here LOKALITET, ARTNAVN, ANTAL in that order,
    // as the reordering in the next test confirms.
    designer.addAllFields();
    ASSERT_EQ(designer.Columns->rowCount(), 3);
    // In the Columns table, column 1 holds the caption, column 2 the width and column 4 the sum
    // check box, as the saved ReportColumn values below show.
    designer.Columns->item(1, 1)->setText(QStringLiteral("Art"));
    designer.Columns->item(1, 2)->setText(QStringLiteral("70"));
    designer.Columns->item(2, 4)->setCheckState(Qt::Checked);
    // Removing row 0 (LOKALITET) leaves ARTNAVN and ANTAL, so the saved columns start at ARTNAVN.
    designer.Columns->selectRow(0);
    designer.removeColumn();
    designer.GroupField->setCurrentText(QStringLiteral("LOKALITET"));
    designer.addText();
    designer.Texts->item(0, 2)->setText(QStringLiteral("Fugle pr. lokalitet"));
    designer.Landscape->setChecked(true);
    // The click saves to the file name set on the report.
    QTest::mouseClick(designer.BtnSave, Qt::LeftButton);

    const ReportLayout saved = ReportLayoutFile::load(dir.file(QStringLiteral("Liste.fr3")));
    EXPECT_TRUE(saved.landscape);
    ASSERT_EQ(saved.sections.size(), 1);
    const ReportSection& s = saved.sections[0];
    EXPECT_EQ(s.groupField, QStringLiteral("LOKALITET"));
    ASSERT_EQ(s.columns.size(), 2);
    EXPECT_EQ(s.columns[0].field, QStringLiteral("ARTNAVN"));
    EXPECT_EQ(s.columns[0].caption, QStringLiteral("Art"));
    EXPECT_DOUBLE_EQ(s.columns[0].width, 70);
    EXPECT_EQ(s.columns[1].field, QStringLiteral("ANTAL"));
    EXPECT_TRUE(s.columns[1].sum);
    ASSERT_EQ(saved.title.size(), 1);
    EXPECT_EQ(saved.title[0].text, QStringLiteral("Fugle pr. lokalitet"));
    // Saving also updates the layout that the Report object itself holds, not only the file.
    EXPECT_EQ(report.layout().sections[0].columns.size(), 2) << "the report holds what was saved";

    const ReportDocument doc = report.prepare();
    EXPECT_TRUE(doc.pages[0].texts().contains(QStringLiteral("Fugle pr. lokalitet")));
    // The Landscape check box makes the prepared paper wider than it is tall.
    EXPECT_GT(doc.paperWidth, doc.paperHeight);
}

TEST(ReportDesigner, ColumnsMoveAndListsForOtherDatasetsCanBeAdded) {
    vaktest::ScratchDir dir;
    auto rows = reporttest::observations(3);
    auto head = reporttest::header();
    Report report;
    report.setFileName(dir.file(QStringLiteral("To.fr3")));
    report.setDataSet(1, rows.get());
    report.setDataSet(2, head.get());
    ReportDesigner designer(report);
    designer.addAllFields();
    designer.Columns->selectRow(2);
    // Row 2 (ANTAL) moves up one place, giving LOKALITET, ANTAL, ARTNAVN.
    designer.moveColumn(-1);
    // The new section takes the next dataset, number 2, under the name VakResultSet2, and
    // addAllFields then fills that section from the header data.
    designer.addSection();
    EXPECT_EQ(designer.DataSetName->currentText(), QStringLiteral("VakResultSet2"));
    designer.addAllFields();
    const ReportLayout layout = designer.currentLayout();
    ASSERT_EQ(layout.sections.size(), 2);
    QStringList first;
    for (const ReportColumn& c : layout.sections[0].columns)
        first << c.field;
    EXPECT_EQ(first, (QStringList{"LOKALITET", "ANTAL", "ARTNAVN"}));
    ASSERT_EQ(layout.sections[1].columns.size(), 2);
    EXPECT_EQ(layout.sections[1].columns[0].field, QStringLiteral("RUTENAVN"));

    // The preview window is a child of the designer, so findChild finds it; text from dataset 2
    // must appear in the prepared pages.
    designer.preview();
    auto* preview = designer.findChild<ReportPreviewWindow*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(preview->document().allText().contains(QStringLiteral("Rute Vestamager")));
    EXPECT_NE(preview->pdfAction(), nullptr);
    preview->close();
}
