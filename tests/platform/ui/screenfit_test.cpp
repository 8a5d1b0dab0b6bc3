// Windows open whole on a 1366x768 screen: their frame inside the available area, shrunk to it where
// they are larger, also from a saved position outside it.
#include "platform/ui/Form.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/frmVAK.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The primary screen's available area, that is, its geometry without the desktop's panels.
QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Checks the whole frame, title bar included, and prints the frame and the area when it lies
// outside.
void expectInside(const QWidget& window, const QRect& area, const char* what) {
    EXPECT_TRUE(area.contains(window.frameGeometry()))
        << what << ": frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " outside " << area.width()
        << "x" << area.height() << "+" << area.x() << "+" << area.y();
}

// One fitting case: a label for the failure message, the frame given to fitted, and the frame it
// must return.
struct FitCase {
    const char* what;
    QRect frame;
    QRect expected;
};

// fitted shrinks each side to the area and then moves the frame in by the least distance. For "off
// the right and bottom", 1200+400 is beyond 1366, so x becomes 1366-400=966, and y becomes
// 728-300=428. A frame 760 high in "title bar above the top" is first cut to 728, which leaves y
// at 0.
TEST(ScreenFit, FrameMovesInAsLittleAsNeededAndShrinksToTheArea) {
    const QRect area(0, 0, 1366, 728);
    const FitCase cases[] = {
        {"inside stays", QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
        {"title bar above the top", QRect(163, -16, 1040, 760), QRect(163, 0, 1040, 728)},
        {"off the bottom", QRect(233, 100, 900, 1032), QRect(233, 0, 900, 728)},
        {"off the right and bottom", QRect(1200, 700, 400, 300), QRect(966, 428, 400, 300)},
        {"off the left", QRect(-250, 40, 500, 400), QRect(0, 40, 500, 400)},
        {"larger both ways", QRect(-10, -10, 2000, 1200), QRect(0, 0, 1366, 728)},
        {"far away", QRect(9000, 9000, 300, 200), QRect(1066, 528, 300, 200)},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(vak::ScreenFit::fitted(c.frame, area), c.expected) << c.what;
    // An area that does not start at the origin (a panel above or to the left).
    EXPECT_EQ(vak::ScreenFit::fitted(QRect(0, 0, 600, 800), QRect(48, 32, 1318, 736)), QRect(48, 32, 600, 736));
}

// Needs a 1366x768 primary screen, because the cases are sized against it. Settings and saved
// positions go to files in a scratch folder. TearDown clears the area override and both file
// names, so later tests see the defaults again.
class ScreenFitWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
        vak::TfrmVAK::setSettingsFileName(dir.file(QStringLiteral("Vaktavle3.ini")));
        vak::TfrmVAK::setPositionStoreFile(dir.file(QStringLiteral("forms.ini")));
        vak::ScreenFit::install();
    }
    void TearDown() override {
        vak::ScreenFit::setAvailableArea({});
        vak::TfrmVAK::setSettingsFileName({});
        vak::TfrmVAK::setPositionStoreFile({});
    }

    // Writes Left, Top, Width and Height under Forms/<name> in forms.ini, the file SetUp gave to
    // setPositionStoreFile, so that a form with that object name finds a saved place.
    void savePosition(const QString& name, const QRect& rect) {
        QSettings store(dir.file(QStringLiteral("forms.ini")), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("Forms/") + name);
        store.setValue(QStringLiteral("Left"), rect.x());
        store.setValue(QStringLiteral("Top"), rect.y());
        store.setValue(QStringLiteral("Width"), rect.width());
        store.setValue(QStringLiteral("Height"), rect.height());
    }

    // Scratch folder that holds both ini files for the length of one test.
    vaktest::ScratchDir dir;
};

// A window of the program's family with a grid-like part that shrinks and a fixed part.
class Probe : public vak::TfrmVAK {
public:
    // leastHeight becomes the label's minimum height. With a value above the screen's height, the
    // layout cannot shrink to fit.
    explicit Probe(const QString& name, const QSize& size, int leastHeight = 0) {
        setObjectName(name);
        auto* layout = new QVBoxLayout(this);
        auto* fixed = new QLabel(QStringLiteral("Periode"), this);
        fixed->setObjectName(QStringLiteral("Fixed"));
        fixed->setMinimumHeight(leastHeight);
        layout->addWidget(fixed);
        layout->addWidget(new QPushButton(QStringLiteral("Fremsøg data"), this));
        resize(size);
    }
};

