// The count window on the fixture's routes: a count typed page by page and saved, reopened, the page
// checks, the habitat crosses and dialog, the species list, saving's sound cases and closing.
#include "core/AppKeyFilter.h"
#include "core/ContextHelp.h"
#include "core/MemQuery.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/FrmPktNyArtU.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/PktFrmRuteU.h"
#include "surveys/pointcount/frmPkt2VaktavleU.h"
#include "surveys/pointcount/frmPktHabU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/pointcount/CountWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::CountWindowFixture;

// Each test gets a fresh CountWindowFixture. Windows opened through open are collected and deleted
// in TearDown, so a test body never has to close them itself.
class CountWindowTest : public ::testing::Test {
protected:
    // As the program runs: Danish numbers, Enter as Tab in the count window.
    void SetUp() override {
        // The default locale decides how typed numbers and dates are read and shown, for example
        // "2,5" with a decimal comma. TearDown restores C so that later tests are not affected.
        QLocale::setDefault(QLocale(QLocale::Danish, QLocale::Denmark));
        vak::AppKeyFilter::install();
    }
    void TearDown() override {
        // data() is null for a window that is already gone, and deleting null does nothing, so
        // windows destroyed during the test are skipped.
        for (QPointer<TfrmTaelling>& w : m_windows)
            delete w.data();
        QLocale::setDefault(QLocale::c());
    }

    QPointer<TfrmTaelling> open(int countId, int routeId) {
        QPointer<TfrmTaelling> w = fx.open(countId, routeId);
        // Recording the window here means it is still deleted when an ASSERT ends the test early.
        m_windows << w;
        return w;
    }

    // The page-1 values of a count that passes on the open (breeding) route.
    void typeGoodWeather(TfrmTaelling& w) {
        // These are the keys as they would be typed: date as DDMMYYYY, times as HHMM without
        // separators, and visibility with a comma. The first test reads the visibility back as
        // Sigt 2500.
        CountWindowFixture::typeWeather(w, QStringLiteral("01062024"), QStringLiteral("0630"), QStringLiteral("0815"),
                                        QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("1"),
                                        QStringLiteral("4"), QStringLiteral("2,5"));
    }

    // Four crosses on every point of the list.
    void fillHabitats(TfrmTaelling& w) {
        for (int row = 0; row < w.lvHabitat->rowCount(); ++row) {
            // Each point is selected by its own number. Four crosses of code 3 fill it, since the
            // first test shows a fifth cross being ignored.
            CountWindowFixture::selectPoint(w, w.lvHabitat->cell(row, 0).toInt());
            for (int i = 0; i < 4; ++i)
                CountWindowFixture::cross(w, 3);
        }
    }

