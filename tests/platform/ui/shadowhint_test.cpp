// The application's hint window: layout of "<HR>" hints, wrapping, painting, and taking over tooltips.
#include "platform/ui/ShadowHint.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

struct DividerCase {
    const char* hint;
    bool divider;
    const char* text;
};

TEST(ShadowHint, DividerOnlyWhenTextFollowsTheFirstBreak) {
    const QFontMetrics fm(QToolTip::font());
    const DividerCase cases[] = {
        {"Gem<HR>Gemmer posten i databasen", true, "Gem\nGemmer posten i databasen"},
        {"Gem<HR>", false, "Gem\n"},
        {"Gem<HR>   ", false, "Gem\n   "},
        {"Gem", false, "Gem"},
        {"Gem<HR>Første<HR>Anden", true, "Gem\nFørste\nAnden"},
        {"<HR>Kun efter", true, "\nKun efter"},
    };
    for (const DividerCase& c : cases) {
        SCOPED_TRACE(c.hint);
        const vak::HintLayout layout = vak::TShadowHint::CalcHintLayout(QString::fromUtf8(c.hint), fm, 300);
        EXPECT_EQ(layout.text, QString::fromUtf8(c.text));
        EXPECT_EQ(layout.dividerY >= 0, c.divider);
        if (!c.divider)
            continue;
        // The line runs under the part before the first break: one line down, or at the top when
        // that part is empty.
        const QString hint = QString::fromUtf8(c.hint);
        const int expected = layout.textRect.top() + (hint.startsWith(QStringLiteral("<HR>")) ? 0 : fm.height());
        EXPECT_EQ(layout.dividerY, expected);
        EXPECT_LT(layout.dividerY, layout.textRect.bottom());
    }
}

TEST(ShadowHint, LongHintWrapsAtAThirdOfTheScreen) {
    vak::TShadowHint hint;
    const int third = QGuiApplication::primaryScreen()->geometry().width() / 3;
    EXPECT_EQ(hint.maxTextWidth(), third);

    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("lokalitet ");
    const QFontMetrics fm(hint.font());
    ASSERT_GT(fm.horizontalAdvance(text), 3 * third);
    const vak::HintLayout layout = vak::TShadowHint::CalcHintLayout(text, fm, hint.maxTextWidth());
    // Text no wider than the limit (plus the frame), so it runs over several lines.
    EXPECT_LE(layout.rect.width(), third + 6 + 15);
    EXPECT_GE(layout.rect.height(), 3 * fm.height());
    // The caller's maximum does not matter.
    EXPECT_EQ(hint.CalcHintRect(10000, text), hint.CalcHintRect(20, text));
    EXPECT_EQ(hint.CalcHintRect(20, text), layout.rect);

    // A short hint keeps its own width: the text, the frame and the shadow.
    const vak::HintLayout shortLayout = vak::TShadowHint::CalcHintLayout(QStringLiteral("Gem"), fm, third);
    EXPECT_LT(shortLayout.rect.width(), third / 2);
    EXPECT_EQ(shortLayout.rect.height(), fm.height() + 2 + 2 * vak::TShadowHint::Margin);
}

TEST(ShadowHint, PaintsBodyShadowBandAndDivider) {
    vak::TShadowHint hint;
    hint.ActivateHint(QPoint(100, 100), QStringLiteral("Gem<HR>Gemmer den viste post i den lokale database "
                                                       "og lukker vinduet, når alle felter er udfyldt"));
    ASSERT_TRUE(hint.isVisible());
    const QImage image = hint.grab().toImage();
    const QString dir = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // As it shows over a white window: only the masked shape is drawn.
        QImage shot(hint.size() + QSize(20, 20), QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        hint.render(&painter, QPoint(10, 10), hint.mask());
        painter.end();
        QDir().mkpath(dir);
        shot.save(dir + QStringLiteral("/shadowhint.png"));
    }
    const int w = hint.width();
    const int h = hint.height();
    const QColor base = hint.palette().color(QPalette::ToolTipBase);
    const QColor text = hint.palette().color(QPalette::ToolTipText);

    EXPECT_EQ(image.pixelColor(3, h / 2), base);
    EXPECT_EQ(image.pixelColor(w - 3, h / 2), QColor(Qt::black)); // band on the right
    EXPECT_EQ(image.pixelColor(w / 2, h - 2), QColor(Qt::black)); // band at the bottom
    // The corners next to the band are not part of the window.
    EXPECT_FALSE(hint.mask().contains(QPoint(w - 3, 2)));
    EXPECT_FALSE(hint.mask().contains(QPoint(2, h - 2)));
    EXPECT_TRUE(hint.mask().contains(QPoint(w - 3, h / 2)));

    const int y = hint.layout().dividerY;
    ASSERT_GT(y, 0);
    EXPECT_EQ(image.pixelColor(1, y), text);
    EXPECT_EQ(image.pixelColor(w - 7, y), text);
    EXPECT_EQ(image.pixelColor(w - 6, y), QColor(Qt::black));
    hint.ReleaseHint();
}

class TooltipTakeover : public ::testing::Test {
protected:
    void SetUp() override {
        vak::TShadowHint::install();
        auto* layout = new QHBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Gem"));
        button->setToolTip(QStringLiteral("Gem<HR>Gemmer posten"));
        label = new QLabel(QStringLiteral("Uden hint"));
        layout->addWidget(button);
        layout->addWidget(label);
        window.setToolTip(QStringLiteral("Vinduets hint"));
        window.show();
    }
    void TearDown() override { vak::TShadowHint::setShowHintHook({}); }

    // A tooltip request as the toolkit sends it when the mouse rests over a widget.
    static void rest(QWidget* w) {
        const QPoint local(5, 5);
        QHelpEvent event(QEvent::ToolTip, local, w->mapToGlobal(local));
        QApplication::sendEvent(w, &event);
    }

    QWidget window;
    QPushButton* button = nullptr;
    QLabel* label = nullptr;
};

TEST_F(TooltipTakeover, HintShowsInShadowHintAndHidesOnClick) {
    vak::TShadowHint* hint = vak::TShadowHint::instance();
    ASSERT_NE(hint, nullptr);
    rest(button);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(hint->hint(), QStringLiteral("Gem<HR>Gemmer posten"));
    EXPECT_GE(hint->layout().dividerY, 0);

    QTest::mousePress(button, Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
    QTest::mouseRelease(button, Qt::LeftButton);

    // A widget without a hint of its own shows its parent's.
    rest(label);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->hint(), QStringLiteral("Vinduets hint"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&window, &leave);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(TooltipTakeover, HookMayChangeTheText) {
    vak::TShadowHint::setShowHintHook([](QString& text, QWidget* control) {
        if (qobject_cast<QPushButton*>(control))
            text = QStringLiteral("[F5] - ") + text;
    });
    rest(button);
    EXPECT_EQ(vak::TShadowHint::instance()->hint(), QStringLiteral("[F5] - Gem<HR>Gemmer posten"));
    QTest::keyClick(button, Qt::Key_A);
    EXPECT_FALSE(vak::TShadowHint::instance()->isVisible());
}

} // namespace
