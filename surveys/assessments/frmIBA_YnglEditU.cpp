/*
 * Edits one IBA breeding-pair assessment and shows the records that support it. Changing the site,
 * species, dates or year calls loadGrids, which refills both lower grids from TIbaAssessmentStore
 * only once a species name is known. m_loading mutes that reload, and the date handling, while the
 * code fills boxes itself. OpenIbaAssessment must follow construction: it fills the site list and
 * then either sets defaults or loads a stored row. Saving reads the boxes into a TAssessmentEntry,
 * validates it, asks about duplicates and writes through the store. It then either closes with
 * mrOk or, in continue mode, clears the counts and notes and posts a refresh to the parent list.
 */
#include "surveys/assessments/frmIBA_YnglEditU.h"

#include "core/MemQuery.h"
#include "core/SurveyTableRules.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/assessments/AssessmentEditorParts.h"
#include "surveys/assessments/EmptyDateU.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace {

// Item data of the site list: the site number (refkode), and the site's locality group.
constexpr int SiteGroupRole = Qt::UserRole + 1;

// Indexes into gvYP's columns, in the order setColumns gives them.
enum SubsiteColumn { colAar, colLoknr, colLoknavn, colObser, colMin, colMax, colNoter };

} // namespace

// The store and the species-name lookup share the data module; nothing is read from it until
// OpenIbaAssessment.
TfrmIBA_YnglEdit::TfrmIBA_YnglEdit(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule), m_store(dataModule), m_names(dataModule) {
    setObjectName(QStringLiteral("frmIBA_YnglEdit"));
    setCaption(QStringLiteral("Opret bestandsvurdering"));
    buildControls();
}

void TfrmIBA_YnglEdit::buildControls() {
    Action1 = NewWindowAction(this, QStringLiteral("&Gem"), QString(), [this] { SaveIbaAssessment(); });
    Action2 = NewWindowAction(
        this, QStringLiteral("&Afslut"), QString(), [this] { Close(); }, QKeySequence(Qt::Key_Escape));
    ActLookup = NewWindowAction(
        this, QString(), QString(), [this] { ActLookupExecute(); }, QKeySequence(Qt::Key_F12));

    lblObs = new QLabel(QStringLiteral(" Evt. obs af ynglepar:"), this);
    gvObs = NewSupportingGrid(this);
    gvObs->setObjectName(QStringLiteral("gvObs"));
    lblObs->setBuddy(gvObs);
    cbIBAOnly = new QCheckBox(QStringLiteral("&Kun IBA-tællinger"), this);
    // The grids start limited to metode-9 trips; toggling the box reruns the queries.
    cbIBAOnly->setChecked(true);
    connect(cbIBAOnly, &QCheckBox::toggled, this, [this] { loadGrids(); });

    lblYP = new QLabel(QStringLiteral(" Evt. bestandsvurderinger på dellokaliteter:"), this);
    gvYP = new vak::ListGrid(this);
    gvYP->setObjectName(QStringLiteral("gvYP"));
    gvYP->setColumns({QStringLiteral("Årstal"), QStringLiteral("Loknr"), QStringLiteral("Lokalitet"),
                      QStringLiteral("Obser"), QStringLiteral("Min"), QStringLiteral("Max"), QStringLiteral("Noter")});
    for (int column : {colMin, colMax})
        gvYP->setColumnAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
    SetListColumnWidths(gvYP, {{colAar, 60, QStringLiteral("0000")},
                               {colLoknr, 65, QStringLiteral("0000000")},
                               {colLoknavn, 170, QString()},
                               {colObser, 60, QStringLiteral("MMMM")},
                               {colMin, 45, QStringLiteral("0000")},
                               {colMax, 45, QStringLiteral("0000")}});
    lblYP->setBuddy(gvYP);

    // The footer builds the continue box and the two buttons, wired to the save and close actions.
    const TAssessmentFoot foot = NewAssessmentFoot(this, Action1, Action2);
    chbContinue = foot.continueBox;
    btnGem = foot.saveButton;
    btnAfslut = foot.closeButton;

    auto* obsTitle = new QHBoxLayout;
    obsTitle->addWidget(lblObs);
    obsTitle->addStretch();
    obsTitle->addWidget(cbIBAOnly);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(buildEntries());
    layout->addLayout(obsTitle);
    layout->addWidget(gvObs, 3);
    layout->addWidget(lblYP);
    layout->addWidget(gvYP, 2);
    layout->addLayout(foot.layout);
    resize(780, 720);
}

