// The query window driven offscreen: the tree, parameter controls, runs, outputs and editor mode.
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "entry/EntryForms.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/query/QueryFormU.h"
#include "entry/query/QuerySpreadsheet.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/export/XlsxReader.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace entrytest;

namespace {

using Row = QVariantMap;

// Builds a QueryParam row that is required and 150 wide. Entries in more replace these defaults,
// because insert overwrites a key, so {"ParamRequired", false} makes the parameter optional.
Row param(int queryId, const QString& name, const QString& caption, int type, int top, int left,
          const QVariantMap& more = {}) {
    Row row{{"QueryID", queryId}, {"ParamName", name},   {"ParamCaption", caption}, {"ParamDataType", type},
            {"ControlTop", top},  {"ControlLeft", left}, {"ControlWidth", 150},     {"ParamRequired", true}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Registers the entry forms, writes the table password setting and fills QueryData with eight
// queries in various groups, along with their QueryParam rows, two routes and two counts. It then
// copies the installed Default layout to the name that query 8 uses and opens the window. Every
// test starts from that open window.
class QueryFormTest : public ::testing::Test {
protected:
    LookupFixture f;
    TQueryForm* form = nullptr;

    QueryFormTest() {
        RegisterEntryForms();
        f.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("TABLE_PASSWORD"), QStringLiteral("hemmelig"));
        vak::Database& db = f.dm->LocalDatabase;
        auto query = [&](int id, int group, const QString& title, const QString& sql, const QVariantMap& more = {}) {
            Row row{{"ID", id},
                    {"Group", group},
                    {"Title", title},
                    {"QueryString", sql},
                    {"Descript", QStringLiteral("Om ") + title}};
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                row.insert(it.key(), it.value());
            db.insertRow(QStringLiteral("QueryData"), row);
        };
        // The clause between the # signs uses TIL, the one parameter of this query that is marked
        // not required.
        query(1, 1, QStringLiteral("Arter i navneorden"),
              QStringLiteral("SELECT ARTNR, ARTNAVN FROM ARTDATA\nWHERE ARTNAVN >= :FRA\n#AND (ARTNAVN <= :TIL)#\n"
                             "ORDER BY ARTNAVN"));
        query(2, 3, QStringLiteral("Ture på en lokalitet"), QStringLiteral("SELECT * FROM turdata WHERE LOKNR = :LOK"));
        // Queries in AdminQueryGroup are refused to a user without administrator rights; see
        // AdministratorsQueriesAreRefusedToOthers.
        query(3, AdminQueryGroup, QStringLiteral("Alle brugere"), QStringLiteral("SELECT * FROM OBSERDATA"));
        query(4, 7, QStringLiteral("Tællinger på en rute"), QStringLiteral("SELECT * FROM PKTTAELLING WHERE 1=1"));
        query(5, 4, QStringLiteral("Antal ture"), QStringLiteral("SELECT COUNT(*) AS N FROM turdata"));
        // The group-0 query is absent from the tree outside editor mode and appears once editor
        // mode is on.
        query(6, 0, QStringLiteral("Systemets søgning"), QStringLiteral("SELECT * FROM SYSTEM"));
        query(7, 9, QStringLiteral("Periode"),
              QStringLiteral("SELECT * FROM turdata WHERE DATO BETWEEN :FRADATO AND :TILDATO"));
        // RepName names Liste, which the copied Liste.frf at the end of the constructor provides.
        query(8, 1, QStringLiteral("Art med nummer"), QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE ARTNR = :ART"),
              {{"RepName", QStringLiteral("Liste")}});
        db.insertRow(QStringLiteral("QueryParam"),
                     param(1, QStringLiteral("FRA"), QStringLiteral("Fra art"), 2, 20, 120,
                           {{"ParamDefault", QStringLiteral("A")}, {"ReportTitleLabel", QStringLiteral("Params")}}));
        db.insertRow(QStringLiteral("QueryParam"),
                     param(1, QStringLiteral("TIL"), QStringLiteral("Til"), 2, 20, 340,
                           {{"ParamRequired", false}, {"ReportTitleLabel", QStringLiteral("-")}}));
        // In the tests below, type 1 gives a spin box, type 2 a line edit and type 3 a date edit.
        // LOK starts at its default, 101.
        db.insertRow(QStringLiteral("QueryParam"),
                     param(2, QStringLiteral("LOK"), QStringLiteral("Lokalitet"), 1, 20, 120,
                           {{"ParamDefault", QStringLiteral("101")},
                            {"ParamLookup", QStringLiteral("LOKALITETDATA")},
                            {"ParamLookupField", QStringLiteral("LOKNR")}}));
        // RUTE and DAG name both a lookup table and a lookup field, so each gets a lookup button.
        // NOTE names only a table, so it gets none.
        db.insertRow(QStringLiteral("QueryParam"), param(4, QStringLiteral("RUTE"), QStringLiteral("Rute"), 2, 20, 120,
                                                         {{"ParamLookup", QStringLiteral("PKTRUTE")},
                                                          {"ParamLookupField", QStringLiteral("RUTENAVN")}}));
        db.insertRow(QStringLiteral("QueryParam"), param(4, QStringLiteral("DAG"), QStringLiteral("Dato"), 2, 50, 120,
                                                         {{"ParamLookup", QStringLiteral("PKTTAELLING")},
                                                          {"ParamLookupField", QStringLiteral("DATO")}}));
        db.insertRow(QStringLiteral("QueryParam"), param(4, QStringLiteral("NOTE"), QStringLiteral("Note"), 2, 80, 120,
                                                         {{"ParamLookup", QStringLiteral("PKTRUTE")}}));
        // The FUNC values decide the default dates. ParameterControlsFollowTheirRows checks which
        // dates they produce with and without trips.
        db.insertRow(QStringLiteral("QueryParam"),
                     param(7, QStringLiteral("FRADATO"), QStringLiteral("Fra"), 3, 20, 120,
                           {{"FUNC", 1}, {"ReportTitleLabel", QStringLiteral("Params")}}));
        db.insertRow(QStringLiteral("QueryParam"),
                     param(7, QStringLiteral("TILDATO"), QStringLiteral("Til"), 3, 20, 340,
                           {{"FUNC", 2}, {"ReportTitleLabel", QStringLiteral("Params")}}));
        db.insertRow(QStringLiteral("QueryParam"), param(8, QStringLiteral("ART"), QStringLiteral("Artnr"), 2, 20, 120,
                                                         {{"ParamLookup", QStringLiteral("ARTDATA")},
                                                          {"ParamLookupField", QStringLiteral("ARTNR")}}));
        db.insertRow(QStringLiteral("PKTRUTE"), {{"RuteID", 1}, {"RuteNavn", QStringLiteral("Rute A")}});
        db.insertRow(QStringLiteral("PKTRUTE"), {{"RuteID", 2}, {"RuteNavn", QStringLiteral("Rute B")}});
        // Both counts belong to route 2 (Rute B), so after that route is chosen the DAG lookup
        // lists both dates.
        for (const QDate& d : {QDate(2023, 5, 20), QDate(2024, 5, 18)})
            db.insertRow(QStringLiteral("PKTTAELLING"), {{"RuteID", 2}, {"Dato", d}});
        QFile::copy(f.folder.file(QStringLiteral("System/Default.frf")),
                    f.folder.file(QStringLiteral("System/Liste.frf")));
        open();
    }

    // Closes the previews and query windows still open at top level, then frees the closed
    // windows, so that no window carries over into the next test.
    ~QueryFormTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<vak::ReportPreviewWindow*>(w) || qobject_cast<TQueryForm*>(w))
                w->close();
        freeClosedWindows();
    }

