/*
 * Builds the synchronisation window and runs its checked steps. BitBtn1Click saves whether each
 * step control is enabled and then calls RunSteps. RunSteps passes each checked step through
 * RunStep and RunLogged and ends with the news download. On an error, BitBtn1Click puts the saved
 * states back and shows the error. Each step reports through Report, which feeds the log, the
 * status panel and the progress bar and lets the window repaint at a limited rate. m_running is
 * set for the length of a run, and FormCloseQuery refuses to close while it is set.
 */
#include "exchange/sync/MaintainaceFormU.h"

#include "core/ContextHelp.h"
#include "core/MainFormU.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/AdminUsers.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/sync/MasterDataSync.h"
#include "exchange/sync/StoredQueryExchange.h"
#include "exchange/update/ProgramUpdate.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Repaints at most this often while a step reports row after row.
constexpr int RepaintIntervalMs = 30;

} // namespace

// buildControls must run first: FormCreate sets the state of the controls that buildControls
// creates.
TMaintainaceForm::TMaintainaceForm(TVakDataModule& dataModule, QWidget* owner) : vak::Form(owner), m_dm(dataModule) {
    setObjectName(QStringLiteral("MaintainaceForm"));
    setCaption(QStringLiteral("Synkronisering af databasen"));
    SetHelpContext(this, HelpContext);
    buildControls();
    FormCreate();
}

