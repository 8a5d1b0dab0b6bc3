/*
 * Builds the editor for one breeding-pair assessment and moves data between its boxes and the
 * assessment store. LoadAssessment fills the boxes from a stored row or with defaults. The
 * text-change handlers then look up species and locality names, take the year from the first date,
 * and reload the grid of supporting observations once both names are known. Action1Execute
 * validates, asks about duplicates, saves through m_store and then either closes or resets for the
 * next species. m_id and m_loading are shared by loading, the handlers and saving: m_loading stops
 * dateChanged from overwriting the year while the boxes are filled in code.
 */
#include "surveys/assessments/frmYngleparEditU.h"

#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/assessments/AssessmentEditorParts.h"
#include "surveys/assessments/EmptyDateU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmYngleparEdit::TfrmYngleparEdit(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_store(dataModule) {
    setObjectName(QStringLiteral("frmYngleparEdit"));
    setCaption(QStringLiteral("Registrering af ynglepar"));
    buildControls();
}

void TfrmYngleparEdit::buildControls() {
    Action1 =
        NewWindowAction(this, QStringLiteral("&Gem"), QStringLiteral("Gem vurderingen"), [this] { Action1Execute(); });
    Action2 = NewWindowAction(
        this, QStringLiteral("&Afslut"), QStringLiteral("Afslut uden at gemme"), [this] { Close(); },
        QKeySequence(Qt::Key_Escape));
    // Has no caption and is reached only by F12. ActLookupExecute picks the lookup from the widget
    // that has focus.
    ActLookup = NewWindowAction(
        this, QString(), QString(), [this] { ActLookupExecute(); }, QKeySequence(Qt::Key_F12));

    lblObs = new QLabel(QStringLiteral(" Evt. obs af ynglepar:"), this);
    Grid = NewSupportingGrid(this);
    lblObs->setBuddy(Grid);

    const TAssessmentFoot foot = NewAssessmentFoot(this, Action1, Action2);
    cbFortsaet = foot.continueBox;
    btnGem = foot.saveButton;
    btnAfslut = foot.closeButton;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildEntries());
    layout->addWidget(lblObs);
    layout->addWidget(Grid, 1);
    layout->addLayout(foot.layout);
    resize(760, 600);
}

QWidget* TfrmYngleparEdit::buildEntries() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const TAssessmentBoxes boxes{eArtnr,  btnArt, eArtnavn, eDatoFra,    btnDatoFra, eDatoTil,   btnDatoTil, eYear,
                                 eVisits, eMin,   eMax,     dtBearbDato, eObserkode, cbHemmelig, mNoter};

    // The locality number takes only digits, at most nine of them.
    eLoknr = NewAssessmentNumberBox(panel, QStringLiteral("\\d{0,9}"), 90);
    btnLok = NewAssessmentLookupButton(panel);
    eLoknavn = new QLineEdit(panel);
    eLoknavn->setReadOnly(true);
    // The date mask is ten characters long, so dateChanged treats a date as complete only when its
    // trimmed text has exactly ten characters.
    NewAssessmentBoxes(panel, QStringLiteral("99/99/9999"), boxes);
    cbHemmelig = new QCheckBox(QStringLiteral("&Hemmelig"), panel);
    dtBearbDato = NewAssessmentWorkDateBox(panel);
    eObserkode = new QLineEdit(panel);
    eObserkode->setMaxLength(10);
    eObserkode->setMaximumWidth(100);
    mNoter = NewAssessmentNotesBox(panel);

    AddAssessmentLabel(grid, QStringLiteral("&Lokalitet:"), eLoknr, 0, 0);
    grid->addWidget(eLoknr, 0, 1);
    grid->addWidget(btnLok, 0, 2);
    grid->addWidget(eLoknavn, 0, 3, 1, 4);
    LayOutAssessmentBoxes(grid, boxes);

    // None of these handlers checks m_loading except dateChanged. Filling the boxes in
    // LoadAssessment therefore runs the name lookups and the grid reload several times.
    connect(eArtnr, &QLineEdit::textChanged, this, [this] { speciesChanged(); });
    connect(eLoknr, &QLineEdit::textChanged, this, [this] { localityChanged(); });
    connect(eDatoFra, &QLineEdit::textChanged, this, [this] { dateChanged(eDatoFra); });
    connect(eDatoTil, &QLineEdit::textChanged, this, [this] { dateChanged(eDatoTil); });
    connect(eMin, &QLineEdit::textChanged, this, [this] { countChanged(eMin); });
    connect(eMax, &QLineEdit::textChanged, this, [this] { countChanged(eMax); });
    connect(eYear, &QLineEdit::textChanged, this, [this] { LoadSupportingObservations(); });
    connect(btnArt, &QPushButton::clicked, this, [this] { lookupSpecies(); });
    connect(btnLok, &QPushButton::clicked, this, [this] { lookupLocality(); });
    connect(btnDatoFra, &QPushButton::clicked, this, [this] { lookupDate(eDatoFra); });
    connect(btnDatoTil, &QPushButton::clicked, this, [this] { lookupDate(eDatoTil); });
    // Runs each date box's handler once so its state display matches its starting text. With no
    // names yet, LoadSupportingObservations only clears the grid.
    for (QLineEdit* box : {eDatoFra, eDatoTil})
        dateChanged(box);
    return panel;
}