    void open() {
        // The window is created without a parent. The ASSERT only ends this helper, not the whole
        // test.
        form = qobject_cast<TQueryForm*>(TFormRegistry::instance().Create(QStringLiteral("TQueryForm"), nullptr));
        ASSERT_NE(form, nullptr);
        form->Show();
        QApplication::processEvents();
    }

    // Searches the whole tree for exact text and returns the first match, or nullptr when there is
    // none.
    QTreeWidgetItem* node(const QString& text) {
        const QList<QTreeWidgetItem*> items = form->ElTree1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }

    void pick(const QString& title) {
        QTreeWidgetItem* item = node(title);
        ASSERT_NE(item, nullptr) << title.toStdString();
        // Making an item current is what loads that query's caption, description and parameter
        // controls.
        form->ElTree1->setCurrentItem(item);
    }

    // Finds a parameter control by name and casts it to the requested widget type. The test below
    // finds TIL through "til", so the lookup ignores case.
    template <class W> W* control(const QString& name) { return qobject_cast<W*>(form->ScrollBox1->Control(name)); }

    QStringList groups() {
        QStringList texts;
        for (int i = 0; i < form->ElTree1->topLevelItemCount(); ++i)
            texts << form->ElTree1->topLevelItem(i)->text(0);
        return texts;
    }

