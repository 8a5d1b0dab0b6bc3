/*
 * The import window lets the user pick a source with TImportSourceDialog, open it into the grid,
 * delete rows with Ctrl+Delete and import it with the merge function installed through
 * SetMergeFunction. Table files (".dat") go through m_tableFile. Open shows a writable working
 * copy of the table. Import, when no matching table is open, opens the chosen table itself
 * read-only. Every other file is loaded into memImport. The merge runs while the source's controls
 * are disabled, and it reports into the progress bar. Closing the window hides it and closes the
 * table file.
 */
#include "entry/import/ImportFormU.h"

#include "core/ContextHelp.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/ImportSourceDialog.h"
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The merge is kept in a function-local static, so every window shares the one installed by
// SetMergeFunction. Until it is installed the function is empty, and calling it in btnImportClick
// throws std::bad_function_call, which is shown as an error.
TImportForm::MergeFunction& mergeFunction() {
    static TImportForm::MergeFunction function;
    return function;
}

// Table files carry ".dat" in any case; every other file is a memory-table file.
bool isTableFile(const QString& path) {
    // suffix() is the text after the last dot, so "a.b.Dat" counts as a table file, and a name
    // without a dot is a memory-table file.
    return QFileInfo(path).suffix().toUpper() == QLatin1String("DAT");
}

// Shows the exception's text in an error dialog with only an OK button.
void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

// The grid does not follow the source while the merge walks it.
struct ControlsDisabled {
    // Re-enables the controls in the destructor, so the grid follows its data set again even when
    // the merge throws. Copying is deleted so enableControls runs once for each disableControls.
    explicit ControlsDisabled(vak::DataSet& ds) : dataSet(ds) { dataSet.disableControls(); }
    ~ControlsDisabled() { dataSet.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;
    vak::DataSet& dataSet;
};

} // namespace

// Replaces the merge for every import window, including windows that are already open.
void TImportForm::SetMergeFunction(MergeFunction merge) {
    mergeFunction() = std::move(merge);
}

// The work folder is ProgramFolder with "Temp" appended directly; ImportTableFile creates the
// folder if it is missing.
TImportForm::TImportForm(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule),
      m_tableFile(dataModule.LocalDatabase, dataModule.ProgramFolder + QStringLiteral("Temp")) {
    setObjectName(QStringLiteral("ImportForm"));
    setCaption(QStringLiteral("Import af data"));
    SetHelpContext(this, HelpContext);
    memImport = new vak::MemTable(this);
    memImport->setObjectName(QStringLiteral("memImport"));
    buildControls();
}

// The grid is detached first, because memImport (a child) and m_tableFile are destroyed after this
// body and the grid must not keep pointing at them.
TImportForm::~TImportForm() {
    grdImport->setDataSet(nullptr);
}

void TImportForm::buildControls() {
    Label1 = new QLabel(QStringLiteral("Importér data til den aktive database fra:"), this);
    edtFileName = new QLineEdit(this);
    edtFileName->setToolTip(QStringLiteral("Filen, der importeres fra"));
    Label1->setBuddy(edtFileName);
    btnSelectFile = new vak::GradientButton(QStringLiteral("..."), this);
    btnSelectFile->setToolTip(QStringLiteral("Klik her for at vælge import-fil"));
    btnSelectFile->setFixedWidth(28);
    btnOpen = new vak::GradientButton(QStringLiteral("Åbn"), this);
    btnOpen->setToolTip(QStringLiteral("Viser indholdet af filen, og giver mulighed for at fjerne records"));
    btnImport = new vak::GradientButton(QStringLiteral("Importér"), this);
    btnImport->setToolTip(QStringLiteral("Start importen af data til den aktive database"));
    vak::SetDefaultButton(this, btnImport);
    btnCancel = new vak::GradientButton(QStringLiteral("Annuller"), this);
    btnCancel->setToolTip(QStringLiteral("Luk vinduet"));
    connect(btnSelectFile, &QPushButton::clicked, this, [this] { btnSelectFileClick(); });
    connect(btnOpen, &QPushButton::clicked, this, [this] { btnOpenClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Close(); });

    Label2 = new QLabel(QStringLiteral("Indhold af importtabellen:"), this);
    grdImport = new vak::DBGrid(this);
    grdImport->setToolTip(QStringLiteral("Indholdet af valgte fil"));
    grdImport->setReadOnly(true);
    grdImport->setRowSelect(true);
    grdImport->setAppendAllowed(false);
    // The handler returns true when it used the key, so only Ctrl+Delete is taken away from the
    // grid.
    grdImport->onKeyDown = [this](QKeyEvent& event) { return gridKey(event); };
    Label2->setBuddy(grdImport);
    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setToolTip(QStringLiteral("Status for import"));
    // A range of 0..1 with no value shows an empty bar until btnImportClick sets the real range.
    ProgressBar1->setRange(0, 1);

    auto* file = new QHBoxLayout;
    file->addWidget(edtFileName, 1);
    file->addWidget(btnSelectFile);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpen);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnCancel);
    auto* top = new QGridLayout;
    top->addWidget(Label1, 0, 0);
    top->addLayout(file, 1, 0);
    top->addLayout(buttons, 1, 1);
    top->setColumnStretch(0, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addWidget(Label2);
    layout->addWidget(grdImport, 1);
    layout->addWidget(ProgressBar1);
    resize(720, 460);
}

