// The IBA count window: saving, closing, notes and the print.
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/dialogs/MemoFormU.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/report/Report.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/iba/IbaCountStore.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "surveys/iba/frmReport3PreviewU.h"

#include <QLineEdit>

namespace {

// The most trip columns the print layout has room for.
constexpr int PrintedTrips = 4;

// Raised by saveCount when the count row has no date or no positive site number.
const QString NoTripMessage = QStringLiteral("Tællingen kan ikke gemmes uden dato og IBA-lokalitet. Tilføj først "
                                             "en eller flere ture fra IBA-lokaliteten til tællingen (knappen \">\").");

} // namespace

// ---------------------------------------------------------------- saving and closing

bool TfrmIBA_Rast::saveCount() {
    // A pending grid edit is written first; if the editor refuses its value, nothing is saved and
    // the caller keeps the window open.
    if (!XDBGrid1->commitEditor())
        return false;
    // Returns false when any step throws, including the missing-trip check; callers take that as a
    // reason not to close.
    return RunShowingErrors([this] {
        vak::LocalTable* counts = m_dm.tblIBATaelling;
        // Entries typed into the weather boxes and not yet written.
        if (counts->isEditing())
            counts->updateRecord();
        // The site, date and observer come with the first trip added; a count without them could
        // never be uploaded.
        if (counts->fieldByName(QStringLiteral("dato"))->isNull() ||
            counts->fieldByName(QStringLiteral("ibalok"))->asInteger() <= 0)
            throw EVakError(NoTripMessage);
        // Posts any pending edit of the work table before it is saved.
        m_work.table()->checkBrowseMode();
        TIbaCountStore store(m_dm);
        // With no snapshot and an empty work table only the count row is saved; otherwise the
        // whole work table is saved. m_id receives the result either way.
        if (m_snapshotMissing && m_work.isEmpty())
            m_id = store.SaveCountRow();
        else
            m_id = store.Save(m_work);
    });
}

void TfrmIBA_Rast::ActSaveExecute() {
    if (!saveCount())
        return;
    // Cleared first, so FormCloseQuery does not ask about a count that was just saved.
    m_askOnClose = false;
    Close();
}

void TfrmIBA_Rast::ActCloseExecute() {
    m_askOnClose = true;
    Close();
}

void TfrmIBA_Rast::cancelCountRow() {
    vak::LocalTable* counts = m_dm.tblIBATaelling;
    if (counts->isActive() && counts->isEditing())
        counts->cancel();
}

void TfrmIBA_Rast::FormCloseQuery(bool& canClose) {
    // When m_askOnClose is false, the close goes ahead without a question.
    if (!m_askOnClose)
        return;
    // An empty work table has nothing to save, so the count row's pending edit is dropped and the
    // close goes ahead.
    if (m_work.isEmpty()) {
        cancelCountRow();
        m_askOnClose = false;
        return;
    }
    switch (ConfirmYesNoCancel(QStringLiteral("Skal tællingen gemmes?"))) {
    case vak::mrYes:
        // A failed save keeps the window open and keeps m_askOnClose set, so the next close asks
        // again.
        canClose = saveCount();
        break;
    case vak::mrNo:
        cancelCountRow();
        break;
    default:
        // Cancel keeps the window open and leaves m_askOnClose set.
        canClose = false;
        return;
    }
    if (canClose)
        m_askOnClose = false;
}

void TfrmIBA_Rast::FormClose(vak::CloseAction& action) {
    // The base handling runs first; its action is then replaced with Hide.
    vak::TfrmVAK::FormClose(action);
    // The list frees the window.
    action = vak::CloseAction::Hide;
    clearTripFilter();
}

void TfrmIBA_Rast::clearTripFilter() {
    vak::LocalTable* trips = m_dm.tblTurData;
    try {
        // Filtering is switched off before the filter text is cleared.
        trips->setFiltered(false);
        trips->setFilterText(QString());
    } catch (...) {
        // The table is left unfiltered either way.
    }
}

// ---------------------------------------------------------------- notes and print

void TfrmIBA_Rast::Action7Execute() {
    // Needs at least one work row and a committed grid edit.
    if (m_work.isEmpty() || !XDBGrid1->commitEditor())
        return;
    vak::MemTable* work = m_work.table();
    vak::Field* notes = work->fieldByName(QStringLiteral("noter"));
    QString changed;
    // A cancelled editor leaves the notes unchanged.
    if (!TMemoForm::EditText(this, notes->asString(), changed))
        return;
    RunShowingErrors([&] {
        work->edit();
        notes->setValue(changed);
        work->post();
    });
}

void TfrmIBA_Rast::Action8Execute() {
    if (!XDBGrid1->commitEditor())
        return;
    const QStringList titles = m_work.Titles();
    // Example: a count with 5 trips is refused with a message naming 5 trips and the limit of 4.
    if (titles.size() > PrintedTrips) {
        ShowMessageBox(vak::DialogType::Information,
                       QStringLiteral("Tællingen har %1 ture. Der kan højst udskrives %2 ture pr. tælling.")
                           .arg(titles.size())
                           .arg(PrintedTrips));
        return;
    }
    RunShowingErrors([&] {
        m_work.table()->checkBrowseMode();
        // Any earlier preview window is deleted before a new print copy and preview are built.
        delete m_preview.data();
        m_printCopy = m_work.PrintCopy(this);
        // LoadReportFile sets newEngine to tell which report object holds the loaded layout.
        bool newEngine = true;
        m_dm.LoadReportFile(QStringLiteral("IBARAST"), newEngine);
        vak::Report& report = newEngine ? *m_dm.frxReport1 : *m_dm.frReport1;
        for (int i = 0; i < titles.size(); ++i)
            if (vak::ReportText* memo = report.findObject(QStringLiteral("Title%1").arg(i + 1)))
                memo->text = QString(titles[i]).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const vak::DataSet* counts = m_dm.tblIBATaelling;
        report.setVariable(QStringLiteral("IbaLokalitet"), eIbaLok->text());
        report.setVariable(
            QStringLiteral("Taelledato"),
            counts->fieldByName(QStringLiteral("dato"))->asDate().toString(QStringLiteral("dd-MM-yyyy")));
        const vak::ReportDocument document = m_dm.PrepareReport(m_printCopy.get(), newEngine);
        m_preview = new TfrmReport3Preview(this);
        m_preview->ShowReport(document);
        m_preview->ShowModal();
    });
}