    void enterEditorMode() {
        // The password answer is queued before Ctrl+H, because Ctrl+H asks for it immediately.
        f.prompts.inputAnswers.enqueue(QStringLiteral("hemmelig"));
        key(form->ElTree1, Qt::Key_H, Qt::ControlModifier);
        ASSERT_TRUE(form->InEditorMode());
    }

    // Returns the first visible report preview window, so a test must close the current one before
    // it looks for the next.
    vak::ReportPreviewWindow* previewWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<vak::ReportPreviewWindow*>(w); p && p->isVisible())
                return p;
        return nullptr;
    }
};

TEST_F(QueryFormTest, TreeShowsTheGroupsAndTheirQueries) {
    EXPECT_EQ(form->Caption(), QStringLiteral("Søgninger"));
    EXPECT_EQ(groups(), (QStringList{"Statistiske", "Lister", "Oversigter", "Opslagslister", "Punkttælling",
                                     "Krydstabuleringer", "Ynglefugle", "Websøgninger"}));
    EXPECT_TRUE(node(QStringLiteral("Statistiske"))->isExpanded());
    EXPECT_EQ(node(QStringLiteral("Statistiske"))->childCount(), 2);
    EXPECT_EQ(node(QStringLiteral("Alle brugere"))->parent()->text(0), QStringLiteral("Websøgninger"));
    EXPECT_EQ(node(QStringLiteral("Systemets søgning")), nullptr);
    EXPECT_EQ(node(QStringLiteral("Ture på en lokalitet"))->toolTip(0), QStringLiteral("Om Ture på en lokalitet"));
    EXPECT_EQ(form->PageControl1->count(), 2);
    EXPECT_EQ(form->PageControl1->tabText(0), QStringLiteral("&Parametre"));
    EXPECT_EQ(form->PageControl1->tabText(1), QStringLiteral("&Resultat"));

    // Group 7 holds the "Tællinger på en rute" query, so its node becomes current. For group 2,
    // nothing in the tree is selected and the current item stays the same.
    form->SelectGroup(7);
    EXPECT_EQ(form->ElTree1->currentItem()->text(0), QStringLiteral("Punkttælling"));
    form->SelectGroup(2);
    EXPECT_EQ(form->ElTree1->currentItem()->text(0), QStringLiteral("Punkttælling")) << "no node: nothing happens";
}

