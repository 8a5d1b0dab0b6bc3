// Pictures of the count window's four pages, its two dialogs and the point-count exchange window's two
// pages at 9 and 12 pt, written when VAK_SCREENSHOT_DIR names a folder.
#include "core/AppKeyFilter.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/pointcount/FrmPktNyArtU.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/frmPktHabU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/pointcount/CountWindowFixture.h"

#include <QDir>
#include <QPointer>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using surveytest::CountWindowFixture;

// An empty value means that no pictures are wanted.
QString screensFolder() {
    return qEnvironmentVariable("VAK_SCREENSHOT_DIR");
}

void save(QWidget* window, const QString& name, int points) {
    // Pending events run before the grab so the picture shows the current layout. The file is
    // named from the name and size, for example "count-3-arter-12pt.png", and a failed save fails
    // the test without stopping it.
    QApplication::processEvents();
    EXPECT_TRUE(
        window->grab().save(QDir(screensFolder()).filePath(QStringLiteral("%1-%2pt.png").arg(name).arg(points))));
}

TEST(CountScreens, CountWindowDialogsAndExchangeWindow) {
    if (screensFolder().isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    const QFont original = QApplication::font();
    // The locale is Danish while the pictures are taken; the visibility is typed as "2,5" with a
    // decimal comma. Locale and font are reset after the loop.
    QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
    vak::AppKeyFilter::install();
    for (int points : {9, 12}) {
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        // Each font size gets a fresh fixture and window, so the second pass does not start from
        // the first pass's data.
        CountWindowFixture fx;
        QPointer<TfrmTaelling> w = fx.open(0, fx.Open);
        CountWindowFixture::typeWeather(*w, QStringLiteral("01062024"), QStringLiteral("0630"), QStringLiteral("0815"),
                                        QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("1"),
                                        QStringLiteral("4"), QStringLiteral("2,5"));
        save(w, QStringLiteral("count-1-generelt"), points);
        for (int point = 1; point <= 4; ++point) {
            CountWindowFixture::selectPoint(*w, point);
            // The third code is point + 1, so each point differs: point 1 gets 3, 3, 2 and 8, and
            // point 4 gets 3, 3, 5 and 8.
            for (int code : {3, 3, point + 1, 8})
                CountWindowFixture::cross(*w, code);
        }
        w->btnNaeste->click();
        save(w, QStringLiteral("count-2-naturtyper"), points);
        w->btnNaeste->click();
        CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 1, QStringLiteral("5"));
        CountWindowFixture::typeNumber(*w, QStringLiteral("Vibe"), 3, QStringLiteral("12"));
        save(w, QStringLiteral("count-3-arter"), points);
        w->btnNaeste->click();
        save(w, QStringLiteral("count-4-afslutning"), points);

        TfrmPktHab habitats;
        habitats.LoadHabitats(2, w->Entry().HabitatRows().value(1).cells);
        habitats.show();
        save(&habitats, QStringLiteral("count-habitat-dialog"), points);
        TFrmPktNyArt species;
        species.show();
        save(&species, QStringLiteral("count-new-species-dialog"), points);

        TFrmPktUpDownLoad exchange(*fx.dm);
        exchange.show();
        exchange.SelectPage(TFrmPktUpDownLoad::UploadPage);
        save(&exchange, QStringLiteral("exchange-upload"), points);
        exchange.SelectPage(TFrmPktUpDownLoad::DownloadPage);
        save(&exchange, QStringLiteral("exchange-download"), points);
        exchange.hide();
        habitats.hide();
        species.hide();
        // Closing asks a question, which the queued Yes answers. The window is then deleted
        // directly, while the QPointer guards against a window that is already gone.
        fx.prompts.messageAnswers.enqueue(vak::mrYes);
        w->Close();
        delete w.data();
    }
    QApplication::setFont(original);
    QLocale::setDefault(QLocale::c());
}

} // namespace
