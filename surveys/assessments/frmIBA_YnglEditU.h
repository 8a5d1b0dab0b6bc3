#pragma once
// The editor of one IBA breeding-pair assessment: site, species, period, year, pairs, visits, notes,
// secrecy and processing date, with the site's breeding records and locality assessments that
// support it. Writes through the data module's table; in continue mode it stays open for the next
// species on the same site and tells the list which row was saved. Modal; frees itself when closed.
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/IbaAssessmentStore.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TVakDataModule;
namespace vak {
class GradientButton;
class ListGrid;
} // namespace vak

class TfrmIBA_YnglEdit : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmIBA_YnglEdit(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Fills the site list and the owner's observer code, then the editor for a new assessment (id < 1)
    // or the stored one; false when the stored one is gone (the editor then closes).
    bool OpenIbaAssessment(int id);
    bool LoadIbaAssessment(int id);
    // True when the entries may be saved; otherwise shows the first failing message.
    bool ValidateIbaAssessment();
    void SaveIbaAssessment();
    void LoadIbaSupportingObservations();
    void LoadSubsiteAssessments();
    void ActLookupExecute();

    // The row being edited: above 0 an existing one, -1 or 0 a new one.
    int EditedId() const { return m_id; }
    // The entries as they would be saved; throws EVakError for a text that is no number or date.
    TAssessmentEntry ReadEntry() const;

    QComboBox* cbIBA;
    QLineEdit *eArt, *eArtnavn;
    vak::GradientButton* btnArt;
    QLineEdit *eDate1, *eDate2;
    vak::GradientButton *btnDate1, *btnDate2;
    QLineEdit *eYear, *eYpMin, *eYpMax, *eVisits, *eObserkode;
    QDateEdit* eBearbDate;
    QPlainTextEdit* eMemo;
    QCheckBox *cbHemmelig, *chbContinue, *cbIBAOnly;
    QLabel *lblObs, *lblYP;
    vak::ListGrid *gvObs, *gvYP;
    QAction *Action1, *Action2, *ActLookup;
    vak::GradientButton *btnGem, *btnAfslut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QWidget* buildEntries();
    void fillSites();
    void speciesChanged();
    void dateChanged(QLineEdit* box);
    void dateLeft();
    void countChanged();
    void loadGrids();
    void showSaved(int savedId);
    int siteGroupId() const;

    TVakDataModule& m_dm;
    TIbaAssessmentStore m_store;
    TAssessmentStore m_names;
    int m_id = -1;
    bool m_loading = false;
};
