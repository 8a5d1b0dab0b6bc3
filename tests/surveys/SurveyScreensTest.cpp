// Pictures of the assessment windows with data, written when VAK_SCREENSHOT_DIR names a folder.
#include "platform/ui/ListGrid.h"
#include "surveys/assessments/frmYngleparEditU.h"
#include "surveys/assessments/frmYngleparU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// An empty value makes the test skip itself rather than write pictures.
QString screensFolder() {
    return qEnvironmentVariable("VAK_SCREENSHOT_DIR");
}

void save(QWidget* window, const QString& name) {
    // Pending events are handled first, so the grab shows the window as laid out and painted.
    QApplication::processEvents();
    // Fails the test if the picture cannot be written, for example when the folder does not exist.
    EXPECT_TRUE(window->grab().save(QDir(screensFolder()).filePath(name)));
}

TEST(SurveyScreens, AssessmentListAndEditor) {
    if (screensFolder().isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    surveytest::AssessmentFixture fx;
    QPointer<TfrmYnglepar> list = new TfrmYnglepar(*fx.dm);
    list->show();
    // Runs the list's Action5 before the picture is taken.
    list->Action5Execute();
    save(list, QStringLiteral("assessment-list.png"));

    QPointer<TfrmYngleparEdit> editor = new TfrmYngleparEdit(*fx.dm, list);
    // Id -1 matches no stored row.
    editor->LoadAssessment(-1);
    editor->show();
    // A seeded locality and species, typed key by key so that the editor reacts as it would to a
    // user.
    entrytest::typeText(editor->eLoknr, QStringLiteral("101010"));
    entrytest::typeText(editor->eArtnr, QStringLiteral("01860"));
    save(editor, QStringLiteral("assessment-editor.png"));
    // The editor is closed before the list that owns it.
    editor->Close();
    list->Close();
}

} // namespace
