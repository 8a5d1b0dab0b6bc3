/*
 * Builds and runs the download window. The constructor lays out the period and number range
 * fields, the source check boxes with their group lists and the update choice, then fills the
 * group lists from the local database. The Download action reads the choices into a
 * TDownloadCriteria and refuses incomplete ones. It then counts observations and assessments on
 * the server, asks for confirmation, and downloads each kind whose count found rows, reporting
 * progress through ShowProgress. The IBA and county lists are enabled only while a box of their
 * row is set.
 */
#include "exchange/download/DownLoadFormU.h"

#include "core/ContextHelp.h"
#include "core/RangeCriteria.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/download/AssessmentDownload.h"
#include "exchange/download/ObservationDownload.h"
#include "exchange/server/FrmMySqlU.h"
#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One lookup dialog shared by every download window. As a function-local static it exists on first
// use even when SetLookupFunction is never called, and buildControls reads it when a window builds
// its range fields.
TDownloadForm::LookupFunction& lookupFunction() {
    static TDownloadForm::LookupFunction function;
    return function;
}

// Text of the first row of both group lists; that row carries 0, the criteria's value for no group
// chosen.
const QString Choose = QStringLiteral("< Vælg >");

// Gives 0 both when the list has no current row and on the "< Vælg >" row, so the checks before
// downloading treat both as no group chosen.
int chosenGroup(const QComboBox* list) {
    return list->currentIndex() < 0 ? 0 : list->currentData().toInt();
}

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

} // namespace

void TDownloadForm::SetLookupFunction(LookupFunction lookup) {
    lookupFunction() = std::move(lookup);
}

// buildControls must run first, because FormCreate sets the date fields and fills the group lists
// that buildControls creates.
TDownloadForm::TDownloadForm(TVakDataModule& dataModule, QWidget* owner) : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("DownloadForm"));
    setCaption(QStringLiteral("Download"));
    SetHelpContext(this, HelpContext);
    buildControls();
    FormCreate();
}

void TDownloadForm::buildControls() {
    GroupBox1 = new QGroupBox(QStringLiteral(" &Yderligere kriterier "), this);
    // This file sets DateTimePicker1/2, eLok1/2 and eArt1/2 only through assignTo(*this), and
    // countAndDownload reads them.
    const RangeCriteria range = RangeCriteria::build(GroupBox1, QStringLiteral("ååååå"), lookupFunction());
    range.assignTo(*this);
    QGridLayout* criteria = range.layout;
    GroupBox1->setLayout(criteria);
    criteria->setColumnStretch(6, 1);

    GroupBox3 = new QGroupBox(QStringLiteral(" Opdatering af lokale observationer "), this);
    rbOverWrite = new QRadioButton(
        QStringLiteral("Overskriv eksisterende ture (benyttes først og fremmest, hvis men henter egne obs)"),
        GroupBox3);
    rbAppend = new QRadioButton(
        QStringLiteral("Tilføj til eksisterende ture (benyttes først og fremmest, når udvalgte obs/arter hentes)"),
        GroupBox3);
    // Appending is the default, so OverWrite stays false unless the user picks the other button.
    rbAppend->setChecked(true);
    auto* update = new QVBoxLayout(GroupBox3);
    update->addWidget(rbOverWrite);
    update->addWidget(rbAppend);

    ActCalcAmmount = new QAction(QStringLiteral("Download"), this);
    connect(ActCalcAmmount, &QAction::triggered, this, [this] { ActCalcAmmountExecute(); });
    btnDownload = new vak::GradientButton(ActCalcAmmount->text(), this);
    // The button only triggers the action and follows its enabled state, so disabling
    // ActCalcAmmount after a download also disables the button.
    connect(btnDownload, &QPushButton::clicked, ActCalcAmmount, &QAction::trigger);
    connect(ActCalcAmmount, &QAction::changed, btnDownload,
            [this] { btnDownload->setEnabled(ActCalcAmmount->isEnabled()); });
    // The action has no text and no button, so it is reachable only through its shortcut; each
    // press opens a new SQL console.
    ActSqlConsole = new QAction(this);
    ActSqlConsole->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
    ActSqlConsole->setShortcutContext(Qt::WindowShortcut);
    addAction(ActSqlConsole);
    connect(ActSqlConsole, &QAction::triggered, this, [this] { (new TFrmMySql(m_dm, this))->Show(); });
    btnClose = new vak::GradientButton(QStringLiteral("&Afslut"), this);
    connect(btnClose, &QPushButton::clicked, this, [this] { Close(); });

    // Hidden until a download starts; countAndDownload sets its range and shows it.
    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->hide();
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(btnDownload);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addWidget(buildSources());
    layout->addWidget(GroupBox3);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    resize(860, 560);
}