void TImportForm::btnSelectFileClick() {
    // Chosen() stays empty when the user cancels, and nothing changes.
    TImportSourceDialog chooser(m_dm.LocalDatabase, m_dm.ProgramFolder, this);
    chooser.exec();
    const QString chosen = chooser.Chosen();
    if (chosen.isEmpty())
        return;
    // Any file named IMPORT.DAT, in any case and in any folder, is refused, because openCopy
    // replaces the table of that name in the work folder.
    if (QFileInfo(chosen).fileName().toUpper() == WorkingCopyName) {
        vak::ShowMessage(QStringLiteral("\"..\\TEMP\\IMPORT.DAT\" må ikke benyttes. Dette er en intern "
                                        "programfil, der benyttes af Vaktavlen. Vælg en anden tabel/fil!"));
        return;
    }
    edtFileName->setText(chosen);
}

// The grid is detached before the table closes. m_memoryFile is cleared before loading, so if
// loadFromFile throws the name stays empty and btnImportClick loads the file again instead of
// trusting a failed load.
void TImportForm::openMemoryFile(const QString& path) {
    if (grdImport->dataSet() == memImport)
        grdImport->setDataSet(nullptr);
    memImport->close();
    m_memoryFile.clear();
    memImport->loadFromFile(path);
    memImport->open();
    m_memoryFile = path;
}

void TImportForm::showSource(vak::DataSet& source) {
    grdImport->setDataSet(&source);
}

// Open makes a writable source for thinning: a working copy for table files, and the loaded memory
// table for other files. On failure the error is shown and the grid may be left without data.
void TImportForm::btnOpenClick() {
    const QString path = edtFileName->text();
    if (path.isEmpty()) {
        vak::ShowMessage(QStringLiteral("Angiv først et filnavn i felter til venstre"));
        return;
    }
    try {
        vak::WaitCursor wait;
        if (isTableFile(path)) {
            // openCopy first closes m_tableFile's table, so the grid lets go of it beforehand.
            grdImport->setDataSet(nullptr);
            showSource(m_tableFile.openCopy(path, WorkingCopyName));
        } else {
            openMemoryFile(path);
            showSource(*memImport);
        }
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Import uses the source already on screen when it came from the path now in the box, so rows
// deleted after Open stay deleted. Otherwise a table file is opened itself (read-only) rather than
// copied, and a memory file is loaded again.
void TImportForm::btnImportClick() {
    const QString path = edtFileName->text();
    if (path.isEmpty()) {
        vak::ShowMessage(QStringLiteral("Angiv først et filnavn i felter til venstre"));
        return;
    }
    vak::DataSet* source = nullptr;
    try {
        // A source opened from another file than the box names now is not the one to import.
        if (isTableFile(path)) {
            // chosenPath() is empty while the table is closed, so a closed table never matches and
            // is opened. After Open the path matches, and the working copy is imported.
            if (m_tableFile.chosenPath() != path) {
                grdImport->setDataSet(nullptr);
                m_tableFile.open(path);
            }
            source = &m_tableFile.table();
        } else {
            if (!memImport->isActive() || m_memoryFile != path)
                openMemoryFile(path);
            source = memImport;
        }
        showSource(*source);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }

    // The maximum is at least 1, so an empty source still gives a valid range.
    ProgressBar1->setRange(0, std::max(source->recordCount(), 1));
    ProgressBar1->setValue(0);
    try {
        vak::WaitCursor wait;
        ControlsDisabled quiet(*source);
        mergeFunction()(m_dm, *source, [this](const QString& text, int number) { ShowImportProgress(text, number); });
    } catch (const vak::SilentAbort&) {
        // The merge has reported its failure.
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    Close();
}

void TImportForm::ShowImportProgress(const QString&, int number) {
    // Clamped to the maximum, because the reported number can run past the record count.
    ProgressBar1->setValue(std::min(number, ProgressBar1->maximum()));
}

bool TImportForm::gridKey(QKeyEvent& event) {
    // Only Delete with exactly Ctrl held counts; Ctrl+Shift+Delete goes to the grid.
    if (event.key() != Qt::Key_Delete || event.modifiers() != Qt::ControlModifier)
        return false;
    deleteShownRow();
    return true;
}

void TImportForm::deleteShownRow() {
    vak::DataSet* shown = grdImport->dataSet();
    // A table opened with open() is read-only, so rows can only be deleted from the working copy
    // or the memory table.
    if (!shown || !shown->isActive() || shown->isEmpty() || !shown->canModify())
        return;
    if (vak::MessageDlg(QStringLiteral("Slet record?"), vak::DialogType::Confirmation, vak::mbOK | vak::mbCancel) !=
        vak::mrOk)
        return;
    try {
        shown->deleteRecord();
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TImportForm::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    // The window is only hidden and is shown again later. memImport stays loaded, but the table
    // file is closed, which also drops any connection to another installation's folder.
    action = vak::CloseAction::Hide;
    if (grdImport->dataSet() == &m_tableFile.table())
        grdImport->setDataSet(nullptr);
    m_tableFile.close();
}
