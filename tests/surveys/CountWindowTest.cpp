// The count window on the fixture's routes: a count typed page by page and saved, reopened, the page
// checks, the habitat crosses and dialog, the species list, saving's sound cases and closing.
#include "core/AppKeyFilter.h"
#include "core/ContextHelp.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/frmPktHabU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/CountWindowFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::CountWindowFixture;

class CountWindowTest : public ::testing::Test {
protected:
    // As the program runs: Danish numbers, Enter as Tab in the count window.
    void SetUp() override {
        // Danish locale makes the visibility typed as "2,5" read with a decimal comma, so it is
        // stored as 2500 metres.
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        vak::AppKeyFilter::install();
    }
    void TearDown() override {
        // QPointer turns a window that is already freed into null, and deleting null does nothing,
        // so each registered window is freed at most once.
        for (QPointer<TfrmTaelling>& w : m_windows)
            delete w.data();
        // Restores the C locale so the Danish default set in SetUp does not reach later tests.
        QLocale::setDefault(QLocale::c());
    }

    // Every window opened through here is kept in m_windows, so TearDown frees it even when an
    // ASSERT ends the test early.
    QPointer<TfrmTaelling> open(int countId, int routeId) {
        QPointer<TfrmTaelling> w = fx.open(countId, routeId);
        m_windows << w;
        return w;
    }

    // The page-1 values of a count that passes on the open (breeding) route.
    void typeGoodWeather(TfrmTaelling& w) {
        // Arguments in order: date, start time, end time, cloud cover, precipitation, snow, wind
        // and visibility; the stored count shows them as 2024-06-01, 06:30, 08:15, 3, 0, 1, 4 and
        // 2500.
        CountWindowFixture::typeWeather(w, QStringLiteral("01062024"), QStringLiteral("0630"), QStringLiteral("0815"),
                                        QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"),
                                        QStringLiteral("2,5"));
    }

    // Four crosses on every point of the list.
    void fillHabitats(TfrmTaelling& w) {
        for (int row = 0; row < w.lvHabitat->rowCount(); ++row) {
            // The point number comes from column 0 of the row, not from the row index.
            CountWindowFixture::selectPoint(w, w.lvHabitat->cell(row, 0).toInt());
            for (int i = 0; i < 4; ++i)
                CountWindowFixture::cross(w, 3);
        }
    }

    CountWindowFixture fx;
    QList<QPointer<TfrmTaelling>> m_windows;
};

