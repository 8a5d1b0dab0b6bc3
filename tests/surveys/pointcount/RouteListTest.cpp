// The point-count route list on the fixture's routes: its columns, the edit/view captions, opening the
// route editor and (through the form registry) the count and exchange windows, and the deletes.
#include "core/FormRegistry.h"
#include "platform/db/Database.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "surveys/pointcount/PktFrmRuteU.h"
#include "surveys/pointcount/frmPktRuteLsteU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/pointcount/RouteFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::RouteFixture;

// A window standing in for another part's window in the registry: remembers what it was opened with.
class OpenedWindow : public vak::Form {
public:
    // Only passes the owner on. The class name and argument map are recorded by the factory in
    // registerStandIn into RouteListTest::opened, not by this window.
    explicit OpenedWindow(QWidget* owner) : vak::Form(owner) {}
};

// fx supplies the data module, the prompts and the route ids Open, Dated and Counted. opened holds
// each registry open as a pair of class name and arguments, in the order the opens happened.
class RouteListTest : public ::testing::Test {
protected:
    RouteFixture fx;
    QList<QPair<QString, QVariantMap>> opened;

    ~RouteListTest() override {
        for (const char* name : {"TfrmTaelling", "TFrmPktUpDownLoad"})
            TFormRegistry::instance().Unregister(QString::fromLatin1(name));
    }

    void registerStandIn(const QString& className) {
        // The factory appends to opened before it constructs the window, so the order of entries
        // matches the order of the clicks.
        TFormRegistry::instance().Register(className, [this, className](QWidget* owner, const QVariantMap& args) {
            opened.append({className, args});
            return new OpenedWindow(owner);
        });
    }

    // A QPointer lets a test see whether the list deleted itself, as the Escape case does, and
    // still call delete. Deleting a null QPointer does nothing. The result of the activation wait
    // is ignored, so a test goes on even if the window never becomes active.
    QPointer<TfrmPktRuteLste> open() {
        QPointer<TfrmPktRuteLste> list = new TfrmPktRuteLste(*fx.dm);
        list->show();
        QApplication::setActiveWindow(list);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(list);
        return list;
    }

    // Clicks the route row whose RuteID is routeId.
    void selectRoute(TfrmPktRuteLste& list, int routeId) {
        // Searches the table's view rows for the RuteID and clicks that row in column 0. This
        // relies on grid row i showing table view row i. A missing id adds a non-fatal failure and
        // clicks nothing.
        vak::LocalTable* routes = fx.dm->tblPktRute;
        for (int row = 0; row < routes->viewCount(); ++row)
            if (routes->valueAt(row, *routes->fieldByName(QStringLiteral("RuteID"))).toInt() == routeId) {
                const QModelIndex index = list.dbgRuter->model()->index(row, 0);
                QTest::mouseClick(list.dbgRuter->viewport(), Qt::LeftButton, {},
                                  list.dbgRuter->visualRect(index).center());
                return;
            }
        ADD_FAILURE() << "no route " << routeId;
    }

    // Lists the display labels of the data columns, in the grid's column order.
    QStringList titles(vak::DBGrid& grid) const {
        QStringList list;
        for (int c = 0; c < grid.dataColumnCount(); ++c)
            list << grid.fieldAt(c)->displayLabel();
        return list;
    }

    // The texts the grid shows in one column.
    QStringList cells(TfrmPktRuteLste& list, vak::DataSet& table, const QString& field) const {
        // Gives one text per view row, taken from the list's own CellText, so it is exactly what
        // the grid paints.
        QStringList texts;
        for (int row = 0; row < table.viewCount(); ++row)
            texts << list.CellText(*table.fieldByName(field), row);
        return texts;
    }

    // Gives the TaellingID of the first PKTTAELLING row. On an empty result, value(0) yields an
    // empty map and the conversion gives 0.
    int countId() const {
        return fx.rows(QStringLiteral("SELECT TaellingID FROM PKTTAELLING"))
            .value(0)
            .value(QStringLiteral("taellingid"))
            .toInt();
    }
};

