// Base window: close actions, modal results, hooks and numbered messages.
#include "platform/ui/Form.h"
#include "platform/ui/ScreenFit.h"
#include "tests/support/ScriptedPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Writes each hook call into log and lets a test choose the close action and whether closing is
// allowed. Its windowMessage answer is derived from wParam, so a test can check what SendMessage
// returns.
class Probe : public vak::Form {
public:
    vak::CloseAction action = vak::CloseAction::Hide;
    bool allowClose = true;
    QStringList log;
    // Logs the message number and wParam and returns wParam doubled, so sending 21 must give 42.
    qintptr windowMessage(int message, qintptr wParam, qintptr) override {
        log << QStringLiteral("msg %1 %2").arg(message).arg(wParam);
        return wParam * 2;
    }

protected:
    void FormShow() override { log << QStringLiteral("show"); }
    // Setting allowClose to false makes Close leave the window shown, because canClose is handed
    // back as false.
    void FormCloseQuery(bool& canClose) override {
        log << QStringLiteral("closequery");
        canClose = allowClose;
    }
    // Whatever action the test stored decides what Close does next: Hide keeps the object, Free
    // deletes it.
    void FormClose(vak::CloseAction& a) override {
        log << QStringLiteral("close");
        a = action;
    }
};

// Adds nothing to Probe; it exists so FindForm can be checked against a derived class that is not
// the class asked for.
class OtherProbe : public Probe {};

// Setting a modal result ends ShowModal's loop only after the window has gone through both close
// hooks, so the log and the hidden state both show that path.
TEST(Form, ModalResultEndsModalLoopThroughCloseHooks) {
    Probe form;
    // A zero-delay single shot fires only once ShowModal's own event loop is running, so the modal
    // result is set from inside that loop.
    QTimer::singleShot(0, &form, [&] { form.setModalResult(vak::mrYes); });
    EXPECT_EQ(form.ShowModal(), vak::mrYes);
    EXPECT_EQ(form.log, (QStringList{"show", "closequery", "close"}));
    EXPECT_FALSE(form.isVisible());
}

