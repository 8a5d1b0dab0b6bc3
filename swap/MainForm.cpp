/*
 * Runs the swap window: a 50 ms timer polls the lock of the program folder named by DestFile and
 * fills the progress bar with the time waited. Once the folder is free, the downloaded SourceFile
 * is checked against the manifest, moved over DestFile and started. The folder lock is taken on
 * the first poll, held while the file is checked and moved, and released before the new program
 * starts and again in the destructor. Where locking is unsupported the wait is kFixedWaitMs; where
 * the lock stays busy past FolderWaitMs the swap is given up.
 */
#include "swap/MainForm.h"

#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/util/FileLock.h"
#include "platform/util/NameValueList.h"
#include "platform/util/ProgramFolderLock.h"
#include "swap/ProgramSwapper.h"
#include "swap/SwapVerification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

// The designed client size: the window is resized to it and centred by it, and resizeEvent
// measures growth from it.
constexpr int kClientWidth = 314;
constexpr int kClientHeight = 71;

// Where the program folder cannot be locked, the old program is given this long to end.
constexpr int kFixedWaitMs = 5000;

// Positions as designed on the 314 x 71 client area; resizing keeps the anchored edges.
constexpr QRect kProgressBar(8, 49, 299, 16); // anchored left, right and bottom
constexpr QRect kButton(232, 8, 75, 25);      // anchored top and right

QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

vak::GradientButtonColors buttonColours() {
    vak::GradientButtonColors c;
    c.normal = {rgb(0xbcd0d3), rgb(0x86adb0), QColor(), QColor(), rgb(0x495e69), rgb(0x000000)};
    c.hot = {rgb(0xbdcfe6), rgb(0x6b92ae), QColor(), QColor(), rgb(0x425c76), rgb(0x000000)};
    c.pressed = {rgb(0x6b929a), rgb(0xbdcfd2), QColor(), QColor(), rgb(0x425c62), rgb(0x000000)};
    c.disabled = {rgb(0xe6ebec), rgb(0xbdc9ca), QColor(), QColor(), rgb(0x698387), rgb(0x808080)};
    c.focus = rgb(0x495e69);
    return c;
}

vak::GradientProgressBarColors progressColours() {
    vak::GradientProgressBarColors c;
    c.border = rgb(0x000000);
    c.background = rgb(0x464646);
    c.backgroundGradient = rgb(0x6f6f6f);
    c.bar = rgb(0xcecece);
    c.barGradient = rgb(0x737373);
    return c;
}

// The default ErrorHandler: a modal critical box titled with the application's display name.
void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