QWidget* TfrmIBA_YnglEdit::buildEntries() {
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    const TAssessmentBoxes boxes{eArt,    btnArt, eArtnavn, eDate1,     btnDate1,   eDate2,     btnDate2, eYear,
                                 eVisits, eYpMin, eYpMax,   eBearbDate, eObserkode, cbHemmelig, eMemo};

    cbIBA = new QComboBox(panel);
    cbIBA->setToolTip(QStringLiteral("Vælg her hvilken IBA-lokalitet, der skal bearbejdes"));
    cbIBA->setMinimumContentsLength(30);
    NewAssessmentBoxes(panel, QStringLiteral("!90/90/9900;1;_"), boxes);
    eBearbDate = NewAssessmentWorkDateBox(panel);
    eObserkode = new QLineEdit(panel);
    eObserkode->setMaximumWidth(100);
    // The observer code is only displayed; OpenIbaAssessment fills it with the owner's code, and
    // ReadEntry reads it back.
    eObserkode->setReadOnly(true);
    eObserkode->setEnabled(false);
    cbHemmelig = new QCheckBox(QStringLiteral("&Hemmelig"), panel);
    eMemo = NewAssessmentNotesBox(panel);

    AddAssessmentLabel(grid, QStringLiteral("&IBA-lokalitet:"), cbIBA, 0, 0);
    grid->addWidget(cbIBA, 0, 1, 1, 6);
    LayOutAssessmentBoxes(grid, boxes);

    // Each box edit is routed to its handler; both date boxes share dateChanged, which is told
    // which box changed.
    connect(eArt, &QLineEdit::textChanged, this, [this] { speciesChanged(); });
    connect(eDate1, &QLineEdit::textChanged, this, [this] { dateChanged(eDate1); });
    connect(eDate2, &QLineEdit::textChanged, this, [this] { dateChanged(eDate2); });
    connect(eYpMin, &QLineEdit::textChanged, this, [this] { countChanged(); });
    connect(eYpMax, &QLineEdit::textChanged, this, [this] { countChanged(); });
    connect(eYear, &QLineEdit::textChanged, this, [this] { loadGrids(); });
    connect(cbIBA, &QComboBox::currentIndexChanged, this, [this] { loadGrids(); });
    connect(btnArt, &QPushButton::clicked, ActLookup, &QAction::trigger);
    connect(btnDate1, &QPushButton::clicked, this, [this] { LookupAssessmentDate(this, eDate1); });
    connect(btnDate2, &QPushButton::clicked, this, [this] { LookupAssessmentDate(this, eDate2); });
    // The filter lets eventFilter see a date box losing focus, and ShowAssessmentDateState gives
    // each box its starting look.
    for (QLineEdit* box : {eDate1, eDate2}) {
        box->installEventFilter(this);
        ShowAssessmentDateState(box);
    }
    return panel;
}

// ---------------------------------------------------------------- loading

void TfrmIBA_YnglEdit::fillSites() {
    // Without the blocker, clearing and refilling the combo box would fire currentIndexChanged,
    // and so loadGrids, again and again.
    const QSignalBlocker block(cbIBA);
    cbIBA->clear();
    std::unique_ptr<TMemQuery> sites(m_dm.OpenIbaLocalities(nullptr));
    vak::DataSet& rows = *sites->ResultTable();
    for (rows.first(); !rows.eof(); rows.next()) {
        // addItem stores the site number under Qt::UserRole, which findData and currentData() use;
        // the group id sits under SiteGroupRole for the queries.
        cbIBA->addItem(rows.fieldByName(QStringLiteral("navn"))->asString(),
                       TSurveyTableRules::IbaSiteNumber(rows.fieldByName(QStringLiteral("refkode"))->value()));
        cbIBA->setItemData(cbIBA->count() - 1, rows.fieldByName(QStringLiteral("id"))->asInteger(), SiteGroupRole);
    }
    // No site starts selected, so the grids stay empty until one is chosen.
    cbIBA->setCurrentIndex(-1);
}

bool TfrmIBA_YnglEdit::OpenIbaAssessment(int id) {
    fillSites();
    eObserkode->setText(m_dm.GetOwnerCode());
    m_id = id;
    // For a new row, the processing date and year come from today, and both date boxes get the
    // empty-date text under m_loading so dateChanged ignores them.
    if (id < 1) {
        eBearbDate->setDate(vak::Prompts::instance().now().date());
        m_loading = true;
        eDate1->setText(EmptyDateText());
        eDate2->setText(EmptyDateText());
        m_loading = false;
        eYear->setText(QString::number(vak::Prompts::instance().now().date().year()));
        return true;
    }
    return LoadIbaAssessment(id);
}

