#pragma once
// The backup window: writes the observation tables, the Data folder or the whole installation into a
// zip archive, with a progress meter and a button that stops a running backup.
#include "platform/ui/frmVAK.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientPanel;
class GradientProgressBar;
} // namespace vak

class TBackupForm : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TBackupForm(QWidget* owner = nullptr);
    TBackupForm(TVakDataModule& dataModule, QWidget* owner);

    QLabel* Label1; // "Destination"
    QLineEdit* Edit1;
    vak::GradientButton* btnBrowse; // "..."
    QGroupBox* RadioGroup1;         // "Type"
    QRadioButton* rbDataTables;
    QRadioButton* rbDataFolder;
    QRadioButton* rbFull;
    QButtonGroup* TypeButtons;
    vak::GradientProgressBar* ProgressBar1;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* btnStart;
    vak::GradientButton* btnStop; // "Afbryd": stops a running backup
    vak::GradientButton* btnAfslut;

    // The selected backup kind (0 to 2).
    int BackupKind() const;
    bool IsRunning() const { return m_running; }

    // The destination with its extension changed to ".bak".
    static QString BakFileName(const QString& fileName);

    void btnStartClick();
    void btnBrowseClick();

protected:
    void FormCloseQuery(bool& canClose) override;

private:
    // Steps after the database is closed: the ".bak" move and the archive; false when nothing was
    // written (the user said No, or the old archive could not be moved).
    bool WriteBackup(const QString& destination);
    bool ShowProgress(double done);

    TVakDataModule& m_dm;
    bool m_running = false;
    bool m_stopRequested = false;
};
