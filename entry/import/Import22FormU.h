#pragma once
// The conversion wizard "Konvertering af observationer": reads an export of the older program versions
// (".vak") or a VK3 text file into the staging table (page A), pairs the file's observer initials with
// observer codes (B), converts the staged rows into trips and observations of the active database (C),
// and approves or discards the result (D). Modal; made once per run and only hidden when closed.
#include "entry/import/Import22Reader.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObserverMapping.h"
#include "platform/ui/Form.h"

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QRadioButton;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;
class TImport22ErrorList;
class TVakDataModule;
namespace vak {
class GradientButton;
class GradientPanel;
class GradientProgressBar;
} // namespace vak

class TImport22Form : public vak::Form {
    Q_OBJECT
public:
    static constexpr int HelpContext = 22001;
    enum Page { PageFile, PageObservers, PageConvert, PageFinish };

    explicit TImport22Form(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TImport22Form() override;

    // --- components
    vak::GradientPanel* pnlTasks;
    QListWidget* lstTasks;
    QTextBrowser* memGuide;
    QLabel *lblHeader, *lblSubHeader;
    QStackedWidget* Pages;
    // page A
    QLabel* lblFileName;
    QLineEdit* edtFileName;
    vak::GradientButton* btnBrowse;
    QLineEdit *edtObservations, *edtSpecies, *edtObservers;
    vak::GradientProgressBar *pbLines, *pbFields, *pbTransfer;
    // page B
    QTreeWidget* lvObservers;
    vak::GradientButton *btnEditObserver, *btnResetObserver;
    // page C
    vak::GradientProgressBar* pbConvert;
    QLabel* lblConvertCount;
    // page D
    QGroupBox* gbFinish;
    QRadioButton *rbApprove, *rbDiscard;
    // error list, status line and buttons
    QLabel* lblErrors;
    TImport22ErrorList* ErrorList;
    vak::GradientButton* btnPrint;
    QLabel* StatusLine;
    vak::GradientButton *btnClose, *btnBack, *btnNext;

    // --- routines
    // Reads the file into the staging table; false when it does not exist, the read ended with an error, or
    // a conversion is pending (nothing is read then).
    bool ReadSourceFile(const QString& fileName);
    QString ColumnFieldName(int index) const { return m_reader.ColumnFieldName(index); }
    void LoadObserversAndSpecies();
    void LoadObserverMapping(const QStringList& initials);
    void SaveObserverMapping();
    void EmptyImportTable() { m_staging.EmptyImportTable(); }
    void UpgradeImportTable() { m_staging.UpgradeImportTable(); }
    void CheckPendingConversion();
    void FinishConversion();
    void LogImportError(const QString& message);
    // Page C: converts the staged rows and moves on to page D (or back to A when discarded).
    void ConvertObservations();

    // --- handlers
    void edtFileNameExit();
    void btnBrowseClick();
    void btnNextClick();
    void btnBackClick();
    void btnEditObserverClick();
    void btnResetObserverClick();
    void btnPrintClick();
    void ErrorListLocalityClick(qint64 recId);

    // --- state
    Page CurrentPage() const;
    const TObserverMapping& Mapping() const { return m_mapping; }
    bool ConversionInProgress() const { return m_conversionInProgress; }
    bool Busy() const { return m_busy; }
    QString LastFileRead() const { return m_lastFile; }
    // Where "&Print" prints (a printer of the system unless set to a file).
    QPrinter& Printer();
    // The guide text of a page, one entry per line.
    static QStringList GuideText(Page page);

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class BusyScope;
    void buildControls();
    QWidget* buildFilePage();
    QWidget* buildObserverPage();
    QWidget* buildConvertPage();
    QWidget* buildFinishPage();
    void ShowPage(Page page);
    void updateTasksAndGuide();
    void updateButtons();
    void showMapping();
    void setObserverCode(const QString& code);
    void resetReadBars(int maximum);
    // A conversion of this run or found at the start still has staged rows to convert or trips to
    // approve: no file may be read into the staging table then.
    bool conversionPending() const;
    // The file box is read-only and the browse button disabled while a conversion is pending.
    void updateFileChoice();
    // Before an approval: moves the breeding numbers the conversion's observations still hold when the
    // breeding step has not run on them in this run; false when that failed (the user was told).
    bool moveRemainingBreedingNumbers();
    TImportFileKind fileKind();
    // The error list shows the staged rows not converted whose locality is unknown, to be corrected.
    void listStagedUnknownLocalities();

    TVakDataModule& m_dm;
    TImport22Staging m_staging;
    TImport22Reader m_reader;
    TObserverMapping m_mapping;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastFile;
    bool m_readSucceeded = false;
    bool m_kindKnown = false;
    bool m_conversionInProgress = false;
    bool m_stagingSetUp = false;
    bool m_busy = false;
    bool m_backAllowed = true;
    // The breeding step ran after this run's conversion.
    bool m_breedingNumbersMoved = false;
    // Observations of the conversion pending were approved while some of its rows stayed staged.
    bool m_partApproved = false;
};
