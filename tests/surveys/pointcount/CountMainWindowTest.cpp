// A point count recorded in the running program: from the main window's "Ruter" through the route list's
// count button, typed page by page with real keys, stored, and opened again; the exchange window opened
// from the route list and from the main menu on their pages.
#include "core/MainFormU.h"
#include "entry/EntryForms.h"
#include "platform/db/Database.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyForms.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/frmPktRuteLsteU.h"
#include "surveys/pointcount/frmTaellingU.h"
#include "tests/core/TestInstallation.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/surveys/pointcount/CountWindowFixture.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

using entrytest::key;
using entrytest::whileModal;
using surveytest::CountWindowFixture;
using vaktest::settle;

// Each test starts the whole program on an installation owned by observer 7. The installation
// holds three species and one route of observer 7, with three points at the localities 101 to 103.
class CountMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEntryForms();
        RegisterSurveyForms();
        installation.setOwner(7, QStringLiteral("OBS7"));
        installation.setIni(QStringLiteral("SETUP"), QStringLiteral("SHOWPKTNEWS"), QStringLiteral("0"));
        prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
        vak::Database db;
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        // Each species number doubles as its shortcut. The PKT flags are stored exactly as given.
        // Skarv is never typed, so it must not appear among the stored observations.
        for (const auto& [number, name, flag] : QList<std::tuple<const char*, const char*, const char*>>{
                 {"01860", "Gråand", "YV"}, {"04930", "Vibe", "Y"}, {"00720", "Skarv", "V"}})
            db.insertRow(QStringLiteral("ARTDATA"), {{QStringLiteral("ARTNR"), QString::fromLatin1(number)},
                                                     {QStringLiteral("ARTNAVN"), QString::fromUtf8(name)},
                                                     {QStringLiteral("SHORTCUT"), QString::fromLatin1(number)},
                                                     {QStringLiteral("VIS"), true},
                                                     {QStringLiteral("PKT"), QString::fromLatin1(flag)}});
        db.insertRow(QStringLiteral("PKTRUTE"), {{QStringLiteral("RuteNavn"), QStringLiteral("Skovruten")},
                                                 {QStringLiteral("ObserID"), 7},
                                                 {QStringLiteral("Season"), QStringLiteral("Y")},
                                                 {QStringLiteral("AntalPunkter"), 3}});
        // The database assigns RuteID. Since this is the only route, MAX returns it, and the
        // expected rows are formatted with it.
        route = db.query(QStringLiteral("SELECT MAX(RuteID) FROM PKTRUTE")).rows.value(0).value(0).toInt();
        for (int number = 1; number <= 3; ++number)
            db.insertRow(QStringLiteral("PKTPUNKT"), {{QStringLiteral("RuteID"), route},
                                                      {QStringLiteral("Nummer"), number},
                                                      {QStringLiteral("LokNr"), 100 + number}});
    }
    void TearDown() override { vaktest::shutDownProgram(); }

    // Reads through a separate connection, so the checks see what the program wrote to disk. Each
    // row is joined with "|" and a null becomes "-", so a row (5, NULL) reads "5|-".
    QStringList rows(const QString& sql) {
        vak::Database db;
        db.open(installation.folder() + QStringLiteral("Data"), installation.folder() + QStringLiteral("System"));
        QStringList lines;
        for (const auto& row : db.query(sql).rows) {
            QStringList values;
            for (const QVariant& v : row)
                values << (v.isNull() ? QStringLiteral("-") : v.toString());
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    }

    // The route list is looked up only after settle() has let the action's events run. The result
    // is null if no route list opened.
    TfrmPktRuteLste* openRouteList() {
        MainForm->mRuter->trigger();
        settle();
        return vak::FindForm<TfrmPktRuteLste>();
    }

    vaktest::TestInstallation installation;
    vaktest::ScriptedPrompts prompts;
    int route = 0;
};