bool TfrmIBA_YnglEdit::LoadIbaAssessment(int id) {
    const std::optional<TAssessmentEntry> entry = m_store.Load(id);
    if (!entry) {
        // Closing here leaves the editor for the list's openEditor to dispose of.
        Close();
        return false;
    }
    // While m_loading is true, every setText below skips the grid queries and date rewrites; one
    // loadGrids runs at the end. speciesChanged still fills the species name, which that final
    // loadGrids needs.
    m_loading = true;
    // The lookup is by site number; an unknown number gives -1, which leaves no site selected.
    cbIBA->setCurrentIndex(cbIBA->findData(entry->localityNumber));
    eArt->setText(entry->speciesNumber);
    eDate1->setText(AssessmentDateText(entry->firstDate));
    eDate2->setText(AssessmentDateText(entry->lastDate));
    eYear->setText(QString::number(entry->year));
    // A negative visit count is shown as an empty box.
    eVisits->setText(entry->visits < 0 ? QString() : QString::number(entry->visits));
    eYpMin->setText(QString::number(entry->minimum));
    eYpMax->setText(QString::number(entry->maximum));
    eMemo->setPlainText(entry->notes);
    cbHemmelig->setChecked(entry->secret);
    eBearbDate->setDate(entry->processingDate);
    for (QLineEdit* box : {eDate1, eDate2})
        ShowAssessmentDateState(box);
    m_loading = false;
    loadGrids();
    return true;
}

void TfrmIBA_YnglEdit::speciesChanged() {
    // The name is cleared first, so a short or unknown number leaves it empty and any later
    // loadGrids clears the grids.
    eArtnavn->clear();
    if (eArt->text().size() < 5)
        return;
    const QString name = m_names.SpeciesName(eArt->text());
    if (name.isEmpty())
        return;
    eArtnavn->setText(name);
    loadGrids();
}

void TfrmIBA_YnglEdit::dateChanged(QLineEdit* box) {
    if (m_loading)
        return;
    QString digits = box->text();
    // Strips the text to its digits. A box holding only separators and blanks is reset to the
    // empty-date text; that setText runs dateChanged again, and the second pass sees the empty
    // text and goes on to update the display and the grids.
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    if (digits.isEmpty() && !IsEmptyDateText(box->text())) {
        // Only separators and blanks: the box shows no date.
        box->setText(EmptyDateText());
        return;
    }
    ShowAssessmentDateState(box);
    // Once a box holds a full 10-character date, the year is taken from the first date, even when
    // the second box changed; setting eYear starts its own loadGrids as well.
    if (!IsEmptyDateText(box->text()) && box->text().trimmed().size() == 10) {
        const QDate first = AssessmentBoxDate(eDate1);
        if (first.isValid())
            eYear->setText(QString::number(first.year()));
    }
    loadGrids();
}

void TfrmIBA_YnglEdit::dateLeft() {
    // Leaving either box checks both, and any text that is not a valid date becomes the empty-date
    // text.
    for (QLineEdit* box : {eDate1, eDate2}) {
        if (!IsEmptyDateText(box->text()) && !AssessmentBoxDate(box).isValid())
            box->setText(EmptyDateText());
        ShowAssessmentDateState(box);
    }
}

void TfrmIBA_YnglEdit::countChanged() {
    bool ok = false;
    // A negative number such as "-3" becomes "0"; text that is not a number, where ok is false, is
    // left as it is.
    if (eYpMin->text().toInt(&ok) < 0 && ok)
        eYpMin->setText(QStringLiteral("0"));
}

bool TfrmIBA_YnglEdit::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == eDate1 || watched == eDate2) && event->type() == QEvent::FocusOut)
        dateLeft();
    // The focus event is not consumed, so the base class still handles it.
    return vak::TfrmVAK::eventFilter(watched, event);
}

int TfrmIBA_YnglEdit::siteGroupId() const {
    // Returns 0 when no site is selected.
    return cbIBA->currentIndex() < 0 ? 0 : cbIBA->currentData(SiteGroupRole).toInt();
}

void TfrmIBA_YnglEdit::loadGrids() {
    // Both grids are emptied while loading or without a species name, so they never show rows for
    // an old species.
    if (m_loading || eArtnavn->text().isEmpty()) {
        gvObs->clearRows();
        gvYP->clearRows();
        return;
    }
    LoadIbaSupportingObservations();
    LoadSubsiteAssessments();
}

