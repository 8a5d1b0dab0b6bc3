/*
 * Runs the point-count entry window as a four-page wizard over m_entry, a TPktCountEntry that
 * holds the count, species and habitat tables; the window binds its controls to those tables and
 * passes every change to the entry. OpenCount prepares the window for one count: it opens the
 * count, binds fields, fills in the route and decides what is editable. showPage and
 * UpdateWizardButtons keep the buttons in step with the page. Næste checks the focused weather
 * box, then the page's rules. The last page saves, prints, uploads or converts the count. Calls
 * into the entry go through attempt, which turns any exception into the standard error dialog and
 * a false result.
 */
#include "surveys/pointcount/frmTaellingU.h"

#include "core/ContextHelp.h"
#include "core/FormRegistry.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/lookup/OpslagFrm.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "platform/ui/Prompts.h"
#include "surveys/pointcount/FrmPktNyArtU.h"
#include "surveys/pointcount/FrmPktUpDownLoadU.h"
#include "surveys/pointcount/PktFrmRuteU.h"
#include "surveys/pointcount/frmPkt2VaktavleU.h"
#include "surveys/pointcount/frmPktHabU.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// Edit masks set on the count table's date and time fields in bindCountFields, before the boxes
// are bound to those fields.
const QString DateMask = QStringLiteral("!99/99/0000;1;_");
const QString TimeMask = QStringLiteral("!90:00;1;_");
// Shown when a habitat row is opened on a count that cannot be edited.
const QString UploadedMessage = QStringLiteral("Der kan ikke rettes i en allerede uploadet tælling!");

} // namespace

