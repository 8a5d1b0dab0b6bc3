#pragma once
// The list of the active named database's breeding-pair assessments, filtered by year, species and
// locality; opens the editor for a row or a new assessment and marks uploaded rows for deletion on
// the server. Modal; frees itself when closed, saving the grid's field set-up.
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentFilterPanel.h"

#include <functional>

class QAction;
class QComboBox;
class QEvent;
class QWidget;
class TVakDataModule;
namespace vak {
class DBGrid;
class Field;
class GradientButton;
class LocalTable;
} // namespace vak

class TfrmYnglepar : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmYnglepar(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Refills the three filter boxes from the table (reopened), keeping the current row and the
    // boxes' positions.
    void FillFilters();
    // Filters the table by the chosen year, species and locality.
    void cbChange();
    // Shows or hides the filter panel.
    void Action5Execute();
    void ActDeleteExecute();
    // Creates the editor for the row (or, with id <= 0, a new assessment), shows it modally and
    // refills the filters.
    void OpenEditor(int id);
    // The table read again, at the row with that id.
    void WMRefreshGrid(int id);
    // The current row's id; 0 when there is none.
    int CurrentId() const;

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    TAssessmentFilterPanel* pnlFilter;
    QComboBox *cbYear, *cbArt, *cbLok;
    vak::DBGrid* Grid;
    QAction *ActOpen, *ActNew, *ActDelete, *ActClose, *Action5;
    vak::GradientButton *btnOpen, *btnNew, *btnDelete, *btnFilter, *btnClose;

protected:
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QAction* newAction(const QString& caption, const std::function<void()>& execute);
    void arrangeFields();
    bool drawsEmpty(const vak::Field& field, int row) const;

    TVakDataModule& m_dm;
    vak::LocalTable* m_table;
};
