// The desktop's opener runs beside the program: its end tells whether the page was shown, also when
// it gives up after starting, and a viewer it waits for never holds the program.
#include "platform/ui/DesktopOpener.h"
#include "tests/support/PlainDesktop.h"

#include <QFile>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {

constexpr int OpenerWaitMs = 60000;

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

TEST(DesktopOpener, TheOpenersEndSaysWhetherThePageWasShown) {
    vaktest::ScratchDir pages;
    const QString page = pages.file(QStringLiteral("side.htm"));
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>Side</p>");
    }
    const struct {
        const char* name;
        QByteArray browser; // empty: none
        bool shown;
    } cases[] = {
        {"no program for the page", {}, false},
        {"a browser that shows it", "echo \"$1\" > \"$(dirname \"$0\")/shown\"", true},
        {"a browser that cannot", "exit 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vaktest::PlainDesktop desktop;
        if (!c.browser.isEmpty())
            desktop.setBrowser(c.browser);
        std::optional<bool> shown;
        ASSERT_TRUE(vak::OpenWithDesktop(QUrl::fromLocalFile(page), [&](bool opened) { shown = opened; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, OpenerWaitMs));
        EXPECT_EQ(shown, std::optional<bool>(c.shown));
        if (c.shown) {
            EXPECT_EQ(contents(desktop.file(QStringLiteral("shown"))), QFile::encodeName(page));
        }
    }
}

TEST(DesktopOpener, AViewerTheOpenerWaitsForKeepsRunningWithoutHoldingTheProgram) {
    vaktest::PlainDesktop desktop;
    desktop.setBrowser("dir=$(dirname \"$0\"); touch \"$dir/open\"\n"
                       "while [ ! -e \"$dir/close\" ]; do sleep 0.1; done");
    std::optional<bool> shown;
    ASSERT_TRUE(
        vak::OpenWithDesktop(QUrl(QStringLiteral("https://vaktavlen.example/")), [&](bool opened) { shown = opened; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(desktop.file(QStringLiteral("open"))); }, OpenerWaitMs));
    QTest::qWait(200);
    EXPECT_FALSE(shown.has_value());

    // The viewer is closed: the opener ends with it.
    QFile close(desktop.file(QStringLiteral("close")));
    ASSERT_TRUE(close.open(QIODevice::WriteOnly));
    close.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, OpenerWaitMs));
    EXPECT_EQ(shown, std::optional<bool>(true));
}

} // namespace