    // A new count of the route typed up to its last page: good weather, four crosses on every point,
    // Gråand 5 at point 1 and Vibe 2 at point 2.
    QPointer<TfrmTaelling> recordUpToTheLastPage(int route, const QString& date = QStringLiteral("01062024"),
                                                 const QString& start = QStringLiteral("0630")) {
        QPointer<TfrmTaelling> w = open(0, route);
        CountWindowFixture::typeWeather(*w, date, start, QStringLiteral("0815"), QStringLiteral("3"),
                                        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("4"),
                                        QStringLiteral("2,5"));
        // A click on btnNaeste runs the current page's checks before moving on. If a check holds
        // the window back, the page assertion below prints the prompt texts.
        w->btnNaeste->click();
        fillHabitats(*w);
        w->btnNaeste->click();
        CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 1, QStringLiteral("5"));
        CountWindowFixture::typeNumber(*w, QStringLiteral("Vibe"), 2, QStringLiteral("2"));
        w->btnNaeste->click();
        // An EXPECT rather than an ASSERT, because an ASSERT cannot return a value from this
        // helper; callers still get the window when the page is wrong.
        EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning))
            << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
        return w;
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
    // This is an ASSERT because every later step needs the habitat page.
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper))
        << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    // One row per point of the open route, which is expected to have points 1 to 4.
    EXPECT_EQ(w->lvHabitat->rowCount(), 4);
    EXPECT_TRUE(w->lblHint->isVisible());
    EXPECT_FALSE(w->lblNotice->isVisible());

    // Point 1: two crosses of Agerland, one of Løvskov and one of Sø; a fifth is ignored.
    CountWindowFixture::selectPoint(*w, 1);
    // Code n marks list column n, so the row shows column 2 once, column 3 twice and column 8
    // once. The four crosses are full by then, which leaves code 9 out.
    for (int code : {3, 2, 3, 8, 9})
        CountWindowFixture::cross(*w, code);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|X|XX|||||X|"));
    EXPECT_FALSE(w->lblHint->isVisible());
    // Alt removes one; an empty cell stays empty.
    CountWindowFixture::cross(*w, 8, false);
    CountWindowFixture::cross(*w, 8, false);
    // Adding code 8 back gives the original row, so the second Alt on the empty cell left nothing
    // to make up.
    CountWindowFixture::cross(*w, 8);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|X|XX|||||X|"));

    // Page 2 is checked: points 2-4 have no crosses yet.
    w->btnNaeste->click();
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Der mangler at blive registreret habitater for et eller flere punkter!"));
    EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper));

    // Ctrl+D copies the row above and moves on.
    CountWindowFixture::selectPoint(*w, 2);
    // Ctrl+D on point 2 copies point 1 and moves the current row to index 2, which is point 3. The
    // next Ctrl+D copies point 2 into point 3 the same way.
    key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(CountWindowFixture::listRow(*w, 2), QStringLiteral("|X|XX|||||X|"));
    EXPECT_EQ(w->lvHabitat->currentRow(), 2);
    key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
    for (int i = 0; i < 4; ++i) {
        // Selecting point 4 on each round keeps the code 6 clicks on point 4, whatever row Ctrl+D
        // left current.
        CountWindowFixture::selectPoint(*w, 4);
        CountWindowFixture::cross(*w, 6);
    }
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter));

    // Breeding route: the species flagged Y or YV are listed, by number.
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Gråand", "Vibe"}));
    // The Antal columns start at column 2, so Antal4 is column 5. A four-point route has no
    // Antal5.
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal4")), 5);
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal5")), -1);
    CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 1, QStringLiteral("5"));
    CountWindowFixture::typeNumber(*w, QStringLiteral("Vibe"), 3, QStringLiteral("2"));
    CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 4, QStringLiteral("1"));

    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning));
    // Before the save, upload and conversion are off and Accepter is on. The click below is
    // expected to reverse all three.
    EXPECT_TRUE(w->btnAccepter->isEnabled());
    EXPECT_FALSE(w->btnUpload->isEnabled());
    EXPECT_FALSE(w->btnVaktavleObs->isEnabled());
    // Clearing the prompts means only prompts raised by the save are counted.
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->btnUpload->isEnabled());
    EXPECT_TRUE(w->btnVaktavleObs->isEnabled());
    EXPECT_FALSE(w->btnAccepter->isEnabled());
    EXPECT_EQ(w->btnFortryd->text(), QStringLiteral("Afslut"));

    // The open route had no counts before, so its newest count is the one just saved.
    const int id = fx.latestCount(fx.Open);
    ASSERT_GT(id, 0);
    const QVariantMap count =
        fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING WHERE TaellingID = %1").arg(id)).value(0);
    EXPECT_EQ(count.value(QStringLiteral("dato")).toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(count.value(QStringLiteral("starttid")).toTime(), QTime(6, 30));
    EXPECT_EQ(count.value(QStringLiteral("sluttid")).toTime(), QTime(8, 15));
    EXPECT_EQ(count.value(QStringLiteral("skydaekke")).toInt(), 3);
    EXPECT_EQ(count.value(QStringLiteral("nedboer")).toInt(), 0);
    EXPECT_EQ(count.value(QStringLiteral("sneforhold")).toInt(), 1);
    EXPECT_EQ(count.value(QStringLiteral("vindstyrke")).toInt(), 4);
    // The visibility typed as "2,5" is stored as 2500.
    EXPECT_EQ(count.value(QStringLiteral("sigt")).toInt(), 2500);
    // Codes are stored in ascending order, so the 3,2,3,8 typed at point 1 becomes 2,3,3,8. Points
    // 2 and 3 carry the same codes through Ctrl+D.
    EXPECT_EQ(fx.storedHabitats(id), (QStringList{"1:2,3,3,8", "2:2,3,3,8", "3:2,3,3,8", "4:6,6,6,6"}));
    // Only cells holding a number become rows. Vibe was typed at point 3 in this test.
    EXPECT_EQ(fx.storedObservations(id), (QStringList{"1:01860=5", "3:04930=2", "4:01860=1"}));
    const QVariantMap route = fx.route(fx.Open);
    // The save also updates the route's last year and its first date and time.
    EXPECT_EQ(route.value(QStringLiteral("lastyear")).toInt(), 2024);
    EXPECT_EQ(route.value(QStringLiteral("foerstedato")).toDate(), QDate(2024, 6, 1));
    EXPECT_EQ(route.value(QStringLiteral("foerstetid")).toTime(), QTime(6, 30));

    // Closing after the save asks nothing.
    fx.prompts.asked.clear();
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());

    // Reopened, it shows what was saved.
    QPointer<TfrmTaelling> again = open(id, fx.Open);
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(again->eDato->text(), QStringLiteral("01-06-2024"));
    EXPECT_EQ(again->eSigt->text(), QStringLiteral("2,5"));
    EXPECT_EQ(CountWindowFixture::listRow(*again, 1), QStringLiteral("|X|XX|||||X|"));
    EXPECT_EQ(CountWindowFixture::listRow(*again, 4), QStringLiteral("|||||XXXX|||"));
    // One value per species row, Gråand first, then Vibe.
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal1")), (QStringList{"5", ""}));
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal3")), (QStringList{"", "2"}));
}

TEST_F(CountWindowTest, PageOneChecksComeInTheirOrderAndOneMessage) {
    // Each case writes the count fields straight into the work table, which skips the boxes' own
    // checks. It then expects either no prompt and page 2, or exactly one prompt whose lines are
    // joined by "\r" in a fixed order.
    struct Case {
        const char* name;
        int route; // 0 open (breeding), 1 dated (winter)
        QVariantMap values;
        QString message;
    };
    const QVariantMap good = {{"Dato", QDate(2024, 6, 1)},
                              {"StartTid", QTime(6, 0)},
                              {"SlutTid", QTime(7, 0)},
                              {"Nedboer", 0},
                              {"Sigt", 5000},
                              {"Vindstyrke", 3},
                              {"Skydaekke", 2}};
    // insert with a map replaces keys that are already there, so only the changed fields differ
    // from good.
    auto with = [&good](const QVariantMap& changes) {
        QVariantMap values = good;
        values.insert(changes);
        return values;
    };
    // A null QVariant leaves the field empty.
    const QVariant none;
    const QList<Case> cases = {
        {"nothing given", 0,
         with({{"Dato", none},
               {"StartTid", none},
               {"SlutTid", none},
               {"Nedboer", none},
               {"Sigt", none},
               {"Vindstyrke", none},
               {"Skydaekke", none}}),
         "Der skal angives [Dato]\rDer skal angives [Starttid]\rDer skal angives [Sluttid]\rDer skal angives "
         "[Nedbør]\rDer skal angives [Sigt]\rDer skal angives [Vindstyrke]\rDer skal angives [Skydække]"},
        {"negative values", 0, with({{"Nedboer", -1}, {"Sigt", -2000}, {"Vindstyrke", -3}}),
         "[Nedbør] må ikke være negativ\r[Sigt] må ikke være negativ\r[Vindstyrke] må ikke være negativ"},
        {"breeding count in April", 0, with({{"Dato", QDate(2024, 4, 30)}}),
         "Du har forsøgt at oprette en yngletælling uden for den tilladte periode"},
        {"breeding count in May", 0, with({{"Dato", QDate(2024, 5, 1)}}), ""},
        {"winter count in February", 1, with({{"Dato", QDate(2024, 2, 1)}}),
         "Du har forsøgt at oprette en vintertælling uden for den tilladte periode"},
        {"winter count in December", 1, with({{"Dato", QDate(2023, 12, 31)}}), ""},
        {"winter count in January", 1, with({{"Dato", QDate(2024, 1, 2)}}), ""},
        {"later this year", 0, with({{"Dato", QDate(2024, 6, 30)}}), ""},
        {"next year, and no end time", 0, with({{"Dato", QDate(2025, 6, 1)}, {"SlutTid", none}}),
         "Der skal angives [Sluttid]\rDer er indtastet en fremtidig [Dato]"},
        {"winter count next February", 1, with({{"Dato", QDate(2025, 2, 1)}, {"Skydaekke", none}}),
         "Der skal angives [Skydække]\rDu har forsøgt at oprette en vintertælling uden for den tilladte "
         "periode\rDer er indtastet en fremtidig [Dato]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Route 0 is the open breeding route. Any other value is the dated winter route.
        QPointer<TfrmTaelling> w = open(0, c.route == 0 ? fx.Open : fx.Dated);
        vak::LocalTable& count = w->Entry().Count();
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            count.fieldByName(it.key())->setValue(it.value());
        fx.prompts.asked.clear();
        w->btnNaeste->click();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper));
        } else {
            EXPECT_EQ(fx.prompts.texts(), QStringList{c.message});
            EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgGenerelt));
        }
        // A Yes is queued in case closing an edited count asks its question, so each case closes
        // its own window before the next one opens.
        fx.answer({vak::mrYes});
        w->Close();
    }
}