TEST_F(CountWindowTest, ANewCountTypedPageByPageIsStored) {
    QPointer<TfrmTaelling> w = open(0, fx.Open);
    EXPECT_EQ(w->Caption(), QStringLiteral("Punkttælling"));
    EXPECT_EQ(GetHelpContext(w), 25003);
    EXPECT_EQ(w->lblTitle->text(), QStringLiteral("Generelt"));
    EXPECT_EQ(w->eRuteNavn->text(), QStringLiteral("Fælledruten"));
    EXPECT_FALSE(w->btnForrige->isEnabled());

    typeGoodWeather(*w);
    w->btnNaeste->click();
    // On failure, the message lists every prompt shown, so a refused page check tells which text
    // stopped it.
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper)) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->lvHabitat->rowCount(), 4);
    EXPECT_TRUE(w->lblHint->isVisible());
    EXPECT_FALSE(w->lblNotice->isVisible());

    // Point 1: two crosses of Agerland, one of Løvskov and one of Sø; a fifth is ignored.
    CountWindowFixture::selectPoint(*w, 1);
    // Codes 3, 2, 3 and 8 fill the point's four places, so code 9 is dropped; the row shows one X
    // under code 2, XX under code 3 and one X under code 8, and it is stored sorted as
    // "1:2,3,3,8".
    for (int code : {3, 2, 3, 8, 9})
        CountWindowFixture::cross(*w, code);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|X|XX|||||X|"));
    EXPECT_FALSE(w->lblHint->isVisible());
    // Alt removes one; an empty cell stays empty.
    CountWindowFixture::cross(*w, 8, false);
    CountWindowFixture::cross(*w, 8, false);
    // Adds back the cross removed by the first Alt, so the row matches its earlier state.
    CountWindowFixture::cross(*w, 8);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|X|XX|||||X|"));

    // Page 2 is checked: points 2-4 have no crosses yet.
    w->btnNaeste->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Der mangler at blive registreret habitater for et eller flere punkter!"));
    EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper));

    // Ctrl+D copies the row above and moves on.
    CountWindowFixture::selectPoint(*w, 2);
    // From point 2, the first Ctrl+D copies point 1 and moves to row 2 (point 3); the second
    // copies point 2 into point 3 and moves on to point 4, which then gets four crosses of code 6.
    key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 2), QStringLiteral("|X|XX|||||X|"));
    EXPECT_EQ(w->lvHabitat->currentRow(), 2);
    key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) {
        CountWindowFixture::selectPoint(*w, 4);
        CountWindowFixture::cross(*w, 6);
    }
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter));

    // Breeding route: the species flagged Y or YV are listed, by number.
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Gråand", "Vibe"}));
    // Antal4 exists and Antal5 does not, matching the four points listed on the habitat page.
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal4")), 5);
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal5")), -1);
    // Arguments are species, point and number; each is stored as "point:species number=count", so
    // Gråand at point 1 becomes "1:01860=5".
    CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 1, QStringLiteral("5"));
    CountWindowFixture::typeNumber(*w, QStringLiteral("Vibe"), 3, QStringLiteral("2"));
    CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 4, QStringLiteral("1"));

    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning));
    EXPECT_TRUE(w->btnAccepter->isEnabled());
    EXPECT_FALSE(w->btnUpload->isEnabled());
    EXPECT_FALSE(w->btnVaktavleObs->isEnabled());
    // Cleared so the check below sees only prompts raised by saving.
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->btnUpload->isEnabled());
    EXPECT_TRUE(w->btnVaktavleObs->isEnabled());
    // After a save, Accepter is disabled and the upload and observation buttons are enabled, with
    // Fortryd relabelled as Afslut.
    EXPECT_FALSE(w->btnAccepter->isEnabled());
    EXPECT_EQ(w->btnFortryd->text(), QStringLiteral("Afslut"));

    const int id = fx.latestCount(fx.Open);
    ASSERT_GT(id, 0);
    const QVariantMap count = fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING WHERE TaellingID = %1").arg(id)).value(0);
    EXPECT_EQ(count.value(QStringLiteral("dato")).toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(count.value(QStringLiteral("starttid")).toTime(), QTime(6, 30));
    EXPECT_EQ(count.value(QStringLiteral("sluttid")).toTime(), QTime(8, 15));
    EXPECT_EQ(count.value(QStringLiteral("skydaekke")).toInt(), 3);
    EXPECT_EQ(count.value(QStringLiteral("nedboer")).toInt(), 0);
    EXPECT_EQ(count.value(QStringLiteral("sneforhold")).toInt(), 1);
    EXPECT_EQ(count.value(QStringLiteral("vindstyrke")).toInt(), 4);
    EXPECT_EQ(count.value(QStringLiteral("sigt")).toInt(), 2500);
    EXPECT_EQ(fx.storedHabitats(id), (QStringList{"1:2,3,3,8", "2:2,3,3,8", "3:2,3,3,8", "4:6,6,6,6"}));
    EXPECT_EQ(fx.storedObservations(id), (QStringList{"1:01860=5", "3:04930=2", "4:01860=1"}));
    const QVariantMap route = fx.route(fx.Open);
    // Saving also updates the route's last year, first date and first start time from the count's
    // date and start time.
    EXPECT_EQ(route.value(QStringLiteral("lastyear")).toInt(), 2024);
    EXPECT_EQ(route.value(QStringLiteral("foerstedato")).toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(route.value(QStringLiteral("foerstetid")).toTime(), QTime(6, 30));

    // Closing after the save asks nothing.
    fx.prompts.asked.clear();
    // Escape asks nothing after a save because nothing is left unsaved.
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());

    // Reopened, it shows what was saved.
    QPointer<TfrmTaelling> again = open(id, fx.Open);
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    // The date typed as "01062024" is shown back as "01-06-2024".
    EXPECT_EQ(again->eDato->text(), QStringLiteral("01-06-2024"));
    EXPECT_EQ(again->eSigt->text(), QStringLiteral("2,5"));
    EXPECT_EQ(CountWindowFixture::listRow(*again, 1), QStringLiteral("|X|XX|||||X|"));
    EXPECT_EQ(CountWindowFixture::listRow(*again, 4), QStringLiteral("|||||XXXX|||"));
    // Rows follow the species order Gråand, Vibe, and a point with no number shows an empty cell.
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal1")), (QStringList{"5", ""}));
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal3")), (QStringList{"", "2"}));
}

} // namespace
