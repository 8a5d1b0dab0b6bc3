#pragma once
// The IBA exchange window: in upload mode it settles what earlier uploads with an unknown outcome
// left and then lists the local IBA counts and assessments to send, in download mode it searches the
// server's counts and assessments of the owner's caretaker sites (settling first) and fetches the
// ticked ones; it shows the exchange's progress. The exchange runs inside the button's
// press; a finished run's closing message is shown at once, and the window closes once both sections
// have run. Modal; frees itself when closed.
#include "platform/ui/frmVAK.h"

#include <memory>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QSpinBox;
class TickGrid;
class TVakDataModule;
struct IbaExchangeRow;
namespace vak {
class GradientButton;
class GradientProgressBar;
class MemTable;
} // namespace vak

class TfrmIBAWebProgress : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 30004;
    static constexpr int DownloadHelpContext = 30005;
    enum Mode { UploadMode = 0, DownloadMode = 1 };
    // The hidden values of a grid row.
    enum HiddenValue { RowId = 0, RowWebId = 1 };
    static inline const QColor DeletionColor{0xDB, 0xA2, 0xA2};

    explicit TfrmIBAWebProgress(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmIBAWebProgress() override;

    void SetMode(int mode);
    bool IsDownloadMode() const { return m_download; }

    void ActStartExecute();
    // The progress of the exchange routines: 2 and 3 set the first or second bar to 0 with the
    // number as maximum, 0 and 1 step them, 4 shows the text alone and 5 shows it in an information
    // box and closes the window (after the running press). The status label shows " " + text.
    void ShowIbaProgress(const QString& text, int kind, int number);

    // The last search results (none before the first search).
    vak::MemTable* RastResult() const { return m_rastResult.get(); }
    vak::MemTable* YnglResult() const { return m_ynglResult.get(); }
    bool Running() const { return m_running; }

    QCheckBox* cbRast;
    TickGrid* GridView1;
    QWidget* pnlRastFilter;
    QDateEdit *dtFra, *dtTil;
    QCheckBox* cbYngl;
    TickGrid* GridView2;
    QWidget* pnlYnglFilter;
    QSpinBox* seYear;
    QLabel* lblStatus;
    vak::GradientProgressBar *ProgressBar1, *ProgressBar2;
    QAction *ActStart, *ActClose;
    vak::GradientButton *btnStart, *btnClose;

protected:
    void FormCloseQuery(bool& canClose) override;

private:
    void buildControls();
    QWidget* buildRastSection();
    QWidget* buildYnglSection();
    QWidget* buildFooter();
    void listLocalRows();
    static void fill(TickGrid* grid, const QList<IbaExchangeRow>& rows);
    static void selectFirstRow(TickGrid* grid);
    static void refresh(TickGrid* grid, const QList<IbaExchangeRow>& rows);
    void runSections();
    void searchCounts();
    void searchAssessments();
    void downloadCounts();
    void downloadAssessments();
    void uploadCounts();
    void uploadAssessments();

    TVakDataModule& m_dm;
    bool m_download = false;
    bool m_running = false;
    bool m_closePending = false; // a routine reported its closing message during the running press
    std::unique_ptr<vak::MemTable> m_rastResult;
    std::unique_ptr<vak::MemTable> m_ynglResult;
};