TEST_F(ScreenFitWindows, BaseFormWindowsOpenWholeFromTheirDesignOrSavedPlace) {
    struct Case {
        const char* what;
        QSize design;
        QRect saved; // none: the window's design place
    };
    const Case cases[] = {
        {"design size taller than the screen", QSize(1040, 760), {}},
        {"report-sized window", QSize(900, 1000), {}},
        {"saved above the top edge", QSize(600, 400), QRect(300, -120, 600, 400)},
        {"saved off the right and bottom", QSize(600, 400), QRect(1100, 600, 600, 400)},
        {"saved larger than the screen", QSize(600, 400), QRect(-40, -40, 1500, 900)},
        {"saved on a screen that is gone", QSize(600, 400), QRect(4000, 3000, 600, 400)},
    };
    for (const Case& c : cases) {
        // Each case gets its own name from its index, so a position saved for one case is not read
        // by the next.
        const QString name = QStringLiteral("frmProbe%1").arg(&c - cases);
        // A default QRect is invalid and means nothing saved: the window opens from its design
        // size.
        if (c.saved.isValid())
            savePosition(name, c.saved);
        Probe probe(name, c.design);
        probe.Show();
        expectInside(probe, screenArea(), c.what);
        // Contents that can shrink are not wrapped in a scroll area.
        EXPECT_FALSE(probe.findChild<QScrollArea*>()) << c.what << ": its contents shrink with it";
    }
}

TEST_F(ScreenFitWindows, AnAreaSmallerThanTheScreenIsKeptToo) {
    // A panel along the top edge, as desktops have.
    const QRect area(0, 32, 1366, 736);
    // A smaller area set here is used instead of the screen's own. The 760-high design must then
    // come out exactly 736 high.
    vak::ScreenFit::setAvailableArea(area);
    Probe form(QStringLiteral("frmPanel"), QSize(1040, 760));
    form.Show();
    expectInside(form, area, "below a panel");
    EXPECT_EQ(form.frameGeometry().height(), area.height());
}

TEST_F(ScreenFitWindows, ContentsThatCannotShrinkScrollInsideTheWindow) {
    // The label needs 1100 pixels, more than the 768-pixel screen can hold, so the contents must
    // scroll.
    Probe tall(QStringLiteral("frmTall"), QSize(700, 1200), 1100);
    // Guarded pointer, because the label is moved into the scroll area's widget. The ASSERT_TRUE
    // below checks that it was not deleted on the way.
    QPointer<QLabel> fixed = tall.findChild<QLabel*>(QStringLiteral("Fixed"));
    tall.Show();
    expectInside(tall, screenArea(), "a window whose contents need 1100 pixels");
    auto* scroll = tall.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(scroll->widget()->isAncestorOf(fixed));
    // Lets pending layout events run before the label's height and the scroll bar are checked.
    QCoreApplication::processEvents();
    EXPECT_GE(fixed->height(), 1100);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());

    // A main window the same way: its menu stays, its central part scrolls.
    QMainWindow main;
    auto* central = new QLabel(QStringLiteral("Databaser"));
    // Larger than the area in both directions, so the central widget itself is put into a scroll
    // area.
    central->setMinimumSize(1500, 900);
    main.setCentralWidget(central);
    main.show();
    expectInside(main, screenArea(), "a main window of 1500x900");
    // The scroll area takes the central widget's place, and the original label becomes its inner
    // widget.
    ASSERT_NE(qobject_cast<QScrollArea*>(main.centralWidget()), nullptr);
    EXPECT_EQ(qobject_cast<QScrollArea*>(main.centralWidget())->widget(), central);
}

TEST_F(ScreenFitWindows, DialogsOutsideTheFamilyAndWindowsShownAgain) {
    // A plain QDialog is not of the TfrmVAK family, yet install still brings it inside the area.
    QDialog plain;
    plain.resize(900, 1000);
    plain.show();
    expectInside(plain, screenArea(), "a plain dialog of 900x1000");
    plain.hide();

    // Moved outside while hidden, it comes back inside when shown again.
    plain.move(-300, 600);
    // Fitting happens again on each show, not only the first.
    plain.show();
    expectInside(plain, screenArea(), "shown again after a move outside");

    // A window of its own that belongs to another opens centred on it.
    vak::Form owner;
    owner.setGeometry(100, 100, 500, 400);
    owner.Show();
    // A Form with an owner opens with its frame centred on the owner's frame.
    vak::Form child(&owner);
    child.resize(200, 100);
    child.Show();
    EXPECT_EQ(child.frameGeometry().center(), owner.frameGeometry().center());
}

} // namespace
