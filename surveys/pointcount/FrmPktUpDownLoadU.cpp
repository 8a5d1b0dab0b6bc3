/*
 * Runs point-count uploads and downloads from a two-page dialog with five progress bars and a
 * status line. Each button click goes through runExchange, which turns the clicked button into
 * "&Afbryd", locks the tabs and the delete box, and runs the exchange under a wait cursor.
 * Afterwards it restores them and reports the result. The exchange objects report back through
 * PktProgressInit and PktProgressStep. Init also pumps the event loop, so a click or a close
 * reaches askCancel during the exchange, and the stop flag is handed back at once. m_busy,
 * m_running and m_cancelled are shared by these paths.
 */
#include "surveys/pointcount/FrmPktUpDownLoadU.h"

#include "core/ContextHelp.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/pointcount/PointCountDownload.h"
#include "exchange/pointcount/PointCountUpload.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString WindowCaption = QStringLiteral("Upload / Download ruter og tællinger");
const QString CancelCaption = QStringLiteral("&Afbryd");
const QString RouteNumberMask = QStringLiteral("!99999;1; ");

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

int localCount(TVakDataModule& dm, const QString& sql) {
    // The first column of the first row, as an int; a query with no rows gives 0.
    return dm.LocalDatabase.query(sql).rows.value(0).value(0).toInt();
}

// An exchange's progress reports, shown in the window.
TPktStepEvent stepShownIn(TFrmPktUpDownLoad& window) {
    // Captures the window by reference, so the callbacks may only run while it lives, as they do
    // inside runExchange.
    return [&window](const QString& text, int r, int p, int c, int h, int o) {
        window.PktProgressStep(text, r, p, c, h, o);
    };
}
TPktInitEvent initShownIn(TFrmPktUpDownLoad& window) {
    return [&window](const QString& text, int r, int p, int c, int h, int o, bool& stop) {
        window.PktProgressInit(text, r, p, c, h, o, stop);
    };
}

} // namespace

TFrmPktUpDownLoad::TFrmPktUpDownLoad(TVakDataModule& dataModule, QWidget* owner)
    : vak::TfrmVAK(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("FrmPktUpDownLoad"));
    setCaption(WindowCaption);
    SetHelpContext(this, HelpContext);
    // A fixed dialog.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildControls();
    // The dialog opens on the Download page.
    SelectPage(DownloadPage);
}

void TFrmPktUpDownLoad::buildControls() {
    PageControl = new QTabWidget(this);
    PageControl->addTab(buildUploadPage(), QStringLiteral("Upload"));
    PageControl->addTab(buildDownloadPage(), QStringLiteral("Download"));

    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, [this] { Close(); });
    addAction(close);

    // At least 62 average character widths, so the wrapped texts keep a readable width.
    PageControl->setMinimumWidth(PageControl->fontMetrics().averageCharWidth() * 62);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(buildProgressPanel());
    // With a fixed size constraint, the window takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* TFrmPktUpDownLoad::buildUploadPage() {
    auto* page = new QWidget(this);
    lblUpload = wrappedLabel(
        QStringLiteral("Klik på <Upload> for at uploade ruter/tællinger, der ikke har været uploadet tidligere"), page);
    // Plain text, so "<Upload>" is shown as written rather than read as a markup tag.
    lblUpload->setTextFormat(Qt::PlainText);
    btnUpload = new vak::GradientButton(QStringLiteral("Upload"), page);
    connect(btnUpload, &QPushButton::clicked, this, [this] { BtnUploadClick(); });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblUpload);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpload);
    layout->addLayout(buttons);
    return page;
}