void TfrmIBA_YnglEdit::LoadIbaSupportingObservations() {
    gvObs->clearRows();
    if (cbIBA->currentIndex() < 0 || eArtnavn->text().isEmpty())
        return;
    // Query errors go to RunShowingErrors and do not leave this handler.
    RunShowingErrors([this] {
        ShowSupportingObservations(gvObs,
                                   m_store.SupportingObservations(siteGroupId(), eArt->text(), cbIBAOnly->isChecked(),
                                                                  AssessmentBoxDate(eDate1), AssessmentBoxDate(eDate2),
                                                                  eYear->text().toInt()),
                                   eYpMin, eYpMax);
    });
}

void TfrmIBA_YnglEdit::LoadSubsiteAssessments() {
    gvYP->clearRows();
    if (cbIBA->currentIndex() < 0 || eArtnavn->text().isEmpty())
        return;
    RunShowingErrors([this] {
        // Min and max go through VariantToText before they reach the grid.
        for (const TSubsiteAssessment& a :
             m_store.SubsiteAssessments(siteGroupId(), eArt->text(), AssessmentBoxDate(eDate1),
                                        AssessmentBoxDate(eDate2), eYear->text().toInt()))
            gvYP->addRow({QString::number(a.year), QString::number(a.localityNumber), a.localityName, a.observerCode,
                          VariantToText(a.minimum), VariantToText(a.maximum), a.notes});
    });
}

void TfrmIBA_YnglEdit::ActLookupExecute() {
    LookupAssessmentSpecies(this, eArt);
}

// ---------------------------------------------------------------- saving

TAssessmentEntry TfrmIBA_YnglEdit::ReadEntry() const {
    TAssessmentEntry entry;
    if (cbIBA->currentIndex() >= 0) {
        // The default-role data is the site number, not the group id under SiteGroupRole.
        entry.localityNumber = cbIBA->currentData().toInt();
        entry.localityName = cbIBA->currentText();
    }
    entry.speciesNumber = eArt->text();
    entry.speciesName = eArtnavn->text();
    entry.firstDate = ReadAssessmentDate(eDate1);
    entry.lastDate = ReadAssessmentDate(eDate2);
    // Empty number boxes read as 0, except visits, which read as NoVisits.
    entry.year = ReadAssessmentInteger(eYear, 0);
    entry.minimum = ReadAssessmentInteger(eYpMin, 0);
    entry.maximum = ReadAssessmentInteger(eYpMax, 0);
    entry.visits = ReadAssessmentInteger(eVisits, NoVisits);
    entry.secret = cbHemmelig->isChecked();
    entry.processingDate = eBearbDate->date();
    entry.observerCode = eObserkode->text();
    entry.notes = eMemo->toPlainText();
    return entry;
}

bool TfrmIBA_YnglEdit::ValidateIbaAssessment() {
    // Today's date is passed to the validation along with the entry.
    const QString message = IbaAssessmentValidationMessage(ReadEntry(), vak::Prompts::instance().now().date());
    if (message.isEmpty())
        return true;
    ShowMessageBox(vak::DialogType::Error, message);
    return false;
}

void TfrmIBA_YnglEdit::SaveIbaAssessment() {
    RunShowingErrors([this] {
        if (!ValidateIbaAssessment())
            return;
        const TAssessmentEntry entry = ReadEntry();
        // A declined duplicate throws NotSavedMessage, which RunShowingErrors shows; nothing is
        // written.
        if (m_store.HasDuplicate(entry, m_id) && ConfirmYesNo(DuplicateAssessmentQuestion(entry)) != vak::mrYes)
            throw EVakError(TIbaAssessmentStore::NotSavedMessage());
        const int savedId = m_store.Save(entry, m_id);
        // In continue mode the form stays open for the next entry; otherwise mrOk tells the list
        // to refill its filters.
        if (chbContinue->isChecked())
            showSaved(savedId);
        else
            setModalResult(vak::mrOk);
    });
}

void TfrmIBA_YnglEdit::showSaved(int savedId) {
    // Resetting m_id makes the next save append. Site, dates, year, visits and secrecy are kept
    // for the next species; eArt is cleared after m_loading drops so speciesChanged clears the
    // name.
    m_loading = true;
    m_id = -1;
    eYpMin->setText(QStringLiteral("0"));
    eYpMax->setText(QStringLiteral("0"));
    eMemo->clear();
    m_loading = false;
    eArt->clear();
    gvObs->clearRows();
    gvYP->clearRows();
    // The saved id goes to the parent list, which only gets it when it is a vak::Form, and which
    // moves its cursor to that row.
    if (qobject_cast<vak::Form*>(parentWidget()))
        vak::PostMessage(parentWidget(), WM_VAK_REFRESH_GRID, savedId);
    ShowMessageBox(vak::DialogType::Information, QStringLiteral("Bestandsvurderingen er nu gemt"));
}
