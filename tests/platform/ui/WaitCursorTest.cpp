// The wait cursor over the program: set while the object lives, stacked when nested, given back once.
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

Qt::CursorShape shown() {
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

TEST(WaitCursor, NestedCursorsStackAndEachIsGivenBackOnce) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        vak::WaitCursor outer;
        EXPECT_EQ(shown(), Qt::WaitCursor);
        {
            vak::WaitCursor inner(Qt::BusyCursor);
            EXPECT_EQ(shown(), Qt::BusyCursor);
            inner.restore();
            EXPECT_EQ(shown(), Qt::WaitCursor);
        }
        // The inner one was given back early: leaving its scope leaves the outer cursor.
        EXPECT_EQ(shown(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, IsGivenBackWhenAnErrorLeavesTheScope) {
    try {
        vak::WaitCursor wait;
        throw std::runtime_error("stop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
