#pragma once
// The list of IBA breeding-pair assessments, filtered by year, species and site; opens the editor for
// a row or a new assessment and deletes rows (an uploaded one may instead be marked for deletion on
// the server). Modeless; frees itself when closed.
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentFilterPanel.h"

class QAction;
class QComboBox;
class QWidget;
class TVakDataModule;
namespace vak {
class DBGrid;
class Field;
class GradientButton;
class LocalTable;
} // namespace vak

class TfrmIBA_Yngl : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmIBA_Yngl(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmIBA_Yngl() override;

    // Adds the years, species and sites of the rows the filter lets through to the filter boxes,
    // keeping the current row.
    void FillFilters();
    void cbChange();
    void Action1Execute(); // new assessment
    void Action2Execute(); // open the current one
    void Action3Execute(); // delete
    void Action5Execute(); // show or hide the filter panel
    // The table read again, at the row with that id.
    void WMRefreshGrid(int id);
    // The current row's id; 0 when there is none.
    int CurrentId() const;

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    TAssessmentFilterPanel* pnlFilter;
    QComboBox *cbYear, *cbArt, *cbLok;
    vak::DBGrid* Grid;
    QAction *Action1, *Action2, *Action3, *Action4, *Action5;
    vak::GradientButton *btnOpret, *btnAaben, *btnSlet, *btnFilter, *btnAfslut;

protected:
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void arrangeFields();
    void openEditor(int id);
    void refreshTable();
    bool isMarkedForDeletion(int row) const;
    bool drawsEmpty(const vak::Field& field, int row) const;

    TVakDataModule& m_dm;
    vak::LocalTable* m_table;
};