QWidget* TDownloadForm::buildSources() {
    GroupBox2 = new QGroupBox(QStringLiteral(" Hent &følgende observationer og bestandsvurderinger "), this);
    auto* grid = new QGridLayout(GroupBox2);
    int row = 0;
    // Adds one grid row per source. The label's mnemonic moves focus to the row's observation box,
    // and only the IBA and county rows get a group list.
    auto addSource = [&](QLabel* label, QCheckBox*& observations, QCheckBox*& assessments, QComboBox* list) {
        label->setWordWrap(true);
        observations = new QCheckBox(QStringLiteral("Observationer"), GroupBox2);
        assessments = new QCheckBox(QStringLiteral("Bestandsvurderinger"), GroupBox2);
        label->setBuddy(observations);
        grid->addWidget(label, row, 0);
        grid->addWidget(observations, row, 1);
        grid->addWidget(assessments, row, 2);
        if (list)
            grid->addWidget(list, row, 3);
        ++row;
    };
    auto comboBox = [this] {
        auto* list = new QComboBox(GroupBox2);
        list->setMinimumContentsLength(22);
        list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return list;
    };
    cbIBA = comboBox();
    cbLokGrp = comboBox();
    // FormCreate replaces %s with the owner code.
    lblPrivate = new QLabel(QStringLiteral("Egne data (observeret / indtastet af %s)"), GroupBox2);
    addSource(lblPrivate, cbPrivate, cbPrivateY, nullptr);
    addSource(new QLabel(QStringLiteral("Rars&y-data (kun for Rarsy-koordinatorer)"), GroupBox2), cbRarsy, cbRarsyY,
              nullptr);
    addSource(new QLabel(QStringLiteral("&IBA-data (for Caretakere)"), GroupBox2), cbCaretaker, cbCaretakerY, cbIBA);
    addSource(new QLabel(QStringLiteral("Anden geografisk afgrænsning (for lokalkoord. og skribenter på "
                                        "lokal-/landsrapporter)"),
                         GroupBox2),
              cbCounty, cbCountyY, cbLokGrp);
    addSource(new QLabel(QStringLiteral("Alle observationer/bestandsvurderinger"), GroupBox2), cbAdmin, cbAdminY,
              nullptr);
    auto* note = new QLabel(QStringLiteral("OBS: Programmet kontrollerer inden download om der er rettigheder til at "
                                           "hente de observationer, som ovenstående markeringer angiver."),
                            GroupBox2);
    note->setWordWrap(true);
    grid->addWidget(note, row, 0, 1, 4);
    grid->setColumnMinimumWidth(0, 360);
    grid->setColumnStretch(0, 1);

    // The "all observations" box gets its own handler because it clears other boxes; every box in
    // the second list may clear it instead. cbAdminY is in that list but only refreshes which
    // lists are enabled.
    connect(cbAdmin, &QCheckBox::clicked, this, [this] { cbAdminClick(); });
    for (QCheckBox* box :
         {cbPrivate, cbRarsy, cbCaretaker, cbCounty, cbPrivateY, cbRarsyY, cbCaretakerY, cbCountyY, cbAdminY})
        connect(box, &QCheckBox::clicked, this, [this] { sourceBoxClick(); });
    return GroupBox2;
}

