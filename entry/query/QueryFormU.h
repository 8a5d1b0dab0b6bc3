#pragma once
// The query window "Søgninger": the tree of stored queries by group, the chosen query's parameter
// controls, and its output as a report, a spreadsheet or a pivot table. Ctrl+H with the editor
// password turns it into the maintenance tool for the stored queries. Modeless; frees itself on close.
#include "entry/query/QueryParamArea.h"
#include "entry/query/StoredQuery.h"
#include "platform/ui/Form.h"

#include <functional>

class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vak {
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class GradientButton;
class GradientPanel;
class LocalTable;
class MemTable;
class RecordNavigator;
class ReportPreviewControl;
} // namespace vak

class TQueryForm : public vak::Form {
    Q_OBJECT
public:
    // Tree item data: the group number of a group node, the query's ID of a query node.
    static constexpr int GroupRole = Qt::UserRole + 1;
    static constexpr int QueryIdRole = Qt::UserRole + 2;

    explicit TQueryForm(QWidget* owner = nullptr);
    ~TQueryForm() override;

    // The groups of the tree, in their order: number and caption.
    static const QList<QPair<int, QString>>& QueryGroups();
    // How the editor-mode font dialog is shown (tests replace it); false when cancelled.
    static std::function<bool(QFont& font, QWidget* parent)>& FontChooser();

    // --- interfaces
    void SelectGroup(int group);
    QString GetParamValue(const QString& name) const;
    QString GetLookupText(const QString& name, const QString& table, const QString& field, const QString& keyField);
    void PrintReport(bool& newEngine);
    void RunQuery(bool remote, bool newEngine, bool pivot);
    // The query row the window stands on.
    TStoredQuery CurrentQuery() const;
    QList<TStoredQueryParam> CurrentParams() const;
    bool InEditorMode() const { return m_editorMode; }
    QString RouteName() const { return m_routeName; }

    // --- commands
    void BuildTree();
    void BuildParams();
    void ActExcelExecute();
    void ActPivotExecute();
    void LookupParam(const TLookupRec& rec);
    void AskEditorPassword();
    void ChangeSqlFont();
    // Editor mode
    void NewQuery();
    void CreateParamsFromSql();
    void UploadToWeb();
    void UploadQuery();
    void ToggleEditorPanel();
    void ShowTableFields(const QString& table);

    // --- components
    QSplitter* Splitter1;
    QTreeWidget* ElTree1;
    QTabWidget* PageControl1;
    QWidget* TabParametre;
    QWidget* TabResultat;
    QWidget* TabSql;
    QWidget* TabStruktur;
    vak::GradientPanel* PanelCaption;
    QLabel* LabelCaption;
    TQueryParamArea* ScrollBox1;
    QPlainTextEdit* MemoHelp;
    vak::DBMemo* DBMemoDescript;
    vak::GradientPanel* PanelBottom;
    vak::GradientButton* BtnReport;
    vak::GradientButton* BtnPivot;
    QLabel* LabelTemplate;
    vak::DBEdit* DBEditTemplate;
    QLabel* LabelTemplateFolder;
    vak::GradientButton* BtnXi;
    vak::GradientButton* BtnUpload;
    QProgressBar* ProgressBar1;
    QLabel* LabelRecords;
    QToolButton* BtnExcel;
    QToolButton* BtnPivotResult;
    QSplitter* ResultSplitter;
    vak::DBGrid* ResultGrid;
    QWidget* PreviewPanel;
    vak::ReportPreviewControl* frPreview1;

    // editor mode: "SQL mm."
    vak::RecordNavigator* Navigator;
    QWidget* EditorPanel;
    QToolButton* BtnCollapse;
    vak::DBEdit* DBEditTitle;
    vak::DBEdit* DBEditGroup;
    vak::DBEdit* DBEditRepName;
    vak::DBComboBox* DBComboPaper;
    vak::DBCheckBox* DBCheckPortrait;
    vak::DBCheckBox* DBCheckRemote;
    vak::DBCheckBox* DBCheckUserDefined;
    QList<vak::DBEdit*> CodeEdits;
    QList<vak::DBEdit*> PivotEdits;
    QMenu* PivotMenu;
    QToolButton* BtnWeb;
    vak::DBGrid* ParamGrid;
    vak::DBMemo* DBMemoParamDescription;
    QTabWidget* SqlEditors;
    vak::DBMemo* MainQuery;
    vak::DBMemo* SubQuery1;
    vak::DBMemo* SubQuery2;
    vak::DBMemo* SubQuery3;
    vak::GradientButton* BtnNew;
    vak::GradientButton* BtnCreateParams;
    // editor mode: "Database struktur"
    vak::DBGrid* GroupGrid;
    vak::DBGrid* StructGrid;
    QListWidget* TableList;

    vak::LocalTable* tblQueryData;
    vak::LocalTable* tblQueryParam;
    vak::LocalTable* tblStructQueries;
    vak::MemTable* tblGroups;

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildParamPage();
    QWidget* BuildResultPage();
    QWidget* BuildSqlPage();
    QWidget* BuildStructPage();
    void OpenEditorMode();
    void FillGroupTable();
    void TreeItemChanged(QTreeWidgetItem* item);
    void SelectQueryNode(int queryId);
    void RunButton(bool remote, bool newEngine, bool pivot);
    void FillPivotMenu(QWidget* box);
    void QueryPosted();
    QString ValueForTitles(const TStoredQueryParam& param);
    // The window's keys, pressed in `target`; true when handled.
    bool HandleKey(QKeyEvent& event, QWidget* target);

    bool m_editorMode = false;
    QString m_routeName;
    bool m_buildingTree = false;
    int m_editorPanelHeight = 0;
};
