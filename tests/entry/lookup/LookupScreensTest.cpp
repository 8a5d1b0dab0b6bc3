// Pictures of the lookup windows with data, written when VAK_SCREENSHOT_DIR names a folder.
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/lookup/LookupBrowseFormU.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/ListGrid.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;

// The folder is read from the environment on every call. An empty value makes the test below skip,
// so no picture is written.
QString screensFolder() {
    return qEnvironmentVariable("VAK_SCREENSHOT_DIR");
}

// Pending events are processed first so the window's layout and paint have caught up before it is
// grabbed. A failed save is recorded as a test failure, and the test goes on.
void save(QWidget* window, const QString& name) {
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(screensFolder()).filePath(name)));
}

TEST(LookupScreens, SpeciesAndLocalityLookups) {
    if (screensFolder().isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    LookupFixture fx;
    auto* species = new TLookupForm;
    species->KeyFieldName = QStringLiteral("ARTNR");
    species->LookupTableName = QStringLiteral("ARTDATA");
    species->FocusFieldName = QStringLiteral("ARTNAVN");
    // These steps are registered before ShowLookup opens the window modally. The closing Escape
    // ends the modal window so that ShowLookup can return.
    whileModal([&] {
        key(species->Grid, Qt::Key_F12);
        // Eleven Down presses move the current row eleven records below where F12 left it, so the
        // picture shows a highlighted row inside the list.
        for (int i = 0; i < 11; ++i)
            key(species->Grid, Qt::Key_Down);
        save(species, QStringLiteral("lookup-species.png"));
        typeText(species->Grid, QStringLiteral("*and"));
        save(species, QStringLiteral("lookup-species-typed.png"));
        key(species->Grid, Qt::Key_Escape);
    });
    species->ShowLookup(true);

    // The setting is written before the locality window is created, so that window finds the value
    // when it reads its settings.
    fx.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("-1"));
    auto* locality = new TLookupLokForm;
    locality->KeyFieldName = QStringLiteral("LOKNR");
    locality->LookupTableName = QStringLiteral("LOKALITETDATA");
    locality->FocusFieldName = QStringLiteral("LOKNAVN");
    whileModal([&] {
        typeText(locality->Grid, QStringLiteral("sk"));
        key(locality->Grid, Qt::Key_Down);
        save(locality, QStringLiteral("lookup-locality.png"));
        key(locality->Grid, Qt::Key_Escape);
    });
    locality->ShowLookup(true);

    // The browse window is not run modally, so it is driven by direct calls rather than through
    // whileModal.
    TLookupBrowseForm* browser = OpenTable(QStringLiteral("ARTDATA"));
    browser->Grid->setSelectedField(QStringLiteral("ARTNAVN"));
    typeText(browser->Grid, QStringLiteral("s"));
    save(browser, QStringLiteral("browse-species.png"));
    browser->Close();

    // The dialog lives on the stack and is freed when the test returns.
    TVakDateDialog date;
    date.Show();
    save(&date, QStringLiteral("date-dialog.png"));
}

} // namespace
