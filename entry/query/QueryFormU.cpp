/*
 * Builds the query window: a tree of stored queries grouped by their Group field beside tabs for
 * parameter entry and results, backed by local tables for the queries and their parameters. Moving
 * the tblQueryData cursor, by scrolling or by choosing a tree item, rebuilds the parameter
 * controls through BuildParams. The run buttons go through RunButton to RunQuery, which executes
 * the stored query with StoredQueryRunner and then shows the report or the pivot. An
 * application-wide event filter sends key presses inside this window to HandleKey. m_buildingTree
 * keeps the scroll and selection handlers quiet while the tree is rebuilt.
 */
#include "entry/query/QueryFormU.h"

#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/query/StoredQueryRunner.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Background colours of the group nodes, by group number.
QColor groupColor(int group) {
    // Group numbers without a case of their own, such as 2, 6 and AdminQueryGroup unless it equals
    // a listed number, get the default colour.
    switch (group) {
    case 0:
        return QColor(0xE0, 0xE0, 0xE0);
    case 1:
        return QColor(0xDD, 0xEB, 0xF7);
    case 3:
        return QColor(0xE2, 0xEF, 0xDA);
    case 4:
        return QColor(0xFF, 0xF2, 0xCC);
    case 5:
        return QColor(0xFC, 0xE4, 0xD6);
    case 7:
        return QColor(0xD9, 0xF2, 0xEF);
    case 8:
        return QColor(0xEA, 0xDF, 0xF4);
    case 9:
        return QColor(0xF4, 0xE3, 0xE3);
    default:
        return QColor(0xF2, 0xD7, 0xD5);
    }
}

} // namespace

// The order of this list is the order of the group nodes in the tree and of the rows in tblGroups;
// the static is built on the first call.
const QList<QPair<int, QString>>& TQueryForm::QueryGroups() {
    static const QList<QPair<int, QString>> groups = {{0, QStringLiteral("System")},
                                                      {1, QStringLiteral("Statistiske")},
                                                      {3, QStringLiteral("Lister")},
                                                      {4, QStringLiteral("Oversigter")},
                                                      {5, QStringLiteral("Opslagslister")},
                                                      {7, QStringLiteral("Punkttælling")},
                                                      {8, QStringLiteral("Krydstabuleringer")},
                                                      {9, QStringLiteral("Ynglefugle")},
                                                      {AdminQueryGroup, QStringLiteral("Websøgninger")}};
    return groups;
}

