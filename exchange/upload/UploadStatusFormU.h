#pragma once
// The upload status window: runs the upload engines one after another and shows their progress, a
// status text and a log. Frees itself when closed; it cannot be closed while an engine runs.
#include "exchange/upload/PopulationEstimateUploadEngine.h"
#include "exchange/upload/TripUploadEngine.h"
#include "platform/ui/Form.h"

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class TVakDataModule;
namespace vak {
class DataSet;
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TUploadStatusForm : public vak::Form {
    Q_OBJECT
public:
    explicit TUploadStatusForm(TVakDataModule& dataModule, QWidget* owner = nullptr);

    TripUploadEngine::Outcome UploadObservations(vak::DataSet& rows);
    TripUploadEngine::Outcome UploadBreedingObservations(vak::DataSet& rows);
    PopulationEstimateUploadEngine::Outcome UploadPopulationEstimates(vak::DataSet& rows);

    bool isRunning() const { return m_running; }
    // Rows of the engines run so far that wait for another server.
    const HeldUploads& held() const { return m_held; }

    QLineEdit* Edit1;
    vak::GradientProgressBar* ProgressBar1;
    QProgressBar* Animate1; // busy while an engine talks to the server
    QPlainTextEdit* PlusMemo1;
    vak::GradientButton* XiButton1;

protected:
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    UploadProgress progress();
    // Runs the engine on the rows with the window's button held, and notes the rows it left for
    // another server.
    template <typename Engine> auto running(Engine&& engine, vak::DataSet& rows);

    TVakDataModule& m_dm;
    bool m_running = false;
    UploadRows m_recovered; // of this upload's engines (see TripUploadEngine)
    HeldUploads m_held;
};
