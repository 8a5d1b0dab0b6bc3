#pragma once
// The download window: the owner chooses a period and ranges of locality and species numbers, and
// per kind of data (observations, breeding-pair assessments) which sources his rights are to be used
// for; "Download" counts what the central database holds for the choices, asks, and fetches it into
// the active local database. Modal; frees itself when closed.
#include "exchange/download/DownloadCriteria.h"
#include "platform/ui/frmVAK.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientProgressBar;
} // namespace vak

class TDownloadForm : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 14001;

    explicit TDownloadForm(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // The lookup dialog for a number field: table, key field and the field's text (changed when a
    // row is picked). Installed with the lookup dialogs; without it the lookup buttons are off.
    using LookupFunction =
        std::function<bool(QWidget* owner, const QString& table, const QString& keyField, QString& value)>;
    static void SetLookupFunction(LookupFunction lookup);

    QGroupBox* GroupBox1;
    QDateEdit *DateTimePicker1, *DateTimePicker2;
    QLineEdit *eLok1, *eLok2, *eArt1, *eArt2;
    vak::GradientButton *btnLok1, *btnLok2, *btnArt1, *btnArt2;
    QGroupBox* GroupBox2;
    QLabel* lblPrivate;
    QCheckBox *cbPrivate, *cbRarsy, *cbCaretaker, *cbCounty, *cbAdmin;
    QCheckBox *cbPrivateY, *cbRarsyY, *cbCaretakerY, *cbCountyY, *cbAdminY;
    QComboBox *cbIBA, *cbLokGrp;
    QGroupBox* GroupBox3;
    QRadioButton *rbOverWrite, *rbAppend;
    QAction* ActCalcAmmount;
    QAction* ActSqlConsole; // Ctrl+Alt+W: a new SQL console (TFrmMySql)
    vak::GradientButton *btnDownload, *btnClose;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel;
    vak::GradientProgressBar* ProgressBar1;

    // The window's choices.
    TDownloadCriteria ReadCriteria() const;
    void ActCalcAmmountExecute();
    // The progress of the download and merge in the status bar.
    void ShowProgress(const QString& text, int number);

private:
    void buildControls();
    QWidget* buildSources();
    void FormCreate();
    void cbAdminClick();
    void sourceBoxClick();
    // Counts and, when the user agrees, downloads; false when nothing was there to fetch or the user
    // declined.
    void countAndDownload(const TDownloadCriteria& criteria);

    TVakDataModule& m_dm;
};
