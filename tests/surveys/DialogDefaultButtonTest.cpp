// Enter in the program's dialogs, as a table of dialog x focused control x key: a focused push button
// takes Return and the keypad's Enter itself; with the focus anywhere else the default button does.
#include "core/CreateDatabaseFormU.h"
#include "core/OptionsFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/FrmEditFieldDefU.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "surveys/pointcount/FrmPktNyArtU.h"
#include "surveys/pointcount/frmPktHabU.h"
#include "surveys/pointcount/frmPunktU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/assessments/AssessmentFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// One dialog: its default button, its cancel button and a control that is no button.
struct Dialog {
    // A QPointer, so deleting the window after the run frees it once.
    QPointer<QWidget> window;
    QPushButton* defaultButton = nullptr;
    QPushButton* cancelButton = nullptr;
    // The focus target for the case where neither button has the focus.
    QWidget* other = nullptr;
};

struct DialogCase {
    const char* name;
    // Builds a fresh dialog from the fixture's data module; only the Punkt dialog uses the module.
    std::function<Dialog(TVakDataModule&)> make;
};

template <class T> Dialog dialog(T* w, QPushButton* defaultButton, QPushButton* cancelButton, QWidget* other) {
    return {w, defaultButton, cancelButton, other};
}

// Each name opens the failure messages for its dialog.
const QList<DialogCase> Dialogs = {
    {"Ny art",
     [](TVakDataModule&) {
         auto* w = new TFrmPktNyArt;
         return dialog(w, w->btnOK, w->btnAnnuler, w->cbYngle);
     }},
    {"Naturtyper",
     [](TVakDataModule&) {
         auto* w = new TfrmPktHab;
         return dialog(w, w->btnGem, w->btnFortryd, w->Habitat1);
     }},
    {"Punkt",
     [](TVakDataModule& dm) {
         auto* w = new TfrmPunkt(dm);
         return dialog(w, w->btnGem, w->btnFortryd, w->eLoknr);
     }},
    {"Indstillinger og vedligehold",
     [](TVakDataModule&) {
         auto* w = new TfrmOptions;
         return dialog(w, w->btnGem, w->btnAnnuller, w->cbRestoreForms);
     }},
    {"Kalender",
     [](TVakDataModule&) {
         auto* w = new TVakDateDialog;
         return dialog(w, w->BtnOK, w->BtnAfslut, w->Calendar);
     }},
    {"Feltopsætning",
     [](TVakDataModule&) {
         auto* w = new TFrmEditFieldDef;
         return dialog(w, w->BtnOK, w->BtnFortryd, w->EditStandard);
     }},
    {"Opret ny database",
     [](TVakDataModule&) {
         auto* w = new TCreateDatabaseForm;
         return dialog(w, w->BtnUdfoer, w->BtnAnnuller, w->EditNavn);
     }},
};

enum class Focus { Cancel, Default, Other };

class DialogDefaultButtonTest : public ::testing::Test {
protected:
    surveytest::AssessmentFixture fx;
};

TEST_F(DialogDefaultButtonTest, AFocusedButtonTakesEnterElseTheDefaultButton) {
    // Return comes from the main keyboard; Enter carries KeypadModifier, as a keypad key does.
    const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> keys = {{Qt::Key_Return, Qt::NoModifier},
                                                               {Qt::Key_Enter, Qt::KeypadModifier}};
    // Seven dialogs times three focus targets times two keys give 42 runs, each on a newly made
    // dialog.
    for (const DialogCase& c : Dialogs) {
        for (const Focus focus : {Focus::Cancel, Focus::Default, Focus::Other}) {
            for (const auto& [key, modifiers] : keys) {
                // For example "Punkt / focus other / Return".
                const std::string where = std::string(c.name) + " / focus " +
                                          (focus == Focus::Cancel    ? "cancel"
                                           : focus == Focus::Default ? "default"
                                                                     : "other") +
                                          (key == Qt::Key_Return ? " / Return" : " / Enter");
                // A new dialog each run keeps one run's connections and clicks from reaching the
                // next.
                Dialog d = c.make(*fx.dm);
                // Before any key is sent, confirms that DefaultButton picks the intended button.
                ASSERT_EQ(vak::DefaultButton(d.window), d.defaultButton) << where;
                QStringList clicked;
                // Each click appends the button's text, so a double click or a click on the wrong
                // button shows up in the list.
                for (QPushButton* button : {d.defaultButton, d.cancelButton})
                    QObject::connect(button, &QPushButton::clicked, button,
                                     [&clicked, button] { clicked << button->text(); });
                d.window->show();
                // The dialog must be the active window, or the focus and the key presses would not
                // reach it.
                QApplication::setActiveWindow(d.window);
                ASSERT_TRUE(QTest::qWaitForWindowActive(d.window)) << where;
                QWidget* target = focus == Focus::Cancel    ? d.cancelButton
                                  : focus == Focus::Default ? d.defaultButton
                                                            : d.other;
                target->setFocus();
                // A compound control (the calendar) hands the focus to its inner part.
                QWidget* focused = QApplication::focusWidget();
                ASSERT_TRUE(focused && (focused == target || target->isAncestorOf(focused))) << where;

                // The key goes to the widget that actually holds the focus, which may be an inner
                // part of the target.
                QTest::keyClick(focused, key, modifiers);

                // A focused cancel button takes the key itself; with the default button or the
                // other control focused, the default button is expected to fire.
                const QString expected = (focus == Focus::Cancel ? d.cancelButton : d.defaultButton)->text();
                EXPECT_EQ(clicked, QStringList{expected}) << where;
                // Freed at once so 42 dialogs do not pile up, then closed windows are collected.
                delete d.window.data();
                entrytest::freeClosedWindows();
            }
        }
    }
}

} // namespace
