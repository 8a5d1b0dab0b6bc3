/*
 * Dialog that selects local data for upload and hands it to the status form's engines.
 * buildControls creates the widgets and FormCreate fills the date range and observer list.
 * btnSearchClick settles leftover uploads, selects observations and breeding rows into
 * m_observations and m_breeding and assessments into m_assessments, checks closed localities, and
 * enables Upload. ActUploadExecute then sends them through TUploadStatusForm in the order
 * observations, breeding records, assessments. clearSelection runs at each search start and on
 * error, so Upload acts only on a search that finished.
 */
#include "exchange/upload/UploadFormU.h"

#include "core/ContextHelp.h"
#include "core/IntList.h"
#include "core/RangeCriteria.h"
#include "core/UploadSelection.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/LeftUploads.h"
#include "exchange/upload/UploadStatusFormU.h"
#include "platform/db/LocalQuery.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QVBoxLayout>

namespace {

// One callback held in a function-local static for all forms; buildControls passes it to
// RangeCriteria::build.
TUploadForm::LookupFunction& lookupFunction() {
    static TUploadForm::LookupFunction function;
    return function;
}

// Adds each row's locality to the list and then rewinds, so later readers start at the first row;
// a closed query adds nothing.
void collectLocalities(vak::LocalQuery& rows, const QString& field, TIntlist& localities) {
    if (!rows.isActive())
        return;
    for (rows.first(); !rows.eof(); rows.next())
        localities.Add(rows.fieldByName(field)->asInteger(), true);
    rows.first();
}

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

} // namespace

void TUploadForm::SetLookupFunction(LookupFunction lookup) {
    lookupFunction() = std::move(lookup);
}

TUploadForm::TUploadForm(TVakDataModule& dataModule, QWidget* owner) : vak::Form(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("UploadForm"));
    setCaption(QStringLiteral("Upload"));
    SetHelpContext(this, HelpContext);
    buildControls();
    FormCreate();
}

TUploadForm::~TUploadForm() = default;