TEST_F(QueryFormTest, ParameterControlsFollowTheirRows) {
    pick(QStringLiteral("Arter i navneorden"));
    EXPECT_EQ(form->LabelCaption->text(), QStringLiteral("Arter i navneorden"));
    EXPECT_EQ(form->DBMemoDescript->toPlainText(), QStringLiteral("Om Arter i navneorden"));
    auto* from = control<QLineEdit>(QStringLiteral("FRA"));
    auto* to = control<QLineEdit>(QStringLiteral("til"));
    ASSERT_TRUE(from && to);
    EXPECT_EQ(from->text(), QStringLiteral("A"));
    EXPECT_EQ(from->geometry().topLeft(), QPoint(120, 20));
    EXPECT_EQ(from->width(), 150);
    // TIL is marked not required, so its base colour is silver. FRA is required and keeps a
    // different colour.
    EXPECT_EQ(to->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0)) << "not required: silver";
    EXPECT_NE(from->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    auto* label = form->ScrollBox1->Box()->findChild<QLabel*>(QStringLiteral("LabelFRA"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("&Fra art"));
    EXPECT_EQ(label->buddy(), from);
    // geometry().right() is the last pixel inside the label, so right() + 1 is its outer edge.
    // That edge sits 5 pixels left of the control's x of 120.
    EXPECT_EQ(label->geometry().right() + 1, 120 - 5);
    EXPECT_EQ(form->ScrollBox1->LookupButtonCount(), 0);

    pick(QStringLiteral("Antal ture"));
    auto* none = form->ScrollBox1->Box()->findChild<QLabel*>(QStringLiteral("NoParams"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("- Denne søgning har ingen parametre -"));
    EXPECT_EQ(form->ScrollBox1->Control(QStringLiteral("FRA")), nullptr);

    pick(QStringLiteral("Periode"));
    // The two default dates are derived from the trips table. The text form is dd-MM-yyyy.
    EXPECT_EQ(control<QDateEdit>(QStringLiteral("FRADATO"))->date(), QDate(2024, 5, 1));
    EXPECT_EQ(control<QDateEdit>(QStringLiteral("TILDATO"))->date(), QDate(2024, 5, 3));
    EXPECT_EQ(form->GetParamValue(QStringLiteral("TILDATO")), QStringLiteral("03-05-2024"));
    f.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM ") + f.dm->QuotedTableName(tkTurData));
    // Picking another query and then coming back rebuilds the controls, so the default dates are
    // worked out again after the trips were deleted.
    pick(QStringLiteral("Antal ture"));
    pick(QStringLiteral("Periode"));
    // With no trips left, TILDATO falls back to today's date, which this test expects to be 15
    // June 2024.
    EXPECT_EQ(control<QDateEdit>(QStringLiteral("TILDATO"))->date(), QDate(2024, 6, 15)) << "no trips: today";
}

TEST_F(QueryFormTest, AFromDateTypedWholeIsTaken) {
    pick(QStringLiteral("Periode"));
    auto* from = control<QDateEdit>(QStringLiteral("FRADATO"));
    ASSERT_NE(from, nullptr);
    QApplication::setActiveWindow(form);
    from->setFocus();
    // Home puts the cursor in the first section, so the typed digits replace the whole date.
    key(from, Qt::Key_Home);
    typeText(from, QStringLiteral("01-01-2024"));
    EXPECT_EQ(from->date(), QDate(2024, 1, 1));
    EXPECT_EQ(form->GetParamValue(QStringLiteral("FRADATO")), QStringLiteral("01-01-2024"));

    key(from, Qt::Key_Home);
    // With the separators left out, the digits still read as 30-02-2024. That date does not exist,
    // so the previous date stays and a message is shown.
    typeText(from, QStringLiteral("30022024"));
    QApplication::processEvents();
    EXPECT_EQ(from->date(), QDate(2024, 1, 1)) << "a date that does not exist is refused";
    EXPECT_EQ(f.prompts.lastText(), QStringLiteral("30-02-2024 er ikke en gyldig dato. Skriv datoen som dd-mm-åååå."));
}

TEST_F(QueryFormTest, RunShowsTheResultInTheGridAndTheReport) {
    // Editor mode comes first because the result grid is checked here, and for the older layout
    // the grid shows only in editor mode.
    enterEditorMode();
    pick(QStringLiteral("Arter i navneorden"));
    auto* from = control<QLineEdit>(QStringLiteral("FRA"));
    // The field is cleared first, because it starts with the default value.
    from->clear();
    typeText(from, QStringLiteral("Grå"));
    typeText(control<QLineEdit>(QStringLiteral("TIL")), QStringLiteral("Gråz"));
    form->BtnReport->click();

    EXPECT_EQ(form->PageControl1->currentWidget(), form->TabResultat);
    EXPECT_TRUE(form->LabelRecords->text().endsWith(QStringLiteral(" records")));
    vak::DataSet* shownRows = form->ResultGrid->dataSet();
    ASSERT_NE(shownRows, nullptr);
    EXPECT_TRUE(form->ResultGrid->isVisibleTo(form));
    // FRA "Grå" and TIL "Gråz" bound the names, giving the three species in name order.
    EXPECT_EQ(shown(*shownRows, QStringLiteral("ARTNAVN")),
              (QStringList{"Gråand", "Grågås", "Gråstrubet Lappedykker"}));
    EXPECT_EQ(form->LabelRecords->text(), QStringLiteral("3 records"));
    EXPECT_EQ(form->ResultGrid->model()->rowCount(), 3);

    vak::ReportPreviewWindow* preview = previewWindow();
    ASSERT_NE(preview, nullptr) << "Default.fr3: the newer engine's preview window";
    const QStringList texts = preview->document().pages[0].texts();
    EXPECT_EQ(texts.first(), QStringLiteral("Arter i navneorden"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Grå"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Grågås")));
}

TEST_F(QueryFormTest, TheReportShowsThePeriodOnce) {
    // Both dates name the layout's memo "Params": it holds the period, once.
    pick(QStringLiteral("Periode"));
    form->BtnReport->click();

    vak::ReportPreviewWindow* preview = previewWindow();
    ASSERT_NE(preview, nullptr);
    const QStringList texts = preview->document().pages[0].texts();
    EXPECT_EQ(texts.first(), QStringLiteral("Periode"));
    QStringList period;
    // Gathers every text that holds both dates; the layout must produce exactly one.
    for (const QString& text : texts)
        if (text.contains(QStringLiteral("01-05-2024")) && text.contains(QStringLiteral("03-05-2024")))
            period << text;
    EXPECT_EQ(period, QStringList{QStringLiteral("01-05-2024 - 03-05-2024")}) << texts.join('|').toStdString();
}

TEST_F(QueryFormTest, AnOlderLayoutShowsOnTheResultPageAndTheGridOnlyInEditorMode) {
    pick(QStringLiteral("Art med nummer"));
    auto* art = control<QLineEdit>(QStringLiteral("ART"));
    typeText(art, QStringLiteral("720"));
    form->BtnReport->click();
    // After the run the box shows the species number padded with zeros: 720 becomes 00720.
    EXPECT_EQ(art->text(), QStringLiteral("00720")) << "the padded species number is shown";
    EXPECT_EQ(form->LabelRecords->text(), QStringLiteral("1 records"));
    // The older layout opens no separate window; its pages appear in PreviewPanel on the result
    // page, and the grid is hidden outside editor mode.
    EXPECT_EQ(previewWindow(), nullptr);
    EXPECT_TRUE(form->PreviewPanel->isVisibleTo(form));
    EXPECT_FALSE(form->ResultGrid->isVisibleTo(form));
    EXPECT_TRUE(form->frPreview1->document().allText().contains(QStringLiteral("Skarv")));
}

TEST_F(QueryFormTest, AdministratorsQueriesAreRefusedToOthers) {
    // A permitted query runs first, so there is a result (N = 3) that must survive the refusal.
    pick(QStringLiteral("Antal ture"));
    form->BtnReport->click();
    EXPECT_EQ(form->LabelRecords->text(), QStringLiteral("1 records"));
    pick(QStringLiteral("Alle brugere"));
    form->BtnReport->click();
    EXPECT_EQ(f.prompts.lastText(),
              QStringLiteral("Disse søgninger må kun benyttes af brugere med administrator-rettigheder!"));
    EXPECT_EQ(f.prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(shown(*f.dm->GetMemResult1()->ResultTable(), QStringLiteral("N")), QStringList{"3"})
        << "the previous result stays";
}

TEST_F(QueryFormTest, LookupButtonsAndF12) {
    pick(QStringLiteral("Ture på en lokalitet"));
    auto* lok = control<QSpinBox>(QStringLiteral("LOK"));
    ASSERT_NE(lok, nullptr);
    EXPECT_EQ(lok->value(), 101);
    QToolButton* button = form->ScrollBox1->LookupButtonFor(lok);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Vælg..."));
    // The button sits 5 pixels right of the spin box's outer edge.
    EXPECT_EQ(button->x(), lok->geometry().right() + 1 + 5);

    pick(QStringLiteral("Tællinger på en rute"));
    auto* route = control<QLineEdit>(QStringLiteral("RUTE"));
    auto* day = control<QLineEdit>(QStringLiteral("DAG"));
    auto* note = control<QLineEdit>(QStringLiteral("NOTE"));
    EXPECT_EQ(form->ScrollBox1->LookupButtonFor(note), nullptr) << "no key field: no button";
    note->setFocus();
    // NOTE has no lookup field, so F12 opens nothing here and no whileModal step is consumed.
    key(note, Qt::Key_F12); // nothing happens

    // A count lookup before any route lookup lists the whole count table.
    int listed = 0;
    // This step is registered before F12, which opens the lookup modally. Closing the window
    // returns control to the test.
    whileModal([&] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        listed = lookup->ShownData()->recordCount();
        lookup->close();
    });
    day->setFocus();
    key(day, Qt::Key_F12);
    EXPECT_EQ(listed, 3);

    whileModal([&] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        // Locate moves to Rute B, and Select takes that row. The route box then shows its
        // RUTENAVN.
        lookup->ShownData()->locate(QStringLiteral("RUTENAVN"), QStringLiteral("Rute B"));
        lookup->Select();
    });
    form->ScrollBox1->LookupButtonFor(route)->click();
    EXPECT_EQ(route->text(), QStringLiteral("Rute B"));
    EXPECT_EQ(form->RouteName(), QStringLiteral("Rute B"));

    QStringList dates;
    // With Rute B chosen, the DAG lookup lists only route 2's two dates. Select without moving
    // takes the first, 20-05-2023.
    whileModal([&] {
        auto* lookup = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
        ASSERT_NE(lookup, nullptr);
        dates = shown(*lookup->ShownData(), QStringLiteral("DATO"));
        lookup->Select();
    });
    form->ScrollBox1->LookupButtonFor(day)->click();
    EXPECT_EQ(dates, (QStringList{"20-05-2023", "18-05-2024"}));
    EXPECT_EQ(day->text(), QStringLiteral("20-05-2023"));
}