TEST_F(CountWindowTest, WeatherBoxesAreNotLeftEmptyOrOutOfRange) {
    QPointer<TfrmTaelling> w = open(0, fx.Open);
    typeGoodWeather(*w);
    struct Case {
        vak::DBEdit* box;
        const char* text;
        const char* message;
    };
    // Each bad value must raise one error, keep focus in the box, and leave the window on page 1.
    const QList<Case> cases = {{w->eSkydaekke, "9", "Skydække skal være mellem 0 og 8"},
                               {w->eSkydaekke, "", "Feltet skal udfyldes!"},
                               {w->eNedboer, "-1", "Nedbør må ikke være negativ"},
                               {w->eSneforhold, "4", "Sneforhold skal være mellem 1 og 3"},
                               {w->eSneforhold, "0", "Sneforhold skal være mellem 1 og 3"},
                               {w->eVindstyrke, "-2", "Vindstyrke må ikke være negativ"},
                               {w->eSigt, "-1", "Sigt må ikke være negativ"},
                               {w->eSigt, "", "Feltet skal udfyldes!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CountWindowFixture::retype(c.box, QString::fromUtf8(c.text));
        fx.prompts.asked.clear();
        key(c.box, Qt::Key_Tab);
        ASSERT_EQ(fx.prompts.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(fx.prompts.asked.first().type, vak::DialogType::Error);
        EXPECT_EQ(QApplication::focusWidget(), c.box);
        // Put right, the box lets the focus go.
        CountWindowFixture::retype(c.box, QStringLiteral("1"));
        fx.prompts.asked.clear();
        key(c.box, Qt::Key_Tab);
        EXPECT_TRUE(fx.prompts.asked.isEmpty());
        EXPECT_NE(QApplication::focusWidget(), c.box);
    }
    // A good value lets the box go; Enter moves on like Tab.
    CountWindowFixture::retype(w->eSkydaekke, QStringLiteral("7"));
    fx.prompts.asked.clear();
    // AppKeyFilter turns Enter into Tab, so focus moves on to the next weather box.
    key(w->eSkydaekke, Qt::Key_Return);
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w->eNedboer);

    // "&Næste" from a box that holds a wrong value stays in the box.
    CountWindowFixture::retype(w->eSkydaekke, QStringLiteral("9"));
    fx.prompts.asked.clear();
    // Alt+N is the mnemonic of "&Næste". The box's check runs first and stops the page change.
    CountWindowFixture::mnemonic(w->eSkydaekke, Qt::Key_N);
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Skydække skal være mellem 0 og 8")});
    EXPECT_EQ(w->CurrentPage(), int(TfrmTaelling::pgGenerelt));
    EXPECT_EQ(QApplication::focusWidget(), w->eSkydaekke);
    CountWindowFixture::retype(w->eSkydaekke, QStringLiteral("8"));

    // Fortryd (Esc) closes even from an empty box, after its question.
    CountWindowFixture::retype(w->eNedboer, QString());
    fx.prompts.asked.clear();
    // The answers are queued in order: No keeps the window open, and the later Yes closes it
    // without saving.
    fx.answer({vak::mrNo});
    key(w->eNedboer, Qt::Key_Escape);
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Afslut uden at gemme ændringer?")});
    EXPECT_TRUE(w->isVisible());
    fx.prompts.asked.clear();
    fx.answer({vak::mrYes});
    key(w->eNedboer, Qt::Key_Escape);
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Afslut uden at gemme ændringer?")});
    EXPECT_FALSE(w->isVisible());
    // latestCount returns 0 only when the route has no count row at all.
    EXPECT_EQ(fx.latestCount(fx.Open), 0) << "nothing stored";
}

TEST_F(CountWindowTest, HabitatsOfTheLatestCountArePreloadedAndAPointAddedLaterMustBeFilled) {
    // The open route's earlier count described points 1-3; point 4 came later.
    vak::Database& db = fx.dm->LocalDatabase;
    // The earlier count holds only a route and a date; its id is then read back as the route's
    // latest.
    db.insertRow(QStringLiteral("PKTTAELLING"),
                 {{QStringLiteral("RuteID"), fx.Open}, {QStringLiteral("Dato"), QDate(2023, 5, 20)}});
    const int earlier = fx.latestCount(fx.Open);
    // Points 1 to 3 each get codes 9, 1, the point's own number and 1 again. Point 1 therefore
    // shows column 1 three times and column 9 once.
    for (int point = 1; point <= 3; ++point)
        db.insertRow(
            QStringLiteral("PKTHABITAT"),
            {{QStringLiteral("TaellingID"), earlier},
             {QStringLiteral("PunktID"), fx.rows(QStringLiteral("SELECT PunktID FROM PKTPUNKT WHERE RuteID = %1 AND "
                                                                "Nummer = %2")
                                                     .arg(fx.Open)
                                                     .arg(point))
                                             .value(0)
                                             .value(QStringLiteral("punktid"))},
             {QStringLiteral("HabitatKode1"), 9},
             {QStringLiteral("HabitatKode2"), 1},
             {QStringLiteral("HabitatKode3"), point},
             {QStringLiteral("HabitatKode4"), 1}});

    QPointer<TfrmTaelling> w = open(0, fx.Open);
    typeGoodWeather(*w);
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper));
    EXPECT_TRUE(w->lblNotice->isVisible());
    EXPECT_EQ(w->lblNotice->text(), QStringLiteral("Uændrede naturtyper?"));
    EXPECT_TRUE(w->lblHint->isVisible());
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("XXX||||||||X"));
    EXPECT_EQ(CountWindowFixture::listRow(*w, 3), QStringLiteral("XX||X||||||X"));
    // Point 4 has no earlier row, so it starts empty and the page check below blocks.
    EXPECT_EQ(CountWindowFixture::listRow(*w, 4), QStringLiteral("||||||||"));

    fx.prompts.asked.clear();
    w->btnNaeste->click();
    EXPECT_EQ(fx.prompts.texts(),
              QStringList{QStringLiteral("Der mangler at blive registreret habitater for et eller flere punkter!")});

    // Ctrl+D on point 4 copies point 3; the first change hides the notice.
    CountWindowFixture::selectPoint(*w, 4);
    // Point 3 is copied into point 4, which is why both are stored as 1,1,3,9.
    key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
    EXPECT_FALSE(w->lblNotice->isVisible());
    EXPECT_FALSE(w->lblHint->isVisible());
    // Two clicks on Næste pass the species page, which has no numbers, and reach the last page.
    w->btnNaeste->click();
    w->btnNaeste->click();
    w->btnAccepter->click();
    EXPECT_EQ(fx.storedHabitats(fx.latestCount(fx.Open)),
              (QStringList{"1:1,1,1,9", "2:1,1,2,9", "3:1,1,3,9", "4:1,1,3,9"}));
    EXPECT_EQ(fx.storedHabitats(earlier).size(), 3) << "the earlier count keeps its rows";
}