TEST_F(RouteListTest, ShowsTheRoutesAndTheSelectedRoutesCounts) {
    // Every count gets an upload date-time and a start time of 06:30. The checks below then show
    // the date alone in the Uploadet column and the start time in FoersteTid of the counted route.
    fx.dm->LocalDatabase.exec(
        QStringLiteral("UPDATE PKTTAELLING SET Uploadet = :U, StartTid = :T"),
        {{QStringLiteral("U"), QDateTime(QDate(2024, 6, 2), QTime(14, 5))}, {QStringLiteral("T"), QTime(6, 30)}});
    QPointer<TfrmPktRuteLste> list = open();
    EXPECT_EQ(list->Caption(), QStringLiteral("Oversigt over punkttællinger"));
    EXPECT_EQ(titles(*list->dbgRuter),
              (QStringList{"Navn", "Amt", "Kommune", "Season", "Første dato", "Første tid", "Senest talt", "Punkter"}));
    EXPECT_EQ(titles(*list->dbgTaellinger),
              (QStringList{"Dato", "StartTid", "SlutTid", "Skydække", "Nedbør", "Sneforhold", "Vind (m/s)", "Sigt (km)",
                           "Uploadet", "Overf."}));
    vak::LocalTable* routes = fx.dm->tblPktRute;
    EXPECT_EQ(cells(*list, *routes, QStringLiteral("RuteNavn")),
              (QStringList{"Fælledruten", "Dato rute", "Talt rute"}));
    EXPECT_EQ(cells(*list, *routes, QStringLiteral("AmtNavn")), (QStringList{"Århus", "København", ""}));
    EXPECT_EQ(cells(*list, *routes, QStringLiteral("Kommune")), (QStringList{"Aarhus", "København", ""}));
    EXPECT_EQ(cells(*list, *routes, QStringLiteral("Season_Str")), (QStringList{"Yngle", "Vinter", "Vinter"}));
    EXPECT_EQ(cells(*list, *routes, QStringLiteral("FoersteTid")), (QStringList{"", "", "06:30"}));
    EXPECT_EQ(list->mKommentar->toPlainText(), QStringLiteral("Langs søen"));
    // The first route shown has no counts, so the counts table starts empty. It only fills when a
    // route with counts is clicked.
    EXPECT_EQ(fx.dm->tblPktTaelling->viewCount(), 0);

    selectRoute(*list, fx.Counted);
    EXPECT_EQ(list->mKommentar->toPlainText(), QString());
    vak::LocalTable* counts = fx.dm->tblPktTaelling;
    ASSERT_EQ(counts->viewCount(), 1);
    // Of the 2 June 2024 14:05 timestamp only the date is shown, as dd/MM/yyyy. A Transfered value
    // that was never set shows as empty.
    EXPECT_EQ(cells(*list, *counts, QStringLiteral("Uploadet")), QStringList{"02/06/2024"});
    EXPECT_EQ(cells(*list, *counts, QStringLiteral("Transfered")), QStringList{""});

    // Escape closes the list, and freeClosedWindows deletes it. The list then no longer exists and
    // has closed both of its tables.
    key(list->dbgRuter, Qt::Key_Escape);
    freeClosedWindows();
    EXPECT_TRUE(list.isNull());
    EXPECT_FALSE(fx.dm->tblPktRute->isActive());
    EXPECT_FALSE(fx.dm->tblPktTaelling->isActive());
}

TEST_F(RouteListTest, TheTransferPictureFollowsTheFlag) {
    // A null flag and false both give picture 0; only true gives picture 1.
    const QList<QPair<QVariant, int>> cases = {{QVariant(), 0}, {false, 0}, {true, 1}};
    for (const auto& [flag, picture] : cases) {
        fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET Transfered = :F"),
                                  {{QStringLiteral("F"), flag}});
        QPointer<TfrmPktRuteLste> list = open();
        selectRoute(*list, fx.Counted);
        EXPECT_EQ(list->TransferPictureIndex(0), picture) << flag.toString().toStdString();
        // The list is deleted in every round, so the next open() reads the table after the new
        // UPDATE.
        delete list;
    }
}

// The route button reads "&Vis" on a route that has counts and "&Ret" on one without. It switches
// back as soon as another route is selected.
TEST_F(RouteListTest, RouteButtonShowsViewForARouteWithCounts) {
    QPointer<TfrmPktRuteLste> list = open();
    EXPECT_EQ(list->btnRetRute->text(), QStringLiteral("&Ret"));
    selectRoute(*list, fx.Counted);
    EXPECT_EQ(list->btnRetRute->text(), QStringLiteral("&Vis"));
    selectRoute(*list, fx.Dated);
    EXPECT_EQ(list->btnRetRute->text(), QStringLiteral("&Ret"));
    delete list;
}

TEST_F(RouteListTest, CountButtonShowsViewForAnUploadedCount) {
    // Null, zero and negative WebIDs all give "&Ret"; any positive id, such as 1 or 42, gives
    // "&Vis".
    const QList<QPair<QVariant, QString>> cases = {
        {QVariant(), "&Ret"}, {0, "&Ret"}, {-3, "&Ret"}, {1, "&Vis"}, {42, "&Vis"}};
    for (const auto& [webId, caption] : cases) {
        fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE PKTTAELLING SET WebID = :W"), {{QStringLiteral("W"), webId}});
        QPointer<TfrmPktRuteLste> list = open();
        selectRoute(*list, fx.Counted);
        EXPECT_EQ(list->btnRetTaelling->text(), caption) << webId.toString().toStdString();
        delete list;
    }
}

