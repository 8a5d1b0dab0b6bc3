/*
 * Builds a modal window with two sections: counts with a date-range filter and assessments with a
 * year filter. Each section is a TickGrid whose hidden columns carry a row id and a web id, and
 * the window adds a status label, two progress bars and Start/Close actions. SetMode switches
 * between two modes. In upload mode local rows are listed after earlier uploads are settled. In
 * download mode the first Start press searches the server and a later press fetches the ticked
 * rows. ActStartExecute runs the checked sections in one guarded call, and the exchange routines
 * report through ShowIbaProgress; m_running and m_closePending hold back a close asked for mid-run
 * until the run returns.
 */
#include "surveys/iba/frmIBAWebProgressU.h"

#include "core/ContextHelp.h"
#include "core/IntList.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "platform/db/MemTable.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"
#include "surveys/SurveyWindowParts.h"
#include "surveys/iba/IbaExchangeRows.h"
#include "surveys/iba/TickGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shown once a search has filled a grid. runSections chooses between search and download by the
// grid's row count, not by this caption.
const QString DownloadCaption = QStringLiteral("&Download");

// Collects the RowId value of each ticked row in row order; an empty grid or no ticks gives an
// empty list.
TIntlist tickedIds(const TickGrid* grid) {
    TIntlist ids;
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->isTicked(row))
            ids.Add(grid->value(row, TfrmIBAWebProgress::RowId).toInt());
    return ids;
}

// The box starts checked. Unchecking it hides and disables the grid and disables its filter panel,
// and runSections then skips that section.
QCheckBox* sectionBox(const QString& caption, TickGrid* grid, QWidget* filter, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setChecked(true);
    QObject::connect(box, &QCheckBox::toggled, grid, [grid, filter](bool on) {
        grid->setVisible(on);
        grid->setEnabled(on);
        filter->setEnabled(on);
    });
    return box;
}

} // namespace

// Starts with the upload caption and help context; rows are only listed once SetMode is called.
TfrmIBAWebProgress::TfrmIBAWebProgress(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("frmIBAWebProgress"));
    setCaption(QStringLiteral("Upload IBA-tællinger"));
    SetHelpContext(this, HelpContext);
    buildControls();
}

TfrmIBAWebProgress::~TfrmIBAWebProgress() = default;

void TfrmIBAWebProgress::buildControls() {
    ActStart = NewWindowAction(this, QStringLiteral("Start"), QString(), [this] { ActStartExecute(); });
    // Escape triggers Afslut, which goes through Close and so through FormCloseQuery.
    ActClose = NewWindowAction(
        this, QStringLiteral("Afslut"), QString(), [this] { Close(); }, QKeySequence(Qt::Key_Escape));
    auto* layout = new QVBoxLayout(this);
    // Both sections get stretch 1, so extra height is split evenly between them.
    layout->addWidget(buildRastSection(), 1);
    layout->addWidget(buildYnglSection(), 1);
    layout->addWidget(buildFooter());
    resize(fontMetrics().averageCharWidth() * 92, fontMetrics().height() * 34);
}

QWidget* TfrmIBAWebProgress::buildRastSection() {
    auto* section = new QWidget(this);
    // Two hidden columns, which hold the id and webId that fill stores at RowId and RowWebId.
    GridView1 = new TickGrid({QStringLiteral("Dato"), QStringLiteral("IBA-lokalitet")}, 2, section);
    GridView1->setObjectName(QStringLiteral("GridView1"));
    GridView1->setColumnWidth(1, GridView1->fontMetrics().horizontalAdvance(QStringLiteral("00-00-00000")) + 16);
    GridView1->horizontalHeader()->setStretchLastSection(true);

    pnlRastFilter = new QWidget(section);
    pnlRastFilter->setObjectName(QStringLiteral("pnlRastFilter"));
    // The period defaults to January 1 of the current year through today, taken from the Prompts
    // clock.
    const QDate today = vak::Prompts::instance().now().date();
    dtFra = new vak::DateEdit(QDate(today.year(), 1, 1), pnlRastFilter);
    dtTil = new vak::DateEdit(today, pnlRastFilter);
    for (QDateEdit* date : {dtFra, dtTil})
        date->setCalendarPopup(true);
    auto* filter = new QHBoxLayout(pnlRastFilter);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->addWidget(new QLabel(QStringLiteral("Hent tællinger fra perioden:"), pnlRastFilter));
    filter->addWidget(dtFra);
    filter->addWidget(new QLabel(QStringLiteral("og"), pnlRastFilter));
    filter->addWidget(dtTil);
    filter->addStretch();

    cbRast = sectionBox(QStringLiteral(" Rastefugletællinger:"), GridView1, pnlRastFilter, section);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbRast);
    layout->addWidget(pnlRastFilter);
    layout->addWidget(GridView1, 1);
    return section;
}