TEST_F(CountWindowTest, TheHabitatDialogChecksItsFourQuarters) {
    TfrmPktHab dialog;
    EXPECT_EQ(dialog.Caption(), QStringLiteral("Naturtyper"));
    // Nine cells, one per habitat choice: code n sits in cell n-1, and the combo boxes use the
    // same index. Cells 1, 2 and 7 give Løvskov, Agerland twice and Sø.
    QStringList cells(9);
    cells[1] = QStringLiteral("X");
    cells[2] = QStringLiteral("XX");
    cells[7] = QStringLiteral("X");
    dialog.LoadHabitats(7, cells);
    // The point number is shown followed by a space.
    EXPECT_EQ(dialog.lblPunkt->text(), QStringLiteral("7 "));
    QStringList chosen;
    for (QComboBox* box : {dialog.Habitat1, dialog.Habitat2, dialog.Habitat3, dialog.Habitat4})
        chosen << box->currentText();
    EXPECT_EQ(chosen, (QStringList{"Løvskov", "Agerland", "Agerland", "Sø"}));
    EXPECT_EQ(dialog.Habitat1->count(), 9);

    for (QComboBox* box : {dialog.Habitat1, dialog.Habitat2, dialog.Habitat3, dialog.Habitat4})
        box->setCurrentIndex(-1);
    // All four quarters are emptied, so saving is refused and the dialog stays open.
    dialog.btnGem->click();
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Der skal angives naturtyper!")});
    EXPECT_EQ(dialog.ModalResult(), int(vak::mrNone));

    // Two quarters are set and two are left undefined. Saving asks whether the undefined ones
    // should become Hede, and the answer No keeps the dialog open.
    dialog.Habitat3->setCurrentIndex(4); // Hede
    dialog.Habitat4->setCurrentIndex(0); // Nåleskov
    fx.prompts.asked.clear();
    fx.answer({vak::mrNo});
    dialog.btnGem->click();
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Skal de de udefinerede naturtyper angives som Hede")});
    EXPECT_EQ(dialog.ModalResult(), int(vak::mrNone));
    fx.answer({vak::mrYes});
    dialog.btnGem->click();
    EXPECT_EQ(dialog.ModalResult(), int(vak::mrOk));
    // After Yes, Hede fills its own quarter and both undefined ones (cell 4 is "XXX"), and
    // Nåleskov is cell 0.
    EXPECT_EQ(dialog.Cells(), (QStringList{"X", "", "", "", "XXX", "", "", "", ""}));
}

TEST_F(CountWindowTest, EnterOpensTheHabitatDialogForThePoint) {
    QPointer<TfrmTaelling> w = open(0, fx.Open);
    typeGoodWeather(*w);
    w->btnNaeste->click();
    CountWindowFixture::selectPoint(*w, 2);
    int shownPoint = 0;
    // The watcher has to be started before the key that opens the dialog, because the dialog's
    // modal loop blocks that key call until the dialog closes. The timer fires inside that loop.
    surveytest::whenModal<TfrmPktHab>([&](TfrmPktHab& dialog) {
        shownPoint = dialog.lblPunkt->text().trimmed().toInt();
        for (QComboBox* box : {dialog.Habitat1, dialog.Habitat2, dialog.Habitat3, dialog.Habitat4})
            box->setCurrentIndex(6); // Bymæssig bebyggelse
        dialog.Habitat4->setFocus();
        // Return with the last quarter focused is expected to save and close the dialog.
        key(&dialog, Qt::Key_Return);
    });
    key(w->lvHabitat, Qt::Key_Return);
    EXPECT_EQ(shownPoint, 2);
    // Combo index 6 is code 7, so list column 7 holds all four crosses.
    EXPECT_EQ(CountWindowFixture::listRow(*w, 2), QStringLiteral("||||||XXXX||"));
    EXPECT_EQ(w->Entry().HabitatTable().lookup(QStringLiteral("PktNr"), {2}, QStringLiteral("Hab7")).toString(),
              QStringLiteral("XXXX"));
}