TEST_F(CountMainWindowTest, ACountRecordedThroughTheRouteListIsStoredAndOpensAgain) {
    vaktest::startProgram(installation);
    TfrmPktRuteLste* list = openRouteList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->btnOpretTaelling->isEnabled());

    bool recorded = false;
    // whileModal runs this lambda once the count window's modal loop is running. The click on the
    // count button below returns only after the lambda has closed the window with Escape.
    whileModal([&] {
        auto* w = qobject_cast<TfrmTaelling*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        surveytest::activate(w);
        // The date 28052024 and the times 0515 and 0640 are typed as plain digits. The queries
        // below read them back as 2024-05-28 05:15 and 06:40, and the last value, 12, is read back
        // as Sigt 12000.
        CountWindowFixture::typeWeather(*w, QStringLiteral("28052024"), QStringLiteral("0515"), QStringLiteral("0640"),
                                        QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("1"),
                                        QStringLiteral("5"), QStringLiteral("12"));
        CountWindowFixture::mnemonic(QApplication::focusWidget(), Qt::Key_N);
        // If the page does not advance, the failure message lists every prompt the program raised,
        // which usually says why.
        ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgNaturtyper))
            << prompts.texts().join(QLatin1Char('|')).toStdString();
        CountWindowFixture::selectPoint(*w, 1);
        // Point 1 gets the codes 9, 1, 1 and 4 crossed, which are stored sorted as 1|1|4|9.
        for (int code : {9, 1, 1, 4})
            CountWindowFixture::cross(*w, code);
        key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier); // nothing above point 1
        CountWindowFixture::selectPoint(*w, 2);
        // From the stored rows: after the two Ctrl+D presses, point 2 has point 1's codes. Point 3
        // then has code 4 uncrossed and 7 crossed, giving 1|1|7|9.
        key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
        key(w->lvHabitat, Qt::Key_D, Qt::ControlModifier);
        CountWindowFixture::cross(*w, 4, false);
        CountWindowFixture::cross(*w, 7);
        CountWindowFixture::mnemonic(QApplication::focusWidget(), Qt::Key_N);
        ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgArter));
        CountWindowFixture::typeNumber(*w, QStringLiteral("Gråand"), 2, QStringLiteral("14"));
        CountWindowFixture::typeNumber(*w, QStringLiteral("Vibe"), 3, QStringLiteral("3"));
        CountWindowFixture::mnemonic(QApplication::focusWidget(), Qt::Key_N);
        ASSERT_EQ(w->CurrentPage(), int(TfrmTaelling::pgAfslutning));
        w->btnAccepter->click();
        // An enabled upload button after accepting is taken as the sign that the count was stored.
        // It is read before Escape closes the window.
        recorded = w->btnUpload->isEnabled();
        key(w, Qt::Key_Escape);
    });
    list->btnOpretTaelling->click();
    // Checked only after the modal loop has ended, because an ASSERT inside the lambda only leaves
    // the lambda.
    ASSERT_TRUE(recorded) << prompts.texts().join(QLatin1Char('|')).toStdString();

    // WebID stays null ("-") because nothing was uploaded. Times come back with milliseconds.
    EXPECT_EQ(rows(QStringLiteral("SELECT RuteID, Dato, StartTid, SlutTid, Skydaekke, Nedboer, Sneforhold, Vindstyrke, "
                                  "Sigt, WebID FROM PKTTAELLING")),
              QStringList{QStringLiteral("%1|2024-05-28|05:15:00.000|06:40:00.000|6|1|1|5|12000|-").arg(route)});
    EXPECT_EQ(rows(QStringLiteral("SELECT P.Nummer, H.HabitatKode1, H.HabitatKode2, H.HabitatKode3, H.HabitatKode4 "
                                  "FROM PKTHABITAT H, PKTPUNKT P WHERE H.PunktID = P.PunktID ORDER BY P.Nummer")),
              (QStringList{"1|1|1|4|9", "2|1|1|4|9", "3|1|1|7|9"}));
    EXPECT_EQ(rows(QStringLiteral("SELECT P.Nummer, O.ArtNr, O.Antal FROM PKTOBS O, PKTPUNKT P WHERE O.PunktID = "
                                  "P.PunktID ORDER BY P.Nummer")),
              (QStringList{"2|01860|14", "3|04930|3"}));
    // Storing the count also updates the route's year and first date and time.
    EXPECT_EQ(rows(QStringLiteral("SELECT LastYear, FoersteDato, FoersteTid FROM PKTRUTE")),
              QStringList{QStringLiteral("2024|2024-05-28|05:15:00.000")});
    EXPECT_EQ(list->btnRetRute->text(), QStringLiteral("&Vis")) << "the list shows the new count";

    // Opened again from the list it shows what was stored.
    QStringList seen;
    whileModal([&] {
        auto* w = qobject_cast<TfrmTaelling*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        surveytest::activate(w);
        // Reopened, the date is shown as 28-05-2024 and the visibility as 12 again. Point 3's list
        // row is compared as the fixture renders it.
        seen << w->eDato->text() << w->eSigt->text() << CountWindowFixture::listRow(*w, 3);
        key(w, Qt::Key_Escape);
    });
    list->btnRetTaelling->click();
    EXPECT_EQ(seen, (QStringList{"28-05-2024", "12", "XX||||||X||X"}));
}

TEST_F(CountMainWindowTest, TheExchangeWindowOpensOnUploadFromTheListAndOnDownloadFromTheMenu) {
    vaktest::startProgram(installation);
    TfrmPktRuteLste* list = openRouteList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->btnUpDown->isEnabled());
    int page = -1;
    // Shared by both openings: it records the exchange window's current page and closes the
    // window. page is reset to -1 in between, so an opening that shows no window fails the check.
    auto readPage = [&page] {
        auto* w = qobject_cast<TFrmPktUpDownLoad*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        surveytest::activate(w);
        page = w->PageControl->currentIndex();
        key(w, Qt::Key_Escape);
    };
    whileModal(readPage);
    list->btnUpDown->click();
    EXPECT_EQ(page, int(TFrmPktUpDownLoad::UploadPage));
    ASSERT_TRUE(MainForm->mPktUpDown->isEnabled());
    page = -1;
    whileModal(readPage);
    MainForm->mPktUpDown->trigger();
    EXPECT_EQ(page, int(TFrmPktUpDownLoad::DownloadPage));
}

} // namespace