TEST(Form, CloseQueryCanRefuseAndFreeActionDeletes) {
    auto* form = new Probe;
    QPointer<Probe> alive(form);
    form->Show();
    form->allowClose = false;
    form->Close();
    EXPECT_TRUE(form->isVisible());
    form->allowClose = true;
    // With Free, the form is only queued for deletion; while it is being destroyed FindForm no
    // longer returns it, and the posted DeferredDelete event must be processed before the QPointer
    // becomes null.
    form->action = vak::CloseAction::Free;
    form->Close();
    EXPECT_TRUE(form->isBeingDestroyed());
    EXPECT_EQ(vak::FindForm<Probe>(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST(Form, FindFormMatchesExactClassOnly) {
    OtherProbe other;
    // OtherProbe derives from Probe, yet FindForm<Probe> still gives null until a plain Probe
    // exists.
    EXPECT_EQ(vak::FindForm<Probe>(), nullptr);
    EXPECT_EQ(vak::FindForm<OtherProbe>(), &other);
    Probe probe;
    EXPECT_EQ(vak::FindForm<Probe>(), &probe);
}

TEST(Form, PostedMessagesArriveLaterSentMessagesAtOnce) {
    Probe form;
    // The posted message sits in the event queue and reaches windowMessage only at
    // sendPostedEvents. The sent one arrives at once, so the log first shows only 1025.
    vak::PostMessage(&form, 11026, 2);
    EXPECT_EQ(vak::SendMessage(&form, 1025, 21), 42);
    EXPECT_EQ(form.log, (QStringList{"msg 1025 21"}));
    QCoreApplication::sendPostedEvents(&form);
    EXPECT_EQ(form.log, (QStringList{"msg 1025 21", "msg 11026 2"}));
}

TEST(Form, EscapeDoesNotCloseByItself) {
    Probe form;
    form.Show();
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
}

TEST(Prompts, ScriptedAnswersAndRecord) {
    vaktest::ScriptedPrompts prompts;
    // The first MessageDlg takes the scripted mrNo. The second finds no answer left and gets
    // mrYes, and both texts are recorded in order.
    prompts.messageAnswers << vak::mrNo;
    EXPECT_EQ(vak::MessageDlg("Skal den aktive database ændres til X", vak::DialogType::Confirmation, vak::mbYesNo),
              vak::mrNo);
    EXPECT_EQ(vak::MessageDlg("igen", vak::DialogType::Confirmation, vak::mbYesNo), vak::mrYes);
    EXPECT_EQ(prompts.texts(), (QStringList{"Skal den aktive database ændres til X", "igen"}));
}

// The desktop message box: a help button opens the box's help context and asks again.
TEST(DesktopMessageBox, HelpOpensTheTopicAndLeavesTheQuestionOpen) {
    QList<int> opened;
    // The handler collects every help context opened. The lambda captures the local list by
    // reference, so it is cleared again at the end of the test.
    vak::Prompts::setHelpHandler([&opened](int context) { opened << context; });
    QStringList captions;
    int shown = 0;
    // Each time the box shows: the first time press "&Hjælp", the second time "&Nej".
    QTimer timer;
    timer.setInterval(20);
    // messageDlg blocks in the box's own loop, so a polling timer finds the active modal
    // QMessageBox and presses a button on each showing.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++shown;
        captions.clear();
        for (QAbstractButton* button : box->buttons())
            captions << button->text();
        // Pressing Hjælp first and Nej second, with shown ending at 2, shows that help reopens the
        // same question rather than ending the dialog.
        const QString press = shown == 1 ? QStringLiteral("&Hjælp") : QStringLiteral("&Nej");
        for (QAbstractButton* button : box->buttons())
            if (button->text() == press) {
                button->click();
                return;
            }
    });
    timer.start();
    vak::DesktopPrompts desktop;
    EXPECT_EQ(desktop.messageDlg(QStringLiteral("Skal der fortsættes?"), vak::DialogType::Confirmation,
                                 vak::mbYesNo | vak::mbHelp, 22001),
              vak::mrNo);
    timer.stop();
    EXPECT_EQ(opened, QList<int>{22001});
    EXPECT_EQ(shown, 2);
    captions.sort();
    EXPECT_EQ(captions, (QStringList{"&Hjælp", "&Ja", "&Nej"}));
    vak::Prompts::setHelpHandler({});
}

// A short message leaves the box's title bar room for the whole caption at the usual 9 pt.
TEST(DesktopMessageBox, TheCaptionHasRoomInTheTitleBar) {
    const QFont original = QApplication::font();
    const QString name = QApplication::applicationName();
    QFont font = original;
    // The 9 pt font and this application name decide the caption width being measured. Both are
    // restored before the check.
    font.setPointSize(9);
    QApplication::setFont(font);
    QApplication::setApplicationName(QStringLiteral("Vaktavlen 3"));
    QStringList cut;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&cut] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Records every box narrower than the width its caption needs, with both numbers, so a
        // failure says which dialog type was cut.
        if (box->width() < vak::ScreenFit::captionWidth(box))
            cut << QStringLiteral("%1: %2 < %3")
                       .arg(box->windowTitle())
                       .arg(box->width())
                       .arg(vak::ScreenFit::captionWidth(box));
        // Clicking the first button closes each box so every blocking call returns and the loop
        // can go on.
        box->buttons().constFirst()->click();
    });
    timer.start();
    vak::DesktopPrompts desktop;
    desktop.showMessage(QStringLiteral("OK"));
    for (const vak::DialogType type : {vak::DialogType::Custom, vak::DialogType::Information,
                                       vak::DialogType::Confirmation, vak::DialogType::Warning})
        desktop.messageDlg(QStringLiteral("Gemt."), type, vak::mbOK);
    timer.stop();
    QApplication::setApplicationName(name);
    QApplication::setFont(original);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
}

} // namespace