QWidget* TFrmPktUpDownLoad::buildDownloadPage() {
    auto* page = new QWidget(this);
    lblDownload1 = wrappedLabel(QStringLiteral("Klik på <Download> for at downloade egne ruter og tællinger."), page);
    lblDownload2 = wrappedLabel(
        QStringLiteral("Har ruter/tællinger været downloadet tidligere vil disse blive overskrevet."), page);
    lblDownload3 = wrappedLabel(QStringLiteral("Ruter/tællinger der ikke har været uploadet berøres ikke."), page);
    // Plain text, so "<Download>" is shown as written.
    for (QLabel* label : {lblDownload1, lblDownload2, lblDownload3})
        label->setTextFormat(Qt::PlainText);
    btnDownload = new vak::GradientButton(QStringLiteral("Download"), page);
    connect(btnDownload, &QPushButton::clicked, this, [this] { BtnDownloadClick(); });
    cbSletAlle = new QCheckBox(QStringLiteral("Slet alle lokale punkttællingsdata"), page);

    // The download always fetches all of the owner's routes: the choice of routes is shown disabled.
    rbOwner = new QRadioButton(QStringLiteral("Alle ruter tilhørende:"), page);
    rbOwner->setChecked(true);
    cbOwner = new QComboBox(page);
    cbOwner->setMinimumWidth(160);
    rbRoute = new QRadioButton(QStringLiteral("Rute nummer:"), page);
    eRuteNr = new QLineEdit(page);
    eRuteNr->setInputMask(vak::EditMask::toInputMask(RouteNumberMask));
    eRuteNr->setFixedWidth(eRuteNr->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    // All four are disabled and so cannot be changed.
    for (QWidget* w : std::initializer_list<QWidget*>{rbOwner, cbOwner, rbRoute, eRuteNr})
        w->setEnabled(false);
    auto* choice = new QGridLayout;
    choice->addWidget(rbOwner, 0, 0);
    choice->addWidget(cbOwner, 0, 1);
    choice->addWidget(rbRoute, 1, 0);
    choice->addWidget(eRuteNr, 1, 1, Qt::AlignLeft);
    choice->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lblDownload1);
    layout->addWidget(lblDownload2);
    layout->addWidget(lblDownload3);
    layout->addSpacing(6);
    layout->addLayout(choice);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbSletAlle);
    buttons->addStretch();
    buttons->addWidget(btnDownload);
    layout->addLayout(buttons);
    return page;
}

