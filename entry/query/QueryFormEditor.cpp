// The query window's editor mode: the pages "SQL mm." and "Database struktur" and their commands.
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/RecordNavigator.h"
#include "entry/query/QueryFormU.h"
#include "entry/query/QueryServerLink.h"
#include "entry/query/SqlHighlighter.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"

#include <QFontDatabase>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The height of the collapsed editor panel. ToggleEditorPanel also reads it to tell whether the
// panel is collapsed.
constexpr int kCollapsedHeight = 17;

// The tables offered on the structure page; ShowTableFields ignores any other name.
const QStringList kStructTables = {"TURDATA", "FUGLEDATA", "ARTDATA", "OBSERDATA", "LOKALITETDATA", "ADF",
                                   "ALDER",   "DRAGT",     "METODE",  "PENTADE",   "DECADE",        "MD"};

// Creates a control named "DB" plus the field name and binds it to that field of the dataset.
template <class Control> Control* bound(QWidget* parent, vak::DataSet* ds, const QString& field) {
    auto* control = new Control(parent);
    control->setObjectName(QStringLiteral("DB") + field);
    control->setDataSet(ds);
    control->setDataField(field);
    return control;
}

// Any exception from a button action ends in the default error dialog and does not leave the slot.
void runGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

// QUERYEDITOR_PASSWORD, falling back to TABLE_PASSWORD, then to an empty text.
QString editorPassword() {
    return VakDataModule->ReadIniString(
        QStringLiteral("SYSTEM"), QStringLiteral("QUERYEDITOR_PASSWORD"),
        VakDataModule->ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("TABLE_PASSWORD"), QString()));
}

} // namespace

// A replaceable function, returned by reference. The default one updates the font and returns true
// only when the dialog is accepted; ChangeSqlFont calls through it.
std::function<bool(QFont&, QWidget*)>& TQueryForm::FontChooser() {
    static std::function<bool(QFont&, QWidget*)> chooser = [](QFont& font, QWidget* parent) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, parent);
        if (ok)
            font = chosen;
        return ok;
    };
    return chooser;
}