void TMaintainaceForm::buildControls() {
    auto* source = new vak::GradientPanel(this);
    Label1 = new QLabel(QStringLiteral("Kilde:"), source);
    ComboBox1 = new QComboBox(source);
    ComboBox1->addItems({QStringLiteral("Via internet"), QStringLiteral("Lokal fil")});
    Edit1 = new QLineEdit(source);
    SpeedButton1 = new QToolButton(source);
    SpeedButton1->setText(QStringLiteral("..."));
    auto* sourceLayout = new QHBoxLayout(source);
    sourceLayout->addWidget(Label1);
    sourceLayout->addWidget(ComboBox1);
    sourceLayout->addWidget(Edit1, 1);
    sourceLayout->addWidget(SpeedButton1);

    auto* steps = new QGroupBox(this);
    CheckBox1 = new QCheckBox(QStringLiteral("Lokaliteter"), steps);
    cbLokGrp = new QCheckBox(QStringLiteral("Overlokaliteter, IBA-lokaliteter mm."), steps);
    CheckBox2 = new QCheckBox(QStringLiteral("Observatører"), steps);
    CheckBox3 = new QCheckBox(QStringLiteral("Div. opslagstabeller"), steps);
    CheckBox6 = new QCheckBox(QStringLiteral("Opdatér artsforkortelser"), steps);
    RadioButton1 = new QRadioButton(QStringLiteral("6-tegns forkortelser (VANDRE = Vandrefalk)"), steps);
    RadioButton2 = new QRadioButton(QStringLiteral("Små forkortelser (VF = Vandrefalk)"), steps);
    CheckBox5 = new QCheckBox(QStringLiteral("Søgninger/Forespørgsler"), steps);
    CheckBox4 = new QCheckBox(QStringLiteral("Check for programopdateringer"), steps);
    auto* stepLayout = new QVBoxLayout(steps);
    // Indents a control by 20 pixels per level: the shortcut box moves in by 20 and its two
    // choices by 40, which places them visually under the code tables.
    const auto indented = [&](QWidget* widget, int level) {
        auto* row = new QHBoxLayout;
        row->addSpacing(20 * level);
        row->addWidget(widget);
        row->addStretch();
        stepLayout->addLayout(row);
    };
    stepLayout->addWidget(CheckBox1);
    stepLayout->addWidget(cbLokGrp);
    stepLayout->addWidget(CheckBox2);
    stepLayout->addWidget(CheckBox3);
    indented(CheckBox6, 1);
    indented(RadioButton1, 2);
    indented(RadioButton2, 2);
    stepLayout->addWidget(CheckBox5);
    stepLayout->addWidget(CheckBox4);

    Animate1 = new QProgressBar(this);
    // A range of 0 to 0 makes Qt draw a busy indicator with no position; the bar is shown only
    // during a run.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setMaximumHeight(8);
    Animate1->hide();

    PlusMemo1 = new QPlainTextEdit(this);
    PlusMemo1->setReadOnly(true);
    PlusMemo1->setMinimumSize(420, 140);

    XiButton1 = new vak::GradientButton(QStringLiteral("&Udfør"), this);
    XiButton2 = new vak::GradientButton(QStringLiteral("&Annuler"), this);
    connect(XiButton1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(XiButton2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    Edit2 = new QLineEdit(this);
    Edit2->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Edit2);
    buttons->addStretch();
    buttons->addWidget(XiButton1);
    buttons->addWidget(XiButton2);

    ProgressBar1 = new vak::GradientProgressBar(this);
    ProgressBar1->setStep(1);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel, 1);

    auto* closeAction = new QAction(this);
    closeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    addAction(closeAction);
    connect(closeAction, &QAction::triggered, this, [this] { Close(); });

    ActSyncOnWeb = new QAction(this);
    ActSyncOnWeb->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_W));
    addAction(ActSyncOnWeb);
    connect(ActSyncOnWeb, &QAction::triggered, this, [this] { ActSyncOnWebExecute(); });

    // Unchecking the code tables also unchecks the shortcut box, and that box's own toggle then
    // disables both radio buttons.
    connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
    connect(CheckBox6, &QCheckBox::toggled, this, [this] { CheckBox6Click(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(source);
    layout->addWidget(steps);
    layout->addWidget(Animate1);
    layout->addWidget(PlusMemo1, 1);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);
    layout->addWidget(StatusBar1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // As designed: localities and the update check chosen; the shortcut choice off.
    CheckBox1->setChecked(true);
    CheckBox4->setChecked(true);
    RadioButton1->setChecked(true);
    // The code tables box starts unchecked, so no toggle fires to set these controls; they are set
    // by hand to match that state.
    CheckBox6->setEnabled(false);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
}

void TMaintainaceForm::FormCreate() {
    // The source stays on the internet, and the file choice is locked.
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(false);
    Edit1->setEnabled(false);
    SpeedButton1->setEnabled(false);
    m_animationFile = m_dm.ProgramFolder + QStringLiteral("System/Avi/WebUpdate.avi");
    Edit1->setText(m_dm.ProgramFolder + QStringLiteral("Opdat"));
    if (!m_dm.IsLocalDatabaseOpen())
        m_dm.OpenLocalDatabase();
    CheckBox2->setChecked(true);
    // A user id of zero or below counts as no owner; the observers box stays checked in every
    // case.
    if (m_dm.GetUserId() <= 0) {
        // Without an owner only the observers (and the locality groups, which then refuse) can run.
        for (QCheckBox* box : {CheckBox1, CheckBox3, CheckBox4, CheckBox5}) {
            box->setChecked(false);
            box->setEnabled(false);
        }
    }
}

void TMaintainaceForm::FormShow() {
    // Centred on the main window (the owner when there is one).
    QWidget* anchor = parentWidget();
    // Without an owner widget, a visible main window anchors the placement; failing that, the
    // primary screen's free area does.
    if (!anchor && MainForm && MainForm->isVisible())
        anchor = MainForm;
    if (anchor)
        move(anchor->frameGeometry().center() - rect().center());
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMaintainaceForm::ChooseEveryStep() {
    if (m_dm.GetUserId() <= 0)
        return;
    // The shortcut update stays off as designed: its question must not stand between a new user
    // and the species and localities.
    for (QCheckBox* box : {CheckBox1, cbLokGrp, CheckBox2, CheckBox3, CheckBox5, CheckBox4}) {
        box->setEnabled(true);
        box->setChecked(true);
    }
}

void TMaintainaceForm::CheckBox3Click() {
    // The shortcut update runs inside the code-table step, so its box is enabled only while the
    // code tables are checked.
    CheckBox6->setEnabled(CheckBox3->isChecked());
    if (!CheckBox3->isChecked())
        CheckBox6->setChecked(false);
}

void TMaintainaceForm::CheckBox6Click() {
    RadioButton1->setEnabled(CheckBox6->isChecked());
    RadioButton2->setEnabled(CheckBox6->isChecked());
}

void TMaintainaceForm::letWindowRepaint(bool now) {
    // A status report that comes less than 30 ms after the last processed one is dropped. The
    // first call always passes, because the timer starts invalid. Example: reports at 0, 10 and 35
    // ms process events at 0 and 35 only.
    if (!now && m_lastRepaint.isValid() && m_lastRepaint.elapsed() < RepaintIntervalMs)
        return;
    m_lastRepaint.start();
    // User input stays queued, so clicks cannot start other work while a step is still on the
    // stack.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// kind picks the target: spLog appends to the log, spStatus sets the panel text and the bar
// position, and spMaximum sets the bar's end and resets it to 0. Any other kind only repaints.
void TMaintainaceForm::Report(const QString& text, int kind, int number) {
    switch (kind) {
    case spLog:
        PlusMemo1->appendPlainText(text);
        break;
    case spStatus:
        StatusPanel->setText(text);
        ProgressBar1->setValue(number);
        break;
    case spMaximum:
        ProgressBar1->setMaximum(number);
        ProgressBar1->setValue(0);
        break;
    default:
        break;
    }
    // Only status lines, which come row by row, are throttled; log lines and a new maximum repaint
    // at once.
    letWindowRepaint(kind != spStatus);
}

TSyncProgressEvent TMaintainaceForm::reporter() {
    return [this](const QString& text, int kind, int number) { Report(text, kind, number); };
}

void TMaintainaceForm::ShowBytesReceived(vak::FtpDirection, qint64 done, qint64) {
    // Uses Danish grouping, so 1234567 bytes shows as 1.234.567. The total is not used.
    StatusPanel->setText(QStringLiteral("Bytes hentet: ") + QLocale(QLocale::Danish, QLocale::Denmark).toString(done));
    StatusBar1->repaint();
    letWindowRepaint(false);
}

void TMaintainaceForm::UpdateDownloadStarted(vak::FtpDirection, qint64) {
    PlusMemo1->appendPlainText(QStringLiteral("Download af opgradering startet ") +
                               vak::Prompts::instance().now().time().toString(QStringLiteral("hh:mm:ss")));
    PlusMemo1->repaint();
    letWindowRepaint(true);
}

// Bold blue text marks the running step; plain black text marks an idle one.
void TMaintainaceForm::setStepLook(QCheckBox* box, bool running) {
    QFont font = box->font();
    font.setBold(running);
    box->setFont(font);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, running ? QColor(Qt::blue) : QColor(Qt::black));
    box->setPalette(palette);
}

void TMaintainaceForm::RunStep(QCheckBox* box, const std::function<void()>& step) {
    // An unchecked step is skipped, and its look does not change.
    if (!box->isChecked())
        return;
    setStepLook(box, true);
    letWindowRepaint(true);
    RunLogged(box->text(), step);
    // Reached only when the step succeeds: a step that throws leaves its box bold, blue and
    // enabled, and BitBtn1Click resets it.
    setStepLook(box, false);
    box->setEnabled(false);
}

void TMaintainaceForm::RunLogged(const QString& stepName, const std::function<void()>& step) {
    try {
        step();
    } catch (const vak::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The log keeps what failed after the error box has gone.
        PlusMemo1->appendPlainText(
            QStringLiteral("Fejl under \"%1\": %2").arg(stepName, ExceptionMessage(e).simplified()));
        throw;
    }
}

QList<QAbstractButton*> TMaintainaceForm::stepControls() const {
    // Includes the shortcut box and the radio buttons, whose enabled states depend on the boxes
    // above them.
    return {CheckBox1, cbLokGrp, CheckBox2, CheckBox3, CheckBox6, CheckBox4, CheckBox5, RadioButton1, RadioButton2};
}

void TMaintainaceForm::RunSteps() {
    const TSyncProgressEvent progress = reporter();
    // The steps run in this order, not the screen's: the update check comes before the queries,
    // and the locality groups come last although they are shown second.
    RunStep(CheckBox1, [&] { UpdateLocalities(m_dm, progress); });
    RunStep(CheckBox2, [&] { UpdateObservers(m_dm, progress); });
    RunStep(CheckBox3, [&] {
        // Without the shortcut box both flags are false, whichever radio button is set.
        const bool shortcuts = CheckBox6->isChecked();
        UpdateSpeciesAndCodes(m_dm, shortcuts && RadioButton1->isChecked(), shortcuts && RadioButton2->isChecked(),
                              progress);
    });
    RunStep(CheckBox4, [&] {
        CheckForProgramUpdate(
            m_dm, false, [this](vak::FtpDirection d, qint64 done, qint64 total) { ShowBytesReceived(d, done, total); },
            [this](vak::FtpDirection d, qint64 expected) { UpdateDownloadStarted(d, expected); }, progress);
    });
    RunStep(CheckBox5, [&] { UpdateQueries(m_dm, progress); });
    RunStep(cbLokGrp, [&] { UpdateLocalityGroups(m_dm, progress); });
    // The news download has no box: it runs on every run that gets this far, and any earlier
    // failure skips it.
    RunLogged(QStringLiteral("Nyheder"), [&] { DownloadNews(m_dm, progress); });
}

void TMaintainaceForm::BitBtn1Click() {
    // Overwriting the species shortcuts needs a yes first; answering no leaves everything
    // untouched.
    if (CheckBox6->isChecked() &&
        vak::MessageDlg(QStringLiteral("Du har valgt at opdatere artsforkortelser. Det vil overskrive eventuelle egne "
                                       "forkortelser. Fortsæt?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return;
    // What a failed run puts back: the ready state as it was before the run.
    const QString readyCaption = Caption();
    QList<QPair<QAbstractButton*, bool>> readyState;
    for (QAbstractButton* control : stepControls())
        readyState.append({control, control->isEnabled()});
    XiButton1->setEnabled(false);
    XiButton2->setEnabled(false);
    vak::WaitCursor wait;
    Animate1->show();
    // These two tables are closed before the steps start, and this method does not reopen them.
    m_dm.tblFugleData->close();
    m_dm.tblTurData->close();

    // Set before the run and cleared after every outcome, so FormCloseQuery refuses to close
    // exactly while RunSteps runs.
    m_running = true;
    std::exception_ptr error;
    try {
        RunSteps();
    } catch (...) {
        // The error is kept, so the wait cursor and the animation end before the dialog appears.
        error = std::current_exception();
    }
    m_running = false;
    wait.restore();
    Animate1->hide();
    setCaption(QStringLiteral("OPDATERING AF DATABASE ER FULDENDT"));
    // The completed caption and the INI flag are written whether the run failed or not; on a
    // failure the caption is then put back.
    m_dm.WriteIniString(QStringLiteral("UPGRADE"), QStringLiteral("SYNC"), QStringLiteral("0"));
    if (error) {
        // The window goes back to its ready state: the user can try again or close it.
        setCaption(readyCaption);
        for (const auto& [control, enabled] : readyState) {
            control->setEnabled(enabled);
            if (auto* box = qobject_cast<QCheckBox*>(control))
                setStepLook(box, false);
        }
        XiButton1->setEnabled(true);
        XiButton2->setEnabled(true);
        ShowDefaultErrorDialog(error);
        return;
    }
    m_dm.mySQLDatabase1.close();
    Close();
}

void TMaintainaceForm::ActSyncOnWebExecute() {
    if (!IsAdminUser(m_dm))
        return;
    try {
        if (vak::MessageDlg(QStringLiteral("Opdatér queries på ") + ServerHost(m_dm), vak::DialogType::Confirmation,
                            vak::mbYesNo) != vak::mrYes) {
            // Answering no reveals the hidden Edit2 for a query number, which is read the next
            // time the shortcut is pressed.
            Edit2->setVisible(true);
            return;
        }
        int queryId = 0;
        // Empty text means 0. Text such as 12a raises an error that names it; the error is caught
        // below and shown.
        if (!Edit2->text().isEmpty()) {
            bool ok = false;
            queryId = Edit2->text().toInt(&ok);
            if (!ok)
                throw EVakError(QLatin1Char('\'') + Edit2->text() + QStringLiteral("' er ikke et gyldigt heltal."));
        }
        UploadQueries(m_dm, queryId, reporter());
    } catch (...) {
        ShowDefaultErrorDialog();
    }
}

void TMaintainaceForm::FormCloseQuery(bool& canClose) {
    // The steps keep the window painted while they run; it cannot go away under them.
    canClose = !m_running;
}

void TMaintainaceForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
}
