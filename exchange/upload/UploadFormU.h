#pragma once
// The upload window: the owner chooses a period, ranges of locality and species numbers, the primary
// observers and the kinds of data; "Fremsøg data" selects and lists the rows, checking their
// localities against the central database's closed ones; "Upload" hands them to the upload engines.
// Modal; frees itself when closed.
#include "platform/ui/Form.h"

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QWidget;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientProgressBar;
class LocalQuery;
} // namespace vak

class TUploadForm : public vak::Form {
    Q_OBJECT
public:
    static constexpr int HelpContext = 15001;

    explicit TUploadForm(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TUploadForm() override;

    // The lookup dialog for a number field: table, key field and the field's text (changed when a
    // row is picked). Installed by the entry windows' lookups; without it the lookup buttons are off.
    using LookupFunction =
        std::function<bool(QWidget* owner, const QString& table, const QString& keyField, QString& value)>;
    static void SetLookupFunction(LookupFunction lookup);

    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *eLok1, *eLok2, *eArt1, *eArt2;
    vak::GradientButton *btnLok1, *btnLok2, *btnArt1, *btnArt2;
    QListWidget* CheckListBox1;
    vak::GradientButton *btnMarkAll, *btnMarkNone;
    QCheckBox *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6;
    QWidget* pnlObservations;
    QListWidget* CheckListBox2;
    QWidget* pnlAssessments;
    QListWidget* CheckListBox3;
    vak::GradientProgressBar* ProgressBar1;
    vak::GradientButton* btnSearch;
    QAction* ActUpload;
    vak::GradientButton* btnUpload;

    void btnSearchClick();
    void ActUploadExecute();

    // The result sets between search and upload.
    vak::LocalQuery* ObservationResult() const { return m_observations.get(); }
    vak::LocalQuery* BreedingResult() const { return m_breeding.get(); }
    vak::LocalQuery* AssessmentResult() const { return m_assessments.get(); }

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    void FormCreate();
    void setAllChecked(bool checked);
    // False (and the window closing) when the user cancels at the closed-locality question.
    bool acceptClosedLocalities(const class TIntlist& localities, const QString& question);
    int loadAssessments(class TIntlist& localities);
    // Forgets the last search's rows and lists and disables "Upload".
    void clearSelection();
    void restrictAssessmentsToChecked();

    TVakDataModule& m_dm;
    std::unique_ptr<vak::LocalQuery> m_observations, m_breeding, m_assessments;
};
