#pragma once
// The synchronisation window: the user picks which master data to bring up to date from the central
// server (localities, locality groups, observers, code tables with the species' shortcuts, stored
// queries, the program update check) and runs them in a fixed order; the news download always ends
// the run. Ctrl+Alt+W lets an administrator push the stored queries to the server. Modal; frees itself
// when closed.
#include "exchange/sync/SyncProgress.h"
#include "platform/ftp/FtpClient.h"
#include "platform/ui/Form.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>

class QAbstractButton;

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QStatusBar;
class QToolButton;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TMaintainaceForm : public vak::Form {
    Q_OBJECT
public:
    static constexpr int HelpContext = 10001;

    explicit TMaintainaceForm(TVakDataModule& dataModule, QWidget* owner = nullptr);

    QLabel* Label1;
    QComboBox* ComboBox1;
    QLineEdit* Edit1;
    QToolButton* SpeedButton1;
    QCheckBox* CheckBox1;
    QCheckBox* cbLokGrp;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox6;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QCheckBox* CheckBox5;
    QCheckBox* CheckBox4;
    QProgressBar* Animate1; // busy while a run goes on
    QPlainTextEdit* PlusMemo1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel; // the status bar's one panel
    vak::GradientProgressBar* ProgressBar1;
    vak::GradientButton* XiButton1;
    vak::GradientButton* XiButton2;
    QLineEdit* Edit2;
    QAction* ActSyncOnWeb;

    // The file the animation would play.
    QString AnimationFile() const { return m_animationFile; }

    // The first full synchronisation of a new installation: every step but the shortcut update. Only
    // when an owner is registered (the steps need the login).
    void ChooseEveryStep();

    void BitBtn1Click();
    void BitBtn2Click() { Close(); }
    void ActSyncOnWebExecute();
    void CheckBox3Click();
    void CheckBox6Click();

    // The progress callback of every step.
    void Report(const QString& text, int kind, int number);
    // The FTP client's transfer events during the update check.
    void ShowBytesReceived(vak::FtpDirection direction, qint64 done, qint64 total);
    void UpdateDownloadStarted(vak::FtpDirection direction, qint64 expected);

    bool isRunning() const { return m_running; }

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    void FormCreate();
    TSyncProgressEvent reporter();
    void RunSteps();
    // The step boxes and the shortcut choice, whose ready state a failed run puts back.
    QList<QAbstractButton*> stepControls() const;
    // Runs one step when its box is checked, its caption bold and blue meanwhile; the box is disabled
    // afterwards.
    void RunStep(QCheckBox* box, const std::function<void()>& step);
    // Runs a step; one that fails leaves a line naming it and its error in the log.
    void RunLogged(const QString& stepName, const std::function<void()>& step);
    void setStepLook(QCheckBox* box, bool running);
    void letWindowRepaint(bool now);

    TVakDataModule& m_dm;
    QString m_animationFile;
    bool m_running = false;
    QElapsedTimer m_lastRepaint;
};