// The wait clock starts just before the timer, so every poll measures from the end of
// construction.
TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), ErrorHandler(showErrorBox), m_arguments(arguments) {
    setWindowTitle(QString());
    resize(kClientWidth, kClientHeight);

    Panel1 = new vak::GradientPanel(this);

    ProgressBar1 = new vak::GradientProgressBar(Panel1);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setStep(1);
    ProgressBar1->setValue(0);
    ProgressBar1->setColors(progressColours());

    XiButton1 = new vak::GradientButton(QStringLiteral("Afbryd"), Panel1);
    XiButton1->setColors(buttonColours());
    connect(XiButton1, &QAbstractButton::clicked, this, &TForm1::XiButton1Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    // Centred on the window's own screen; without one the default position stays.
    if (const QScreen* s = screen())
        move(s->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

    // ArgList must be filled before the first poll reads DestFile from it.
    FormCreate();
    m_waited.start();
    Timer1->start();
}

TForm1::~TForm1() {
    releaseFolder();
}

void TForm1::FormCreate() {
    // Cleared first, so a second call does not append the arguments twice.
    ArgList.clear();
    for (const QString& argument : m_arguments)
        ArgList.append(argument);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    // Growth beyond the designed size moves the anchored edges: at 414 x 91 the bar becomes (8,
    // 69, 399, 16) and the button moves to x 332.
    const int grownX = width() - kClientWidth;
    const int grownY = height() - kClientHeight;
    ProgressBar1->setGeometry(kProgressBar.adjusted(0, grownY, grownX, grownY));
    XiButton1->setGeometry(kButton.translated(grownX, 0));
}

TForm1::FolderState TForm1::pollFolder() {
    const QString dest = vak::valueOfName(ArgList, QStringLiteral("DestFile"));
    // An empty DestFile means there is no folder to wait for.
    if (dest.isEmpty())
        return FolderState::Free; // nothing to replace
    // The lock object is made on the first poll only and reused, so a held lock stays held between
    // polls.
    if (!m_folderLock)
        m_folderLock = std::make_unique<vak::FileLock>(vak::ProgramFolderLockFile(QFileInfo(dest).absolutePath()));
    switch (m_folderLock->tryLock(vak::FileLock::Open::ExistingOnly)) {
    case vak::FileLock::Result::Held:     // kept until the new program is started
    case vak::FileLock::Result::Replaced: // no lock file: no program holds the folder
        return FolderState::Free;
    case vak::FileLock::Result::Busy:
        // Busy keeps the wait going until FolderWaitMs has passed since construction, then gives
        // up.
        return m_waited.elapsed() >= FolderWaitMs ? FolderState::GivenUp : FolderState::Waiting;
    case vak::FileLock::Result::Unsupported:
        break;
    }
    // Unsupported: the lock cannot tell, so m_lockable turns false, which also rescales the bar,
    // and the folder counts as free after kFixedWaitMs.
    m_lockable = false;
    return m_waited.elapsed() >= kFixedWaitMs ? FolderState::Free : FolderState::Waiting;
}

void TForm1::releaseFolder() {
    // The lock file goes with the lock, as when the program itself ends.
    if (m_folderLock)
        m_folderLock->unlock(true);
}

void TForm1::Timer1Timer() {
    const FolderState state = pollFolder();
    const int maximum = ProgressBar1->maximum();
    if (state == FolderState::Waiting) {
        // The bar shows the share of the wait used: with 15000 of 60000 ms waited, 15000 * 100 /
        // 60000 = 25. qMin caps it at the maximum, and qMax keeps the divisor at least 1 when
        // FolderWaitMs is 0.
        const qint64 limit = qMax(1, m_lockable ? FolderWaitMs : kFixedWaitMs);
        ProgressBar1->setValue(int(qMin<qint64>(maximum, m_waited.elapsed() * maximum / limit)));
        return;
    }
    // Any end of the wait stops the timer first, so no poll runs during the swap or an error
    // dialog.
    Timer1->stop();
    ProgressBar1->setValue(maximum);
    if (state == FolderState::GivenUp) {
        // Nothing is replaced; the download stays where it is.
        const QString folder = QFileInfo(vak::valueOfName(ArgList, QStringLiteral("DestFile"))).absolutePath();
        // The seconds are rounded up: 60000 ms reads as 60, and 60500 ms as 61.
        if (ErrorHandler)
            ErrorHandler(
                QStringLiteral("Opdateringen er ikke gennemført, da Vaktavlen 3 i mappen %1 stadig kører efter "
                               "%2 sekunder. Afslut Vaktavlen 3, og hent opdateringen igen.")
                    .arg(QDir::toNativeSeparators(folder))
                    .arg((FolderWaitMs + 999) / 1000));
        close();
        return;
    }
    // Free: the swap runs while this window still holds the folder lock.
    SwapAndStart();
}

// Afbryd stops polling and closes; nothing is verified, moved or started.
void TForm1::XiButton1Click() {
    Timer1->stop();
    close();
}

void TForm1::SwapAndStart() {
    const QString source = vak::valueOfName(ArgList, QStringLiteral("SourceFile"));
    const QString dest = vak::valueOfName(ArgList, QStringLiteral("DestFile"));
    // Without both SourceFile and DestFile nothing is moved and the window only closes.
    if (!source.isEmpty() && !dest.isEmpty()) {
        // A download that is there must be the signed manifest's newer program, else it is deleted;
        // a missing one fails below with the move's own message.
        QString reason;
        if (QFileInfo::exists(source) &&
            !vak::VerifySwapSource(source, dest, vak::valueOfName(ArgList, QStringLiteral("Manifest")), reason)) {
            // The rejected download is removed, and the message says whether that worked.
            const QString outcome = QFile::remove(source) ? QStringLiteral("Den hentede fil er slettet.")
                                                          : QStringLiteral("Den hentede fil kunne ikke slettes.");
            releaseFolder();
            if (ErrorHandler)
                ErrorHandler(QStringLiteral("%1 kunne ikke verificeres (%2). ").arg(source, reason) + outcome);
            close();
            return;
        }
        // The move is made while the folder lock is still held; the lock is released before
        // start().
        vak::ProgramSwapper swapper(source, dest);
        const bool replaced = swapper.replace();
        releaseFolder(); // for the new program to take
        // A failed move is reported with the swapper's text, and nothing is started.
        if (replaced)
            swapper.start();
        else if (ErrorHandler)
            ErrorHandler(swapper.errorText());
    }
    // Also reached after a start or when the arguments are missing, so every one of these paths
    // releases the lock before closing.
    releaseFolder();
    close();
}
