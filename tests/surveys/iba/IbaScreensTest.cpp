// Pictures of the IBA windows with data at 9 and 12 pt, written when VAK_SCREENSHOT_DIR names a folder.
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/assessments/frmIBA_YnglEditU.h"
#include "surveys/assessments/frmIBA_YnglU.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "surveys/iba/frmIBA_TaellingerU.h"
#include "surveys/iba/frmReport3PreviewU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// An empty or unset variable makes each test skip.
QString screensFolder() {
    return qEnvironmentVariable("VAK_SCREENSHOT_DIR");
}

// Pending events are processed before the grab so the picture shows the laid-out window. The file
// is named "<name>-<points>pt.png" in the folder from VAK_SCREENSHOT_DIR.
void save(QWidget* window, const QString& name, int points) {
    QApplication::processEvents();
    EXPECT_TRUE(
        window->grab().save(QDir(screensFolder()).filePath(QStringLiteral("%1-%2pt.png").arg(name).arg(points))));
}

// The test is parameterised by the application font's point size.
class IbaScreens : public ::testing::TestWithParam<int> {};

TEST_P(IbaScreens, CountListCountWindowPreviewAndAssessments) {
    if (screensFolder().isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    const int points = GetParam();
    // The old font is kept so it can be restored after the fixture's scope ends.
    const QFont oldFont = QApplication::font();
    QFont font = oldFont;
    font.setPointSize(points);
    QApplication::setFont(font);
    {
        surveytest::IbaFixture fx;
        auto count = std::make_unique<TfrmIBA_Rast>(*fx.dm);
        // Passing -1 opens a new, unsaved count.
        count->OpenIbaCount(-1);
        count->show();
        count->lvIBA->setCurrentRow(0);
        count->btnAddAll->click();
        vak::MemTable& work = *count->Work().table();
        ASSERT_TRUE(work.locate(QStringLiteral("artnr;info"), {QStringLiteral("01860"), QStringLiteral("R")}));
        // Gråand R is set to 150 directly in the work table, so the picture shows an adjusted
        // total.
        work.edit();
        work.fieldByName(QStringLiteral("total"))->setValue(150);
        work.post();
        count->CheckBox1->click();
        save(count.get(), QStringLiteral("iba-count-window"), points);
        // The callback is set up before btnPrint opens the preview modally. It saves a picture of
        // the preview and closes it.
        entrytest::whileModal([&] {
            save(count->Preview(), QStringLiteral("iba-count-preview"), points);
            count->Preview()->Close();
        });
        count->btnPrint->click();
        count->btnSave->click();
        // The count window is destroyed before the list window is created.
        count.reset();

        // QPointer turns null if the window is deleted after Close.
        QPointer<TfrmIBA_Taellinger> list = new TfrmIBA_Taellinger(*fx.dm);
        list->show();
        save(list, QStringLiteral("iba-count-list"), points);
        list->Close();

        // This is called on the assessment table before the list window that uses it is built.
        fx.dm->OnBeforeTableOpen(*fx.dm->tblIBAYnglePar);
        QPointer<TfrmIBA_Yngl> assessments = new TfrmIBA_Yngl(*fx.dm);
        assessments->show();
        assessments->Action5Execute();
        save(assessments, QStringLiteral("iba-assessment-list"), points);
        QPointer<TfrmIBA_YnglEdit> editor = new TfrmIBA_YnglEdit(*fx.dm, assessments);
        // Passing -1 opens the editor for a new assessment; the first IBA site and species 01860
        // are then filled in for the picture.
        editor->OpenIbaAssessment(-1);
        editor->show();
        editor->cbIBA->setCurrentIndex(0);
        entrytest::typeText(editor->eArt, QStringLiteral("01860"));
        save(editor, QStringLiteral("iba-assessment-editor"), points);
        editor->Close();
        assessments->Close();
        // Closed windows are freed here, before the fixture and its data module are destroyed at
        // the end of the scope.
        entrytest::freeClosedWindows();
    }
    QApplication::setFont(oldFont);
}

// Each picture is taken twice, at 9 pt and at 12 pt.
INSTANTIATE_TEST_SUITE_P(Sizes, IbaScreens, ::testing::Values(9, 12));

} // namespace
