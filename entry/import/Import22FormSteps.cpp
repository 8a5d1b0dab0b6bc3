// What the wizard's pages do: reading the file, pairing the observers, converting, approving or
// discarding, and correcting a locality from the error list.
#include "entry/import/Import22FormU.h"

#include "core/LocalTransaction.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/ConversionMessages.h"
#include "entry/import/Import22ErrorList.h"
#include "entry/import/ImportErrorLog.h"
#include "entry/import/ObservationConversion.h"
#include "entry/lookup/OpenLookupForm.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QTextDocument>
#include <QTreeWidget>

namespace {

// Shows the exception's text in an error dialog with a single OK button.
void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

// The settings entry that holds the file read last; it restores the file name and the file layout
// after a restart.
const QString IniSection = QStringLiteral("LAST_V22_FILE");
const QString IniKey = QStringLiteral("FILENAME");

} // namespace

// While a read or a conversion runs it lets the window's messages through; nothing may start a
// second run meanwhile, so the controls that could are disabled and the window does not close.
class TImport22Form::BusyScope {
public:
    // Only controls enabled at this moment are switched off and later back on, so a control that
    // was already off stays off afterwards.
    explicit BusyScope(TImport22Form& form) : m_form(form) {
        m_form.m_busy = true;
        for (QWidget* control : controls())
            if (control->isEnabled()) {
                m_disabled << control;
                control->setEnabled(false);
            }
    }
    ~BusyScope() {
        for (QWidget* control : m_disabled)
            control->setEnabled(true);
        // The click handlers and edtFileNameExit check m_busy and return at once while it is set.
        m_form.m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QList<QWidget*> controls() const {
        return {m_form.btnClose,    m_form.btnBack,         m_form.btnNext,          m_form.btnBrowse,
                m_form.edtFileName, m_form.btnEditObserver, m_form.btnResetObserver, m_form.btnPrint,
                m_form.lvObservers, m_form.ErrorList};
    }
    TImport22Form& m_form;
    QList<QWidget*> m_disabled;
};

void TImport22Form::LogImportError(const QString& message) {
    // The message goes to the import error log in the program folder, together with the file name
    // the box shows.
    WriteImportError(m_dm.ProgramFolder, edtFileName->text(), message);
}

void TImport22Form::resetReadBars(int maximum) {
    for (vak::GradientProgressBar* bar : {pbLines, pbFields, pbTransfer}) {
        // A maximum of at least 1 keeps the range valid for an empty file; 0 gives a bar of 0 to
        // 1.
        bar->setRange(0, std::max(maximum, 1));
        bar->setValue(0);
    }
}

// ---------------------------------------------------------------- page A: the file

void TImport22Form::edtFileNameExit() {
    if (m_busy)
        return;
    const QString text = edtFileName->text();
    // Leaving the box with the same file that was already read well does not read it again; a
    // failed earlier read is tried again.
    if (text == m_lastFile && m_readSucceeded)
        return;
    if (ReadSourceFile(text))
        m_lastFile = text;
}

void TImport22Form::btnBrowseClick() {
    // No other file can be chosen while an unfinished conversion still holds staged or unapproved
    // rows.
    if (m_busy || conversionPending())
        return;
    const QString chosen =
        vak::Prompts::instance().openFileName(QString(), QFileInfo(edtFileName->text()).absolutePath(),
                                              QStringLiteral("Vaktavle filer (*.vak *.VAK);;Andre filer (*)"));
    if (chosen.isEmpty())
        return;
    edtFileName->setText(chosen);
    if (ReadSourceFile(chosen))
        m_lastFile = chosen;
}

bool TImport22Form::conversionPending() const {
    // Only a conversion started this run, or one found at start, can be pending. It stays pending
    // while any staged row is unconverted or any converted observation is unapproved.
    if (!m_conversionInProgress)
        return false;
    try {
        return m_staging.CountUnconverted() > 0 || m_dm.CountUnapprovedConversion() > 0;
    } catch (const std::exception&) {
        // What cannot be counted is kept.
        return true;
    }
}

void TImport22Form::updateFileChoice() {
    // While a conversion is pending, the box is read-only and Browse is off, so its staged rows
    // cannot be replaced by another file.
    const bool pending = conversionPending();
    edtFileName->setReadOnly(pending);
    btnBrowse->setEnabled(!pending);
}

bool TImport22Form::ReadSourceFile(const QString& fileName) {
    // The staged rows of an unfinished conversion stay until it is approved or discarded.
    if (conversionPending())
        return false;
    m_readSucceeded = false;
    // A name that is not an existing file turns Next off and leaves the read marked as failed.
    if (!QFileInfo(fileName).isFile()) {
        btnNext->setEnabled(false);
        return false;
    }
    // A conversion with nothing left to convert or approve ends with the next file read.
    m_conversionInProgress = false;
    m_partApproved = false;
    btnNext->setEnabled(true);
    resetReadBars(1);
    m_stagingSetUp = true;
    ErrorList->Clear();

    TImportReadEvents events;
    events.Started = [this](int maximum) { resetReadBars(maximum); };
    events.Step = [this](int bar, int position, const QString& status) {
        // The bar index is 0 for lines, 1 for fields and 2 for the transfer; the position is
        // capped at the bar's maximum.
        vak::GradientProgressBar* bars[] = {pbLines, pbFields, pbTransfer};
        bars[bar]->setValue(std::min(position, bars[bar]->maximum()));
        StatusLine->setText(status);
    };
    // Processing messages keeps the window painting during the read, while BusyScope keeps every
    // control that could start another run disabled.
    events.ProcessMessages = [] { QCoreApplication::processEvents(); };
    events.UnknownLocality = [this](const TUnknownLocality& line) {
        ErrorList->AddUnknownLocality(line.RecId, line.Line, line.NumberStart, line.NumberLength);
    };

    TImportReadResult result;
    bool failed = false;
    {
        BusyScope busy(*this);
        vak::WaitCursor wait;
        try {
            result = m_reader.ReadSourceFile(fileName, edtFileName->text(), events);
            m_kindKnown = true;
        } catch (const std::exception& e) {
            failed = true;
            StatusLine->clear();
            // After a failed read, the counts are refreshed from whatever is staged. A second
            // failure here is dropped, so the user sees the read's own error.
            try {
                LoadObserversAndSpecies();
                edtObservations->setText(QString::number(m_staging.RowCount()));
            } catch (const std::exception&) {
            }
            showError(e);
        }
    }
    // The busy scope has ended here, so the controls are back on before the failure returns.
    if (failed)
        return false;
    StatusLine->clear();
    edtObservations->setText(QString::number(result.Rows));
    try {
        LoadObserversAndSpecies();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // The unknown lines already reached the error list through the UnknownLocality event during
    // the read; this only tells the user where they were saved.
    if (!result.Unknown.isEmpty())
        vak::ShowMessage(QStringLiteral("Der er fundet lokalitetsnumre i den importerede fil, der ikke er gyldige. "
                                        "De observationer, der ikke kan importeres er gemt i ") +
                         result.ErrorFile + QStringLiteral(". Linierne vises desuden i fejl-listen herunder"));
    m_readSucceeded = true;
    return true;
}

void TImport22Form::LoadObserversAndSpecies() {
    vak::WaitCursor wait;
    const QStringList initials = m_staging.DistinctObservers();
    edtObservers->setText(QString::number(initials.size()));
    LoadObserverMapping(initials);
    edtSpecies->setText(QString::number(m_staging.CountSpecies()));
}

void TImport22Form::LoadObserverMapping(const QStringList& initials) {
    QSet<QString> codes;
    // Observer codes are trimmed and put in upper case, so the pairing compares them without
    // regard to case or spaces.
    for (const QVector<QVariant>& row :
         m_dm.LocalDatabase.query(QStringLiteral("SELECT OBSERKODE FROM OBSERDATA")).rows)
        codes.insert(row.value(0).toString().trimmed().toUpper());
    m_mapping.LoadObserverMapping(m_dm.ProgramFolder + TObserverMapping::FileName, initials, codes);
    showMapping();
}

void TImport22Form::SaveObserverMapping() {
    m_mapping.SaveObserverMapping(m_dm.ProgramFolder + TObserverMapping::FileName);
}

// ---------------------------------------------------------------- page B: the observers

void TImport22Form::showMapping() {
    // The selected row's index is kept and clamped so a selection survives the rebuild; row 5 of a
    // list now 3 rows long selects row 2.
    const int selected = lvObservers->currentItem() ? lvObservers->indexOfTopLevelItem(lvObservers->currentItem()) : 0;
    lvObservers->clear();
    for (const auto& [initials, code] : m_mapping.Rows)
        lvObservers->addTopLevelItem(new QTreeWidgetItem({initials, code}));
    if (lvObservers->topLevelItemCount() > 0)
        lvObservers->setCurrentItem(
            lvObservers->topLevelItem(std::clamp(selected, 0, lvObservers->topLevelItemCount() - 1)));
}

void TImport22Form::setObserverCode(const QString& code) {
    QTreeWidgetItem* item = lvObservers->currentItem();
    if (!item)
        return;
    const int row = lvObservers->indexOfTopLevelItem(item);
    // The list is filled from m_mapping.Rows in order, so the item's index names the mapping row.
    if (row < 0 || row >= m_mapping.Rows.size())
        return;
    m_mapping.Rows[row].second = code;
    item->setText(1, code);
    try {
        // Each change is saved at once; when the save fails, the error is shown but the change
        // stays in the list.
        SaveObserverMapping();
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TImport22Form::btnEditObserverClick() {
    if (m_busy || !lvObservers->currentItem())
        return;
    auto* lookup = new TLookupForm;
    lookup->KeyFieldName = QStringLiteral("OBSERKODE");
    lookup->FocusFieldName = QStringLiteral("OBSERKODE");
    lookup->LookupTableName = QStringLiteral("OBSERDATA");
    const vak::LookupResult result = lookup->ShowLookup(true);
    // A cancelled lookup or an empty code leaves the pairing as it was.
    if (result.Picked && !result.ResultValue.toString().isEmpty())
        setObserverCode(result.ResultValue.toString());
}

void TImport22Form::btnResetObserverClick() {
    if (!m_busy)
        setObserverCode(TObserverMapping::NotPaired);
}

// ---------------------------------------------------------------- navigation

void TImport22Form::btnNextClick() {
    if (m_busy)
        return;
    switch (CurrentPage()) {
    case PageFile:
        // On the file page, Next first reads the file when it changed, and moves on only when the
        // file now in the box was read successfully.
        edtFileNameExit();
        if (m_readSucceeded && m_lastFile == edtFileName->text())
            ShowPage(PageObservers);
        break;
    case PageObservers:
        ShowPage(PageConvert);
        break;
    case PageConvert:
        // Conversion is refused while any observer is unpaired; with no staged rows Next does
        // nothing.
        if (m_mapping.HasUnpaired()) {
            vak::MessageDlg(QStringLiteral("En eller flere observatører er ikke blevet sammenkodet med "
                                           "Vaktavle3-obserkoden!. Konverteringen kan ikke udføres for dette er gjort"),
                            vak::DialogType::Error, vak::mbOK);
            return;
        }
        if (m_staging.RowCount() == 0)
            return;
        ConvertObservations();
        break;
    case PageFinish:
        FinishConversion();
        break;
    }
    // Next is turned back on after every step, whatever the page; updateButtons then runs for the
    // page now shown.
    btnNext->setEnabled(true);
    updateButtons();
}

TImportFileKind TImport22Form::fileKind() {
    // After a restart with rows still staged, the kind is that of the file read last.
    if (!m_kindKnown)
        m_kindKnown = m_reader.RestoreLayout(m_dm.ReadIniString(IniSection, IniKey, QString()));
    return m_reader.Kind();
}

// ---------------------------------------------------------------- page C: the conversion

void TImport22Form::ConvertObservations() {
    // Set before the run, so a new file stays blocked even when the conversion stops part way.
    m_conversionInProgress = true;
    m_breedingNumbersMoved = false;
    TObservationConversion conversion(m_dm, m_staging);
    conversion.FileKind = fileKind();
    conversion.FileName = edtFileName->text();
    conversion.Mapping = m_mapping.Rows;

    TConversionEvents events;
    events.Status = [this](const QString& text) { StatusLine->setText(text); };
    events.Progress = [this](int position, int converted, int maximum) {
        pbConvert->setRange(0, std::max(maximum, 1));
        pbConvert->setValue(std::min(position, pbConvert->maximum()));
        lblConvertCount->setText(QStringLiteral("%1/%2").arg(converted).arg(maximum));
    };
    events.ErrorListAdd = [this](const QString& text) { ErrorList->AddText(text); };
    events.ProcessMessages = [] { QCoreApplication::processEvents(); };

    QString message;
    {
        BusyScope busy(*this);
        vak::WaitCursor wait;
        try {
            // A discarded conversion returns to the file page with the counts reloaded; BusyScope
            // ends on the return and turns the controls back on.
            if (conversion.ConvertObservations(events) == TConversionEnd::Discarded) {
                m_partApproved = false;
                StatusLine->clear();
                pbConvert->setValue(0);
                edtObservations->setText(QStringLiteral("0"));
                LoadObserversAndSpecies();
                ShowPage(PageFile);
                return;
            }
            StatusLine->clear();
            // The pairing is saved and the breeding numbers moved only when the conversion was not
            // discarded.
            SaveObserverMapping();
            pbConvert->setValue(0);
            message = conversion.TransferBreedingNumbers();
            // Records that the breeding step ran in this run, so approval does not run it again.
            m_breedingNumbersMoved = true;
        } catch (const std::exception& e) {
            StatusLine->clear();
            pbConvert->setValue(0);
            showError(e);
            // On an error the page stays as it is, and the user can start the conversion again.
            return;
        }
    }
    vak::ShowMessage(message);
    ShowPage(PageFinish);
}

// ---------------------------------------------------------------- page D: approve or discard

void TImport22Form::FinishConversion() {
    if (!rbApprove->isChecked() && !rbDiscard->isChecked()) {
        vak::ShowMessage(QStringLiteral("Der skal markeres om konverteringen skal godkendes eller fortrydes!"));
        return;
    }
    const bool approve = rbApprove->isChecked();
    int unapproved = 0;
    int unconverted = 0;
    try {
        unapproved = m_dm.CountUnapprovedConversion();
        unconverted = m_staging.CountUnconverted();
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    // Approving with no converted observation waiting tells how many staged rows remain and
    // changes nothing.
    if (approve && unapproved == 0) {
        vak::ShowMessage(NothingToApproveMessage(unconverted));
        return;
    }
    // Before approving, breeding numbers of converted rows not handled in this run are moved; when
    // that fails, approval stops there.
    if (approve && !moveRemainingBreedingNumbers())
        return;
    try {
        vak::WaitCursor wait;
        if (approve) {
            // Both interface changes are committed together, so an error leaves neither in place.
            LocalTransaction transaction(m_dm.LocalDatabase);
            m_dm.ChangeIface(TObservationConversion::OldExportIface, 2);
            m_dm.ChangeIface(TObservationConversion::VK3Iface, 3);
            transaction.commit();
        } else {
            // Discarding deletes the unapproved observations and empties the staged table.
            m_dm.DeleteUnapprovedConversion();
            m_staging.EmptyImportTable();
        }
        // Open entry tables hold their rows in memory.
        for (vak::LocalTable* table : {m_dm.tblTurData, m_dm.tblFugleData, m_dm.tblYngleData})
            if (table->isActive())
                table->refresh();
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    // The conversion stays in progress for the rest of the run: rows it left staged (an unknown
    // locality, a run that was cut short) stay for this run's next conversion and the next start.
    m_backAllowed = true;
    m_breedingNumbersMoved = false;
    // Turning off auto-exclusion lets both radio buttons be unchecked, which an exclusive pair
    // refuses; it is turned back on afterwards.
    rbApprove->setAutoExclusive(false);
    rbApprove->setChecked(false);
    rbDiscard->setChecked(false);
    rbApprove->setAutoExclusive(true);
    if (approve) {
        // Staged rows left after approval mark the conversion as part approved, which a later
        // discard's message reports.
        m_partApproved = unconverted > 0;
        listStagedUnknownLocalities();
        vak::ShowMessage(QStringLiteral("Observationerne er gemt!"));
        ShowPage(PageFile);
        Close();
        return;
    }
    // The flag is read before it is reset, so the message describes the state before this discard.
    const bool partApproved = m_partApproved;
    m_partApproved = false;
    ErrorList->Clear();
    edtObservations->setText(QStringLiteral("0"));
    LoadObserversAndSpecies();
    vak::ShowMessage(DiscardedMessage(unapproved, unconverted, partApproved));
    ShowPage(PageFile);
}

void TImport22Form::listStagedUnknownLocalities() {
    ErrorList->Clear();
    try {
        // Unknown-locality lines that are still staged are listed again, so they can be corrected
        // before the next conversion.
        for (const TUnknownLocality& line : m_reader.StagedUnknownLocalities())
            ErrorList->AddUnknownLocality(line.RecId, line.Line, line.NumberStart, line.NumberLength);
    } catch (const std::exception& e) {
        showError(e);
    }
}

bool TImport22Form::moveRemainingBreedingNumbers() {
    // After a conversion of this run the breeding step ran, and what it could not move stays.
    if (m_breedingNumbersMoved)
        return true;
    TObservationConversion conversion(m_dm, m_staging);
    // A start that finds the conversion unapproved has no file in the file box.
    conversion.FileName =
        edtFileName->text().isEmpty() ? m_dm.ReadIniString(IniSection, IniKey, QString()) : edtFileName->text();
    QString message;
    try {
        vak::WaitCursor wait;
        // With no breeding numbers to move, approval goes on without a message.
        if (!conversion.ConvertedRowsHoldBreedingNumbers())
            return true;
        message = conversion.TransferBreedingNumbers();
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    m_breedingNumbersMoved = true;
    vak::ShowMessage(message);
    return true;
}

// ---------------------------------------------------------------- creation

void TImport22Form::CheckPendingConversion() {
    // Both counts zero means no unfinished conversion, and the wizard opens on the file page; an
    // error from either count goes on to the caller.
    const int unapproved = m_dm.CountUnapprovedConversion();
    const int unconverted = m_staging.CountUnconverted();
    if (unapproved == 0 && unconverted == 0) {
        ShowPage(PageFile);
        return;
    }
    m_conversionInProgress = true;
    const QString opening = QStringLiteral("Den seneste konvertering er ikke afsluttet helt. Der findes ");
    if (unapproved > 0) {
        vak::ShowMessage(opening + QString::number(unapproved) + QStringLiteral(" observationer, ") +
                         QStringLiteral("ikke er blevet endeligt gemt. Dette skal gøres før andre data kan "
                                        "konverteres!"));
        // Back is allowed only when no converted observation waits for approval.
        m_backAllowed = false;
    } else {
        vak::ShowMessage(opening + QString::number(unconverted) + QStringLiteral(" observationer, ") +
                         QStringLiteral("ikke er blevet konverteret. Denne skal afsluttes før andre data kan "
                                        "konverteres!"));
        m_backAllowed = true;
        // Rows of the conversion were converted and none waits for approval: they were approved.
        m_partApproved = m_staging.RowCount() > unconverted;
    }
    if (unconverted > 0) {
        // The rows staged are those of the file read last: the box shows it as read, and its rows whose
        // locality is unknown stand in the error list to be corrected.
        m_lastFile = m_dm.ReadIniString(IniSection, IniKey, QString());
        m_readSucceeded = true;
        edtFileName->setText(m_lastFile);
        m_kindKnown = m_reader.RestoreLayout(m_lastFile);
    }
    // Either way the wizard opens on the approve-or-discard page, with Next on.
    ShowPage(PageFinish);
    btnNext->setEnabled(true);
    m_stagingSetUp = true;
    m_staging.UpgradeImportTable();
    LoadObserversAndSpecies();
    if (unconverted > 0)
        listStagedUnknownLocalities();
}

// ---------------------------------------------------------------- error list

void TImport22Form::ErrorListLocalityClick(qint64 recId) {
    if (m_busy)
        return;
    const vak::LookupResult result =
        OpenLookupForm(vak::LookupTarget(), QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    // A cancelled lookup, or one without a value, leaves the line as it is.
    if (!result.Picked || result.ResultValue.isNull())
        return;
    try {
        // The staged row gets the chosen locality first; the list shows the number in green only
        // after that succeeded.
        m_staging.SetLocality(recId, result.ResultValue.toInt());
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    ErrorList->SetCorrected(recId, result.ResultValue.toString());
}

void TImport22Form::btnPrintClick() {
    QTextDocument document;
    document.setDefaultFont(font());
    // The heading and the plain list are escaped, and pre keeps each entry on its own line with
    // its spacing.
    QString html = QStringLiteral("<h3>") +
                   (QStringLiteral("Fejlliste for \"") + edtFileName->text() + QLatin1Char('"')).toHtmlEscaped() +
                   QStringLiteral("</h3><pre>") + ErrorList->PlainText().toHtmlEscaped() + QStringLiteral("</pre>");
    document.setHtml(html);
    document.print(&Printer());
}