QWidget* TfrmIBAWebProgress::buildYnglSection() {
    auto* section = new QWidget(this);
    GridView2 =
        new TickGrid({QStringLiteral("Årstal"), QStringLiteral("Art"), QStringLiteral("IBA-lokalitet")}, 2, section);
    GridView2->setObjectName(QStringLiteral("GridView2"));
    GridView2->setColumnWidth(1, GridView2->fontMetrics().horizontalAdvance(QStringLiteral("Årstal")) + 20);
    GridView2->setColumnWidth(2, GridView2->fontMetrics().averageCharWidth() * 26);
    GridView2->horizontalHeader()->setStretchLastSection(true);

    pnlYnglFilter = new QWidget(section);
    pnlYnglFilter->setObjectName(QStringLiteral("pnlYnglFilter"));
    seYear = new QSpinBox(pnlYnglFilter);
    seYear->setRange(1900, 2999);
    // Defaults to the current year, inside the 1900–2999 range set above.
    seYear->setValue(vak::Prompts::instance().now().date().year());
    auto* filter = new QHBoxLayout(pnlYnglFilter);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->addWidget(new QLabel(QStringLiteral("Hent bestandsvurderinger for året:"), pnlYnglFilter));
    filter->addWidget(seYear);
    filter->addStretch();

    cbYngl = sectionBox(QStringLiteral(" Ynglefugletællinger:"), GridView2, pnlYnglFilter, section);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cbYngl);
    layout->addWidget(pnlYnglFilter);
    layout->addWidget(GridView2, 1);
    return section;
}

QWidget* TfrmIBAWebProgress::buildFooter() {
    auto* footer = new QWidget(this);
    lblStatus = new QLabel(footer);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    ProgressBar1 = new vak::GradientProgressBar(footer);
    ProgressBar2 = new vak::GradientProgressBar(footer);
    for (vak::GradientProgressBar* bar : {ProgressBar1, ProgressBar2}) {
        // Each bar starts at 0..100 with step 1. A count report in ShowIbaProgress later replaces
        // the range.
        bar->setStep(1);
        bar->setRange(0, 100);
        bar->setFixedHeight(bar->fontMetrics().height());
    }
    btnStart = NewActionButton(footer, ActStart);
    btnClose = NewActionButton(footer, ActClose);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblStatus);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
    layout->addLayout(buttons);
    return footer;
}

// ---------------------------------------------------------------- mode and lists

void TfrmIBAWebProgress::SetMode(int mode) {
    // Any mode value other than DownloadMode is treated as upload.
    m_download = mode == DownloadMode;
    pnlRastFilter->setVisible(m_download);
    pnlYnglFilter->setVisible(m_download);
    if (m_download) {
        setCaption(QStringLiteral("Download IBA-tællinger"));
        ActStart->setText(QStringLiteral("&Fremsøg"));
        SetHelpContext(this, DownloadHelpContext);
        // Download mode starts with empty grids, so the first Start press searches, because
        // runSections searches when a grid has no rows.
        GridView1->clearRows();
        GridView2->clearRows();
    } else {
        setCaption(QStringLiteral("Upload IBA-tællinger"));
        ActStart->setText(QStringLiteral("Start"));
        SetHelpContext(this, HelpContext);
        // What earlier uploads left is settled before the rows to send are listed; a server out of
        // reach leaves it to the upload, which tries again.
        RunShowingErrors([this] {
            vak::WaitCursor wait;
            SettleIbaUploads(m_dm);
        });
        // Runs after the guarded settling call returns, whether or not settling succeeded.
        listLocalRows();
    }
}