QWidget* TQueryForm::BuildSqlPage() {
    auto* page = new QWidget(this);
    EditorPanel = new QWidget(page);
    EditorPanel->setObjectName(QStringLiteral("EditorPanel"));

    Navigator = new vak::RecordNavigator(EditorPanel);
    Navigator->setDataSet(tblQueryData);
    // Rows are only added through BtnNew, so that NewQuery fills in ID, group and title.
    Navigator->button(vak::RecordNavigator::Insert)->setVisible(false);
    BtnNew = new vak::GradientButton(QStringLiteral("+"), EditorPanel);
    BtnNew->setToolTip(QStringLiteral("Ny søgning"));
    BtnCollapse = new QToolButton(EditorPanel);
    BtnCollapse->setText(QStringLiteral("^"));
    BtnCollapse->setFixedHeight(kCollapsedHeight);
    auto* top = new QHBoxLayout;
    top->addWidget(Navigator);
    top->addWidget(BtnNew);
    top->addStretch(1);
    top->addWidget(BtnCollapse);

    DBEditTitle = bound<vak::DBEdit>(EditorPanel, tblQueryData, QStringLiteral("Title"));
    DBEditGroup = bound<vak::DBEdit>(EditorPanel, tblQueryData, QStringLiteral("Group"));
    DBEditRepName = bound<vak::DBEdit>(EditorPanel, tblQueryData, QStringLiteral("RepName"));
    DBComboPaper = bound<vak::DBComboBox>(EditorPanel, tblQueryData, QStringLiteral("RepPaperFormat"));
    DBComboPaper->setItems({QStringLiteral("A5"), QStringLiteral("A4"), QStringLiteral("A3")});
    DBCheckPortrait = bound<vak::DBCheckBox>(EditorPanel, tblQueryData, QStringLiteral("RepOrientationPortrait"));
    DBCheckRemote = bound<vak::DBCheckBox>(EditorPanel, tblQueryData, QStringLiteral("RemoteDB"));
    DBCheckUserDefined = bound<vak::DBCheckBox>(EditorPanel, tblQueryData, QStringLiteral("UserDefined"));
    DBCheckUserDefined->setText(QStringLiteral("UserDefined"));
    auto* fields = new QGridLayout;
    // Labels take the even grid columns and controls the odd ones: column 1 puts its pair in grid
    // columns 2 and 3.
    auto addRow = [&](int row, int column, const QString& caption, QWidget* control) {
        auto* label = new QLabel(caption, EditorPanel);
        label->setBuddy(control);
        fields->addWidget(label, row, column * 2);
        fields->addWidget(control, row, column * 2 + 1);
    };
    DBEditTitle->setMinimumWidth(260);
    fields->setColumnStretch(1, 1);
    addRow(0, 0, QStringLiteral("Titel:"), DBEditTitle);
    addRow(1, 0, QStringLiteral("Gruppe:"), DBEditGroup);
    addRow(2, 0, QStringLiteral("Rap. filnavn:"), DBEditRepName);
    addRow(3, 0, QStringLiteral("Rap. sideformat:"), DBComboPaper);
    addRow(0, 1, QStringLiteral("Stående:"), DBCheckPortrait);
    addRow(1, 1, QStringLiteral("WebSøgning:"), DBCheckRemote);
    // The check box has no label and sits under the second pair's controls, in grid column 3.
    fields->addWidget(DBCheckUserDefined, 2, 3);

    auto* codes = new QGroupBox(EditorPanel);
    auto* codeLayout = new QGridLayout(codes);
    int i = 0;
    for (const QString& field : QStringList{"QCODE", "SUBQA", "SUBQB", "SUBQC", "SUBQD", "SUBQE"}) {
        auto* edit = bound<vak::DBEdit>(codes, tblQueryData, field);
        edit->setMaximumWidth(60);
        // Three to a row, as the pivot fields, so the panel stays narrow at larger fonts.
        codeLayout->addWidget(new QLabel(field, codes), i / 3 * 2, i % 3);
        // Field i goes to grid column i % 3, with its label in row i / 3 * 2 and its edit in the
        // row below: SUBQB (i = 4) has its label in row 2 and its edit in row 3, column 1. BtnWeb
        // at (3, 3) then sits to the right of the last edit.
        codeLayout->addWidget(edit, i / 3 * 2 + 1, i % 3);
        CodeEdits << edit;
        ++i;
    }
    BtnWeb = new QToolButton(codes);
    BtnWeb->setText(QStringLiteral("Web"));
    BtnWeb->setToolTip(QStringLiteral("Opdater på web"));
    codeLayout->addWidget(BtnWeb, 3, 3);

    PivotMenu = new QMenu(this);
    auto* pivot = new QGroupBox(QStringLiteral("Pivot"), EditorPanel);
    auto* pivotLayout = new QGridLayout(pivot);
    i = 0;
    for (const QString& field : QStringList{"PIVOT_X1", "PIVOT_X2", "PIVOT_Y1", "PIVOT_Y2", "PIVOT_VALUE"}) {
        auto* edit = bound<vak::DBEdit>(pivot, tblQueryData, field);
        edit->setContextMenuPolicy(Qt::CustomContextMenu);
        // Wide enough for the field's caption plus 12 pixels, and never under 100.
        edit->setMaximumWidth(std::max(100, edit->fontMetrics().horizontalAdvance(field) + 12));
        // Each right click rebuilds the menu for this edit before showing it at the click point.
        // The four axis fields (i below 4) take the focus first; PIVOT_VALUE does not.
        connect(edit, &QWidget::customContextMenuRequested, this, [this, edit, i](const QPoint& at) {
            if (i < 4)
                edit->setFocus();
            FillPivotMenu(edit);
            PivotMenu->exec(edit->mapToGlobal(at));
        });
        pivotLayout->addWidget(new QLabel(field, pivot), i / 3 * 2, i % 3);
        pivotLayout->addWidget(edit, i / 3 * 2 + 1, i % 3);
        PivotEdits << edit;
        ++i;
    }

    ParamGrid = new vak::DBGrid(EditorPanel);
    ParamGrid->setObjectName(QStringLiteral("ParamGrid"));
    ParamGrid->setDataSet(tblQueryParam);
    ParamGrid->setMinimumHeight(120);
    auto* paramFields = new QGridLayout;
    int row = 0;
    // Each call adds one row of caption and control; row counts the rows.
    auto addParamRow = [&](const QString& caption, QWidget* control) {
        paramFields->addWidget(new QLabel(caption, EditorPanel), row, 0);
        paramFields->addWidget(control, row, 1);
        ++row;
    };
    addParamRow(QStringLiteral("RepLabel:"),
                bound<vak::DBEdit>(EditorPanel, tblQueryParam, QStringLiteral("ReportTitleLabel")));
    addParamRow(QStringLiteral("RepField:"),
                bound<vak::DBEdit>(EditorPanel, tblQueryParam, QStringLiteral("ReportTitleField")));
    for (const QString& field :
         QStringList{"ReportTitleLeft", "ReportTitleTop", "ControlWidth", "ReportTitleFontName", "ReportTitleFontSize"})
        addParamRow(field + QLatin1Char(':'), bound<vak::DBEdit>(EditorPanel, tblQueryParam, field));
    auto* align = bound<vak::DBComboBox>(EditorPanel, tblQueryParam, QStringLiteral("ReportTitleAlign"));
    align->setItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    addParamRow(QStringLiteral("ReportTitleAlign:"), align);
    auto* boldBox = bound<vak::DBCheckBox>(EditorPanel, tblQueryParam, QStringLiteral("ReportTitleBold"));
    boldBox->setText(QStringLiteral("Bold"));
    // The bold box gets an empty caption, since its text already says what it is.
    addParamRow(QString(), boldBox);
    DBMemoParamDescription = bound<vak::DBMemo>(EditorPanel, tblQueryParam, QStringLiteral("ParamDescription"));
    DBMemoParamDescription->setMaximumHeight(60);
    auto* note = new QPlainTextEdit(EditorPanel);
    note->setReadOnly(true);
    note->setPlainText(QStringLiteral("Datatype  \n 1:integer \n 2:String  \n 3:Date   \n 4:Boolean\n"
                                      "ParamName skal være samme som i \nSQL'en"));
    // Every line whole, at any font.
    note->setLineWrapMode(QPlainTextEdit::NoWrap);
    note->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The note's size follows its longest line plus 16 and its line count times the line spacing
    // plus 12, so no line is cut at any font.
    int noteWidth = 0;
    const QStringList noteLines = note->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : noteLines)
        noteWidth = std::max(noteWidth, note->fontMetrics().horizontalAdvance(line));
    note->setMinimumSize(noteWidth + 16, int(noteLines.size()) * note->fontMetrics().lineSpacing() + 12);
    note->setMaximumWidth(std::max(200, noteWidth + 16));
    BtnCreateParams = new vak::GradientButton(QStringLiteral("Opret alle parametre fra SQL'en"), EditorPanel);
    // The pivot fields head the right-hand column, so the panel stays narrow enough at larger fonts.
    auto* noteColumn = new QVBoxLayout;
    noteColumn->addWidget(pivot);
    noteColumn->addWidget(note, 1);
    noteColumn->addWidget(BtnCreateParams);
    auto* params = new QHBoxLayout;
    params->addWidget(ParamGrid, 1);
    params->addLayout(paramFields);
    params->addLayout(noteColumn);

    auto* upper = new QHBoxLayout;
    upper->addLayout(fields);
    upper->addWidget(codes);
    auto* panelLayout = new QVBoxLayout(EditorPanel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    panelLayout->addLayout(top);
    panelLayout->addLayout(upper);
    panelLayout->addLayout(params);
    panelLayout->addWidget(DBMemoParamDescription);

    SqlEditors = new QTabWidget(page);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const QStringList sqlFields = {"QueryString", "QueryStringSub1", "QueryStringSub2", "QueryStringSub3"};
    const QStringList captions = {"MainQuery", "SubQuery1", "SubQuery2", "SubQuery3"};
    vak::DBMemo** editors[] = {&MainQuery, &SubQuery1, &SubQuery2, &SubQuery3};
    // The four SQL texts of the current query, each in a fixed-width font without wrapping and
    // with SQL highlighting. Each editor is also stored in its member: MainQuery, SubQuery1 to
    // SubQuery3.
    for (int k = 0; k < 4; ++k) {
        vak::DBMemo* editor = bound<vak::DBMemo>(SqlEditors, tblQueryData, sqlFields.at(k));
        editor->setObjectName(captions.at(k));
        editor->setFont(fixed);
        editor->setLineWrapMode(QPlainTextEdit::NoWrap);
        new vak::SqlHighlighter(editor->document());
        SqlEditors->addTab(editor, captions.at(k));
        *editors[k] = editor;
    }

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(EditorPanel);
    layout->addWidget(SqlEditors, 1);

    // Each button action runs through runGuarded, so a failure shows an error instead of leaving
    // the slot.
    connect(BtnNew, &QPushButton::clicked, this, [this] { runGuarded([this] { NewQuery(); }); });
    connect(BtnCreateParams, &QPushButton::clicked, this, [this] { runGuarded([this] { CreateParamsFromSql(); }); });
    connect(BtnWeb, &QToolButton::clicked, this, [this] { runGuarded([this] { UploadToWeb(); }); });
    connect(BtnCollapse, &QToolButton::clicked, this, &TQueryForm::ToggleEditorPanel);
    return page;
}

