/*
 * Shows an upload while it runs. The window builds its widgets, and progress() gives each engine
 * callbacks that write to them. The engine then runs synchronously inside running(), with the
 * status line, progress bar, log, busy bar and button caption fed by those callbacks as it goes.
 * While an engine runs, m_running is set and the button is disabled, so FormCloseQuery refuses to
 * close the window. Afterwards the engine's held rows are added to m_held. Both trip uploads pass
 * the same m_recovered, so what one run recovers is there for the next.
 */
#include "exchange/upload/UploadStatusFormU.h"

#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Handles pending paint events while the engine keeps the thread busy, but leaves out user input,
// so clicks and keys made meanwhile are not handled here.
void letWindowRepaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

TUploadStatusForm::TUploadStatusForm(TVakDataModule& dataModule, QWidget* owner) : vak::Form(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("UploadStatusForm"));
    setCaption(QStringLiteral("Upload status"));
    resize(420, 320);

    Edit1 = new QLineEdit(QStringLiteral("0 observationer uploadet"), this);
    Edit1->setReadOnly(true);
    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setStep(1);
    Animate1 = new QProgressBar(this);
    // A range of 0 to 0 makes the bar an indeterminate busy indicator rather than a percentage.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setMaximumHeight(8);
    Animate1->hide();
    PlusMemo1 = new QPlainTextEdit(this);
    PlusMemo1->setReadOnly(true);
    XiButton1 = new vak::GradientButton(QStringLiteral("&Afbryd"), this);
    // Close() passes through FormCloseQuery, so the click does nothing while an engine runs; the
    // button is disabled then anyway.
    connect(XiButton1, &QPushButton::clicked, this, [this] { Close(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(XiButton1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Animate1);
    layout->addWidget(Edit1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(PlusMemo1, 1);
    layout->addLayout(buttons);

    // Uses the already resized rect, so the 420 by 320 window ends up with its center on the
    // center of the primary screen's available area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

UploadProgress TUploadStatusForm::progress() {
    UploadProgress p;
    // Each callback captures this, so the returned UploadProgress must not outlive the form.
    p.status = [this](const QString& text) {
        Edit1->setText(text);
        letWindowRepaint();
    };
    p.log = [this](const QString& line) { PlusMemo1->appendPlainText(line); };
    // Setting a new maximum also resets the bar to 0, so each call starts a fresh count.
    p.maximum = [this](int rows) {
        ProgressBar1->setMaximum(rows);
        ProgressBar1->setValue(0);
    };
    p.step = [this] {
        ProgressBar1->stepIt();
        letWindowRepaint();
    };
    p.animation = [this](bool on) { Animate1->setVisible(on); };
    p.finished = [this] { XiButton1->setText(QStringLiteral("Luk")); };
    return p;
}

template <typename Engine> auto TUploadStatusForm::running(Engine&& engine, vak::DataSet& rows) {
    m_running = true;
    XiButton1->setText(QStringLiteral("&Afbryd"));
    // Disabled until Done's destructor runs; that destructor also runs when engine.run throws, so
    // the window can be closed again after a failed upload.
    XiButton1->setEnabled(false);
    struct Done {
        TUploadStatusForm* form;
        ~Done() {
            form->m_running = false;
            form->XiButton1->setEnabled(true);
        }
    } done{this};
    const auto outcome = engine.run(rows);
    // Runs only when run() returned normally; the held rows of a failed run are not added.
    m_held.add(engine.held());
    return outcome;
}

TripUploadEngine::Outcome TUploadStatusForm::UploadObservations(vak::DataSet& rows) {
    return running(TripUploadEngine(m_dm, TripUploadEngine::Kind::Observations, progress(), &m_recovered), rows);
}

TripUploadEngine::Outcome TUploadStatusForm::UploadBreedingObservations(vak::DataSet& rows) {
    return running(TripUploadEngine(m_dm, TripUploadEngine::Kind::BreedingRecords, progress(), &m_recovered), rows);
}

PopulationEstimateUploadEngine::Outcome TUploadStatusForm::UploadPopulationEstimates(vak::DataSet& rows) {
    return running(PopulationEstimateUploadEngine(m_dm, progress()), rows);
}

void TUploadStatusForm::FormCloseQuery(bool& canClose) {
    canClose = !m_running;
}

void TUploadStatusForm::FormClose(vak::CloseAction& action) {
    // Ends every close by freeing the form, so a caller must not keep the pointer after the window
    // closes.
    action = vak::CloseAction::Free;
}