TfrmTaelling::TfrmTaelling(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_entry(dataModule) {
    setObjectName(QStringLiteral("frmTaelling"));
    setCaption(QStringLiteral("Punkttælling"));
    SetHelpContext(this, HelpContext);
    // Controls are built before habitatsChanged is connected, because showHabitats works on
    // lvHabitat.
    buildControls();
    // The entry reports a changed habitat row; showHabitats redraws that row, or every row when
    // the number is outside the grid.
    connect(&m_entry, &TPktCountEntry::habitatsChanged, this, [this](int row) { showHabitats(row); });
    showPage(pgGenerelt);
}

// m_entry, a member, is destroyed before the base class deletes the child widgets. So every
// data-bound control is detached from the entry's tables here first.
TfrmTaelling::~TfrmTaelling() {
    dbgArter->setDataSet(nullptr);
    for (vak::DBEdit* box : {eDato, eStartTid, eSlutTid, eSkydaekke, eNedboer, eSneforhold, eVindstyrke, eSigt})
        box->setDataSet(nullptr);
    mKommentar->setDataSet(nullptr);
}

int TfrmTaelling::CurrentPage() const {
    return Pages->currentIndex();
}

// Catches any exception, not only standard ones, and returns true only when the action ran to its
// end. Callers use the result to decide whether to continue.
bool TfrmTaelling::attempt(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (...) {
        ShowDefaultErrorDialog();
        return false;
    }
}

// ---------------------------------------------------------------- opening

void TfrmTaelling::OpenCount(int countId, int routeId) {
    // FormClose only hides the window, so the same window can open another count; the flag is
    // reset so weather boxes check again.
    m_closing = false;
    const bool opened = attempt([&] { m_entry.OpenCount(countId, routeId); });
    // A count that could not be opened can only be closed.
    m_opened = opened;
    // These steps run even when opening failed. bindCountFields, prepareSpeciesGrid and
    // HidePointColumns return early when their table is not active.
    bindCountFields();
    showRoute();
    prepareSpeciesGrid();
    HidePointColumns();
    // The hint shows from the start, the notice only over habitats taken from the latest count.
    lblHint->setVisible(true);
    lblNotice->setVisible(opened && m_entry.HabitatsPreloaded());
    // Editing needs both a successful open and a count the entry does not mark read-only. The four
    // controls below follow that one value.
    const bool editable = opened && !m_entry.ReadOnly();
    pnlGenerelt->setEnabled(editable);
    btnTilfoejArt->setEnabled(editable);
    btnFjernArt->setEnabled(editable);
    btnAccepter->setEnabled(editable);
    // Upload and conversion stay off until Acceptér saves. The caption is reset because a previous
    // count may have left it as "Afslut".
    btnUpload->setEnabled(false);
    btnVaktavleObs->setEnabled(false);
    btnFortryd->setText(QStringLiteral("Fortryd"));
    showPage(pgGenerelt);
}

void TfrmTaelling::bindCountFields() {
    vak::LocalTable& count = m_entry.Count();
    if (!count.isActive())
        return;
    // Masks are set on the fields before the boxes are bound, so each box shows its field with the
    // mask.
    count.fieldByName(QStringLiteral("Dato"))->setEditMask(DateMask);
    count.fieldByName(QStringLiteral("StartTid"))->setEditMask(TimeMask);
    count.fieldByName(QStringLiteral("SlutTid"))->setEditMask(TimeMask);
    const QList<QPair<vak::DBEdit*, const char*>> boxes = {
        {eDato, "Dato"},       {eStartTid, "StartTid"},     {eSlutTid, "SlutTid"},       {eSkydaekke, "Skydaekke"},
        {eNedboer, "Nedboer"}, {eSneforhold, "Sneforhold"}, {eVindstyrke, "Vindstyrke"}, {eSigt, "Sigt"}};
    for (const auto& [box, field] : boxes) {
        // Each box gets the table first and then its field name.
        box->setDataSet(&count);
        box->setDataField(QString::fromLatin1(field));
    }
    mKommentar->setDataSet(&count);
    mKommentar->setDataField(QStringLiteral("Kommentar"));
}

void TfrmTaelling::showRoute() {
    // Reads the route's name and first date and time by route id. A date or time that is not valid
    // is shown as empty text.
    const vak::ResultSet route = m_dm.LocalDatabase.query(
        QStringLiteral("SELECT RUTENAVN, FOERSTEDATO, FOERSTETID FROM PKTRUTE WHERE RUTEID = :ID"),
        {{QStringLiteral("ID"), m_entry.RouteId()}});
    eRuteNavn->setText(route.value(0, QStringLiteral("RUTENAVN")).toString());
    const QDate first = route.value(0, QStringLiteral("FOERSTEDATO")).toDate();
    // Shown as day-month-year, for example 05-06-2021.
    eFoersteDato->setText(first.isValid() ? first.toString(QStringLiteral("dd-MM-yyyy")) : QString());
    const QTime time = route.value(0, QStringLiteral("FOERSTETID")).toTime();
    eFoersteTid->setText(time.isValid() ? time.toString(QStringLiteral("hh:mm")) : QString());
}

void TfrmTaelling::prepareSpeciesGrid() {
    vak::LocalTable& species = m_entry.Species();
    if (!species.isActive())
        return;
    // The ObsID field is hidden from the grid.
    species.fieldByName(QStringLiteral("ObsID"))->setVisible(false);
    vak::Field* number = species.fieldByName(QStringLiteral("ArtNr"));
    number->setDisplayLabel(QStringLiteral("Artnr"));
    // Number and name are the grid's frozen columns, which the cell cursor does not enter.
    species.fieldByName(QStringLiteral("ArtNavn"))->setDisplayLabel(QStringLiteral("Art"));
    // Point count fields Antal1 up to Antal<MaxPoints> are labelled by their point number alone,
    // e.g. Antal7 shows as "7". Each of these fields is expected in the species table.
    for (int point = 1; point <= TPktCountEntry::MaxPoints; ++point)
        species.fieldByName(QStringLiteral("Antal%1").arg(point))->setDisplayLabel(QString::number(point));
    // The grid is bound after the labels and visibility are set. Column widths are set by field
    // name after binding.
    dbgArter->setDataSet(&species);
    dbgArter->setColumnWidth(QStringLiteral("ArtNr"),
                             dbgArter->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 10);
    dbgArter->setColumnWidth(QStringLiteral("ArtNavn"),
                             dbgArter->fontMetrics().horizontalAdvance(QStringLiteral("Almindelig Ryle xxxx")) + 10);
    for (int point = 1; point <= TPktCountEntry::MaxPoints; ++point)
        dbgArter->setColumnWidth(QStringLiteral("Antal%1").arg(point),
                                 dbgArter->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
    // If Alfabetisk was checked, this re-applies the Artnr index through the toggled handler. If
    // Systematisk is already checked, no signal fires and the index is left as it is.
    rbSystematisk->setChecked(true);
}

void TfrmTaelling::HidePointColumns() {
    vak::LocalTable& species = m_entry.Species();
    if (!species.isActive())
        return;
    // Only the route's ANTALPUNKTER column is used, to show one count column per point of the
    // route.
    const vak::ResultSet route = m_dm.LocalDatabase.query(QStringLiteral("SELECT * FROM PKTRUTE WHERE RUTEID = :ID"),
                                                          {{QStringLiteral("ID"), m_entry.RouteId()}});
    const int points = route.value(0, QStringLiteral("ANTALPUNKTER")).toInt();
    // With ANTALPUNKTER = 6, Antal1 to Antal6 are shown and the rest hidden. A missing value
    // converts to 0 and hides them all.
    for (int point = 1; point <= TPktCountEntry::MaxPoints; ++point)
        species.fieldByName(QStringLiteral("Antal%1").arg(point))->setVisible(point <= points);
}

// ---------------------------------------------------------------- wizard

void TfrmTaelling::UpdateWizardButtons() {
    const int page = CurrentPage();
    btnForrige->setEnabled(page != pgGenerelt);
    if (page == pgAfslutning) {
        btnNaeste->setEnabled(false);
        // Acceptér appears only on the last page, and is enabled only when the count has no web id
        // (not uploaded) and is not read-only.
        btnAccepter->setEnabled(m_entry.CountWebId() <= 0 && !m_entry.ReadOnly());
        btnAccepter->setVisible(true);
        // The conversion button is disabled only for a count with id 0 that can still be accepted,
        // i.e. one that has never been saved. Once Acceptér is disabled, it is enabled.
        btnVaktavleObs->setEnabled(!(m_entry.CountId() == 0 && btnAccepter->isEnabled()));
    } else {
        // On the other pages Næste depends only on whether the count opened.
        btnNaeste->setEnabled(m_opened);
        btnAccepter->setEnabled(false);
        btnAccepter->setVisible(false);
    }
}

void TfrmTaelling::btnNaesteClick() {
    // The focused weather box is checked before the page rules, so its own message comes first. A
    // refusal from either keeps the current page.
    if (CurrentPage() >= pgAfslutning || !checkFocusedBox() || !ValidateWeather())
        return;
    showPage(CurrentPage() + 1);
}

void TfrmTaelling::btnForrigeClick() {
    if (CurrentPage() > pgGenerelt)
        showPage(CurrentPage() - 1);
}

bool TfrmTaelling::ValidateWeather() {
    // Read-only counts are never validated. Only the general and habitat pages have rules; the
    // species page always passes.
    if (m_entry.ReadOnly())
        return true;
    QString messages;
    if (CurrentPage() == pgGenerelt) {
        // Text typed and not yet written counts.
        for (vak::DBEdit* box : {eDato, eStartTid, eSlutTid, eSkydaekke, eNedboer, eSneforhold, eVindstyrke, eSigt})
            if (!box->updateRecord())
                return false;
        if (!mKommentar->updateRecord())
            return false;
        // The entry builds the messages itself; it gets today's date from Prompts.
        messages = m_entry.WeatherMessages(vak::Prompts::instance().now().date());
    } else if (CurrentPage() == pgNaturtyper) {
        if (!m_entry.HabitatsComplete())
            messages = QStringLiteral("Der mangler at blive registreret habitater for et eller flere punkter!");
    }
    if (messages.isEmpty())
        return true;
    vak::ShowMessage(messages);
    return false;
}

void TfrmTaelling::ShowCalendar() {
    TVakDateDialog dialog(this);
    if (dialog.ShowModal() != vak::mrOk)
        return;
    const QDate date = dialog.SelectedDate();
    // The chosen date is written to the DATO field after putting the count table in edit mode;
    // eDato, bound to that field, then shows it.
    attempt([&] {
        vak::LocalTable& count = m_entry.Count();
        count.edit();
        count.fieldByName(QStringLiteral("DATO"))->setAsDate(date);
    });
}

// ---------------------------------------------------------------- habitats

void TfrmTaelling::showHabitats(int row) {
    const QList<TPktHabitatRow>& rows = m_entry.HabitatRows();
    auto texts = [](const TPktHabitatRow& r) { return QStringList{QString::number(r.point)} + r.cells; };
    // A row outside the grid, such as -1, rebuilds every row and keeps the current row clamped.
    // For example, current row 7 with 5 rows becomes 4, and no current row (-1) becomes 0. A row
    // inside the grid only has its cells rewritten.
    if (row < 0 || row >= lvHabitat->rowCount()) {
        const int current = lvHabitat->currentRow();
        lvHabitat->clearRows();
        for (const TPktHabitatRow& r : rows)
            lvHabitat->addRow(texts(r));
        if (!rows.isEmpty())
            lvHabitat->setCurrentRow(std::clamp(current, 0, int(rows.size()) - 1));
    } else {
        const QStringList cells = texts(rows[row]);
        for (int column = 0; column < cells.size(); ++column)
            lvHabitat->setCell(row, column, cells[column]);
    }
    // Any change to a row, including one beyond the grid that caused a rebuild, hides the notice
    // and the hint. A negative row leaves them as they are.
    if (row >= 0)
        hideHabitatNotice();
}

void TfrmTaelling::hideHabitatNotice() {
    lblNotice->hide();
    lblHint->hide();
}

void TfrmTaelling::ChangeHabitatCross(int point, int code, bool add) {
    attempt([&] { m_entry.ChangeHabitatCross(point, code, add); });
}

bool TfrmTaelling::habitatKey(QKeyEvent& event) {
    // Exactly one of Ctrl and Alt must be held; Shift is masked out and ignored. For example,
    // Ctrl+3 adds a cross for code 3 at the current row's point, and Alt+3 removes it.
    const Qt::KeyboardModifiers held = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (held != Qt::ControlModifier && held != Qt::AltModifier)
        return false;
    if (event.key() < Qt::Key_1 || event.key() > Qt::Key_9)
        return false;
    const int row = lvHabitat->currentRow();
    // With no valid current row the key is still consumed, so the grid does not act on
    // Ctrl/Alt+digit.
    if (row < 0 || row >= m_entry.HabitatRows().size())
        return true;
    ChangeHabitatCross(m_entry.HabitatRows()[row].point, event.key() - Qt::Key_0, held == Qt::ControlModifier);
    return true;
}

void TfrmTaelling::ActHabDittoExecute() {
    if (CurrentPage() != pgNaturtyper)
        return;
    const int row = lvHabitat->currentRow();
    // The first row has no row above to copy from, so Ctrl+D does nothing there.
    if (row < 1 || row >= m_entry.HabitatRows().size())
        return;
    bool copied = false;
    attempt([&] { copied = m_entry.CopyHabitatsFromAbove(row); });
    // After a copy the current row moves down, so repeated Ctrl+D fills the rows below one by one.
    // The move stops at the last row.
    if (copied && row + 1 < lvHabitat->rowCount()) {
        lvHabitat->setCurrentRow(row + 1);
        lvHabitat->setFocus();
    }
}

void TfrmTaelling::EditHabitats(int row) {
    if (row < 0 || row >= m_entry.HabitatRows().size())
        return;
    if (m_entry.ReadOnly()) {
        vak::ShowMessage(UploadedMessage);
        return;
    }
    // The point and cells are copied before the dialog opens. The dialog's cells are written back
    // through SetHabitats only on OK.
    const TPktHabitatRow habitats = m_entry.HabitatRows()[row];
    TfrmPktHab dialog(this);
    dialog.LoadHabitats(habitats.point, habitats.cells);
    if (dialog.ShowModal() != vak::mrOk)
        return;
    attempt([&] { m_entry.SetHabitats(habitats.point, dialog.Cells()); });
}

bool TfrmTaelling::eventFilter(QObject* watched, QEvent* event) {
    // Only keys that habitatKey consumes are swallowed; every other event goes on to the base
    // filter.
    if (watched == lvHabitat && event->type() == QEvent::KeyPress && habitatKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return vak::TfrmVAK::eventFilter(watched, event);
}

// ---------------------------------------------------------------- species

bool TfrmTaelling::speciesGridKey(QKeyEvent& event) {
    // Species come and go through the buttons only: no row is inserted or started by typing here.
    if (event.key() == Qt::Key_Insert)
        return true;
    // When the species table is empty, any printable key is swallowed so typing cannot start a new
    // row.
    if (m_entry.Species().isEmpty() && !event.text().isEmpty() && event.text().front().isPrint())
        return true;
    // "Lodret": Tab and Enter go down the column as the down arrow does (Shift+Tab up); at the last
    // row they stay.
    const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
    // Only in Lodret mode, and only for Tab or Backtab without Ctrl; every other key keeps the
    // grid's normal handling.
    if (!rbLodret->isChecked() || !tab || event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    // Shift+Tab can arrive as Backtab or as Tab with Shift held; both move up.
    const bool back = event.key() == Qt::Key_Backtab || event.modifiers().testFlag(Qt::ShiftModifier);
    // An open cell editor is committed first so the typed count is written before the record
    // moves. If the commit fails, the key is consumed and the cursor stays.
    if (dbgArter->isEditorOpen() && !dbgArter->commitEditor())
        return true;
    vak::LocalTable& species = m_entry.Species();
    // The selected column is saved and restored after next or prior, so the cursor stays in the
    // same point's column.
    const int column = dbgArter->selectedIndex();
    attempt([&] {
        // At the last row Tab, and at the first row Shift+Tab, do nothing. The key is still
        // consumed, so the focus does not leave the grid.
        if (!back && species.currentRow() + 1 < species.viewCount())
            species.next();
        else if (back && species.currentRow() > 0)
            species.prior();
        else
            return;
        dbgArter->setSelectedIndex(column);
    });
    return true;
}

void TfrmTaelling::ActTilfoejArtExecute() {
    // Cleared so that empty text after the lookup means nothing was picked.
    eNyArt->clear();
    auto* form = new TLookupForm(this);
    // The lookup writes the chosen ARTNR into the hidden eNyArt, and the name is then read from
    // ARTDATA by that number.
    form->Target = vak::LookupTarget(eNyArt);
    form->KeyFieldName = QStringLiteral("ARTNR");
    form->LookupTableName = QStringLiteral("ARTDATA");
    form->FocusFieldName = QStringLiteral("ARTNAVN");
    if (!form->ShowLookup(true).Picked || eNyArt->text().isEmpty())
        return;
    const QString number = eNyArt->text();
    const QString name =
        m_dm.LocalDatabase
            .query(QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE ARTNR = :A"), {{QStringLiteral("A"), number}})
            .value(0, QStringLiteral("ARTNAVN"))
            .toString();
    TFrmPktNyArt dialog(this);
    if (dialog.ShowModal() != vak::mrOk)
        return;
    // The two check boxes of TFrmPktNyArt go to AddSpecies. Only after a successful add is the
    // table cursor placed on the new species.
    if (attempt([&] { m_entry.AddSpecies(number, name, dialog.cbYngle->isChecked(), dialog.cbVinter->isChecked()); }))
        m_entry.Species().locate(QStringLiteral("ArtNr"), number);
    dbgArter->setFocus();
}

void TfrmTaelling::ActFjernArtExecute() {
    vak::LocalTable& species = m_entry.Species();
    if (!species.isActive() || species.isEmpty())
        return;
    // The question is worded more strongly when the current species already has counts registered.
    const QString question =
        m_entry.CurrentSpeciesHasNumbers()
            ? QStringLiteral("Fjern arten fra denne tælling selvom der er registreret observationer?")
            : QStringLiteral("Fjern arten fra denne tælling");
    if (ConfirmYesNo(question) != vak::mrYes)
        return;
    // The second question only decides whether the species is also removed from future counts.
    // Answering no still removes it from this count.
    const bool future = ConfirmYesNo(QStringLiteral("Skal arten også fjernes fra fremtidige tællinger? (Den kan senere "
                                                    "tilføjes igen)")) == vak::mrYes;
    attempt([&] { m_entry.RemoveCurrentSpecies(future); });
}

// ---------------------------------------------------------------- finishing

void TfrmTaelling::btnAccepterClick() {
    saveCount();
}

bool TfrmTaelling::saveCount() {
    // The bar is reset before saving. The maximum is kept at least 1 and the value clamped to it;
    // for example, position 12 of 10 shows as 10.
    ProgressBar->setValue(0);
    const bool saved = attempt([this] {
        m_entry.SaveCount([this](int position, int maximum) {
            ProgressBar->setMaximum(std::max(maximum, 1));
            ProgressBar->setValue(std::min(position, ProgressBar->maximum()));
        });
    });
    if (!saved)
        return false;
    // After a successful save the route is read again, upload and conversion open up, and Acceptér
    // is disabled with the cancel caption set to Afslut.
    showRoute();
    btnUpload->setEnabled(true);
    btnVaktavleObs->setEnabled(true);
    btnAccepter->setEnabled(false);
    setCancelCaption();
    return true;
}

void TfrmTaelling::setCancelCaption() {
    btnFortryd->setText(QStringLiteral("Afslut"));
}

void TfrmTaelling::btnUdskrivClick() {
    attempt([this] {
        m_entry.PreparePrint();
        bool newEngine = false;
        m_dm.LoadReportFile(QStringLiteral("PktTemp"), newEngine);
        m_dm.LoadReport(m_dm.GetMemResult1()->ResultTable(), m_dm.GetMemResult2()->ResultTable(), nullptr,
                        QStringLiteral("PktTemp"), nullptr, false, newEngine);
    });
}

void TfrmTaelling::btnUploadClick() {
    // What was changed after "Acceptér" goes to the server too: it is saved first, with the same
    // checks, and nothing is sent when that fails.
    if (!m_entry.ReadOnly() && m_entry.CountWebId() <= 0 && !saveCount())
        return;
    // The form is created by name with page 0. If the created object is no vak::Form, nothing is
    // shown but it is still deleted. QPointer makes the delete a no-op if the window was already
    // destroyed.
    QPointer<QWidget> window =
        TFormRegistry::instance().Create(QStringLiteral("TFrmPktUpDownLoad"), this, {{QStringLiteral("page"), 0}});
    if (auto* form = qobject_cast<vak::Form*>(window))
        form->ShowModal();
    delete window;
    // An uploaded count is shown as one opened after its upload: nothing more can be changed here.
    if (m_entry.FollowUpload()) {
        pnlGenerelt->setEnabled(false);
        btnTilfoejArt->setEnabled(false);
        btnFjernArt->setEnabled(false);
        btnUpload->setEnabled(false);
    }
    UpdateWizardButtons();
}

void TfrmTaelling::btnVaktavleObsClick() {
    // Counts the route's points whose locality number is NULL or 0. Conversion is prepared only
    // when there are none.
    const int missing = m_dm.LocalDatabase
                            .query(QStringLiteral("SELECT COUNT(*) AS CNT FROM PKTPUNKT WHERE ((LOKNR IS NULL) OR "
                                                  "(LOKNR = 0)) AND RUTEID = :RID"),
                                   {{QStringLiteral("RID"), m_entry.RouteId()}})
                            .value(0, QStringLiteral("CNT"))
                            .toInt();
    if (missing < 1) {
        TfrmPkt2Vaktavle conversion(m_dm, this);
        bool prepared = false;
        // PrepareTransfer returning false or throwing both end here without showing the conversion
        // dialog.
        if (!attempt([&] { prepared = conversion.PrepareTransfer(m_entry.CountId()); }) || !prepared)
            return;
        // After an OK conversion its button is disabled, so the count is not transferred again
        // from this window.
        if (conversion.ShowModal() == vak::mrOk) {
            btnVaktavleObs->setEnabled(false);
            setCancelCaption();
        }
        return;
    }
    // Otherwise the user may open the route editor to assign numbers. The conversion does not
    // start afterwards, and a later click counts the missing points again.
    if (ConfirmYesNo(QString::number(missing) +
                     QStringLiteral(" punkter mangler at blive tilknyttet et lokalitetsnummer. Det skal gøres inden "
                                    "tællingen kan overføres til observationer!") +
                     QStringLiteral("\rSkal lokalitetsnumrene tilknyttes nu?")) != vak::mrYes)
        return;
    TPktFrmRute editor(m_dm, this);
    editor.LoadRoute(m_entry.RouteId());
    editor.ShowModal();
}

// ---------------------------------------------------------------- closing

void TfrmTaelling::FormCloseQuery(bool& canClose) {
    // The question is asked only when the count has no web id and the entry has unsaved edits;
    // answering no keeps the window open.
    if (m_entry.CountWebId() < 1 && m_entry.CountEditing() &&
        ConfirmYesNo(QStringLiteral("Afslut uden at gemme ændringer?")) != vak::mrYes) {
        canClose = false;
        return;
    }
    // Set only once closing goes ahead, so weather boxes losing focus while the window closes
    // raise no message.
    m_closing = true;
}

void TfrmTaelling::FormClose(vak::CloseAction& action) {
    // The window is hidden rather than destroyed, so OpenCount can reuse it; the entry's count is
    // closed each time.
    action = vak::CloseAction::Hide;
    m_entry.CloseCount();
}
