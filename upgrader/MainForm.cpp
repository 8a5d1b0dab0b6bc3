/*
 * Builds the upgrader's window at fixed sizes, then FormCreate fills it from the parsed command
 * line. In automatic mode FormShow posts WM_START_UPGRADE, whose handler waits WaitMs and calls
 * RunUpgrade; otherwise "Start" calls it. RunUpgrade runs an UpgradeRunner on UpgDatabase and the
 * folder in Edit1, feeding its lines to the memo through callbacks, and AddProgressLine turns the
 * final progress kinds into an enabled "Afslut". A run that ends without an exception closes the
 * window after WaitMs.
 */
#include "upgrader/MainForm.h"

#include "core/HouseImages.h"
#include "core/VakError.h"
#include "platform/ui/EditMask.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/Prompts.h"
#include "upgrader/CommandLine.h"
#include "upgrader/LogViewerDialog.h"
#include "upgrader/UpgradeRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr int kClientWidth = 700;
constexpr int kClientHeight = 390;
constexpr int kPictureWidth = 150;
// A private message number above WM_USER, handled in windowMessage.
constexpr int WM_START_UPGRADE = vak::WM_USER + 1;

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kMemoColour(0x28, 0x3d, 0x5b);

} // namespace

// Step logs are shown with ShowLogFile unless LogViewer is replaced.
TForm1::TForm1(const QStringList& arguments, QWidget* parent) : vak::Form(parent), LogViewer(ShowLogFile) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setCaption(QStringLiteral("Opdatering af Vaktavlen"));
    setFixedSize(kClientWidth, kClientHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, kPictureWidth, kClientHeight);
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Image1->setContentsMargins(0, 24, 0, 0);
    Image1->setPixmap(BirdPicture(120, kNavy));

    Panel1 = new vak::GradientPanel(this);
    Panel1->setGeometry(kPictureWidth, 0, kClientWidth - kPictureWidth, kClientHeight);
    vak::GradientPanelColors colours;
    colours.face = Qt::white;
    colours.gradient = kNavy;
    colours.direction = Qt::Vertical;
    Panel1->setColors(colours);

    PlusMemo1 = new QPlainTextEdit(Panel1);
    PlusMemo1->setGeometry(10, 10, 530, 296);
    PlusMemo1->setReadOnly(true);
    PlusMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memo = PlusMemo1->palette();
    memo.setColor(QPalette::Base, kMemoColour);
    memo.setColor(QPalette::Text, Qt::white);
    PlusMemo1->setPalette(memo);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setGeometry(10, 318, 420, 22);
    // The folder box is disabled, so only the command line fills it.
    Edit1->setEnabled(false);

    MaskEdit1 = new QLineEdit(Panel1);
    MaskEdit1->setGeometry(440, 318, 100, 22);
    MaskEdit1->setInputMask(vak::EditMask::toInputMask(QStringLiteral("0999999;1; ")));
    MaskEdit1->setMaxLength(7);
    MaskEdit1->setText(QStringLiteral("30160"));
    MaskEdit1->setEnabled(false);

    BitBtn2 = new QPushButton(QStringLiteral("Start"), Panel1);
    BitBtn2->setGeometry(360, 352, 85, 27);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);

    BitBtn1 = new QPushButton(QStringLiteral("Afslut"), Panel1);
    BitBtn1->setGeometry(455, 352, 85, 27);
    // "Afslut" stays disabled until EnableExit.
    BitBtn1->setEnabled(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);

    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

    // Runs last because it fills widgets made above.
    FormCreate(arguments);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(const QStringList& arguments) {
    PlusMemo1->clear();
    const vak::UpgraderCommandLine line = vak::ParseUpgraderCommandLine(arguments);
    switch (line.mode) {
    case vak::UpgraderMode::NoArguments:
        // With no arguments the folder box stays empty, so "Start" does nothing.
        vak::ShowMessage(QStringLiteral("Programmet startes med tre parametre. <MANUEL/AUTO> [STI] [VERSION]"));
        break;
    case vak::UpgraderMode::Manual:
        // The upgrader lives in the installation folder it upgrades.
        Edit1->setText(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
        break;
    case vak::UpgraderMode::Automatic:
        Edit1->setText(line.folder);
        if (line.versionGiven)
            MaskEdit1->setText(QString::number(line.version));
        AutoRun = true;
        break;
    // Waiting mode also leaves the folder empty, so "Start" has no effect here either.
    case vak::UpgraderMode::Waiting:
        break;
    }
}

void TForm1::FormShow() {
    // Posting instead of running here lets the show finish before the run begins.
    if (AutoRun)
        vak::PostMessage(this, WM_START_UPGRADE);
}

qintptr TForm1::windowMessage(int message, qintptr wParam, qintptr lParam) {
    if (message == WM_START_UPGRADE) {
        WMStartUpgrade();
        return 0;
    }
    return vak::Form::windowMessage(message, wParam, lParam);
}

void TForm1::WMStartUpgrade() {
    // Handles pending events so the window is drawn before the wait.
    QCoreApplication::processEvents();
    QTimer::singleShot(WaitMs, this, &TForm1::RunUpgrade);
}

void TForm1::BitBtn1Click() {
    close();
}

void TForm1::BitBtn2Click() {
    // The version box is shown only: the installed program's own version chooses the steps.
    RunUpgrade();
}

QString TForm1::installationFolder() const {
    // A relative folder is resolved against the current working directory.
    return QDir(QDir::fromNativeSeparators(Edit1->text())).absolutePath();
}

void TForm1::RunUpgrade() {
    // A click on "Start" while a run is busy (the window processes messages between lines) starts no
    // second run.
    // Without a folder (started without one) there is nothing to upgrade.
    if (m_running || Edit1->text().trimmed().isEmpty())
        return;
    // Cleared only when the run throws; after a successful run it stays set until the window
    // closes.
    m_running = true;
    vak::UpgradeRunner runner(UpgDatabase, installationFolder(), this);
    runner.Progress = [this](const QString& text, int total, int position, int constant, int kind, bool last) {
        AddProgressLine(text, total, position, constant, kind, last);
    };
    runner.MemoLine = [this](const QString& text) { memoLine(text); };
    // Events are processed between steps, which is why the m_running guard is needed.
    runner.ProcessMessages = [] { QCoreApplication::processEvents(); };
    runner.LogViewer = LogViewer;
    try {
        runner.Run();
    } catch (const std::exception& e) {
        // On an exception the database is closed and m_running cleared so "Start" can try again;
        // the message goes to the memo and the window stays open.
        UpgDatabase.close();
        m_running = false;
        AppException(ExceptionMessage(e));
        return;
    }
    UpgDatabase.close();
    QTimer::singleShot(WaitMs, this, [this] { close(); });
}

int TForm1::GetInstalledVersion() {
    // Each of these helpers builds a fresh runner on the same database and current folder for one
    // call.
    return vak::UpgradeRunner(UpgDatabase, installationFolder(), this).GetInstalledVersion();
}

bool TForm1::UpgradeAllTables(const TUpgradeProgress& callback) {
    return vak::UpgradeRunner(UpgDatabase, installationFolder(), this).UpgradeAllTables(callback);
}

bool TForm1::CheckDirectories(const TUpgradeProgress& callback) {
    return vak::UpgradeRunner(UpgDatabase, installationFolder(), this).CheckDirectories(callback);
}

void TForm1::AddProgressLine(const QString& text, int total, int position, int constant, int kind, bool last) {
    Q_UNUSED(total);
    Q_UNUSED(position);
    Q_UNUSED(constant);
    Q_UNUSED(last);
    memoLine(text);
    // Only the text and kind are used: a failure or a final step enables "Afslut" with its closing
    // line, and other kinds only log the text.
    switch (kind) {
    case upFailure:
        EnableExit(UpgradeFailedText);
        break;
    case upFinalLast:
        EnableExit(QStringLiteral("Vælg <Afslut> for at fuldføre opgraderingen"));
        break;
    case upFinalNotLast:
        EnableExit(QString());
        break;
    default:
        break;
    }
    // Lets the memo repaint after each line while the run holds the event loop.
    QCoreApplication::processEvents();
}

void TForm1::EnableExit(const QString& text) {
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
    BitBtn2->setEnabled(false);
    // A blank line, then the text; an empty text gives two blank lines.
    memoLine(QString());
    memoLine(text);
}

void TForm1::AppException(const QString& message) {
    memoLine(message);
}

void TForm1::memoLine(const QString& text) {
    PlusMemo1->appendPlainText(text);
    // Keeps the newest line in view.
    PlusMemo1->verticalScrollBar()->setValue(PlusMemo1->verticalScrollBar()->maximum());
}

QStringList TForm1::MemoLines() const {
    // An empty memo gives a list holding one empty string.
    return PlusMemo1->toPlainText().split(QLatin1Char('\n'));
}