TEST_F(QueryFormTest, SpreadsheetOutputFillsTheTemplateAndOpensTheWorkbook) {
    pick(QStringLiteral("Arter i navneorden"));
    auto* to = control<QLineEdit>(QStringLiteral("TIL"));
    typeText(to, QStringLiteral("Gravand"));
    form->BtnReport->click();
    // The workbook is named after the clock: 2024-06-15 12:30:05 becomes
    // Excel/20240615123005.xlsx.
    f.prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 30, 5));
    form->BtnExcel->click();

    const QString written = f.folder.file(QStringLiteral("Excel/20240615123005.xlsx"));
    ASSERT_FALSE(f.prompts.openedUrls.isEmpty());
    EXPECT_EQ(f.prompts.openedUrls.last().toLocalFile(), written);
    const QList<vak::XlsxSheet> sheets = vak::XlsxReader::read(written);
    ASSERT_EQ(sheets.size(), 1) << "the installed Default template";
    const vak::XlsxSheet& sheet = sheets[0];
    // Row 0 holds the title, row 1 the date as dd.MM.yyyy, row 2 the parameter line and row 4 the
    // field names. Data starts at row 5.
    EXPECT_EQ(sheet.value(0, 0), QVariant(QStringLiteral("Arter i navneorden")));
    EXPECT_EQ(sheet.value(1, 0), QVariant(QStringLiteral("15.06.2024")));
    EXPECT_EQ(sheet.value(2, 0), QVariant(QStringLiteral(" Fra art A Til Gravand")));
    EXPECT_EQ(sheet.value(4, 0), QVariant(QStringLiteral("ARTNR")));
    EXPECT_EQ(sheet.value(4, 1), QVariant(QStringLiteral("ARTNAVN")));
    QStringList names;
    // Reads column 1 from row 5 down to the first empty cell.
    for (int row = 5; sheet.cells.contains({row, 1}); ++row)
        names << sheet.value(row, 1).toString();
    EXPECT_EQ(names, shown(*f.dm->GetMemResult1()->ResultTable(), QStringLiteral("ARTNAVN")));
    EXPECT_FALSE(names.isEmpty());

    // A template the query names but the installation lacks: the error, no workbook, no opening.
    form->tblQueryData->edit();
    form->tblQueryData->fieldByName(QStringLiteral("ExcelTemplate"))->setAsString(QStringLiteral("Mangler"));
    form->tblQueryData->post();
    // The clock moves on by one second, so a workbook from this run would have had its own name,
    // the one checked as missing below.
    f.prompts.clock = f.prompts.clock.addSecs(1);
    const int opened = f.prompts.openedUrls.size();
    form->BtnExcel->click();
    EXPECT_TRUE(f.prompts.lastText().contains(QStringLiteral("Mangler.xlsx"))) << f.prompts.lastText().toStdString();
    EXPECT_EQ(f.prompts.openedUrls.size(), opened);
    EXPECT_FALSE(QFile::exists(f.folder.file(QStringLiteral("Excel/20240615123006.xlsx"))));
    // The result table's controls must be enabled again even though the export failed.
    EXPECT_FALSE(f.dm->GetMemResult1()->ResultTable()->controlsDisabled()) << "enabled again";
}

