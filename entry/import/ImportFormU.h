#pragma once
// The import window: trips and observations exported from another installation, as a memory-table
// file (".kbm") or a table file (".dat"), are shown, thinned by deleting rows, and merged into the
// active database by the download merge. Modal; only hidden when closed.
#include "entry/import/ImportTableFile.h"
#include "platform/ui/frmVAK.h"

#include <functional>

class QLabel;
class QLineEdit;
class TVakDataModule;
namespace vak {
class DataSet;
class DBGrid;
class GradientButton;
class GradientProgressBar;
class MemTable;
} // namespace vak

class TImportForm : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 12001;
    // The name of the working copy of an opened table file, in the program's "Temp" folder.
    static inline const QString WorkingCopyName = QStringLiteral("IMPORT.DAT");

    // Merges the rows of a source into the active database, adding to existing trips, reporting each
    // row's running number; it reports its own failures and then raises vak::SilentAbort.
    using ProgressFunction = std::function<void(const QString& text, int number)>;
    using MergeFunction = std::function<void(TVakDataModule&, vak::DataSet& source, const ProgressFunction&)>;
    // Installed with the exchange windows.
    static void SetMergeFunction(MergeFunction merge);

    explicit TImportForm(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TImportForm() override;

    QLabel* Label1;
    QLineEdit* edtFileName;
    vak::GradientButton *btnSelectFile, *btnOpen, *btnImport, *btnCancel;
    QLabel* Label2;
    vak::DBGrid* grdImport;
    vak::GradientProgressBar* ProgressBar1;
    vak::MemTable* memImport;

    void btnSelectFileClick();
    void btnOpenClick();
    void btnImportClick();
    void ShowImportProgress(const QString& text, int number);

    // The table component: the chosen table file or its working copy.
    vak::ImportTableFile& TableFile() { return m_tableFile; }

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void buildControls();
    // Loads the memory-table file and shows it.
    void openMemoryFile(const QString& path);
    void showSource(vak::DataSet& source);
    bool gridKey(QKeyEvent& event);
    void deleteShownRow();

    TVakDataModule& m_dm;
    vak::ImportTableFile m_tableFile;
    QString m_memoryFile; // the file the memory table was loaded from
};