void TDownloadForm::FormCreate() {
    // The period defaults to the whole current calendar year.
    const QDate today = vak::Prompts::instance().now().date();
    DateTimePicker1->setDate(QDate(today.year(), 1, 1));
    DateTimePicker2->setDate(QDate(today.year(), 12, 31));

    // IBA sites are locality groups of type 3, the type the server's caretaker query joins. A name
    // that was already met is dropped, so the first id read for it is kept. The names are then
    // sorted with compareText, and stable_sort keeps the read order of names it counts as equal.
    QList<QPair<QString, int>> sites;
    for (const auto& site : m_dm.GetLocalityGroups(3))
        if (std::none_of(sites.cbegin(), sites.cend(), [&](const auto& s) { return s.first == site.first; }))
            sites.append(site);
    std::stable_sort(sites.begin(), sites.end(),
                     [](const auto& a, const auto& b) { return vak::compareText(a.first, b.first, true) < 0; });
    cbIBA->addItem(Choose, 0);
    for (const auto& [name, id] : sites)
        cbIBA->addItem(name, id);
    // County groups are locality groups of type 7, the type the server's county condition names.
    // They are listed in the order GetLocalityGroups returns them, after the empty choice and the
    // whole-country row.
    cbLokGrp->addItem(Choose, 0);
    cbLokGrp->addItem(QStringLiteral("- Hele Danmark -"), WholeCountryGroupId);
    for (const auto& [name, id] : m_dm.GetLocalityGroups(7))
        cbLokGrp->addItem(name, id);
    // cbAdminClick and sourceBoxClick enable a list once a box of its row is set.
    for (QComboBox* list : {cbIBA, cbLokGrp}) {
        list->setCurrentIndex(0);
        list->setEnabled(false);
    }
    lblPrivate->setText(lblPrivate->text().replace(QStringLiteral("%s"), m_dm.GetOwnerCode()));
}

// Clears only the four other observation source boxes; the assessment boxes stay as they are.
void TDownloadForm::cbAdminClick() {
    if (cbAdmin->isChecked())
        for (QCheckBox* box : {cbCounty, cbRarsy, cbCaretaker, cbPrivate})
            box->setChecked(false);
    cbIBA->setEnabled(cbCaretaker->isChecked() || cbCaretakerY->isChecked());
    cbLokGrp->setEnabled(cbCounty->isChecked() || cbCountyY->isChecked());
}

// Any of these boxes clears the "all observations" box, even an assessment box on its own;
// cbAdminY is never cleared here.
void TDownloadForm::sourceBoxClick() {
    const QCheckBox* boxes[] = {cbCounty,  cbRarsy,  cbCaretaker,  cbPrivate,
                                cbCountyY, cbRarsyY, cbCaretakerY, cbPrivateY};
    if (std::any_of(std::begin(boxes), std::end(boxes), [](const QCheckBox* box) { return box->isChecked(); }))
        cbAdmin->setChecked(false);
    cbIBA->setEnabled(cbCaretaker->isChecked() || cbCaretakerY->isChecked());
    cbLokGrp->setEnabled(cbCounty->isChecked() || cbCountyY->isChecked());
}

// The group ids are read from their lists even when a list is disabled, so IbaGroupId and
// CountyGroupId can be above 0 while no box of their row is set.
TDownloadCriteria TDownloadForm::ReadCriteria() const {
    TDownloadCriteria c;
    c.OwnObservations = cbPrivate->isChecked();
    c.RarsyObservations = cbRarsy->isChecked();
    c.CaretakerObservations = cbCaretaker->isChecked();
    c.CountyObservations = cbCounty->isChecked();
    c.AllObservations = cbAdmin->isChecked();
    c.OwnAssessments = cbPrivateY->isChecked();
    c.RarsyAssessments = cbRarsyY->isChecked();
    c.CaretakerAssessments = cbCaretakerY->isChecked();
    c.CountyAssessments = cbCountyY->isChecked();
    c.AllAssessments = cbAdminY->isChecked();
    c.OverWrite = rbOverWrite->isChecked();
    c.IbaGroupId = chosenGroup(cbIBA);
    c.CountyGroupId = chosenGroup(cbLokGrp);
    return c;
}

void TDownloadForm::ShowProgress(const QString& text, int number) {
    // For a text T and number 12 the panel shows "T (12)". Values above the bar's maximum are
    // clamped to it.
    StatusPanel->setText(text + QStringLiteral(" (") + QString::number(number) + QLatin1Char(')'));
    // The breeding records and the assessments count from 1 again after the observations: the bar
    // never goes back.
    if (number > ProgressBar1->value())
        ProgressBar1->setValue(std::min(number, ProgressBar1->maximum()));
}