TEST_F(RouteListTest, RouteEditorOpensForNewAndSelectedRoutes) {
    QPointer<TfrmPktRuteLste> list = open();
    int loaded = -1;
    bool modal = false;
    // Runs inside the editor's modal loop. It records the loaded route id and whether the editor
    // is modal, then cancels. A failing ASSERT here only returns from the lambda.
    auto closeEditor = [&] {
        auto* editor = qobject_cast<TPktFrmRute*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        loaded = editor->RouteId();
        modal = editor->isShowingModal();
        editor->btnFortryd->click();
    };
    // whileModal has to be armed before the click, because the click does not return until the
    // modal editor is closed.
    whileModal(closeEditor);
    list->btnOpretRute->click();
    EXPECT_TRUE(modal);
    // A new route opens the editor with RouteId 0.
    EXPECT_EQ(loaded, 0);

    selectRoute(*list, fx.Dated);
    whileModal(closeEditor);
    list->btnRetRute->click();
    EXPECT_EQ(loaded, fx.Dated);

    // A double click on a route row opens it as well.
    selectRoute(*list, fx.Counted);
    whileModal(closeEditor);
    // Double-clicks column 1 of the current row, which shows that the double-click works on
    // columns other than the one selectRoute clicks.
    const QModelIndex index = list->dbgRuter->model()->index(fx.dm->tblPktRute->currentRow(), 1);
    QTest::mouseDClick(list->dbgRuter->viewport(), Qt::LeftButton, {}, list->dbgRuter->visualRect(index).center());
    EXPECT_EQ(loaded, fx.Counted);
    delete list;
}

TEST_F(RouteListTest, EditWithoutRoutesSaysNoRouteIsSelected) {
    // Counts are deleted before routes, which leaves the list with no route row at all when it
    // opens.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM PKTTAELLING"));
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM PKTRUTE"));
    QPointer<TfrmPktRuteLste> list = open();
    list->btnRetRute->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Ingen rute markeret"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    delete list;
}

TEST_F(RouteListTest, RouteWithCountsIsNotDeleted) {
    QPointer<TfrmPktRuteLste> list = open();
    selectRoute(*list, fx.Counted);
    // The Yes answer is queued but never used: the only prompt is the refusal. The route name and
    // both of its points stay.
    fx.answer({vak::mrYes});
    list->btnSletRute->click();
    EXPECT_EQ(fx.prompts.texts(), QStringList{"Ruten kan ikke slettes, da der er registreret tællinger på ruten!"});
    EXPECT_EQ(fx.route(fx.Counted).value(QStringLiteral("rutenavn")).toString(), QStringLiteral("Talt rute"));
    EXPECT_EQ(fx.points(fx.Counted).size(), 2);
    delete list;
}

TEST_F(RouteListTest, RouteDeleteAsksAndTakesThePointsAlong) {
    QPointer<TfrmPktRuteLste> list = open();
    selectRoute(*list, fx.Open);
    // The first click is answered No and must leave the route. The second, answered Yes, removes
    // the route and its points, leaves the 3 points of the Dated route, and drops the view from 3
    // to 2 rows.
    fx.answer({vak::mrNo});
    list->btnSletRute->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Skal ruten slettes?"));
    EXPECT_FALSE(fx.route(fx.Open).isEmpty());

    fx.answer({vak::mrYes});
    list->btnSletRute->click();
    EXPECT_TRUE(fx.route(fx.Open).isEmpty());
    EXPECT_TRUE(fx.points(fx.Open).isEmpty());
    EXPECT_EQ(fx.points(fx.Dated).size(), 3);
    EXPECT_EQ(fx.dm->tblPktRute->viewCount(), 2);
    delete list;
}

