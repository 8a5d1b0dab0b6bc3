/*
 * Checks the gradient button, panel and progress bar by grabbing each widget into an image and
 * sampling pixels against colour sets, either the house defaults or colours given through
 * setColors. near allows a per-channel tolerance for gradient samples, and hasColour looks for an
 * exact colour inside an area, such as the caption or the focus row. The button tests cover the
 * normal, pressed, disabled, hot and focus states, the panel and bar tests check the ends of their
 * gradients and the filled share, and the last test requires identical images under every
 * available style.
 */
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vak;

namespace {

// grab renders the widget even when it is not shown, so most tests need no window.
QImage shot(QWidget& w) {
    return w.grab().toImage();
}

// Channels within tolerance; gradients are sampled a pixel or two from their ends.
::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 10) {
    // Only red, green and blue are compared; alpha is ignored. For example, #C4C6CA against
    // #BDC6CA differs by 7 in red and passes at the default tolerance of 10.
    if (qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance &&
        qAbs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

// The bounds are inclusive and the colour must match exactly, so QRect(20, 6, 35, 13) scans x from
// 20 to 54 and y from 6 to 18.
bool hasColour(const QImage& image, const QRect& area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// Samples the face of a button left of its caption: top and bottom of the gradient.
void expectFace(QWidget& button, const GradientFace& face) {
    const QImage image = shot(button);
    // Column 6 lies left of the caption. Rows 2 and height − 3 sit just inside the top and bottom
    // of the gradient, and row 0 in the middle column is the border, checked at a tolerance of
    // only 2.
    const int x = 6;
    EXPECT_TRUE(near(image.pixelColor(x, 2), face.face));
    EXPECT_TRUE(near(image.pixelColor(x, image.height() - 3), face.gradient));
    EXPECT_TRUE(near(image.pixelColor(image.width() / 2, 0), face.border, 2));
}

} // namespace

TEST(GradientButton, PaintsEachStateInItsHouseColours) {
    GradientButton button(QStringLiteral("&Udfør"));
    button.resize(75, 25);
    const GradientButtonColors house = GradientButtonColors::house();
    // The house colours are pinned to literal values, so a change to the default palette fails
    // here as well as in the pixel samples.
    EXPECT_EQ(house.normal.face, QColor(QStringLiteral("#BDC6CA")));
    EXPECT_EQ(house.focus, QColor(QStringLiteral("#495E69")));

    expectFace(button, house.normal);

    button.setDown(true);
    expectFace(button, house.pressed);
    button.setDown(false);

    button.setEnabled(false);
    expectFace(button, house.disabled);
    // While the button is disabled, its caption must show the disabled text colour and no black;
    // enabling it again must bring the black back.
    EXPECT_TRUE(hasColour(shot(button), QRect(20, 6, 35, 13), house.disabled.text));
    EXPECT_FALSE(hasColour(shot(button), QRect(20, 6, 35, 13), Qt::black));
    button.setEnabled(true);
    EXPECT_TRUE(hasColour(shot(button), QRect(20, 6, 35, 13), Qt::black));
}

TEST(GradientButton, HotUnderTheMouse) {
    QWidget window;
    window.resize(200, 100);
    auto* button = new GradientButton(QStringLiteral("Afbryd"), &window);
    button->setGeometry(50, 30, 75, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The mouse first moves to a point outside the button, so the second move produces an enter
    // event; platforms that give none are skipped.
    QTest::mouseMove(&window, QPoint(5, 5));
    QTest::mouseMove(button, QPoint(10, 10));
    if (!button->underMouse())
        GTEST_SKIP() << "the platform gives no enter events";
    expectFace(*button, GradientButtonColors::house().hot);
}

TEST(GradientButton, ClickAndFocusRectangle) {
    QWidget window;
    window.resize(200, 100);
    auto* button = new GradientButton(QStringLiteral("Afbryd"), &window);
    button->setGeometry(50, 30, 75, 25);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    button->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->hasFocus(); }));
    const QColor focus = GradientButtonColors::house().focus;
    // The focus rectangle is sampled along row 3 from x = 3 to x = 71, inside the border of the 75
    // × 25 button.
    EXPECT_TRUE(hasColour(shot(*button), QRect(3, 3, 69, 1), focus));
    button->clearFocus();
    EXPECT_FALSE(hasColour(shot(*button), QRect(3, 3, 69, 1), focus));
}

TEST(GradientButton, TakesOtherColours) {
    GradientButton button(QStringLiteral("Afbryd"));
    button.resize(75, 25);
    GradientButtonColors colours = GradientButtonColors::house();
    colours.normal = {QColor(QStringLiteral("#BCD0D3")),
                      QColor(QStringLiteral("#86ADB0")),
                      QColor(),
                      QColor(),
                      QColor(QStringLiteral("#495E69")),
                      Qt::black};
    button.setColors(colours);
    // expectFace checks only the face, gradient and border colours of the new normal set.
    expectFace(button, colours.normal);
}