// Builds three parts: the groups, the queries of the current group with their title and group
// fields, and the list of tables whose fields can be shown.
QWidget* TQueryForm::BuildStructPage() {
    auto* page = new QWidget(this);
    GroupGrid = new vak::DBGrid(page);
    GroupGrid->setObjectName(QStringLiteral("GroupGrid"));
    GroupGrid->setReadOnly(true);
    GroupGrid->setDataSet(tblGroups);
    GroupGrid->onCellStyle = [this](const vak::Field&, int row, vak::CellAppearance& look) {
        const int group = tblGroups->valueAt(row, *tblGroups->fieldByName(QStringLiteral("GroupID"))).toInt();
        // Each group gets its own pale hue, (GroupID × 37) mod 360: group 3 gives hue 111, group
        // 10 gives 370 mod 360 = 10.
        look.background = QColor::fromHsv((group * 37) % 360, 40, 245);
    };
    StructGrid = new vak::DBGrid(page);
    StructGrid->setObjectName(QStringLiteral("StructGrid"));
    StructGrid->setReadOnly(true);
    // The grid follows the current group once OpenEditorMode has linked the two tables.
    StructGrid->setDataSet(tblStructQueries);
    auto* title = bound<vak::DBEdit>(page, tblStructQueries, QStringLiteral("Title"));
    auto* group = bound<vak::DBEdit>(page, tblStructQueries, QStringLiteral("Group"));
    TableList = new QListWidget(page);
    TableList->setObjectName(QStringLiteral("TableList"));
    TableList->addItems(kStructTables);
    TableList->setMaximumWidth(160);

    auto* edits = new QHBoxLayout;
    edits->addWidget(new QLabel(QStringLiteral("Titel:"), page));
    edits->addWidget(title, 1);
    edits->addWidget(new QLabel(QStringLiteral("Gruppe:"), page));
    edits->addWidget(group);
    auto* middle = new QVBoxLayout;
    middle->addWidget(StructGrid, 1);
    middle->addLayout(edits);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(GroupGrid);
    layout->addLayout(middle, 1);
    layout->addWidget(TableList);

    // A double-click lists the table's field names.
    connect(TableList, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { runGuarded([this, item] { ShowTableFields(item->text()); }); });
    return page;
}