TEST(QuerySpreadsheet, ParamsLineSpacing) {
    auto p = [](const char* caption, const char* label) {
        TStoredQueryParam param;
        param.ParamCaption = QString::fromUtf8(caption);
        param.ReportTitleLabel = QString::fromUtf8(label);
        return param;
    };
    auto value = [](const TStoredQueryParam& param) { return param.ParamCaption.toLower(); };
    // Two labelled parameters are joined with a wide gap. A "-" label joins them with a single
    // space. A parameter with an empty label is left out, so one unlabelled parameter alone gives
    // an empty string.
    EXPECT_EQ(vak::QuerySpreadsheet::ParamsLine({p("Fra", "L1"), p("Til", "L2")}, value),
              QStringLiteral(" Fra fra      Til til"));
    EXPECT_EQ(vak::QuerySpreadsheet::ParamsLine({p("Fra", "L1"), p("Til", "-")}, value),
              QStringLiteral(" Fra fra Til til"));
    EXPECT_EQ(vak::QuerySpreadsheet::ParamsLine({p("Fra", ""), p("Til", "L2")}, value), QStringLiteral(" Til til"));
    EXPECT_EQ(vak::QuerySpreadsheet::ParamsLine({p("Fra", "")}, value), QString());
}

TEST_F(QueryFormTest, EditorModeNeedsThePassword) {
    // A wrong answer leaves editor mode off and the two user tabs in place.
    f.prompts.inputAnswers.enqueue(QStringLiteral("forkert"));
    key(form->ElTree1, Qt::Key_H, Qt::ControlModifier);
    EXPECT_FALSE(form->InEditorMode());
    EXPECT_EQ(form->PageControl1->count(), 2);
    EXPECT_EQ(f.prompts.asked.last().kind, QStringLiteral("input"));
    EXPECT_EQ(f.prompts.asked.last().text, QStringLiteral("Indtast password"));

    enterEditorMode();
    EXPECT_EQ(form->PageControl1->count(), 4);
    EXPECT_EQ(form->PageControl1->tabText(2), QStringLiteral("SQL mm."));
    EXPECT_EQ(form->PageControl1->tabText(3), QStringLiteral("Database struktur"));
    EXPECT_EQ(groups().first(), QStringLiteral("System"));
    EXPECT_NE(node(QStringLiteral("Systemets søgning")), nullptr);
    EXPECT_TRUE(form->BtnXi->isVisibleTo(form));
    EXPECT_TRUE(form->BtnUpload->isVisibleTo(form));
}