TEST_F(CountWindowTest, AnUploadedCountIsOnlyShown) {
    vak::Database& db = fx.dm->LocalDatabase;
    const int count = fx.latestCount(fx.Counted);
    // Giving the latest count of the counted route a WebID is the only step that makes it an
    // uploaded count in this test.
    db.exec(QStringLiteral("UPDATE PKTTAELLING SET WebID = 7, StartTid = :T WHERE TaellingID = :C"),
            {{QStringLiteral("T"), QTime(6, 30)}, {QStringLiteral("C"), count}});
    const QVariant point1 =
        fx.rows(QStringLiteral("SELECT PunktID FROM PKTPUNKT WHERE RuteID = %1 AND Nummer = 1").arg(fx.Counted))
            .value(0)
            .value(QStringLiteral("punktid"));
    db.insertRow(QStringLiteral("PKTHABITAT"), {{QStringLiteral("TaellingID"), count},
                                                {QStringLiteral("PunktID"), point1},
                                                {QStringLiteral("HabitatKode1"), 2},
                                                {QStringLiteral("HabitatKode2"), 2},
                                                {QStringLiteral("HabitatKode3"), 5},
                                                {QStringLiteral("HabitatKode4"), 5}});
    db.insertRow(QStringLiteral("PKTOBS"), {{QStringLiteral("TaellingID"), count},
                                            {QStringLiteral("PunktID"), point1},
                                            {QStringLiteral("ArtNr"), QStringLiteral("04930")},
                                            {QStringLiteral("Antal"), 6}});

    QPointer<TfrmTaelling> w = open(count, fx.Counted);
    EXPECT_TRUE(w->Entry().ReadOnly());
    EXPECT_FALSE(w->pnlGenerelt->isEnabled());
    EXPECT_EQ(w->eStartTid->text(), QStringLiteral("06:30"));
    // The counted route has two points, so Antal2 is the last column.
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal2")), 3) << "a route of 2 points shows 2 columns";
    EXPECT_EQ(w->dbgArter->columnOf(QStringLiteral("Antal3")), -1);
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper)) << "no checks";
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|XX|||XX||||"));
    EXPECT_EQ(w->lvHabitat->rowCount(), 1) << "no rows are added to an uploaded count";

    const QString refusal = QStringLiteral("Der kan ikke rettes i en allerede uploadet tælling!");
    CountWindowFixture::selectPoint(*w, 1);
    fx.prompts.asked.clear();
    CountWindowFixture::cross(*w, 2, false);
    key(w->lvHabitat, Qt::Key_Return);
    // Both the Alt cross and Return are refused with the same message, and the row is left
    // unchanged.
    EXPECT_EQ(fx.prompts.texts(), (QStringList{refusal, refusal}));
    EXPECT_EQ(CountWindowFixture::listRow(*w, 1), QStringLiteral("|XX|||XX||||"));

    w->btnNaeste->click();
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("Antal1")), QStringList{"6"});
    EXPECT_FALSE(w->btnTilfoejArt->isEnabled());
    EXPECT_FALSE(w->btnFjernArt->isEnabled());
    EXPECT_THROW(w->Entry().Species().edit(), std::exception) << "the work table is read-only";
    w->btnNaeste->click();
    EXPECT_FALSE(w->btnAccepter->isEnabled());
    EXPECT_TRUE(w->btnVaktavleObs->isEnabled());

    fx.prompts.asked.clear();
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    // Closing a read-only count is expected to make the shared work tables writable again.
    EXPECT_FALSE(fx.dm->tblPktTemp->readOnly()) << "the work tables are writable again";
}

TEST_F(CountWindowTest, ASaveThatFailsLeavesTheStoredCountAsItWasAndTheWindowsValues) {
    QPointer<TfrmTaelling> w = recordUpToTheLastPage(fx.Open);
    const int countsBefore = int(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).size());
    // The habitat rows cannot be written: the save fails after the count row and the observations.
    fx.dm->LocalDatabase.catalogue().rename(QStringLiteral("PKTHABITAT"), QStringLiteral("PKTHABITAT_GONE"));
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    ASSERT_EQ(fx.prompts.asked.size(), 1);
    EXPECT_EQ(fx.prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_EQ(int(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).size()), countsBefore);
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTOBS")).isEmpty());
    EXPECT_TRUE(fx.route(fx.Open).value(QStringLiteral("lastyear")).isNull());
    EXPECT_TRUE(w->btnAccepter->isEnabled());
    EXPECT_FALSE(w->btnUpload->isEnabled());
    // Count id 0 means the window still treats the count as new, so the second save below inserts
    // it again.
    EXPECT_EQ(w->Entry().CountId(), 0);
    EXPECT_EQ(w->eDato->text(), QStringLiteral("01-06-2024")) << "the typed values stay";
    EXPECT_EQ(w->Entry().Count().fieldByName(QStringLiteral("Sigt"))->asInteger(), 2500);

    // With the table back under its name, the same click is expected to store the count once,
    // keeping the values typed earlier.
    fx.dm->LocalDatabase.catalogue().rename(QStringLiteral("PKTHABITAT_GONE"), QStringLiteral("PKTHABITAT"));
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    const int id = fx.latestCount(fx.Open);
    EXPECT_EQ(int(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).size()), countsBefore + 1);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT Sigt FROM PKTTAELLING WHERE TaellingID = %1").arg(id))
                  .value(0)
                  .value(QStringLiteral("sigt"))
                  .toInt(),
              2500);
    // recordUpToTheLastPage types Vibe at point 2.
    EXPECT_EQ(fx.storedObservations(id), (QStringList{"1:01860=5", "2:04930=2"}));
    EXPECT_EQ(fx.storedHabitats(id).size(), 4);
}