void TQueryForm::AskEditorPassword() {
    QString answer;
    if (!vak::Prompts::instance().inputQuery(QStringLiteral("Åbning for QreryEditor"),
                                             QStringLiteral("Indtast password"), answer))
        return;
    // An installation without an editor password has no editor mode.
    const QString password = editorPassword();
    // A cancelled prompt does nothing. An empty configured password never opens editor mode, and
    // an open editor mode is not opened again, so its tabs are not added twice.
    if (!password.isEmpty() && answer == password && !m_editorMode)
        OpenEditorMode();
}

// Adds the two editor pages and lifts the filter on tblQueryData so every query is listed. It then
// shows the extra buttons and links the structure queries to tblGroups by GroupID before opening
// them.
void TQueryForm::OpenEditorMode() {
    PageControl1->addTab(TabSql, QStringLiteral("SQL mm."));
    PageControl1->addTab(TabStruktur, QStringLiteral("Database struktur"));
    m_editorMode = true;
    tblQueryData->setFiltered(false);
    BtnXi->setVisible(true);
    BtnUpload->setVisible(true);
    // Upload needs the link's uploadQuery; the Web button needs both uploadQuery and uploadFile.
    BtnUpload->setEnabled(bool(vak::QueryServerLink::instance().uploadQuery));
    BtnWeb->setEnabled(bool(vak::QueryServerLink::instance().uploadQuery) &&
                       bool(vak::QueryServerLink::instance().uploadFile));
    tblStructQueries->setMasterSource(tblGroups, QStringLiteral("GroupID"), QStringLiteral("Group"));
    tblStructQueries->open();
    BuildTree();
}