// ---------------------------------------------------------------- loading

void TfrmYngleparEdit::LoadAssessment(int id) {
    // While m_loading is set, dateChanged leaves eYear alone, so the stored year stands even when
    // it differs from the first date's year.
    m_loading = true;
    m_id = id;
    if (id > 0) {
        // When the store finds no row, the boxes keep their contents, yet m_id still takes the id,
        // so a later save goes to that id.
        if (const std::optional<TAssessmentEntry> entry = m_store.Load(id)) {
            eLoknr->setText(QString::number(entry->localityNumber));
            eArtnr->setText(entry->speciesNumber);
            eDatoFra->setText(AssessmentDateText(entry->firstDate));
            eDatoTil->setText(AssessmentDateText(entry->lastDate));
            eYear->setText(QString::number(entry->year));
            eMin->setText(QString::number(entry->minimum));
            eMax->setText(QString::number(entry->maximum));
            // A negative visit count means none, and the visits box is then left as it was.
            if (entry->visits >= 0)
                eVisits->setText(QString::number(entry->visits));
            mNoter->setPlainText(entry->notes);
            dtBearbDato->setDate(entry->processingDate);
            eObserkode->setText(entry->observerCode);
            cbHemmelig->setChecked(entry->secret);
        }
    } else {
        eLoknr->clear();
        eArtnr->clear();
        eMin->setText(QStringLiteral("0"));
        eMax->setText(QStringLiteral("0"));
        // A new assessment starts with zero pairs, the current year, today as processing date and
        // the owner's code as observer.
        eYear->setText(QString::number(vak::Prompts::instance().now().date().year()));
        mNoter->clear();
        dtBearbDato->setDate(vak::Prompts::instance().now().date());
        eObserkode->setText(m_dm.GetOwnerCode());
    }
    m_loading = false;
}

void TfrmYngleparEdit::speciesChanged() {
    // Cleared first, so any edit drops the old name. LoadSupportingObservations then finds no name
    // on its next run and empties the grid.
    eArtnavn->clear();
    // Species numbers shorter than five characters, or unknown ones, are not looked up, and the
    // grid is not reloaded here.
    if (eArtnr->text().size() < 5)
        return;
    const QString name = m_store.SpeciesName(eArtnr->text());
    if (name.isEmpty())
        return;
    eArtnavn->setText(name);
    LoadSupportingObservations();
}

void TfrmYngleparEdit::localityChanged() {
    eLoknavn->clear();
    // A locality needs six characters: "12345" is not looked up, while "123456" is passed to the
    // store as 123456.
    if (eLoknr->text().size() < 6)
        return;
    const QString name = m_store.LocalityName(eLoknr->text().toInt());
    if (name.isEmpty())
        return;
    eLoknavn->setText(name);
    LoadSupportingObservations();
}

void TfrmYngleparEdit::dateChanged(QLineEdit* box) {
    ShowAssessmentDateState(box);
    // The year always comes from eDatoFra, even when eDatoTil changed. For example, a full
    // "15/05/2023" in the first box sets eYear to 2023, whose own textChanged reloads the grid. An
    // invalid first date returns before the reload.
    if (!IsEmptyDateText(box->text()) && !m_loading && box->text().trimmed().size() == 10) {
        const QDate first = AssessmentBoxDate(eDatoFra);
        if (!first.isValid())
            return;
        eYear->setText(QString::number(first.year()));
    }
    LoadSupportingObservations();
}

void TfrmYngleparEdit::countChanged(QLineEdit* box) {
    bool ok = false;
    // Only a negative number is reset: "-3" becomes "0", and the resulting textChanged finds 0 and
    // stops. Text that is no number is left for validation.
    if (box->text().toInt(&ok) < 0 && ok)
        box->setText(QStringLiteral("0"));
}

void TfrmYngleparEdit::LoadSupportingObservations() {
    // Cleared first, so the grid is empty whenever either name is missing.
    Grid->clearRows();
    if (eLoknavn->text().isEmpty() || eArtnavn->text().isEmpty())
        return;
    ShowSupportingObservations(Grid,
                               m_store.SupportingObservations(eLoknr->text().toInt(), eArtnr->text(),
                                                              AssessmentBoxDate(eDatoFra), AssessmentBoxDate(eDatoTil),
                                                              eYear->text().toInt()),
                               eMin, eMax);
}