TEST_F(RouteListTest, CountWindowOpensThroughTheRegistryOnceItExists) {
    QPointer<TfrmPktRuteLste> list = open();
    // The count and exchange buttons are disabled while their classes are unregistered. They
    // become enabled right after registration, without reopening the list.
    EXPECT_FALSE(list->btnOpretTaelling->isEnabled());
    EXPECT_FALSE(list->btnRetTaelling->isEnabled());
    EXPECT_FALSE(list->btnUpDown->isEnabled());
    registerStandIn(QStringLiteral("TfrmTaelling"));
    registerStandIn(QStringLiteral("TFrmPktUpDownLoad"));
    EXPECT_TRUE(list->btnOpretTaelling->isEnabled());
    EXPECT_TRUE(list->btnRetTaelling->isEnabled());
    EXPECT_TRUE(list->btnUpDown->isEnabled());

    auto closeModal = [] {
        auto* window = dynamic_cast<OpenedWindow*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        window->close();
    };
    auto args = [](int count, int route) {
        return QVariantMap{{QStringLiteral("countId"), count}, {QStringLiteral("routeId"), route}};
    };
    // The expected record below follows these steps in order. Create on Counted gives countId 0.
    // Edit and a double-click on count row 0 both give the existing count. Edit on Open, a route
    // without counts, gives 0 again. The up/down button gives page 0.
    selectRoute(*list, fx.Counted);
    whileModal(closeModal);
    list->btnOpretTaelling->click();
    whileModal(closeModal);
    list->btnRetTaelling->click();
    whileModal(closeModal);
    QTest::mouseDClick(list->dbgTaellinger->viewport(), Qt::LeftButton, {},
                       list->dbgTaellinger->visualRect(list->dbgTaellinger->model()->index(0, 0)).center());
    // Edit on a route without counts opens a new count.
    selectRoute(*list, fx.Open);
    whileModal(closeModal);
    list->btnRetTaelling->click();
    whileModal(closeModal);
    list->btnUpDown->click();

    using Opened = QPair<QString, QVariantMap>;
    // countId() is read from the single count in the fixture, which is the one the edit and the
    // double-click passed on.
    const QList<Opened> expected = {{"TfrmTaelling", args(0, fx.Counted)},
                                    {"TfrmTaelling", args(countId(), fx.Counted)},
                                    {"TfrmTaelling", args(countId(), fx.Counted)},
                                    {"TfrmTaelling", args(0, fx.Open)},
                                    {"TFrmPktUpDownLoad", {{QStringLiteral("page"), 0}}}};
    EXPECT_EQ(opened, expected);
    delete list;
}

TEST_F(RouteListTest, CountDeleteAsksAndTakesTheObservationsAlong) {
    const int id = countId();
    // An observation is tied to the only count, so the delete must be seen to remove it as well.
    fx.dm->LocalDatabase.insertRow(QStringLiteral("PKTOBS"), {{QStringLiteral("TaellingID"), id},
                                                              {QStringLiteral("ArtNr"), QStringLiteral("01860")},
                                                              {QStringLiteral("Antal"), 3}});
    QPointer<TfrmPktRuteLste> list = open();
    selectRoute(*list, fx.Counted);
    fx.answer({vak::mrNo});
    list->btnSletTaelling->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Skal tællingen slettes?"));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).size(), 1);

    fx.answer({vak::mrYes});
    list->btnSletTaelling->click();
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTTAELLING")).isEmpty());
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM PKTOBS")).isEmpty());
    // Once the route's last count is gone, the route button goes back to "&Ret".
    EXPECT_EQ(list->btnRetRute->text(), QStringLiteral("&Ret"));

    // Nothing left to delete: the table's refusal is shown as an error.
    const int asked = int(fx.prompts.asked.size());
    fx.answer({vak::mrYes});
    list->btnSletTaelling->click();
    EXPECT_EQ(fx.prompts.asked.size(), asked + 2);
    delete list;
}

TEST_F(RouteListTest, HelpStripShowsTheInstallationsContactLine) {
    // The contact line is written to the ini file before open(), and the label shows it unchanged
    // once the help strip is opened.
    fx.dm->GetIniFile().WriteString(QStringLiteral("SETUP"), QString::fromLatin1(TfrmPktRuteLste::ContactKey),
                                    QStringLiteral("Kontakt Ole Olsen, pkt@example.org"));
    QPointer<TfrmPktRuteLste> list = open();
    EXPECT_EQ(list->btnHjaelp->text(), QStringLiteral(" Hjælp   "));
    // The help panel is hidden until the button is clicked, and it then appears 70 pixels high.
    EXPECT_FALSE(list->HelpPanel->isVisible());
    list->btnHjaelp->click();
    EXPECT_TRUE(list->HelpPanel->isVisible());
    EXPECT_EQ(list->HelpPanel->height(), 70);
    EXPECT_EQ(list->lblHelp->text(), QStringLiteral("Tryk F1 for at få vejledning i brugen af punkttællingsmodulet."));
    EXPECT_EQ(list->lblKontakt->text(), QStringLiteral("Kontakt Ole Olsen, pkt@example.org"));

    // A screenshot is saved only when VAK_SCREENSHOT_DIR is set. The counted route is selected
    // first, so the picture includes its count row.
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        selectRoute(*list, fx.Counted);
        QDir().mkpath(folder);
        list->grab().save(folder + QStringLiteral("/TfrmPktRuteLste.png"));
    }
    delete list;
}

} // namespace