void TfrmIBAWebProgress::listLocalRows() {
    fill(GridView1, LocalIbaCountRows(m_dm));
    fill(GridView2, LocalIbaAssessmentRows(m_dm));
    selectFirstRow(GridView1);
    selectFirstRow(GridView2);
}

void TfrmIBAWebProgress::fill(TickGrid* grid, const QList<IbaExchangeRow>& rows) {
    grid->clearRows();
    for (const IbaExchangeRow& row : rows) {
        // The hidden values follow HiddenValue order: id at RowId and webId at RowWebId.
        const int r = grid->addRow(row.ticked, row.texts, {row.id, row.webId});
        // Marked for deletion on the server.
        if (row.webId < 0)
            grid->setRowColor(r, DeletionColor);
    }
}

void TfrmIBAWebProgress::selectFirstRow(TickGrid* grid) {
    if (grid->rowCount() > 0)
        grid->setCurrentCell(0, 1);
}

// ---------------------------------------------------------------- the run

void TfrmIBAWebProgress::ActStartExecute() {
    // Keeps a second press, for example one reached through a message box shown during the run,
    // from starting a nested run.
    if (m_running)
        return;
    m_running = true;
    // A close request left from an earlier run must not close the window after this one.
    m_closePending = false;
    ActStart->setEnabled(false);
    RunShowingErrors([this] {
        vak::WaitCursor wait;
        runSections();
    });
    // Cleared after the guarded call returns, so a run that failed also enables Start again.
    m_running = false;
    ActStart->setEnabled(true);
    // Open IBA lists read their tables again rather than have them closed under them.
    m_dm.NotifyIbaDataChanged();
    // A finished report during the run asked for a close. It is carried out now, with m_running
    // false, so FormCloseQuery lets it through.
    if (m_closePending) {
        Close();
        return;
    }
    // The window stays: a list that the run changed is read again; an unchanged one keeps its ticks.
    if (!m_download) {
        refresh(GridView1, LocalIbaCountRows(m_dm));
        refresh(GridView2, LocalIbaAssessmentRows(m_dm));
    }
}

void TfrmIBAWebProgress::refresh(TickGrid* grid, const QList<IbaExchangeRow>& rows) {
    // Rows are compared position by position on id and webId. A removed row, or a webId that
    // turned negative, makes the lists differ and triggers a refill. The refill also resets every
    // tick to the row's own ticked flag.
    bool same = grid->rowCount() == rows.size();
    for (int row = 0; same && row < grid->rowCount(); ++row)
        same = grid->value(row, RowId).toInt() == rows[row].id &&
               grid->value(row, RowWebId).toLongLong() == rows[row].webId;
    if (same)
        return;
    fill(grid, rows);
    selectFirstRow(grid);
}

void TfrmIBAWebProgress::runSections() {
    // Counts are handled before assessments. In download mode each checked section searches while
    // its grid is empty and downloads the ticked rows otherwise.
    if (m_download) {
        if (cbRast->isChecked())
            GridView1->rowCount() == 0 ? searchCounts() : downloadCounts();
        if (cbYngl->isChecked())
            GridView2->rowCount() == 0 ? searchAssessments() : downloadAssessments();
    } else {
        if (cbRast->isChecked())
            uploadCounts();
        if (cbYngl->isChecked())
            uploadAssessments();
    }
}

void TfrmIBAWebProgress::searchCounts() {
    // Each search replaces the previous result table, so downloadCounts works from the latest
    // search only.
    m_rastResult = std::make_unique<vak::MemTable>();
    bool listed = false;
    {
        // The busy cursor covers only the server call and ends before any message is shown.
        vak::WaitCursor wait(Qt::BusyCursor);
        listed = ListIbaCounts(m_dm, m_rastResult.get(), dtFra->date(), dtTil->date());
    }
    if (!listed)
        return; // the connection was refused
    fill(GridView1, FoundIbaCountRows(*m_rastResult));
    // With nothing found the caption is not changed and the grid stays empty, so the next press
    // searches again.
    if (GridView1->rowCount() == 0) {
        vak::ShowMessage(QStringLiteral("Der blev ingen tællinger fundet!"));
        return;
    }
    selectFirstRow(GridView1);
    ActStart->setText(DownloadCaption);
    vak::ShowMessage(QStringLiteral("Der blev fundet %1 tællinger. Markér de tælliger, der skal downloades")
                         .arg(GridView1->rowCount()));
}