TEST_F(CountWindowTest, ANumberAtAPointTheRouteLacksIsRefusedBeforeAnythingIsWritten) {
    // Point 2 is gone from the route, which still says it has 4.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM PKTPUNKT WHERE RuteID = :R AND Nummer = 2"),
                              {{QStringLiteral("R"), fx.Open}});
    QPointer<TfrmTaelling> w = recordUpToTheLastPage(fx.Open);
    EXPECT_EQ(w->lvHabitat->rowCount(), 3);
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_EQ(fx.prompts.texts(),
              QStringList{QStringLiteral("Antallet af Vibe ved punkt 2 kan ikke gemmes: ruten har intet punkt 2.")});
    EXPECT_EQ(fx.latestCount(fx.Open), 0);
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTOBS")).isEmpty());
    // Neither a partial save nor an observation without a point is left behind.
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTOBS WHERE PunktID = 0 OR PunktID IS NULL")).isEmpty());

    // Emptied, the count goes in.
    w->btnForrigeClick();
    vak::LocalTable& species = w->Entry().Species();
    species.locate(QStringLiteral("ArtNavn"), QStringLiteral("Vibe"));
    species.edit();
    species.fieldByName(QStringLiteral("Antal2"))->clear();
    species.post();
    w->btnNaeste->click();
    w->btnAccepter->click();
    EXPECT_EQ(fx.storedObservations(fx.latestCount(fx.Open)), QStringList{"1:01860=5"});
}

TEST_F(CountWindowTest, SavingAgainDeletesEmptiedCellsAndRemovedSpeciesAndKeepsOtherCounts) {
    QPointer<TfrmTaelling> first = recordUpToTheLastPage(fx.Open);
    first->btnAccepter->click();
    const int firstId = fx.latestCount(fx.Open);
    key(first, Qt::Key_Escape);

    // A second count on a later date gives a different id, so the first can be checked as
    // untouched.
    QPointer<TfrmTaelling> second = recordUpToTheLastPage(fx.Open, QStringLiteral("05062024"));
    second->btnAccepter->click();
    const int secondId = fx.latestCount(fx.Open);
    ASSERT_NE(firstId, secondId);
    key(second, Qt::Key_Escape);

    QPointer<TfrmTaelling> w = open(secondId, fx.Open);
    // A stored count is expected to pass both page checks and reach the species page.
    w->btnNaeste->click();
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter));
    // Gråand at point 1 is emptied and 7 typed at point 3; Vibe is removed, also from future counts.
    vak::LocalTable& species = w->Entry().Species();
    species.locate(QStringLiteral("ArtNavn"), QStringLiteral("Gråand"));
    species.edit();
    species.fieldByName(QStringLiteral("Antal1"))->clear();
    species.post();
    CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 3, QStringLiteral("7"));
    species.locate(QStringLiteral("ArtNavn"), QStringLiteral("Vibe"));
    fx.prompts.asked.clear();
    // Two Yes answers are queued: one to remove a species that has numbers, one to drop it from
    // future counts as well.
    fx.answer({vak::mrYes, vak::mrYes});
    w->btnFjernArt->click();
    EXPECT_EQ(fx.prompts.texts(),
              (QStringList{"Fjern arten fra denne tælling selvom der er registreret observationer?",
                           "Skal arten også fjernes fra fremtidige tællinger? (Den kan senere tilføjes igen)"}));
    EXPECT_EQ(shown(species, QStringLiteral("ArtNavn")), QStringList{"Gråand"});
    // Dropping Vibe from future counts clears its PKT flag.
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT PKT FROM ARTDATA WHERE ARTNR = '04930'"))
                    .value(0)
                    .value(QStringLiteral("pkt"))
                    .isNull());
    w->btnNaeste->click();
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    // Emptying the cell and removing the species both delete the stored rows of this count only.
    EXPECT_EQ(fx.storedObservations(secondId), QStringList{"3:01860=7"});
    EXPECT_EQ(fx.storedObservations(firstId), (QStringList{"1:01860=5", "2:04930=2"}));
    key(w, Qt::Key_Escape);

    QPointer<TfrmTaelling> again = open(secondId, fx.Open);
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("ArtNavn")), QStringList{"Gråand"});
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal1")), QStringList{""});
    EXPECT_EQ(shown(again->Entry().Species(), QStringLiteral("Antal3")), QStringList{"7"});
}

TEST_F(CountWindowTest, TheRoutesFirstDateAndTimeComeFromItsEarliestCount) {
    auto record = [this](const QString& date, const QString& start) {
        QPointer<TfrmTaelling> w = recordUpToTheLastPage(fx.Open, date, start);
        w->btnAccepter->click();
        key(w, Qt::Key_Escape);
    };
    record(QStringLiteral("01062024"), QStringLiteral("0630"));
    // The second count is the earliest one, so the route's first date and time follow it, not the
    // first count saved.
    record(QStringLiteral("20052024"), QStringLiteral("0545"));
    record(QStringLiteral("05062024"), QStringLiteral("0700"));
    const QVariantMap route = fx.route(fx.Open);
    EXPECT_EQ(route.value(QStringLiteral("foerstedato")).toDate(), QDate(2024, 5, 20));
    EXPECT_EQ(route.value(QStringLiteral("foerstetid")).toTime(), QTime(5, 45));
    EXPECT_EQ(route.value(QStringLiteral("lastyear")).toInt(), 2024);

    // A route from the server keeps its own; its last year follows a later count.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTRUTE SET LastYear = 2023 WHERE RuteID = :R"),
                              {{QStringLiteral("R"), fx.Counted}});
    QPointer<TfrmTaelling> w = open(fx.latestCount(fx.Counted), fx.Counted);
    // The fields are written straight into the count table of the route's existing count.
    w->Entry().Count().edit();
    for (const auto& [field, value] : QList<QPair<const char*, QVariant>>{{"Dato", QDate(2024, 6, 1)},
                                                                          {"StartTid", QTime(6, 0)},
                                                                          {"SlutTid", QTime(7, 0)},
                                                                          {"Nedboer", 0},
                                                                          {"Sigt", 3000},
                                                                          {"Vindstyrke", 2},
                                                                          {"Skydaekke", 1}})
        w->Entry().Count().fieldByName(QString::fromLatin1(field))->setValue(value);
    w->btnNaeste->click();
    fillHabitats(*w);
    w->btnNaeste->click();
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning))
        << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    fx.prompts.asked.clear();
    w->btnAccepter->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    const QVariantMap counted = fx.route(fx.Counted);
    // The counted route keeps its own first date and time even after this save.
    EXPECT_EQ(counted.value(QStringLiteral("foerstedato")).toDate(), QDate(2024, 5, 10));
    EXPECT_EQ(counted.value(QStringLiteral("foerstetid")).toTime(), QTime(6, 30));
    EXPECT_EQ(counted.value(QStringLiteral("lastyear")).toInt(), 2024);
}

