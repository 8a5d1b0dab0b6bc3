#pragma once
// The editor of one breeding-pair assessment: locality, species, period, year, pairs, visits, notes,
// secrecy, processing date and observer, with the trips' breeding records that support it. Saves by
// statement; in continue mode it stays open for the next species on the same locality and tells the
// window that opened it which row was saved. Modal; frees itself when closed.
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentEntry.h"
#include "surveys/assessments/AssessmentStore.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TVakDataModule;
namespace vak {
class GradientButton;
class ListGrid;
} // namespace vak

class TfrmYngleparEdit : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmYngleparEdit(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Fills the editor for the row (id > 0) or for a new assessment (id <= 0).
    void LoadAssessment(int id);
    // True when the entries may be saved; otherwise shows the first failing message.
    bool ValidateAssessment();
    void LoadSupportingObservations();
    void Action1Execute();
    void ActLookupExecute();

    // The row being edited: above 0 an existing one, -1 a new one.
    int EditedId() const { return m_id; }
    // The entries as they would be saved; throws EVakError for a text that is no number or date.
    TAssessmentEntry ReadEntry() const;

    QLineEdit *eLoknr, *eLoknavn, *eArtnr, *eArtnavn;
    vak::GradientButton *btnLok, *btnArt;
    QLineEdit *eDatoFra, *eDatoTil;
    vak::GradientButton *btnDatoFra, *btnDatoTil;
    QLineEdit *eYear, *eMin, *eMax, *eVisits, *eObserkode;
    QCheckBox* cbHemmelig;
    QDateEdit* dtBearbDato;
    QPlainTextEdit* mNoter;
    QLabel* lblObs;
    vak::ListGrid* Grid;
    QCheckBox* cbFortsaet;
    QAction *Action1, *Action2, *ActLookup;
    vak::GradientButton *btnGem, *btnAfslut;

private:
    void buildControls();
    QWidget* buildEntries();
    void speciesChanged();
    void localityChanged();
    void dateChanged(QLineEdit* box);
    void countChanged(QLineEdit* box);
    void lookupSpecies();
    void lookupLocality();
    void lookupDate(QLineEdit* box);
    void showSaved(int savedId);

    TVakDataModule& m_dm;
    TAssessmentStore m_store;
    int m_id = -1;
    bool m_loading = false;
};