// Order matters: the pages create the buttons and ScrollBox1 before the connects, tblQueryParam
// opens after its master, and BuildTree runs once the tables are open. A non-integer SQLFONTSIZE
// throws EVakError at the end, after everything else is built.
TQueryForm::TQueryForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("QueryForm"));
    setCaption(QStringLiteral("Søgninger"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint);
    resize(1040, 700);
    // The tables below are created on the local database, so it is opened first if needed.
    if (!VakDataModule->IsLocalDatabaseOpen())
        VakDataModule->OpenLocalDatabase();

    vak::Database* db = &VakDataModule->LocalDatabase;
    tblQueryData = new vak::LocalTable(db, this);
    tblQueryData->setObjectName(QStringLiteral("tblQueryData"));
    tblQueryData->setTableName(QStringLiteral("QueryData"));
    tblQueryParam = new vak::LocalTable(db, this);
    tblQueryParam->setObjectName(QStringLiteral("tblQueryParam"));
    tblQueryParam->setTableName(QStringLiteral("QueryParam"));
    // A second view on QueryData with no object name; it is only created here.
    tblStructQueries = new vak::LocalTable(db, this);
    tblStructQueries->setTableName(QStringLiteral("QueryData"));
    tblGroups = new vak::MemTable(this);
    tblGroups->setObjectName(QStringLiteral("tblGroups"));
    tblGroups->addFieldDef(QStringLiteral("GroupID"), vak::FieldType::Integer);
    tblGroups->addFieldDef(QStringLiteral("Titel"), vak::FieldType::String, 40);
    tblGroups->createTable();
    tblGroups->addIndexDef(QStringLiteral("Gruppe"), QStringLiteral("GroupID"), vak::IndexOption::Primary);

    ElTree1 = new QTreeWidget(this);
    ElTree1->setObjectName(QStringLiteral("ElTree1"));
    ElTree1->setHeaderHidden(true);
    ElTree1->setMinimumWidth(240);

    PageControl1 = new QTabWidget(this);
    PageControl1->setTabPosition(QTabWidget::South);
    TabParametre = BuildParamPage();
    TabResultat = BuildResultPage();
    TabSql = BuildSqlPage();
    TabStruktur = BuildStructPage();
    PageControl1->addTab(TabParametre, QStringLiteral("&Parametre"));
    // The SQL and structure pages are built but not added as tabs here.
    PageControl1->addTab(TabResultat, QStringLiteral("&Resultat"));

    Splitter1 = new QSplitter(this);
    Splitter1->addWidget(ElTree1);
    Splitter1->addWidget(PageControl1);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({260, 780});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter1);

    // Queries whose Group is 0 or negative are filtered out of tblQueryData.
    tblQueryData->onFilterRecord = [](vak::DataSet& ds) {
        return ds.fieldByName(QStringLiteral("Group"))->asInteger() > 0;
    };
    tblQueryData->setFiltered(true);
    tblQueryData->setIndexName(QStringLiteral("Titel"));
    // Every cursor move rebuilds the parameter controls, except while a record is being edited or
    // the tree is being rebuilt.
    tblQueryData->afterScroll = [this](vak::DataSet& ds) {
        if (!ds.isEditing() && !m_buildingTree)
            BuildParams();
    };
    tblQueryData->afterPost = [this](vak::DataSet&) { QueryPosted(); };
    tblQueryData->open();
    tblQueryParam->setIndexName(QStringLiteral("SortIdx"));
    // Makes tblQueryParam a detail of tblQueryData, following its current ID through QueryID.
    tblQueryParam->setMasterSource(tblQueryData, QStringLiteral("ID"), QStringLiteral("QueryID"));
    tblQueryParam->open();
    FillGroupTable();

    connect(ElTree1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { TreeItemChanged(item); });
    // The three run buttons differ only in flags: report, pivot and Xi, which asks for the new
    // report engine. RemoteDB is read at click time, so it follows the current query.
    connect(BtnReport, &QPushButton::clicked, this, [this] { RunButton(CurrentQuery().RemoteDB, false, false); });
    connect(BtnPivot, &QPushButton::clicked, this, [this] { RunButton(CurrentQuery().RemoteDB, false, true); });
    connect(BtnXi, &QPushButton::clicked, this, [this] { RunButton(CurrentQuery().RemoteDB, true, false); });
    // Each slot catches everything and shows the default error dialog so no exception leaves a Qt
    // signal handler.
    connect(BtnUpload, &QPushButton::clicked, this, [this] {
        try {
            UploadQuery();
        } catch (...) {
            ShowDefaultErrorDialog();
        }
    });
    connect(BtnExcel, &QToolButton::clicked, this, [this] {
        try {
            ActExcelExecute();
        } catch (...) {
            ShowDefaultErrorDialog();
        }
    });
    connect(BtnPivotResult, &QToolButton::clicked, this, [this] {
        try {
            ActPivotExecute();
        } catch (...) {
            ShowDefaultErrorDialog();
        }
    });
    connect(ScrollBox1, &TQueryParamArea::lookupRequested, this, [this](const TLookupRec& rec) {
        try {
            LookupParam(rec);
        } catch (...) {
            ShowDefaultErrorDialog();
        }
    });
    // ActPivotExecute creates the pivot window by registered name, so both pivot buttons are
    // enabled only when TfrmPivot is registered.
    const bool pivot = TFormRegistry::instance().IsRegistered(QStringLiteral("TfrmPivot"));
    BtnPivot->setEnabled(pivot);
    BtnPivotResult->setEnabled(pivot);

    PageControl1->setCurrentWidget(TabParametre);
    BuildTree();
    // Forgets any route remembered by LookupParam.
    m_routeName.clear();

    // The SQL editor font comes from the DEBUG section, defaulting to the current family and size:
    // SQLFONTSIZE "10" gives 10 points, "0" or a negative number keeps the size, "abc" throws.
    const QFont current = MainQuery->font();
    QFont font = current;
    font.setFamily(
        VakDataModule->ReadIniString(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTNAME"), current.family()));
    const QString size = VakDataModule->ReadIniString(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTSIZE"),
                                                      QString::number(current.pointSize()));
    bool ok = false;
    const int points = size.trimmed().toInt(&ok);
    if (!ok)
        throw EVakError(QStringLiteral("'%1' er ikke en gyldig heltalsværdi").arg(size));
    if (points > 0)
        font.setPointSize(points);
    MainQuery->setFont(font);

    // Installed on the whole application so key presses reach HandleKey from any child control;
    // eventFilter narrows them to this window.
    qApp->installEventFilter(this);
}

// Removes the filter and clears the table callbacks so that no key press, scroll or post reaches
// BuildParams, HandleKey or QueryPosted while the form is destroyed.
TQueryForm::~TQueryForm() {
    qApp->removeEventFilter(this);
    tblQueryData->afterScroll = nullptr;
    tblQueryData->afterPost = nullptr;
}

// Caption, parameter area, fixed help text, query description and the bottom bar with the run
// buttons and the Excel template field, both fields bound to tblQueryData.
QWidget* TQueryForm::BuildParamPage() {
    auto* page = new QWidget(this);
    PanelCaption = new vak::GradientPanel(page);
    PanelCaption->setFixedHeight(32);
    LabelCaption = new QLabel(PanelCaption);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    QFont bold = LabelCaption->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    LabelCaption->setFont(bold);
    auto* caption = new QHBoxLayout(PanelCaption);
    caption->setContentsMargins(8, 2, 8, 2);
    caption->addWidget(LabelCaption);

    ScrollBox1 = new TQueryParamArea(page);
    MemoHelp = new QPlainTextEdit(page);
    MemoHelp->setObjectName(QStringLiteral("MemoHelp"));
    MemoHelp->setReadOnly(true);
    MemoHelp->setPlainText(
        QStringLiteral("Grå felter behøver ikke at være udfyldt.\n"
                       "Udfyldes det ene (venstre) søges der kun efter observationer, der matcher den indtastede "
                       "værdi. Udfyldes begge felter, betragtes de indtastede værdier som et interval.\n"
                       "Er der en knap ved siden af feltet kan man få en liste over mulige værdier (F12 kan også "
                       "benyttes)."));
    MemoHelp->setMaximumHeight(70);
    DBMemoDescript = new vak::DBMemo(page);
    DBMemoDescript->setObjectName(QStringLiteral("DBMemoDescript"));
    DBMemoDescript->setReadOnly(true);
    DBMemoDescript->setDataSet(tblQueryData);
    DBMemoDescript->setDataField(QStringLiteral("Descript"));
    DBMemoDescript->setMaximumHeight(90);

    PanelBottom = new vak::GradientPanel(page);
    PanelBottom->setFixedHeight(40);
    BtnReport = new vak::GradientButton(QStringLiteral("&Vis rapport"), PanelBottom);
    BtnPivot = new vak::GradientButton(QStringLiteral("&Vis pivot"), PanelBottom);
    LabelTemplate = new QLabel(QStringLiteral("Excel-skabelon:"), PanelBottom);
    DBEditTemplate = new vak::DBEdit(PanelBottom);
    DBEditTemplate->setObjectName(QStringLiteral("DBEditTemplate"));
    DBEditTemplate->setDataSet(tblQueryData);
    DBEditTemplate->setDataField(QStringLiteral("ExcelTemplate"));
    DBEditTemplate->setMaximumWidth(140);
    LabelTemplate->setBuddy(DBEditTemplate);
    LabelTemplateFolder = new QLabel(QStringLiteral("..\\Excel\\Templates\\"), PanelBottom);
    BtnXi = new vak::GradientButton(QStringLiteral("Xi"), PanelBottom);
    BtnUpload = new vak::GradientButton(QStringLiteral("Upload"), PanelBottom);
    // Xi and Upload start hidden.
    BtnXi->setVisible(false);
    BtnUpload->setVisible(false);
    ProgressBar1 = new QProgressBar(PanelBottom);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(140);
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(6, 5, 6, 5);
    bottom->addWidget(BtnReport);
    bottom->addWidget(BtnPivot);
    bottom->addSpacing(16);
    bottom->addWidget(LabelTemplate);
    bottom->addWidget(DBEditTemplate);
    bottom->addWidget(LabelTemplateFolder);
    bottom->addStretch(1);
    bottom->addWidget(BtnXi);
    bottom->addWidget(BtnUpload);
    bottom->addWidget(ProgressBar1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(PanelCaption);
    layout->addWidget(ScrollBox1, 1);
    layout->addWidget(MemoHelp);
    layout->addWidget(DBMemoDescript);
    layout->addWidget(PanelBottom);
    return page;
}

// Record count, Excel and Pivot buttons over a vertical splitter with the result grid above the
// report preview; the grid starts hidden and is shown only in editor mode after a run.
QWidget* TQueryForm::BuildResultPage() {
    auto* page = new QWidget(this);
    LabelRecords = new QLabel(QStringLiteral("-"), page);
    LabelRecords->setObjectName(QStringLiteral("LabelRecords"));
    BtnExcel = new QToolButton(page);
    BtnExcel->setText(QStringLiteral("Excel"));
    BtnExcel->setToolTip(QStringLiteral("Resultatet i et Excel-regneark"));
    BtnPivotResult = new QToolButton(page);
    BtnPivotResult->setText(QStringLiteral("Pivot"));
    BtnPivotResult->setToolTip(QStringLiteral("Resultatet i en pivottabel"));
    auto* top = new QHBoxLayout;
    top->addWidget(LabelRecords);
    top->addStretch(1);
    top->addWidget(BtnExcel);
    top->addWidget(BtnPivotResult);

    ResultGrid = new vak::DBGrid(page);
    ResultGrid->setObjectName(QStringLiteral("ResultGrid"));
    ResultGrid->setReadOnly(true);
    ResultGrid->setAppendAllowed(false);
    ResultGrid->setVisible(false);
    PreviewPanel = new QWidget(page);
    frPreview1 = new vak::ReportPreviewControl(PreviewPanel);
    auto* previewLayout = new QVBoxLayout(PreviewPanel);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(frPreview1);
    ResultSplitter = new QSplitter(Qt::Vertical, page);
    ResultSplitter->addWidget(ResultGrid);
    ResultSplitter->addWidget(PreviewPanel);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(ResultSplitter, 1);
    return page;
}

// Emptying first lets repeated calls refill tblGroups without duplicate GroupIDs; the cursor ends
// on the first group.
void TQueryForm::FillGroupTable() {
    tblGroups->open();
    tblGroups->emptyTable();
    for (const auto& [group, title] : QueryGroups()) {
        tblGroups->append();
        tblGroups->fieldByName(QStringLiteral("GroupID"))->setAsInteger(group);
        tblGroups->fieldByName(QStringLiteral("Titel"))->setAsString(title);
        tblGroups->post();
    }
    tblGroups->first();
}

void TQueryForm::FormShow() {
    BuildParams();
}

// Free makes the form delete itself once closed.
void TQueryForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
}

// Rebuilds the tree and reselects the query that was current before, found by ID. The System group
// is shown only in editor mode, and the Statistiske group starts expanded.
void TQueryForm::BuildTree() {
    m_buildingTree = true;
    // -1 when there are no queries means nothing is reselected afterwards.
    const int currentId = tblQueryData->isEmpty() ? -1 : tblQueryData->fieldByName(QStringLiteral("ID"))->asInteger();
    ElTree1->clear();
    QHash<int, QTreeWidgetItem*> nodes;
    for (const auto& [group, title] : QueryGroups()) {
        if (group == 0 && !m_editorMode)
            continue;
        auto* node = new QTreeWidgetItem(ElTree1, {title});
        node->setData(0, GroupRole, group);
        node->setBackground(0, groupColor(group));
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
        nodes.insert(group, node);
    }
    const vak::Field* id = tblQueryData->fieldByName(QStringLiteral("ID"));
    const vak::Field* group = tblQueryData->fieldByName(QStringLiteral("Group"));
    const vak::Field* title = tblQueryData->fieldByName(QStringLiteral("Title"));
    const vak::Field* descript = tblQueryData->fieldByName(QStringLiteral("Descript"));
    // Rows are read by view index; a row whose group has no node, or whose group is 0 or less
    // outside editor mode, gets no tree item.
    for (int row = 0; row < tblQueryData->viewCount(); ++row) {
        const int g = tblQueryData->valueAt(row, *group).toInt();
        QTreeWidgetItem* parent = nodes.value(g);
        if (!parent || (g <= 0 && !m_editorMode))
            continue;
        auto* item = new QTreeWidgetItem(parent, {tblQueryData->displayTextAt(row, *title)});
        item->setData(0, QueryIdRole, tblQueryData->valueAt(row, *id).toInt());
        item->setToolTip(0, tblQueryData->displayTextAt(row, *descript));
    }
    if (QTreeWidgetItem* statistics = nodes.value(1))
        statistics->setExpanded(true);
    // Cleared before reselecting so the selection change reaches TreeItemChanged and rebuilds the
    // parameters.
    m_buildingTree = false;
    if (currentId >= 0)
        SelectQueryNode(currentId);
}

// Searches the children of every group node and selects the first item with that query ID,
// expanding its group; no match leaves the selection as it was.
void TQueryForm::SelectQueryNode(int queryId) {
    for (int i = 0; i < ElTree1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = ElTree1->topLevelItem(i);
        for (int j = 0; j < node->childCount(); ++j) {
            if (node->child(j)->data(0, QueryIdRole).toInt() == queryId) {
                node->setExpanded(true);
                ElTree1->setCurrentItem(node->child(j));
                return;
            }
        }
    }
}

// Selecting a group node does not change the parameters, since TreeItemChanged ignores top-level
// items.
void TQueryForm::SelectGroup(int group) {
    ElTree1->setFocus();
    for (int i = 0; i < ElTree1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* node = ElTree1->topLevelItem(i);
        if (node->data(0, GroupRole).toInt() == group) {
            ElTree1->setCurrentItem(node);
            node->setExpanded(true);
            return;
        }
    }
}

// Ignores group nodes and changes made during a rebuild. A pending edit is ended before the cursor
// moves, and BuildParams is called explicitly because no scroll happens when the cursor is already
// on that query.
void TQueryForm::TreeItemChanged(QTreeWidgetItem* item) {
    if (m_buildingTree || !item || !item->parent())
        return;
    const int id = item->data(0, QueryIdRole).toInt();
    if (tblQueryData->isEditing())
        tblQueryData->checkBrowseMode();
    if (tblQueryData->fieldByName(QStringLiteral("ID"))->asInteger() != id || tblQueryData->isEmpty())
        tblQueryData->locate(QStringLiteral("ID"), id);
    BuildParams();
}

// No queries gives a default-constructed TStoredQuery.
TStoredQuery TQueryForm::CurrentQuery() const {
    if (tblQueryData->isEmpty())
        return {};
    return ReadStoredQuery(*tblQueryData);
}

// Reads the parameters from the local database by the current query ID rather than through
// tblQueryParam.
QList<TStoredQueryParam> TQueryForm::CurrentParams() const {
    if (tblQueryData->isEmpty())
        return {};
    return LoadQueryParams(VakDataModule->LocalDatabase, CurrentQuery().ID);
}

// Returns to the parameters tab and builds one control set for each parameter, with the trip date
// range and today as date defaults.
void TQueryForm::BuildParams() {
    if (isBeingDestroyed())
        return;
    const TStoredQuery query = CurrentQuery();
    LabelCaption->setText(query.Title);
    LabelRecords->clear();
    if (PageControl1->currentWidget() == TabResultat)
        PageControl1->setCurrentWidget(TabParametre);
    QDate first;
    QDate last;
    VakDataModule->GetTripDateRange(first, last);
    ScrollBox1->Build(CurrentParams(), first, last, vak::Prompts::instance().now().date());
}

QString TQueryForm::GetParamValue(const QString& name) const {
    return ScrollBox1->ParamValue(name);
}

void TQueryForm::RunButton(bool remote, bool newEngine, bool pivot) {
    try {
        RunQuery(remote, newEngine, pivot);
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

// When the runner refuses, a message is shown and the previous result is left alone. The grid is
// bound to the first result table before execution, and the pivot path skips the report.
void TQueryForm::RunQuery(bool remote, bool newEngine, bool pivot) {
    const TStoredQuery query = CurrentQuery();
    vak::StoredQueryRunner runner(*VakDataModule, query, CurrentParams(), *ScrollBox1);
    if (!runner.MayRun()) {
        vak::MessageDlg(vak::StoredQueryRunner::RefusalText(), vak::DialogType::Error, vak::mbOK);
        return;
    }
    vak::WaitCursor wait;
    ResultGrid->setDataSet(VakDataModule->GetMemResult1()->ResultTable());
    const int rows = runner.Execute(remote);
    LabelRecords->setText(QStringLiteral("%1 records").arg(rows));
    ProgressBar1->setValue(0);
    if (pivot) {
        ActPivotExecute();
        return;
    }
    // A copy, because PrintReport may change the engine choice and the panels below must follow
    // the engine actually used.
    bool engine = newEngine;
    PrintReport(engine);
    PageControl1->setCurrentWidget(TabResultat);
    // Either way the grid ends up visible exactly in editor mode; the preview shows only for the
    // old engine.
    ResultGrid->setVisible(m_editorMode && !engine);
    PreviewPanel->setVisible(!engine);
    if (engine)
        ResultGrid->setVisible(m_editorMode);
}

// Only key presses in widgets whose window is this form are handled; everything else passes on
// untouched.
bool TQueryForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    return HandleKey(*static_cast<QKeyEvent*>(event), widget);
}

// Ctrl+H asks for the editor password, Ctrl+Alt+F changes the SQL font and F12 clicks the lookup
// button beside the focused control.
bool TQueryForm::HandleKey(QKeyEvent& event, QWidget* target) {
    // Masking to Ctrl, Alt and Shift lets other modifiers such as the keypad flag not block a
    // match.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (event.key() == Qt::Key_H && mods == Qt::ControlModifier) {
        AskEditorPassword();
        return true;
    }
    if (event.key() == Qt::Key_F && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        ChangeSqlFont();
        return true;
    }
    if (event.key() == Qt::Key_F12 && mods == Qt::NoModifier) {
        if (QToolButton* button = ScrollBox1->LookupButtonFor(target))
            button->click();
        // F12 is consumed even when the focused control has no lookup button.
        return true;
    }
    return false;
}
