#pragma once
// The TRIM export window: for each ticked species, the yearly totals of the point-count routes of one
// season, read from the central observation database, go to a TRIM input file. Modal; only hidden
// when closed.
#include "platform/ui/frmVAK.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class TVakDataModule;
namespace vak {
class GradientButton;
class MemTable;
} // namespace vak

class TfrmPktTrim : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmPktTrim(TVakDataModule& dataModule, QWidget* owner = nullptr);

    QTabWidget* PageControl1;
    QRadioButton *rbYngle, *rbVinter;
    QLineEdit *edtStartYear, *edtEndYear;
    QRadioButton *rbAlle, *rbAmt, *rbRute;
    QListWidget* lstRute;
    QTableWidget* grdAmter;
    QCheckBox* chkMax;
    QSpinBox *spnMax, *spnNy;
    QCheckBox* chkVis;
    QTableWidget* grdArter;
    QMenu* mnuArter;
    QLineEdit* edtFolder;
    QLineEdit* edtExt;
    vak::GradientButton *btnUdfor, *btnAfslut;
    QPlainTextEdit* memLog;
    QProgressBar* Animate1;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel1;

    void LoadSpeciesGrid();
    void btnUdforClick();
    // Exports one species into "<folder>/<name>.trm"; raises on a server, number or file error.
    // The written file in the text viewer, or a message when it cannot be read.
    void ShowResult(const QString& fileName);
    void ExportSpecies(const QString& speciesName, const QString& speciesNumber);
    // The numbers of the ticked counties, comma separated.
    QString CheckedCounties() const;
    // A text starting with "." goes to the log (short ones padded to 48 characters), any other to the
    // status bar; animation 0 searching, 1 processing, 2 writing, below 0 stopped.
    void AddLogLine(const QString& text, int animation);
    // The file the animation shows (in the program's System/Avi folder).
    QString AnimationFile() const { return m_animationFile; }

    // Context-menu commands of the species grid.
    void UncheckAllSpecies();
    void SearchSpeciesName();
    void SearchSpeciesNumber();

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    QWidget* buildOptionsPage();
    void searchColumn(int column, const QString& prompt);
    void toggleTick(QTableWidget* grid, int row, int column);
    QString startYearText() const;
    QString endYearText() const;
    QString season() const;

    TVakDataModule& m_dm;
    QString m_animationFile;
};