// ---------------------------------------------------------------- lookups

void TfrmYngleparEdit::ActLookupExecute() {
    QWidget* focused = QApplication::focusWidget();
    // The number box and the name box lead to the same lookup. Focus anywhere else makes F12 do
    // nothing.
    if (focused == eArtnr || focused == eArtnavn)
        lookupSpecies();
    else if (focused == eLoknr || focused == eLoknavn)
        lookupLocality();
    else if (focused == eDatoFra || focused == eDatoTil)
        lookupDate(static_cast<QLineEdit*>(focused));
}

void TfrmYngleparEdit::lookupSpecies() {
    LookupAssessmentSpecies(this, eArtnr);
}

void TfrmYngleparEdit::lookupLocality() {
    auto* form = new TLookupLokForm(this);
    // The lookup targets eLoknr, whose textChanged then runs localityChanged to fetch the name.
    form->Target = vak::LookupTarget(eLoknr);
    form->KeyFieldName = QStringLiteral("LOKNR");
    form->LookupTableName = QStringLiteral("LOKALITETDATA");
    form->FocusFieldName = QStringLiteral("LOKNAVN");
    form->ShowLookup(true, QString(), 0);
}

void TfrmYngleparEdit::lookupDate(QLineEdit* box) {
    LookupAssessmentDate(this, box);
}

// ---------------------------------------------------------------- saving

TAssessmentEntry TfrmYngleparEdit::ReadEntry() const {
    TAssessmentEntry entry;
    entry.firstDate = ReadAssessmentDate(eDatoFra);
    entry.lastDate = ReadAssessmentDate(eDatoTil);
    entry.year = ReadAssessmentInteger(eYear, 0);
    entry.localityNumber = ReadAssessmentInteger(eLoknr, 0);
    entry.localityName = eLoknavn->text();
    entry.speciesNumber = eArtnr->text();
    entry.speciesName = eArtnavn->text();
    entry.minimum = ReadAssessmentInteger(eMin, 0);
    entry.maximum = ReadAssessmentInteger(eMax, 0);
    // The visits box falls back to NoVisits where the other numbers fall back to 0; LoadAssessment
    // treats a negative count as no visits.
    entry.visits = ReadAssessmentInteger(eVisits, NoVisits);
    entry.secret = cbHemmelig->isChecked();
    entry.processingDate = dtBearbDato->date();
    entry.observerCode = eObserkode->text();
    entry.notes = mNoter->toPlainText();
    return entry;
}

bool TfrmYngleparEdit::ValidateAssessment() {
    // Entries are checked against today's date taken from Prompts, which also supplied the
    // defaults.
    const QString message = AssessmentValidationMessage(ReadEntry(), vak::Prompts::instance().now().date());
    if (message.isEmpty())
        return true;
    ShowMessageBox(vak::DialogType::Error, message);
    return false;
}

void TfrmYngleparEdit::Action1Execute() {
    try {
        // ValidateAssessment and ReadEntry can throw for a text that is no number or date. The
        // catch below turns that into the default error dialog and leaves the form open.
        if (!ValidateAssessment())
            return;
        const TAssessmentEntry entry = ReadEntry();
        // The duplicate check is given m_id, and only a Yes lets a duplicate be saved. Any other
        // answer returns without saving.
        if (m_store.HasDuplicate(entry, m_id) && ConfirmYesNo(DuplicateAssessmentQuestion(entry)) != vak::mrYes)
            return;
        const int savedId = m_store.Save(entry, m_id);
        if (cbFortsaet->isChecked())
            showSaved(savedId);
        else
            Close();
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

void TfrmYngleparEdit::showSaved(int savedId) {
    m_loading = true;
    // Setting m_id to -1 makes the next save insert a new row. Locality, dates and year are kept,
    // so the next species goes on the same locality and period.
    m_id = -1;
    eMin->setText(QStringLiteral("0"));
    eMax->setText(QStringLiteral("0"));
    mNoter->clear();
    m_loading = false;
    // Cleared after m_loading is reset, so speciesChanged clears the species name as well.
    eArtnr->clear();
    Grid->clearRows();
    // Only a parent that is a vak::Form receives the message. TfrmYnglepar handles
    // WM_VAK_REFRESH_GRID by rereading its table and locating savedId.
    if (qobject_cast<vak::Form*>(parentWidget()))
        vak::PostMessage(parentWidget(), WM_VAK_REFRESH_GRID, savedId);
    ShowMessageBox(vak::DialogType::Information, QStringLiteral("Bestandsvurderingen er nu gemt"));
}