void TfrmIBAWebProgress::searchAssessments() {
    m_ynglResult = std::make_unique<vak::MemTable>();
    bool listed = false;
    {
        vak::WaitCursor wait(Qt::BusyCursor);
        listed = ListIbaBreedingPairs(m_dm, seYear->value(), m_ynglResult.get());
    }
    if (!listed)
        return;
    fill(GridView2, FoundIbaAssessmentRows(*m_ynglResult));
    if (GridView2->rowCount() == 0) {
        vak::ShowMessage(QStringLiteral("Der blev ingen bestandsvurderinger fundet!"));
        return;
    }
    selectFirstRow(GridView2);
    ActStart->setText(DownloadCaption);
    vak::ShowMessage(
        QStringLiteral("Der blev fundet %1 bestandsvurderinger. Markér de bestandsvurderinger, der skal downloades")
            .arg(GridView2->rowCount()));
}

void TfrmIBAWebProgress::downloadCounts() {
    const TIntlist ids = tickedIds(GridView1);
    // Nothing ticked, or no search done yet, ends quietly without a download.
    if (ids.Count() == 0 || !m_rastResult)
        return;
    vak::WaitCursor wait(Qt::BusyCursor);
    DownloadIbaCounts(m_dm, ids, *m_rastResult,
                      [this](const QString& text, int kind, int number) { ShowIbaProgress(text, kind, number); });
}

void TfrmIBAWebProgress::downloadAssessments() {
    const TIntlist ids = tickedIds(GridView2);
    // Unlike counts, the assessment download is not handed the search result table.
    if (ids.Count() == 0)
        return;
    vak::WaitCursor wait(Qt::BusyCursor);
    DownloadIbaBreedingPairs(
        m_dm, ids, [this](const QString& text, int kind, int number) { ShowIbaProgress(text, kind, number); });
}

// An upload with nothing ticked still settles what an earlier one with an unknown outcome left.
void TfrmIBAWebProgress::uploadCounts() {
    UploadIbaCounts(m_dm, tickedIds(GridView1),
                    [this](const QString& text, int kind, int number) { ShowIbaProgress(text, kind, number); });
}

void TfrmIBAWebProgress::uploadAssessments() {
    UploadIbaBreedingPairs(m_dm, tickedIds(GridView2),
                           [this](const QString& text, int kind, int number) { ShowIbaProgress(text, kind, number); });
}

void TfrmIBAWebProgress::ShowIbaProgress(const QString& text, int kind, int number) {
    switch (kind) {
    case ipkItemCount:
    case ipkObservationCount: {
        // The item count sets the first bar and the observation count sets the second. A negative
        // number is clamped to 0, which gives an empty range.
        vak::GradientProgressBar* bar = kind == ipkItemCount ? ProgressBar1 : ProgressBar2;
        bar->setRange(0, std::max(number, 0));
        bar->setValue(0);
        break;
    }
    case ipkItemDone:
        ProgressBar1->stepIt();
        break;
    case ipkObservationDone:
        ProgressBar2->stepIt();
        break;
    case ipkFinished:
        // The label is set before the modal box, so the final text is shown while the box is open.
        lblStatus->setText(QLatin1Char(' ') + text);
        vak::MessageDlg(text, vak::DialogType::Information, vak::mbOK);
        // During a press the close waits in m_closePending for ActStartExecute; otherwise the
        // window closes at once.
        if (m_running)
            m_closePending = true;
        else
            Close();
        // Returns so the label is not set again below.
        return;
    default:
        break;
    }
    // Unlisted kinds only update the label. repaint draws it at once, because the exchange runs
    // inside the button press.
    lblStatus->setText(QLatin1Char(' ') + text);
    lblStatus->repaint();
}

void TfrmIBAWebProgress::FormCloseQuery(bool& canClose) {
    // Closing while a run is on its way (from a message box it shows) waits for its end.
    if (m_running)
        canClose = false;
}