void TDownloadForm::ActCalcAmmountExecute() {
    const TDownloadCriteria criteria = ReadCriteria();
    // Explains why nothing is done and puts focus on the control to change.
    auto refuse = [](const QString& message, QWidget* focus) {
        vak::MessageDlg(message, vak::DialogType::Information, vak::mbOK);
        focus->setFocus();
    };
    if (!criteria.ObservationsWanted() && !criteria.AssessmentsWanted())
        return refuse(QStringLiteral("Der er ikke markeret hvilke observationer, der skal hentes!"), GroupBox2);
    // Here only the observation boxes of the county and IBA rows demand a chosen group.
    if (cbCounty->isChecked() && criteria.CountyGroupId < 1)
        return refuse(QStringLiteral("Der er ikke valgt en \"geografisk afgrænsning\"!"), cbLokGrp);
    if (cbCaretaker->isChecked() && criteria.IbaGroupId < 1)
        return refuse(QStringLiteral("Der er ikke valgt en \"IBA lokalitet\"!"), cbIBA);
    try {
        countAndDownload(criteria);
    } catch (const vak::SilentAbort&) {
        // Already reported.
    } catch (const std::exception& e) {
        // Any other error is shown here, including a failing local write during the download; rows
        // written before it stay.
        showError(e);
    }
}

void TDownloadForm::countAndDownload(const TDownloadCriteria& criteria) {
    // Read once and passed unchanged to both the counts and the downloads.
    const int lok1 = RangeNumber(eLok1), lok2 = RangeNumber(eLok2);
    const QDate date1 = DateTimePicker1->date(), date2 = DateTimePicker2->date();
    const QString art1 = eArt1->text(), art2 = eArt2->text();
    int observations = 0, assessments = 0;
    {
        vak::WaitCursor hourGlass;
        if (criteria.ObservationsWanted())
            observations = CountDownloadObservations(m_dm, lok1, lok2, date1, date2, art1, art2, criteria);
        if (criteria.AssessmentsWanted())
            assessments = CountDownloadBreedingPairs(m_dm, lok1, lok2, criteria, art1, art2, date1, date2);
    }
    // Only the observation count scales the bar; max(…,1) keeps the range valid when only
    // assessments are fetched. With 0 observations and 40 assessments the range is 0–1, so the
    // first assessment progress fills the bar.
    ProgressBar1->setRange(0, std::max(observations, 1));
    ProgressBar1->setValue(0);
    if (observations == 0 && assessments == 0) {
        vak::ShowMessage(QStringLiteral("Der er ikke fundet nogen observationer, udfra de angivne kriterier!"));
        return;
    }
    // From here on the observation connection that the counts opened is closed on every exit: a
    // "No" answer, a throwing download or success. The return above, taken when nothing was found,
    // comes before this point.
    struct Disconnect {
        TVakDataModule& dm;
        ~Disconnect() { dm.mySQLDatabase1.close(); }
    } disconnect{m_dm};
    if (vak::MessageDlg(QStringLiteral("Der er fundet ") + QString::number(observations) +
                            QStringLiteral(" observationer og ") + QString::number(assessments) +
                            QStringLiteral(" bestandsvurderinger. Skal disse indsættes i den aktive database?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return;
    {
        vak::WaitCursor hourGlass;
        ProgressBar1->show();
        const TMergeProgressEvent progress = [this](const QString& text, int number) { ShowProgress(text, number); };
        // Each kind is downloaded only when its count found rows. DownloadBreedingPairs works on
        // the connection its count opened.
        if (observations > 0)
            DownloadObservations(m_dm, lok1, lok2, date1, date2, art1, art2, criteria, progress);
        if (assessments > 0)
            DownloadBreedingPairs(m_dm, lok1, lok2, progress, criteria, art1, art2, date1, date2);
        // Fills the bar at the end, because assessment progress may never reach the observation
        // maximum.
        ProgressBar1->setValue(ProgressBar1->maximum());
    }
    vak::ShowMessage(QStringLiteral("De ønskede data er hentet!"));
    Close();
    ProgressBar1->hide();
    // Disabling the action, and with it the button, stops a second download from this window.
    ActCalcAmmount->setEnabled(false);
}
