#pragma once
// The point-count exchange window: starts the upload or the download of routes and counts, shows
// their progress in five bars and a status text, and lets the user cancel between rows. The
// exchange runs inside the button's click; window messages are handled only while a progress bar is
// initialised, which is where a click on the running button ("&Afbryd") arrives. Modal; hidden
// when it closes.
#include "platform/ui/frmVAK.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TFrmPktUpDownLoad : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 25001;
    enum Page { UploadPage = 0, DownloadPage = 1 };

    explicit TFrmPktUpDownLoad(TVakDataModule& dataModule, QWidget* owner = nullptr);

    void SelectPage(int page);

    void BtnUploadClick();
    void BtnDownloadClick();

    // The exchange routines' callbacks. Per value (routes, points, counts, habitats, observations):
    // step: below 0 leaves the bar, 0 steps it, above 0 sets its position; init: not below 0 sets
    // the bar's maximum and puts it at 0. A non-empty text becomes the status text. init answers stop
    // once the user has confirmed a cancel, and handles pending window messages.
    void PktProgressStep(const QString& text, int routes, int points, int counts, int habitats, int observations);
    void PktProgressInit(const QString& text, int routes, int points, int counts, int habitats, int observations,
                         bool& stop);

    bool Running() const { return m_running; }
    QString StatusText() const;

    QTabWidget* PageControl;
    QLabel* lblUpload;
    vak::GradientButton* btnUpload;
    QLabel *lblDownload1, *lblDownload2, *lblDownload3;
    vak::GradientButton* btnDownload;
    QCheckBox* cbSletAlle;
    QRadioButton *rbOwner, *rbRoute;
    QComboBox* cbOwner;
    QLineEdit* eRuteNr;
    vak::GradientProgressBar *pbRuter, *pbPunkter, *pbTaellinger, *pbHabitater, *pbObservationer;
    QStatusBar* StatusBar;
    QLabel *StatusPanel1, *StatusPanel2;

protected:
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    // How one exchange ran, as the window reports it.
    struct Outcome {
        bool connected = false; // false: the connection was refused (the login told the user)
        bool complete = true;   // false: some rows failed on their own (the exchange listed them)
        QString summary;        // what was handled, "Ruter: %d, Tællinger: %d, Observationer: %d"
        QString doneText;       // in place of the window's own text when it ends complete (empty: that one)
    };
    using Exchange = std::function<Outcome()>;

    void buildControls();
    QWidget* buildUploadPage();
    QWidget* buildDownloadPage();
    QWidget* buildProgressPanel();
    // Runs the exchange with the button as its running button; reports the outcome and closes the
    // window when it ran to its end or was cancelled.
    void runExchange(vak::GradientButton* button, const QString& idleCaption, const QString& doneText,
                     const QString& cancelledText, const Exchange& exchange);
    // A click on the running button: asks, and on Yes asks the exchange to stop.
    void askCancel();
    // True when the delete-all download may remove the local rows never uploaded.
    bool confirmDeleteAll();
    QList<vak::GradientProgressBar*> bars() const;

    TVakDataModule& m_dm;
    bool m_running = false;   // an exchange runs and no cancel was confirmed
    bool m_busy = false;      // an exchange runs (also after a confirmed cancel)
    bool m_cancelled = false; // the user confirmed a cancel of the running exchange
    vak::GradientButton* m_runningButton = nullptr;
    QString m_idleCaption;
};