QWidget* TFrmPktUpDownLoad::buildProgressPanel() {
    auto* panel = new vak::GradientPanel(this);
    auto* grid = new QGridLayout(panel);
    // Each caption is paired with the address of its member, so the loop creates each bar and
    // stores it in that member. The row order matches bars() and the order of the callback
    // parameters.
    const QList<QPair<QString, vak::GradientProgressBar**>> rows = {
        {QStringLiteral("Ruter"), &pbRuter},
        {QStringLiteral("Punkter"), &pbPunkter},
        {QStringLiteral("Tællinger"), &pbTaellinger},
        {QStringLiteral("Habitater"), &pbHabitater},
        {QStringLiteral("Observationer"), &pbObservationer}};
    int row = 0;
    for (const auto& [caption, bar] : rows) {
        *bar = new vak::GradientProgressBar(panel);
        (*bar)->setStep(1);
        (*bar)->setRange(0, 100);
        (*bar)->setMinimumWidth(300);
        (*bar)->setFixedHeight((*bar)->fontMetrics().height() + 4);
        auto* label = new QLabel(caption, panel);
        label->setBuddy(*bar);
        grid->addWidget(label, row, 0);
        grid->addWidget(*bar, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    StatusBar = new QStatusBar(panel);
    StatusBar->setSizeGripEnabled(false);
    StatusPanel1 = new QLabel(StatusBar);
    StatusPanel1->setMinimumWidth(40);
    StatusPanel2 = new QLabel(StatusBar);
    StatusBar->addWidget(StatusPanel1);
    StatusBar->addWidget(StatusPanel2, 1);
    // The status bar spans both columns, below the last bar.
    grid->addWidget(StatusBar, row, 0, 1, 2);
    return panel;
}

QList<vak::GradientProgressBar*> TFrmPktUpDownLoad::bars() const {
    // This order (routes, points, counts, habitats, observations) must match the order of the
    // callbacks' parameters, which index into it.
    return {pbRuter, pbPunkter, pbTaellinger, pbHabitater, pbObservationer};
}

void TFrmPktUpDownLoad::SelectPage(int page) {
    // Any page number other than UploadPage selects the Download page.
    PageControl->setCurrentIndex(page == UploadPage ? UploadPage : DownloadPage);
}

QString TFrmPktUpDownLoad::StatusText() const {
    return StatusPanel2->text();
}

// ---------------------------------------------------------------- callbacks

void TFrmPktUpDownLoad::PktProgressStep(const QString& text, int routes, int points, int counts, int habitats,
                                        int observations) {
    // Per bar: 0 steps it once, a positive value sets it outright, capped at the maximum, and a
    // negative value leaves it alone. For example, ("", -1, 0, 12, -1, -1) steps Punkter, sets
    // Tællinger to 12 (10 if its maximum is 10) and keeps the status text.
    const int values[] = {routes, points, counts, habitats, observations};
    const QList<vak::GradientProgressBar*> all = bars();
    for (int i = 0; i < all.size(); ++i) {
        if (values[i] == 0)
            all[i]->stepIt();
        else if (values[i] > 0)
            all[i]->setValue(std::min(values[i], all[i]->maximum()));
    }
    // Empty text keeps the previous status.
    if (!text.isEmpty())
        StatusPanel2->setText(text);
}

void TFrmPktUpDownLoad::PktProgressInit(const QString& text, int routes, int points, int counts, int habitats,
                                        int observations, bool& stop) {
    const int values[] = {routes, points, counts, habitats, observations};
    const QList<vak::GradientProgressBar*> all = bars();
    for (int i = 0; i < all.size(); ++i) {
        // A negative value keeps that bar's range and position; otherwise the range becomes 0 to
        // the value (routes 8 gives 0..8) and the bar restarts at 0.
        if (values[i] < 0)
            continue;
        all[i]->setRange(0, values[i]);
        all[i]->setValue(0);
    }
    if (!text.isEmpty())
        StatusPanel2->setText(text);
    // Paints at once, since the exchange keeps the event loop from running.
    repaint();
    // A click on the running button (or a close) is handled here, inside the exchange.
    QApplication::processEvents();
    // Hands back any cancel that askCancel recorded while events were processed.
    stop = m_cancelled;
}

// ---------------------------------------------------------------- exchanges

void TFrmPktUpDownLoad::BtnUploadClick() {
    // A second click on the running button, reached through processEvents, asks to cancel instead.
    if (m_busy) {
        askCancel();
        return;
    }
    runExchange(btnUpload, QStringLiteral("&Upload"), QStringLiteral("Alle data er nu overført"),
                QStringLiteral("Uploaden blev afbrudt. Overført indtil da: "), [this] {
                    PointCountUpload upload(m_dm, stepShownIn(*this), initShownIn(*this));
                    Outcome outcome;
                    // The result of run() counts as having reached the server; the upload is
                    // complete only if no row failed.
                    outcome.connected = upload.run();
                    outcome.complete = upload.failures().isEmpty();
                    outcome.summary =
                        PointCountSummary(upload.routesSent(), upload.countsSent(), upload.observationsSent());
                    // Rows left for another server are not told as sent.
                    outcome.doneText = upload.held().closingText(QStringLiteral("Alle data er nu overført"));
                    return outcome;
                });
}

void TFrmPktUpDownLoad::BtnDownloadClick() {
    if (m_busy) {
        askCancel();
        return;
    }
    const bool deleteAll = cbSletAlle->isChecked();
    // The question is asked only when the box is ticked; No stops before anything starts.
    if (deleteAll && !confirmDeleteAll())
        return;
    runExchange(btnDownload, QStringLiteral("&Download"), QStringLiteral("Alle data er nu hentet"),
                QStringLiteral("Downloaden blev afbrudt. Hentet indtil da: "), [this, deleteAll] {
                    PointCountDownload download(m_dm, stepShownIn(*this), initShownIn(*this));
                    Outcome outcome;
                    outcome.connected = download.run(deleteAll);
                    outcome.summary = PointCountSummary(download.routesFetched(), download.countsFetched(),
                                                        download.observationsFetched());
                    return outcome;
                });
}

void TFrmPktUpDownLoad::runExchange(vak::GradientButton* button, const QString& idleCaption, const QString& doneText,
                                    const QString& cancelledText, const Exchange& exchange) {
    // The running button and its idle caption are kept so askCancel can restore the button while
    // the exchange is still running.
    m_runningButton = button;
    m_idleCaption = idleCaption;
    button->setText(CancelCaption);
    m_running = m_busy = true;
    m_cancelled = false;
    PageControl->tabBar()->setEnabled(false);
    cbSletAlle->setEnabled(false);
    Outcome outcome;
    // An error is held until the controls are restored, so a throwing exchange never leaves the
    // window locked.
    std::exception_ptr error;
    {
        // The wait cursor lasts only for the exchange and is gone before any message shows.
        vak::WaitCursor wait;
        try {
            outcome = exchange();
        } catch (...) {
            error = std::current_exception();
        }
    }
    // Read before the flags are reset below.
    const bool cancelled = m_cancelled;
    m_running = m_busy = m_cancelled = false;
    m_runningButton = nullptr;
    button->setText(idleCaption);
    // Enabled again, since askCancel may have disabled the button.
    button->setEnabled(true);
    PageControl->tabBar()->setEnabled(true);
    cbSletAlle->setEnabled(true);
    // Removes the " Afbryder...." suffix that askCancel may have added.
    setCaption(WindowCaption);
    // After an error, a refused connection or rows that failed the window stays open and claims nothing.
    if (error) {
        ShowDefaultErrorDialog(error);
        return;
    }
    // No connection, or an uncancelled run with failures, ends silently and leaves the window
    // open. Otherwise a cancelled run shows cancelledText followed by the summary. A finished run
    // shows the exchange's own doneText, or this call's doneText when that is empty.
    if (!outcome.connected || (!outcome.complete && !cancelled))
        return;
    vak::ShowMessage(cancelled                    ? cancelledText + outcome.summary
                     : outcome.doneText.isEmpty() ? doneText
                                                  : outcome.doneText);
    // FormClose turns this into a hide.
    Close();
}

void TFrmPktUpDownLoad::askCancel() {
    // m_running is false while m_busy is still true only after a cancel was accepted.
    if (!m_running)
        return; // a cancel is already on its way
    // m_running is checked again after the question, which runs its own event loop while it waits.
    if (ConfirmYesNo(QStringLiteral("Skal der afbrydes?")) != vak::mrYes || !m_running)
        return;
    m_running = false;
    m_cancelled = true;
    if (m_runningButton) {
        m_runningButton->setText(m_idleCaption);
        // The exchange ends at its next row; no second one may start meanwhile.
        m_runningButton->setEnabled(false);
    }
    // The caption shows the pending cancel until runExchange restores it.
    setCaption(WindowCaption + QStringLiteral(" Afbryder...."));
}

bool TFrmPktUpDownLoad::confirmDeleteAll() {
    // Counts with no WEBID, or one below 1, and routes with no WEBID are treated as not uploaded.
    const int counts =
        localCount(m_dm, QStringLiteral("SELECT COUNT(*) FROM PKTTAELLING WHERE (WEBID IS NULL) OR (WEBID < 1)"));
    const int routes = localCount(m_dm, QStringLiteral("SELECT COUNT(*) FROM PKTRUTE WHERE WEBID IS NULL"));
    // When nothing would be lost, no question is asked.
    if (counts == 0 && routes == 0)
        return true;
    return ConfirmYesNo(QStringLiteral("%1 tælling(er) og %2 rute(r) er ikke uploadet og går tabt, når alle lokale "
                                       "punkttællingsdata slettes.\rSkal de slettes alligevel?")
                            .arg(counts)
                            .arg(routes)) == vak::mrYes;
}

void TFrmPktUpDownLoad::FormCloseQuery(bool& canClose) {
    // Closing while an exchange runs asks to cancel it instead; the window closes when it has ended.
    if (m_busy) {
        canClose = false;
        askCancel();
    }
}

void TFrmPktUpDownLoad::FormClose(vak::CloseAction& action) {
    // Hide, not free, so the window can be shown again.
    action = vak::CloseAction::Hide;
}