void TUploadForm::buildControls() {
    const RangeCriteria range = RangeCriteria::build(this, QStringLiteral("ÅÅÅÅÅ"), lookupFunction());
    // Sets the form's range members (locality, species and date controls) that FormCreate and
    // btnSearchClick read.
    range.assignTo(*this);
    QGridLayout* criteria = range.layout;

    CheckListBox1 = new QListWidget(this);
    btnMarkAll = new vak::GradientButton(QStringLiteral("Markér alle"), this);
    btnMarkNone = new vak::GradientButton(QStringLiteral("Markér ingen"), this);
    connect(btnMarkAll, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(btnMarkNone, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    auto* markButtons = new QHBoxLayout;
    markButtons->addWidget(btnMarkAll);
    markButtons->addWidget(btnMarkNone);
    markButtons->addStretch();

    CheckBox2 = new QCheckBox(
        QStringLiteral("Udelad observationer og bestandsvurderinger, der har været uploadet tidligere"), this);
    // "%s" is replaced by the owner code in FormCreate.
    CheckBox3 = new QCheckBox(QStringLiteral("Upload kun observationer der er ændret/indtastet af %s"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("'Almindelige' observationer"), this);
    CheckBox5 = new QCheckBox(QStringLiteral("Observationer af ynglepar"), this);
    CheckBox6 = new QCheckBox(QStringLiteral("Bestandsvurderinger"), this);
    // Every option starts checked, so a search by default covers all three kinds and leaves out
    // rows uploaded earlier.
    for (QCheckBox* box : {CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
        box->setChecked(true);

    auto listPanel = [this](const QString& title, QListWidget*& list) {
        auto* box = new QGroupBox(title, this);
        list = new QListWidget(box);
        (new QVBoxLayout(box))->addWidget(list);
        return box;
    };
    pnlObservations = listPanel(QStringLiteral("Observationer"), CheckListBox2);
    pnlAssessments = listPanel(QStringLiteral("Bestandsvurderinger"), CheckListBox3);
    // Shown by loadAssessments only when its query returns rows.
    pnlAssessments->hide();

    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setRange(0, 100);
    btnSearch = new vak::GradientButton(QStringLiteral("Fremsøg data"), this);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    ActUpload = new QAction(QStringLiteral("Upload"), this);
    // Upload stays disabled until a search completes; clearSelection disables it again.
    ActUpload->setEnabled(false);
    connect(ActUpload, &QAction::triggered, this, [this] { ActUploadExecute(); });
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, [this] { Close(); });
    btnUpload = new vak::GradientButton(ActUpload->text(), this);
    btnUpload->setEnabled(false);
    // Keeps the button's enabled state equal to the action's each time the action changes.
    connect(ActUpload, &QAction::changed, btnUpload, [this] { btnUpload->setEnabled(ActUpload->isEnabled()); });
    connect(btnUpload, &QPushButton::clicked, ActUpload, &QAction::trigger);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnUpload);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(criteria);
    layout->addWidget(new QLabel(QStringLiteral("Observatører"), this));
    layout->addWidget(CheckListBox1);
    layout->addLayout(markButtons);
    for (QCheckBox* box : {CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6})
        layout->addWidget(box);
    layout->addWidget(pnlObservations, 2);
    layout->addWidget(pnlAssessments, 1);
    layout->addLayout(buttons);
    resize(640, 720);
}

void TUploadForm::FormCreate() {
    vak::WaitCursor hourGlass;
    QDate first, last;
    // The date pickers start at the first and last trip dates the data module reports.
    m_dm.GetTripDateRange(first, last);
    DateTimePicker1->setDate(first);
    DateTimePicker2->setDate(last);
    CheckBox3->setText(CheckBox3->text().replace(QStringLiteral("%s"), m_dm.GetOwnerCode()));
    const int owner = m_dm.GetUserId();
    for (const auto& [line, observerId] : ListUploadObservers(m_dm)) {
        auto* item = new QListWidgetItem(line, CheckListBox1);
        item->setData(Qt::UserRole, observerId);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only the owner is checked at first, so by default a search selects the owner's own rows.
        item->setCheckState(observerId == owner ? Qt::Checked : Qt::Unchecked);
    }
}

void TUploadForm::setAllChecked(bool checked) {
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// Returns true when no locality is closed or the user accepts; on cancel it closes the form and
// returns false so the caller stops. Connection errors from the server query go through
// WrapConnectionErrors.
bool TUploadForm::acceptClosedLocalities(const TIntlist& localities, const QString& question) {
    const QStringList closed = WrapConnectionErrors([&] { return ClosedLocalities(m_dm, localities); });
    if (closed.isEmpty())
        return true;
    if (vak::MessageDlg(question.arg(closed.join(QLatin1Char(','))), vak::DialogType::Confirmation, vak::mbOKCancel) ==
        vak::mrOk)
        return true;
    Close();
    return false;
}

void TUploadForm::clearSelection() {
    ActUpload->setEnabled(false);
    CheckListBox2->clear();
    CheckListBox3->clear();
    pnlAssessments->hide();
    // Dropping the queries means a later ActUploadExecute finds nothing to send until a new search
    // fills them.
    m_observations.reset();
    m_breeding.reset();
    m_assessments.reset();
}

void TUploadForm::btnSearchClick() {
    // Until this search has listed its rows, nothing of an earlier one may be sent.
    clearSelection();
    try {
        TIntlist observers;
        for (int i = 0; i < CheckListBox1->count(); ++i)
            if (CheckListBox1->item(i)->checkState() == Qt::Checked)
                observers.Add(CheckListBox1->item(i)->data(Qt::UserRole).toInt());
        // No observer checked stops the search before any settling or selecting.
        if (observers.Count() == 0) {
            vak::ShowMessage(QStringLiteral("Der skal markeres mindst én observatør"));
            return;
        }
        vak::WaitCursor hourGlass;
        // What earlier uploads with an unknown outcome left is settled before rows are selected.
        if ((CheckBox4->isChecked() || CheckBox5->isChecked()) && !SettleLeftUploads(m_dm, UploadKind::Trips))
            return;
        if (CheckBox6->isChecked() && !SettleLeftUploads(m_dm, UploadKind::Assessments))
            return;
        // Fills m_observations and m_breeding. The progress callback processes events without user
        // input, so the bar repaints while no click reaches the form mid-search.
        const QStringList lines = SelectUploadData(
            m_dm, RangeNumber(eLok1), RangeNumber(eLok2), DateTimePicker1->date(), DateTimePicker2->date(),
            eArt1->text(), eArt2->text(), &observers, CheckBox2->isChecked(), CheckBox3->isChecked(),
            CheckBox4->isChecked(), CheckBox5->isChecked(),
            [this](int percent) {
                ProgressBar1->setValue(percent);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            },
            m_observations, m_breeding);

        // Sums rows over both queries and gathers their localities for one closed-locality
        // question.
        int rowCount = 0;
        TIntlist localities;
        for (vak::LocalQuery* rows : {m_observations.get(), m_breeding.get()}) {
            if (rows->isActive())
                rowCount += rows->recordCount();
            collectLocalities(*rows, QStringLiteral("LOKNR"), localities);
        }
        if (!acceptClosedLocalities(
                localities,
                QStringLiteral("Der er observationer lokaliteter, der ikke længere må benyttes. Lokaliteterne er "
                               "\"nedlagt\", så ret venligst til en anden lokalitet inden observationerne uploades!. "
                               "Vælges der at fortsæte alligevel, vil disse observationer ikke kunne vises korrekt "
                               "efterfølgende. Det drejer sim om følgende lokaliteter: %1\r\n Vil du fortsætte "
                               "alligevel")))
            return;
        // The lines are shown only after the closed localities were accepted.
        CheckListBox2->addItems(lines);

        // The caption or the zero-found message appears only when assessments are part of the
        // search.
        if (CheckBox6->isChecked()) {
            TIntlist assessmentLocalities;
            const int listed = loadAssessments(assessmentLocalities);
            if (!acceptClosedLocalities(
                    assessmentLocalities,
                    QStringLiteral("Der er bestandsvurderinger på lokaliteter, der ikke længere må benyttes. "
                                   "Lokaliteterne er \"nedlagt\", så ret venligst til en anden lokalitet inden "
                                   "observationerne uploades!. Vælges der at fortsæte alligevel, vil disse "
                                   "bestandsvurderinger ikke kunne vises korrekt efterfølgende. Det drejer sig om "
                                   "følgende lokaliteter: %1\r\n Vil du fortsætte alligevel")))
                return;
            if (rowCount > 0 || listed > 0)
                setCaption(QStringLiteral(" Der er fundet ") + QString::number(rowCount) +
                           QStringLiteral(" observationer og ") + QString::number(listed) +
                           QStringLiteral(" bestandsvurderinger"));
            else
                vak::ShowMessage(QStringLiteral("Der er fundet 0 observationer."));
        }
        // Reached only when every step finished without return or exception, so a cancelled search
        // leaves Upload disabled.
        ActUpload->setEnabled(true);
    } catch (const std::exception& e) {
        // An error leaves no partial selection behind that Upload could send.
        clearSelection();
        showError(e);
    }
}

// Keeps every selected row in m_assessments but lists only the owner's: userid equals the owner
// id, or obserkode equals the owner code. Each item carries the row id for
// restrictAssessmentsToChecked. It returns the number listed, which can be lower than the row
// count.
int TUploadForm::loadAssessments(TIntlist& localities) {
    m_assessments = SelectUploadAssessments(m_dm, CheckBox2->isChecked());
    collectLocalities(*m_assessments, QStringLiteral("loknr"), localities);
    const int owner = m_dm.GetUserId();
    const QString ownerCode = m_dm.GetOwnerCode();
    vak::LocalQuery& rows = *m_assessments;
    for (rows.first(); !rows.eof(); rows.next()) {
        const vak::Field* userId = rows.fieldByName(QStringLiteral("userid"));
        const bool own = (!userId->isNull() && userId->asInteger() == owner) ||
                         rows.fieldByName(QStringLiteral("obserkode"))->asString() == ownerCode;
        if (!own)
            continue;
        QString line = rows.fieldByName(QStringLiteral("artnavn"))->asString() + QStringLiteral(", ") +
                       rows.fieldByName(QStringLiteral("loknavn"))->asString() + QStringLiteral(", ") +
                       rows.fieldByName(QStringLiteral("ypyear"))->asString();
        const vak::Field* webId = rows.fieldByName(QStringLiteral("ypweb_id"));
        // A negative web id marks an assessment deleted locally, shown with a suffix so the user
        // sees it will be deleted.
        if (!webId->isNull() && webId->asInteger() < 0)
            line += QStringLiteral(" [SLETTES]");
        auto* item = new QListWidgetItem(line, CheckListBox3);
        item->setData(Qt::UserRole, rows.fieldByName(QStringLiteral("id"))->asLargeInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    rows.first();
    // The panel shows whenever the query has rows, even if none of them is the owner's.
    pnlAssessments->setVisible(!rows.isEmpty());
    return CheckListBox3->count();
}

void TUploadForm::restrictAssessmentsToChecked() {
    // Only the owner's assessments that stay checked go to the server; others' downloaded ones never.
    auto chosen = std::make_shared<QSet<qint64>>();
    // Others' rows have no list item, so they never enter the set and are filtered out.
    for (int i = 0; i < CheckListBox3->count(); ++i)
        if (CheckListBox3->item(i)->checkState() == Qt::Checked)
            chosen->insert(CheckListBox3->item(i)->data(Qt::UserRole).toLongLong());
    // The shared pointer keeps the set alive as long as the filter holds it.
    m_assessments->onFilterRecord = [chosen](vak::DataSet& ds) {
        return chosen->contains(ds.fieldByName(QStringLiteral("id"))->asLargeInt());
    };
    m_assessments->setFiltered(true);
}

// Runs each engine in turn. allSent turns false if any returns other than Uploaded, while later
// engines still run; an exception stops the rest and shows the error.
void TUploadForm::ActUploadExecute() {
    ActUpload->setEnabled(false);
    auto* status = new TUploadStatusForm(m_dm, this);
    status->Show();
    try {
        bool allSent = true;
        if (m_observations && m_observations->isActive())
            allSent = status->UploadObservations(*m_observations) == TripUploadEngine::Outcome::Uploaded && allSent;
        if (m_breeding && m_breeding->isActive())
            allSent = status->UploadBreedingObservations(*m_breeding) == TripUploadEngine::Outcome::Uploaded && allSent;
        if (CheckBox6->isChecked() && m_assessments && m_assessments->isActive()) {
            restrictAssessmentsToChecked();
            allSent = status->UploadPopulationEstimates(*m_assessments) ==
                          PopulationEstimateUploadEngine::Outcome::Uploaded &&
                      allSent;
        }
        // Copied before the status form is closed.
        const HeldUploads held = status->held();
        status->Close();
        // An engine that refused (caretaker check, no owner) has said so; nothing was sent by it. Rows
        // left for another server are not told as uploaded.
        if (allSent)
            vak::ShowMessage(held.closingText(QStringLiteral("De ønskede data er uploadet")));
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TUploadForm::FormClose(vak::CloseAction& action) {
    if (m_observations)
        m_observations->close();
    // Free releases the form when it closes.
    action = vak::CloseAction::Free;
}