// Only MainQuery takes the chosen font. The font's family and point size are stored under DEBUG.
void TQueryForm::ChangeSqlFont() {
    QFont font = MainQuery->font();
    if (!FontChooser()(font, this))
        return;
    MainQuery->setFont(font);
    VakDataModule->WriteIniString(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTNAME"), font.family());
    VakDataModule->WriteIniString(QStringLiteral("DEBUG"), QStringLiteral("SQLFONTSIZE"),
                                  QString::number(font.pointSize()));
}

// The new ID is 0 for an empty table and otherwise MAX(ID)+1: IDs 0, 4 and 7 give 8. ROWS_ tells
// the empty case apart, where MAX has no value.
void TQueryForm::NewQuery() {
    vak::LocalQuery highest(&VakDataModule->LocalDatabase);
    highest.setSql(QStringLiteral("SELECT MAX(ID) AS TOPID, COUNT(*) AS ROWS_ FROM QueryData"));
    highest.open();
    const int id = highest.fieldByName(QStringLiteral("ROWS_"))->asInteger() == 0
                       ? 0
                       : highest.fieldByName(QStringLiteral("TOPID"))->asInteger() + 1;
    const int group = tblGroups->fieldByName(QStringLiteral("GroupID"))->asInteger();
    QString title = QStringLiteral("<Ny søgning>");
    vak::Prompts::instance().inputQuery(QStringLiteral("Ny søgning"), QStringLiteral("Indtast navn på ny søgning"),
                                        title);
    // The prompt's answer is not checked; the row is appended with whatever title holds
    // afterwards, in the current group of tblGroups.
    tblQueryData->append();
    tblQueryData->fieldByName(QStringLiteral("ID"))->setAsInteger(id);
    tblQueryData->fieldByName(QStringLiteral("Group"))->setAsInteger(group);
    tblQueryData->fieldByName(QStringLiteral("Title"))->setAsString(title);
    tblQueryData->post();
}

// The query tree is rebuilt after every post, so changes to title or group show at once.
void TQueryForm::QueryPosted() {
    BuildTree();
}

// Parameter names come from MainQuery only. Each new row is an integer parameter (type 1), placed
// 30 pixels below the last: the third gets ControlTop 50 + 30 × 2 = 110.
void TQueryForm::CreateParamsFromSql() {
    if (vak::MessageDlg(QStringLiteral("Skal alle parametre fra SQL´en oprettes"), vak::DialogType::Confirmation,
                        vak::mbYesNo) != vak::mrYes)
        return;
    const QStringList names = VakDataModule->LocalDatabase.parameterNames(MainQuery->toPlainText());
    const int queryId = tblQueryData->fieldByName(QStringLiteral("ID"))->asInteger();
    for (int i = 0; i < names.size(); ++i) {
        tblQueryParam->append();
        tblQueryParam->fieldByName(QStringLiteral("QueryID"))->setAsInteger(queryId);
        tblQueryParam->fieldByName(QStringLiteral("ParamName"))->setAsString(names.at(i));
        tblQueryParam->fieldByName(QStringLiteral("ParamDataType"))->setAsInteger(1);
        tblQueryParam->fieldByName(QStringLiteral("ControlTop"))->setAsInteger(50 + 30 * i);
        // A failed post cancels only that row and passes the error on. Rows posted before it stay,
        // and BuildParams is then skipped.
        try {
            tblQueryParam->post();
        } catch (...) {
            tblQueryParam->cancel();
            throw;
        }
    }
    BuildParams();
}

// Throws when no upload function is set; the message shows only when the upload reports success.
void TQueryForm::UploadQuery() {
    vak::QueryServerLink& link = vak::QueryServerLink::instance();
    if (!link.uploadQuery)
        throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
    if (link.uploadQuery(*VakDataModule, CurrentQuery().ID))
        vak::ShowMessage(QStringLiteral("Uploadet."));
}

// The report file goes up only after the query upload succeeds. It is taken as RepName plus ".fr3"
// from the program's System folder, so RepName "Aarsliste" sends System/Aarsliste.fr3.
void TQueryForm::UploadToWeb() {
    if (vak::MessageDlg(QStringLiteral("Opdater på web"), vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return;
    vak::QueryServerLink& link = vak::QueryServerLink::instance();
    if (!link.uploadQuery || !link.uploadFile)
        throw EVakError(QStringLiteral("Forbindelsen til den centrale database er ikke tilgængelig"));
    const TStoredQuery query = CurrentQuery();
    if (!link.uploadQuery(*VakDataModule, query.ID))
        return;
    const QString file = query.RepName + QStringLiteral(".fr3");
    link.uploadFile(*VakDataModule, VakDataModule->ProgramFolder + QStringLiteral("System/") + file,
                    QStringLiteral("web/download/repfiles"), file);
    vak::ShowMessage(QStringLiteral("Udført"));
}

// The panel counts as collapsed when its maximum height equals kCollapsedHeight. Its height is
// saved before collapsing and given back as its minimum when it opens again.
void TQueryForm::ToggleEditorPanel() {
    if (EditorPanel->maximumHeight() == kCollapsedHeight) {
        EditorPanel->setMaximumHeight(QWIDGETSIZE_MAX);
        EditorPanel->setMinimumHeight(m_editorPanelHeight);
        DBMemoParamDescription->setVisible(true);
    } else {
        m_editorPanelHeight = EditorPanel->height();
        EditorPanel->setMinimumHeight(0);
        EditorPanel->setMaximumHeight(kCollapsedHeight);
        DBMemoParamDescription->setVisible(false);
    }
}

void TQueryForm::ShowTableFields(const QString& table) {
    if (!kStructTables.contains(table))
        return;
    // Trips and observations live in the active named database's tables.
    QString name = table;
    // TURDATA and FUGLEDATA are replaced by the data module's quoted names of those tables; every
    // other listed name is used as it stands.
    if (table == QLatin1String("TURDATA"))
        name = VakDataModule->QuotedTableName(tkTurData);
    else if (table == QLatin1String("FUGLEDATA"))
        name = VakDataModule->QuotedTableName(tkFugleData);
    vak::LocalQuery query(&VakDataModule->LocalDatabase);
    query.setSql(QStringLiteral("SELECT * FROM ") + name + QStringLiteral(" WHERE TRUE TOP 1"));
    query.open();
    // The field names are shown one per line.
    vak::ShowMessage(query.fieldNames().join(QLatin1Char('\n')));
}

// The menu always opens with a caption entry that has no action, and a separator. Field names
// follow only when the first memory result table is open.
void TQueryForm::FillPivotMenu(QWidget* box) {
    PivotMenu->clear();
    PivotMenu->addAction(QStringLiteral(">>  Vælg et felt  <<"));
    PivotMenu->addSeparator();
    vak::MemTable* result = VakDataModule->GetMemResult1()->ResultTable();
    if (!result->isActive())
        return;
    // For a box that is no DBEdit, edit is null and the field entries do nothing when chosen.
    auto* edit = qobject_cast<vak::DBEdit*>(box);
    for (const QString& name : result->fieldNames()) {
        QAction* action = PivotMenu->addAction(name);
        connect(action, &QAction::triggered, this, [this, edit, action] {
            if (!edit)
                return;
            runGuarded([this, edit, action] {
                // The query row is put into editing if it is not already. The chosen name goes
                // into the edit's field with any '&' removed, since action text may carry
                // accelerator ampersands.
                if (!tblQueryData->isEditing())
                    tblQueryData->edit();
                tblQueryData->fieldByName(edit->dataField())->setAsString(action->text().remove(QLatin1Char('&')));
            });
        });
    }
}