TEST_F(CountWindowTest, PrintingANewCountAndCancellingLeavesNoCountBehind) {
    QPointer<TfrmTaelling> w = recordUpToTheLastPage(fx.Open);
    // Printing is expected to open exactly one report preview, which is closed and deleted here so
    // it is not left among the top-level windows.
    w->btnUdskriv->click();
    int shownPreviews = 0;
    QString text;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* preview = qobject_cast<vak::ReportPreviewWindow*>(top)) {
            ++shownPreviews;
            text = preview->document().allText();
            preview->close();
            preview->deleteLater();
        }
    EXPECT_EQ(shownPreviews, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Fælledruten")));
    EXPECT_TRUE(text.contains(QStringLiteral("Gråand")));
    EXPECT_EQ(shown(*fx.dm->GetMemResult1()->ResultTable(), QStringLiteral("ArtNavn")),
              (QStringList{"Gråand", "Vibe"}));
    // Printing is expected to store the count row. Escape without saving is then expected to
    // remove it again.
    EXPECT_GT(fx.latestCount(fx.Open), 0) << "printing posts the count row";

    fx.prompts.asked.clear();
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fx.latestCount(fx.Open), 0) << "the count printing stored goes again";
}

TEST_F(CountWindowTest, SpeciesAreAddedWithTheirSeasonsAndAddedOnlyOnce) {
    QPointer<TfrmTaelling> w = open(0, fx.Dated);
    // Skarv (V) and Gråand (YV) carry a winter flag. Systematic order puts Skarv first,
    // alphabetical order puts Gråand first.
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Skarv", "Gråand"}));
    w->rbAlfabetisk->setChecked(true);
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Gråand", "Skarv"}));
    w->rbSystematisk->setChecked(true);

    auto addVibe = [&](bool winter) {
        // Both watchers start together. Each keeps polling until a modal of its own class is
        // active, so the new-species dialog is handled after the lookup closes.
        surveytest::whenModal<TLookupForm>([](TLookupForm& lookup) {
            EXPECT_EQ(lookup.LookupTableName, QStringLiteral("ARTDATA"));
            ASSERT_TRUE(lookup.ShownData()->locate(QStringLiteral("ARTNR"), QStringLiteral("04930")));
            lookup.Select();
        });
        surveytest::whenModal<TFrmPktNyArt>([winter](TFrmPktNyArt& dialog) {
            EXPECT_EQ(dialog.Caption(), QStringLiteral("Ny art"));
            if (winter)
                dialog.cbVinter->setChecked(true);
            key(&dialog, Qt::Key_Return);
        });
        w->btnTilfoejArt->click();
    };
    addVibe(true);
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Skarv", "Gråand", "Vibe"}));
    // With winter ticked, Vibe's flag, which the fixture set to Y, reads V afterwards.
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT PKT FROM ARTDATA WHERE ARTNR = '04930'"))
                  .value(0)
                  .value(QStringLiteral("pkt"))
                  .toString(),
              QStringLiteral("V"));
    fx.prompts.asked.clear();
    addVibe(false);
    // Adding the same species twice is refused, so the list stays at three.
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral(
                                      "Posten kan ikke gemmes, da der findes en post i forvejen med samme værdier! ")});
    EXPECT_EQ(w->Entry().Species().recordCount(), 3);

    // Skarv without numbers: the shorter question; kept for future counts.
    w->Entry().Species().locate(QStringLiteral("ArtNavn"), QStringLiteral("Skarv"));
    fx.prompts.asked.clear();
    // Yes removes Skarv from this count and No keeps its flag for future counts, so PKT stays V.
    fx.answer({vak::mrYes, vak::mrNo});
    w->btnFjernArt->click();
    EXPECT_EQ(fx.prompts.texts().value(0), QStringLiteral("Fjern arten fra denne tælling"));
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), (QStringList{"Gråand", "Vibe"}));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT PKT FROM ARTDATA WHERE ARTNR = '00720'"))
                  .value(0)
                  .value(QStringLiteral("pkt"))
                  .toString(),
              QStringLiteral("V"));
}

// Tab to "&Annulér" in the new-species dialog and Enter: the focused button takes the key, so
// nothing is added and the species' future seasons stay as they were.
TEST_F(CountWindowTest, EnterOnTheFocusedCancelButtonOfTheNewSpeciesDialogAddsNothing) {
    QPointer<TfrmTaelling> w = open(0, fx.Dated);
    const QStringList before = shown(w->Entry().Species(), QStringLiteral("ArtNavn"));
    surveytest::whenModal<TLookupForm>([](TLookupForm& lookup) {
        ASSERT_TRUE(lookup.ShownData()->locate(QStringLiteral("ARTNR"), QStringLiteral("04930")));
        lookup.Select();
    });
    bool cancelFocused = false;
    surveytest::whenModal<TFrmPktNyArt>([&cancelFocused](TFrmPktNyArt& dialog) {
        // Winter ticked, which "&OK" would write into the species' seasons.
        dialog.cbVinter->setFocus();
        // Space ticks the box. Two Tabs are then expected to reach the cancel button, which
        // cancelFocused records.
        key(dialog.cbVinter, Qt::Key_Space);
        key(dialog.cbVinter, Qt::Key_Tab);
        key(QApplication::focusWidget(), Qt::Key_Tab);
        cancelFocused = QApplication::focusWidget() == dialog.btnAnnuler;
        key(QApplication::focusWidget(), Qt::Key_Return);
        // The dialog is closed if it is still shown, so the modal loop ends either way and the
        // test can go on.
        if (dialog.isVisible())
            dialog.close();
    });
    w->btnTilfoejArt->click();
    EXPECT_TRUE(cancelFocused);
    EXPECT_EQ(shown(w->Entry().Species(), QStringLiteral("ArtNavn")), before);
    // Vibe's PKT flag stays at the Y the fixture gave it.
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT PKT FROM ARTDATA WHERE ARTNR = '04930'"))
                  .value(0)
                  .value(QStringLiteral("pkt"))
                  .toString(),
              QStringLiteral("Y"));
}