TEST_F(QueryFormTest, EditorMakesQueriesAndTheirParameters) {
    enterEditorMode();
    f.prompts.inputAnswers.enqueue(QStringLiteral("Min søgning"));
    // The new query goes into the group that is current in tblGroups. Group 5 is Opslagslister,
    // and the new ID is 9, one past the eight queries from the fixture.
    form->tblGroups->locate(QStringLiteral("GroupID"), 5);
    form->BtnNew->click();
    QTreeWidgetItem* made = node(QStringLiteral("Min søgning"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->parent()->text(0), QStringLiteral("Opslagslister"));
    EXPECT_EQ(made->data(0, TQueryForm::QueryIdRole).toInt(), 9);
    EXPECT_EQ(form->ElTree1->currentItem(), made);

    form->PageControl1->setCurrentWidget(form->TabSql);
    form->tblQueryData->edit();
    form->MainQuery->setPlainText(
        QStringLiteral("SELECT * FROM ARTDATA WHERE ARTNR >= :FRA AND ARTNR <= :TIL OR ARTNR = :FRA"));
    // updateRecord writes the memo's text into the record; post then stores it.
    ASSERT_TRUE(form->MainQuery->updateRecord());
    form->tblQueryData->post();
    // The Yes answer is queued for the confirmation that BtnCreateParams asks.
    f.prompts.messageAnswers.enqueue(vak::mrYes);
    form->BtnCreateParams->click();
    EXPECT_EQ(f.prompts.asked.last().text, QStringLiteral("Skal alle parametre fra SQL´en oprettes"));
    // FRA occurs twice in the SQL but yields one row, so the two names give two parameters.
    EXPECT_EQ(f.count(QStringLiteral("QueryParam"), QStringLiteral("QueryID = 9")), 2);
    EXPECT_EQ(
        f.value(QStringLiteral("SELECT ControlTop FROM QueryParam WHERE ParamName = 'TIL' AND QueryID = 9")).toInt(),
        80);
    // Place, width and "required" are left for the editor to set.
    EXPECT_EQ(f.value(QStringLiteral("SELECT COUNT(*) FROM QueryParam WHERE QueryID = 9 AND ControlLeft IS NULL AND "
                                     "ControlWidth IS NULL AND ParamRequired IS NULL"))
                  .toInt(),
              2);
    // The new parameters are loaded into the controls at once, without the query having to be
    // picked again.
    EXPECT_NE(form->ScrollBox1->Control(QStringLiteral("TIL")), nullptr);
}

TEST_F(QueryFormTest, StructurePageListsATablesFields) {
    enterEditorMode();
    form->PageControl1->setCurrentWidget(form->TabStruktur);
    QApplication::processEvents();
    auto doubleClick = [&](const QString& table) {
        const QList<QListWidgetItem*> items = form->TableList->findItems(table, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        const QRect at = form->TableList->visualItemRect(items.first());
        // A double click as the mouse makes it: press, release, then the double click.
        QTest::mouseClick(form->TableList->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(form->TableList->viewport(), Qt::LeftButton, {}, at.center());
    };
    doubleClick(QStringLiteral("ARTDATA"));
    EXPECT_TRUE(f.prompts.lastText().split('\n').contains(QStringLiteral("ARTNR")))
        << f.prompts.lastText().toStdString();
    // TURDATA must list TURID, a field of the trips table in the active database.
    doubleClick(QStringLiteral("TURDATA"));
    EXPECT_TRUE(f.prompts.lastText().split('\n').contains(QStringLiteral("TURID"))) << "the active database's trips";
}

TEST_F(QueryFormTest, SqlEditorFontComesFromAndGoesToTheSettings) {
    // The font is read from the settings when the window is created, so the window is closed,
    // freed and opened again after the settings are written.
    form->close();
    freeClosedWindows();
    f.folder.writeSetting(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTNAME"), QStringLiteral("DejaVu Sans Mono"));
    f.folder.writeSetting(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTSIZE"), QStringLiteral("13"));
    open();
    EXPECT_EQ(form->MainQuery->font().family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(form->MainQuery->font().pointSize(), 13);

    const auto saved = TQueryForm::FontChooser();
    // The chooser is replaced by one that sets the size to 17 and reports success. The original is
    // restored right after Ctrl+Alt+F.
    TQueryForm::FontChooser() = [](QFont& font, QWidget*) {
        font.setPointSize(17);
        return true;
    };
    key(form->ElTree1, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    TQueryForm::FontChooser() = saved;
    EXPECT_EQ(f.folder.readSetting(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTSIZE")), QStringLiteral("17"));

    form->close();
    freeClosedWindows();
    // A size that is not a number makes creating the window throw. The windows are freed again
    // afterwards.
    f.folder.writeSetting(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTSIZE"), QStringLiteral("stor"));
    EXPECT_ANY_THROW(TFormRegistry::instance().Create(QStringLiteral("TQueryForm"), nullptr));
    freeClosedWindows();
}

TEST_F(QueryFormTest, PivotFieldMenuListsTheResultsFields) {
    enterEditorMode();
    pick(QStringLiteral("Arter i navneorden"));
    form->BtnReport->click();
    vak::DBEdit* x1 = form->PivotEdits.first();
    form->PageControl1->setCurrentWidget(form->TabSql);
    // The menu is filled as the right click does it; choosing an item fills the box.
    QList<QAction*> actions;
    // The zero-delay timer runs while the context menu is open. It records the actions, triggers
    // ARTNAVN and closes the menu.
    QTimer::singleShot(0, [&] {
        actions = form->PivotMenu->actions();
        for (QAction* a : actions)
            if (a->text() == QStringLiteral("ARTNAVN"))
                a->trigger();
        form->PivotMenu->close();
    });
    emit x1->customContextMenuRequested(QPoint(2, 2));
    // The menu holds a caption, a separator, and then the result fields in field order.
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral(">>  Vælg et felt  <<"));
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("ARTNR"));
    // Choosing a field puts tblQueryData into edit and writes PIVOT_X1. cancel drops that edit so
    // nothing is stored.
    EXPECT_TRUE(form->tblQueryData->isEditing());
    EXPECT_EQ(form->tblQueryData->fieldByName(QStringLiteral("PIVOT_X1"))->asString(), QStringLiteral("ARTNAVN"));
    form->tblQueryData->cancel();
}

} // namespace

namespace {

// Pictures of the query window and a report page, written when VAK_SCREENSHOT_DIR names a folder.
TEST_F(QueryFormTest, Screens) {
    const QString folder = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "VAK_SCREENSHOT_DIR not set";
    // Pending events are processed before each grab, so the window is laid out and painted.
    auto save = [&](QWidget* w, const QString& name) {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(folder).filePath(name)));
    };
    form->resize(1100, 640);
    pick(QStringLiteral("Tællinger på en rute"));
    save(form, QStringLiteral("query-window.png"));

    pick(QStringLiteral("Arter i navneorden"));
    form->BtnReport->click();
    vak::ReportPreviewWindow* preview = previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->document().renderPage(0, 110).save(QDir(folder).filePath(QStringLiteral("report-page.png"))));
    save(preview, QStringLiteral("report-preview.png"));
    // The first preview is closed, because previewWindow returns the first visible one and would
    // otherwise find it again.
    preview->close();
    pick(QStringLiteral("Periode"));
    form->BtnReport->click();
    preview = previewWindow();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(
        preview->document().renderPage(0, 110).save(QDir(folder).filePath(QStringLiteral("report-period-page.png"))));

    // Editor mode is entered last, because it adds tabs and the System group to the window.
    enterEditorMode();
    pick(QStringLiteral("Arter i navneorden"));
    form->PageControl1->setCurrentWidget(form->TabSql);
    save(form, QStringLiteral("query-window-editor.png"));
}

} // namespace
