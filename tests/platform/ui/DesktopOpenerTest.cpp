// The desktop's opener runs beside the program: its end tells whether the page was shown, also when
// it gives up after starting, and a viewer it waits for never holds the program.
#include "platform/ui/DesktopOpener.h"
#include "platform/ui/Prompts.h"
#include "tests/support/PlainDesktop.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

constexpr int OpenerWaitMs = 60000;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

// The opener's documented exit codes: 3 when a program it needs cannot be found, so nothing could show
// the page; 4 when the action failed (a viewer that ran and failed); 2 for a file that is not there.
TEST(DesktopOpener, TheOpenersEndSaysWhetherThePageWasShownOrNothingCouldShowIt) {
    vaktest::ScratchDir pages;
    const QString page = pages.file(QStringLiteral("side.htm"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>Side</p>");
    }
    // The desktop's own opening program answers its opener's question whether it is there, and fails.
    const QByteArray failingViewer = "[ \"$1\" = --help ] && exit 0\nexit 1";
    using vak::OpenerEnd;
    const struct {
        const char* name;
        std::function<void(vaktest::PlainDesktop&)> setUp;
        QString page;
        OpenerEnd end;
    } cases[] = {
        {"no program for the page", [](vaktest::PlainDesktop&) {}, page, OpenerEnd::NothingToShowIt},
        {"a browser that shows it",
         [](vaktest::PlainDesktop& desktop) { desktop.setBrowser("echo \"$1\" > \"$(dirname \"$0\")/shown\""); }, page,
         OpenerEnd::Shown},
        {"a desktop viewer that runs and fails",
         [&](vaktest::PlainDesktop& desktop) { desktop.setDesktop("XFCE", QStringLiteral("exo-open"), failingViewer); },
         page, OpenerEnd::Failed},
        {"a page that is not there", [](vaktest::PlainDesktop&) {}, pages.file(QStringLiteral("væk.htm")),
         OpenerEnd::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vaktest::PlainDesktop desktop;
        c.setUp(desktop);
        std::optional<OpenerEnd> end;
        ASSERT_TRUE(vak::OpenWithDesktop(QUrl::fromLocalFile(c.page), [&](OpenerEnd ended) { end = ended; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return end.has_value(); }, OpenerWaitMs));
        EXPECT_EQ(end, std::optional<OpenerEnd>(c.end));
        if (c.end == OpenerEnd::Shown) {
            EXPECT_EQ(contents(desktop.file(QStringLiteral("shown"))), QFile::encodeName(page));
        }
    }
}

// The program tells the user only when nothing could show the page, not after a viewer that ran.
TEST(DesktopOpener, OnlyAnOpenerThatFoundNothingToShowThePageIsTold) {
    const QUrl page(QStringLiteral("https://vaktavlen.example/"));
    for (const bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "a viewer that ran and failed" : "nothing to show it");
        vaktest::PlainDesktop desktop;
        if (viewer)
            desktop.setDesktop("XFCE", QStringLiteral("exo-open"),
                               "[ \"$1\" = --help ] && exit 0\necho $PPID > \"$(dirname \"$0\")/ran\"\nexit 1");
        const auto told = std::make_shared<bool>(false);
        ASSERT_TRUE(vak::DesktopPrompts().openUrl(page, [told] { *told = true; }));
        if (viewer) {
            // The opener has ended once this program has collected it; its end is handled then.
            const QString ran = desktop.file(QStringLiteral("bin/ran"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !contents(ran).isEmpty(); }, OpenerWaitMs));
            const QString opener = QStringLiteral("/proc/") + QString::fromLatin1(contents(ran));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(opener); }, OpenerWaitMs));
            QTest::qWait(500);
            EXPECT_FALSE(*told);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return *told; }, OpenerWaitMs));
        }
    }
}

TEST(DesktopOpener, AViewerTheOpenerWaitsForKeepsRunningWithoutHoldingTheProgram) {
    vaktest::PlainDesktop desktop;
    desktop.setBrowser("dir=$(dirname \"$0\"); touch \"$dir/open\"\n"
                       "while [ ! -e \"$dir/close\" ]; do sleep 0.1; done");
    std::optional<vak::OpenerEnd> shown;
    ASSERT_TRUE(vak::OpenWithDesktop(QUrl(QStringLiteral("https://vaktavlen.example/")),
                                     [&](vak::OpenerEnd ended) { shown = ended; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(desktop.file(QStringLiteral("open"))); }, OpenerWaitMs));
    QTest::qWait(200);
    EXPECT_FALSE(shown.has_value());

    // The viewer is closed: the opener ends with it.
    QFile close(desktop.file(QStringLiteral("close")));
    ASSERT_TRUE(close.open(QIODevice::WriteOnly));
    close.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, OpenerWaitMs));
    EXPECT_EQ(shown, std::optional<vak::OpenerEnd>(vak::OpenerEnd::Shown));
}

} // namespace
