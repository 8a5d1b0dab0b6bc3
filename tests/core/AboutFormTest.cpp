// The splash window on its own: status lines, gauge, timers, dragging and the debug file.
#include "core/AboutFormU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the test with the scratch folder as the current folder.
class InFolder {
public:
    // Records the current folder before switching to the given one, and the destructor switches
    // back, so debug.txt lands in the scratch folder and the next loop pass or test starts from
    // the folder it had before.
    explicit InFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

// An unreadable or missing file gives an empty string, so a wrong outcome shows up as a failed
// comparison and not as an error inside the helper.
QString readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Checks the state right after construction, before show or StartTimers, so neither timer may be
// running yet.
TEST(SplashWindow, StartsAsTheDesignSays) {
    TVakAboutForm splash;
    EXPECT_EQ(splash.Caption(), QStringLiteral("Om Vaktavlen"));
    EXPECT_EQ(splash.size(), QSize(532, 421));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.Edit1->text(), QStringLiteral("Programmet indlæses..."));
    EXPECT_TRUE(splash.Edit1->isReadOnly());
    EXPECT_TRUE(splash.mmSys->isHidden());
    EXPECT_TRUE(splash.Panel1->isHidden());
    EXPECT_TRUE(splash.BitBtn1->isHidden());
    EXPECT_TRUE(splash.Label9->isHidden());
    EXPECT_EQ(splash.Gauge1->maximum(), 15);
    EXPECT_EQ(splash.GaugeProgress(), 0);
    EXPECT_FALSE(splash.Timer1->isActive());
    EXPECT_FALSE(splash.Timer2->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 1700);
    EXPECT_EQ(splash.Timer2->interval(), 100);
    EXPECT_EQ(splash.Action1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(splash.Action2->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST(SplashWindow, StatusLinesShowThePanel) {
    TVakAboutForm splash;
    splash.show();
    splash.AddStatusLine(QStringLiteral("Opgraderer ARTDATA.dat"));
    splash.AddStatusLine(QStringLiteral("Loader lokaliteter..."));
    EXPECT_TRUE(splash.Panel1->isVisible());
    EXPECT_EQ(splash.Memo1->toPlainText(), QStringLiteral("Opgraderer ARTDATA.dat\nLoader lokaliteter..."));
}

// StartTimers comes before show, and the wait allows up to 5000 ms for mainWindowDue, well beyond
// Timer1's 1700 ms interval.
TEST(SplashWindow, FirstTimerClosesTheSplashAndCallsTheMainWindowOnce) {
    TVakAboutForm splash;
    QSignalSpy due(&splash, &TVakAboutForm::mainWindowDue);
    splash.StartTimers();
    splash.show();
    EXPECT_TRUE(due.wait(5000));
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
    EXPECT_FALSE(splash.Timer2->isActive());
    // The second timer moved the gauge meanwhile, never past its maximum.
    EXPECT_GT(splash.GaugeProgress(), 0);
    // At 100 ms per tick, about 17 ticks of Timer2 fit before Timer1 fires at 1700 ms, which is
    // more than the maximum of 15, so this upper bound is a real check.
    EXPECT_LE(splash.GaugeProgress(), 15);
    // A second, direct call of the handler after the splash has closed must not emit mainWindowDue
    // again; the count stays at 1.
    splash.Timer1Timer();
    EXPECT_EQ(due.count(), 1);
}

TEST(SplashWindow, ClosingWithCtrlOrADebuggerWritesTheStatusLines) {
    struct Case {
        bool ctrl;
        bool debugger;
        bool written;
    };
    // The three cases are Ctrl held, a debugger present, and neither. Each pass gets its own
    // scratch folder and prompts, so a file written in one case cannot satisfy the next.
    for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
        vaktest::ScratchDir dir;
        InFolder here(dir.path());
        vaktest::ScriptedPrompts prompts;
        prompts.ctrl = c.ctrl;
        prompts.debugger = c.debugger;
        TVakAboutForm splash;
        splash.show();
        splash.AddStatusLine(QStringLiteral("Opgraderer SYSTEM.dat"));
        splash.AddStatusLine(QStringLiteral("Loader lokaliteter..."));
        splash.close();
        EXPECT_FALSE(splash.isVisible());
        EXPECT_EQ(QFile::exists(dir.file(QStringLiteral("debug.txt"))), c.written) << c.ctrl << c.debugger;
        if (c.written) {
            // Every status line ends with a newline here, the last one too, unlike Memo1's text in
            // the panel test.
            EXPECT_EQ(readFile(dir.file(QStringLiteral("debug.txt"))),
                      QStringLiteral("Opgraderer SYSTEM.dat\nLoader lokaliteter...\n"));
        }
    }
}

// The window must be active for the Escape key to reach its shortcut. ShowAboutControls is needed
// because BitBtn1 starts hidden. The same window is shown again to check the button click.
TEST(SplashWindow, EscAndLukClose) {
    TVakAboutForm about;
    about.ShowAboutControls();
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());

    about.show();
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

TEST(SplashWindow, DraggedByItsClientArea) {
    TVakAboutForm splash;
    splash.show();
    splash.move(100, 100);
    const QPoint start = splash.pos();
    // Pressing at (260, 160) and releasing at (300, 190) moves the mouse by (40, 30), so the
    // window must move by exactly that offset from where move placed it.
    QTest::mousePress(&splash, Qt::LeftButton, {}, QPoint(260, 160));
    QTest::mouseMove(&splash, QPoint(300, 190));
    QTest::mouseRelease(&splash, Qt::LeftButton, {}, QPoint(300, 190));
    EXPECT_EQ(splash.pos(), start + QPoint(40, 30));
}

} // namespace