TEST(GradientPanel, HouseGradientFromTopToBottom) {
    GradientPanel panel;
    panel.resize(120, 60);
    const QImage image = shot(panel);
    // Rows 0 and 59 are the exact ends. The midpoint is about the average of each channel: (0xBC +
    // 0x86) / 2 = 0xA1, (0xD0 + 0xAD) / 2 ≈ 0xBF and (0xD3 + 0xB0) / 2 ≈ 0xC2, within a tolerance
    // of 4.
    EXPECT_EQ(image.pixelColor(60, 0), QColor(QStringLiteral("#BCD0D3")));
    EXPECT_EQ(image.pixelColor(60, 59), QColor(QStringLiteral("#86ADB0")));
    EXPECT_TRUE(near(image.pixelColor(60, 30), QColor(0xa1, 0xbf, 0xc2), 4)); // halfway

    GradientPanelColors other = GradientPanelColors::house();
    other.face = Qt::white;
    other.gradient = Qt::darkBlue;
    // light and dark are set to invalid colours; the ends are still expected to be within 4 of the
    // new face and gradient.
    other.light = other.dark = QColor();
    panel.setColors(other);
    EXPECT_TRUE(near(shot(panel).pixelColor(60, 0), Qt::white, 4));
    EXPECT_TRUE(near(shot(panel).pixelColor(60, 59), Qt::darkBlue, 4));
}

TEST(GradientProgressBar, FillsItsShareAndStepsToTheMaximum) {
    GradientProgressBar bar;
    bar.resize(101, 16);
    GradientProgressBarColors colours;
    colours.border = Qt::black;
    colours.background = QColor(QStringLiteral("#464646"));
    colours.backgroundGradient = QColor(QStringLiteral("#6F6F6F"));
    colours.bar = QColor(QStringLiteral("#CECECE"));
    colours.barGradient = QColor(QStringLiteral("#737373"));
    bar.setColors(colours);
    // With a step of 30, one stepIt gives 30. Column 10 then lies in the filled share and column
    // 80 in the empty one, while the corners (0, 0) and (100, 15) of the 101 × 16 bar are border.
    bar.setStep(30);
    EXPECT_EQ(bar.value(), 0);

    bar.stepIt();
    EXPECT_EQ(bar.value(), 30);
    QImage image = shot(bar);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(100, 15), QColor(Qt::black));
    EXPECT_TRUE(near(image.pixelColor(10, 1), colours.bar)); // filled part
    EXPECT_TRUE(near(image.pixelColor(10, 14), colours.barGradient));
    EXPECT_TRUE(near(image.pixelColor(80, 1), colours.background)); // empty part
    EXPECT_TRUE(near(image.pixelColor(80, 14), colours.backgroundGradient));

    // Six steps of 30 would make 180, but the value is expected to stop at 100, with the fill
    // reaching column 98.
    for (int i = 0; i < 5; ++i)
        bar.stepIt();
    EXPECT_EQ(bar.value(), 100);
    EXPECT_TRUE(near(shot(bar).pixelColor(98, 1), colours.bar));
}

TEST(GradientWidgets, LookTheSameUnderEveryStyle) {
    QWidget window;
    window.resize(220, 80);
    auto* panel = new GradientPanel(&window);
    panel->setGeometry(window.rect());
    auto* button = new GradientButton(QStringLiteral("OK"), panel);
    button->setGeometry(10, 10, 75, 25);
    auto* bar = new GradientProgressBar(panel);
    bar->setGeometry(10, 50, 200, 16);
    bar->setValue(40);

    // At least two styles are needed for the comparison to mean anything.
    const QStringList styles = QStyleFactory::keys();
    if (styles.size() < 2)
        GTEST_SKIP() << "only one style available";
    auto* off = new GradientButton(QStringLiteral("Slet"), panel);
    off->setGeometry(95, 10, 75, 25);
    off->setEnabled(false);

    const QList<QWidget*> widgets{&window, panel, button, off, bar};
    QImage first;
    for (const QString& name : styles) {
        // The same style is set on every widget, including the window, and is reset to nullptr
        // before unique_ptr deletes it at the end of each pass, so no widget is left pointing at a
        // deleted style.
        std::unique_ptr<QStyle> style(QStyleFactory::create(name));
        for (QWidget* w : widgets)
            w->setStyle(style.get());
        const QImage image = shot(window);
        if (first.isNull())
            first = image;
        else
            EXPECT_EQ(image, first) << name.toStdString();
        for (QWidget* w : widgets)
            w->setStyle(nullptr);
    }
    // When VAK_SCREENSHOT_DIR is set, the image from the first style is saved there.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!screens.isEmpty() && QDir().mkpath(screens))
        first.save(screens + QStringLiteral("/house-widgets.png"));
}