TEST_F(CountWindowTest, ConversionAsksForMissingLocalityNumbersFirst) {
    QPointer<TfrmTaelling> w = recordUpToTheLastPage(fx.Open);
    w->btnAccepter->click();
    fx.prompts.asked.clear();
    // Yes is queued for the question whether to link locality numbers now. The route editor that
    // opens is cancelled.
    fx.answer({vak::mrYes});
    QString editorCaption;
    whileModal([&] {
        auto* editor = qobject_cast<TPktFrmRute*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        editorCaption = editor->eRuteNavn->text();
        editor->btnFortryd->click();
    });
    w->btnVaktavleObs->click();
    // One point of the open route lacks a locality number.
    EXPECT_EQ(
        fx.prompts.texts().value(0),
        QStringLiteral("1 punkter mangler at blive tilknyttet et lokalitetsnummer. Det skal gøres inden tællingen "
                       "kan overføres til observationer!\rSkal lokalitetsnumrene tilknyttes nu?"));
    EXPECT_EQ(editorCaption, QStringLiteral("Fælledruten"));

    // With every locality set, the conversion window opens for the count.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTPUNKT SET LokNr = 202020 WHERE LokNr IS NULL"));
    int converting = 0;
    whileModal([&] {
        auto* conversion = qobject_cast<TfrmPkt2Vaktavle*>(QApplication::activeModalWidget());
        ASSERT_NE(conversion, nullptr);
        converting = conversion->Conversion().CountId();
        conversion->btnCancel->click();
    });
    w->btnVaktavleObs->click();
    // The conversion window works on the count this window saved.
    EXPECT_EQ(converting, w->Entry().CountId());
    EXPECT_TRUE(w->btnVaktavleObs->isEnabled()) << "not converted";
}

TEST_F(CountWindowTest, VerticalTabGoesDownThePointsColumnAndStopsAtTheLastSpecies) {
    QPointer<TfrmTaelling> w = open(0, fx.Open);
    typeGoodWeather(*w);
    w->btnNaeste->click();
    fillHabitats(*w);
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter)) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    // Vertical entry is expected to be the default on the species page.
    EXPECT_TRUE(w->rbLodret->isChecked());
    vak::LocalTable& species = w->Entry().Species();
    ASSERT_EQ(shown(species, QStringLiteral("ArtNavn")), (QStringList{"Gråand", "Vibe"}));

    species.first();
    w->dbgArter->setFocus();
    w->dbgArter->setSelectedField(QStringLiteral("Antal2"));
    auto at = [&] {
        return species.fieldByName(QStringLiteral("ArtNavn"))->asString() + QLatin1Char('/') +
               w->dbgArter->selectedField()->fieldName();
    };
    // Typed numbers, each followed by Tab, and where the cursor stands afterwards.
    const struct {
        const char* typed;
        Qt::Key key;
        const char* after;
    } steps[] = {{"4", Qt::Key_Tab, "Vibe/Antal2"},
                 {"6", Qt::Key_Tab, "Vibe/Antal2"}, // the last species: it stays
                 {"", Qt::Key_Tab, "Vibe/Antal2"},
                 {"", Qt::Key_Backtab, "Gråand/Antal2"},
                 {"", Qt::Key_Backtab, "Gråand/Antal2"}}; // the first species: it stays
    for (const auto& step : steps) {
        for (const char* c = step.typed; *c; ++c)
            QTest::keyClick(QApplication::focusWidget(), *c);
        QTest::keyClick(QApplication::focusWidget(), step.key);
        EXPECT_EQ(at(), QString::fromUtf8(step.after)) << step.typed << " " << int(step.key);
    }
    EXPECT_EQ(shown(species, QStringLiteral("Antal2")), (QStringList{"4", "6"}));
    // Tab on the last species must not append a row.
    EXPECT_EQ(species.recordCount(), 2) << "no row is added below the last";
}

TEST_F(CountWindowTest, TheSpeciesGridTakesNoNewRowsAndUploadOpensTheExchangeWindow) {
    // Registering the forms lets the upload button find the exchange window.
    RegisterSurveyForms();
    // A route without a season lists no species.
    QPointer<TfrmTaelling> w = open(0, fx.Counted);
    typeGoodWeather(*w);
    w->btnNaeste->click();
    fillHabitats(*w);
    w->btnNaeste->click();
    ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter)) << fx.prompts.texts().join(QLatin1Char('|')).toStdString();
    w->dbgArter->setFocus();
    // Typing a number, then Insert, then Down in an empty grid must add no species row, either in
    // the table or in PKTTEMP.
    QTest::keyClicks(w->dbgArter, QStringLiteral("5"));
    key(w->dbgArter, Qt::Key_Insert);
    key(w->dbgArter, Qt::Key_Down);
    EXPECT_EQ(w->Entry().Species().recordCount(), 0);
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTTEMP")).isEmpty());

    int page = -1;
    surveytest::whenModal<TFrmPktUpDownLoad>([&page](TFrmPktUpDownLoad& exchange) {
        page = exchange.PageControl->currentIndex();
        key(&exchange, Qt::Key_Escape);
    });
    // Upload is expected to open the exchange window on its upload page.
    w->btnUploadClick();
    EXPECT_EQ(page, int(TFrmPktUpDownLoad::UploadPage));
}

TEST_F(CountWindowTest, ACountOfARouteThatIsGoneCanOnlyBeClosed) {
    QPointer<TfrmTaelling> w = open(0, 9999);
    // An unknown route raises one integrity message. The window is then left with only closing
    // enabled.
    EXPECT_EQ(fx.prompts.texts(), QStringList{QStringLiteral("Integritetsfejl!. Ruten blev ikke fundet!")});
    EXPECT_FALSE(w->btnNaeste->isEnabled());
    EXPECT_FALSE(w->pnlGenerelt->isEnabled());
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    // Only the count row already in the table remains, so the failed open stored nothing.
    EXPECT_EQ(int(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).size()), 1);
}

} // namespace
