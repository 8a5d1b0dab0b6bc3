// The owner window, driven with mouse and keys.
#include "core/StamDataFormU.h"
#include "platform/settings/SecretStore.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "tests/core/SetupFixture.h"
#include "tests/core/WindowDriver.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

// Reads a whole file as raw bytes; a file that cannot be opened gives an empty array.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a fresh fixture: an installation seeded with two observers, prompts that record
// every question and take their answers from a queue, and at most one owner window, held by a
// QPointer so that a window freed on close reads as null.
class StamDataFormTest : public ::testing::Test {
protected:
    // Windows free themselves later; they go before the installation does.
    void TearDown() override {
        // Deleting through the QPointer does nothing if the window has already freed itself.
        // Flushing deferred deletes then removes windows that were only scheduled for deletion, so
        // none outlives the installation member, which is destroyed after TearDown.
        delete form;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void SetUp() override {
        // Closing a test's window is then not taken as a reason to quit the application.
        QApplication::setQuitOnLastWindowClosed(false);
        // Observer 412 is the one the pick tests reach by searching for its surname; 77 is the
        // user id the existing-owner tests give the owner row.
        inst.addObserver(412, QStringLiteral("OLO"), QStringLiteral("Ole"), QStringLiteral("Olsen"));
        inst.addObserver(77, QStringLiteral("KAJ"), QStringLiteral("Karen"), QStringLiteral("Jensen"));
    }

    TStamDataForm* open() {
        form = new TStamDataForm;
        form->show();
        // Clicks and key presses go to the active window, so the test waits until it is active;
        // EXPECT is used because gtest's ASSERT only works in functions returning void.
        QApplication::setActiveWindow(form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        return form;
    }
    // The owner is kept in the SYSTEM table; a count of 0 means no owner has been saved.
    int ownerRows() const { return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM SYSTEM")).toInt(); }
    QString owner(const char* field) const {
        // The column name goes into the SQL text as it stands, so callers pass a plain column name
        // such as "USERID".
        return inst.scalar(QStringLiteral("SELECT %1 FROM SYSTEM").arg(QLatin1String(field))).toString();
    }
    // Types into an edit box as the user does: click, select all, type.
    static void type(QLineEdit* edit, const QString& text) {
        // The click gives the edit focus so the keys reach it; select-all makes the typed text
        // replace the old value rather than join it.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Picks the observer the search text finds in the window's pick list.
    void pickInList(const QString& search) {
        // The pick list is modal, so the click below does not return until the list closes. The
        // handler is therefore set up first and drives the list from inside: it types the search
        // into Search and presses Return on the grid. A failed ASSERT only leaves the handler.
        onNextModal<QDialog>([search](QDialog& list) {
            ASSERT_EQ(list.objectName(), QStringLiteral("PickList"));
            EXPECT_EQ(list.windowTitle(), QStringLiteral("Opslagstabel"));
            QTest::keyClicks(list.findChild<QLineEdit*>(QStringLiteral("Search")), search);
            QTest::keyClick(list.findChild<vak::DBGrid*>(QStringLiteral("Grid")), Qt::Key_Return);
        });
        QTest::mouseClick(form->BtnPick, Qt::LeftButton);
    }

    Installation inst;
    vaktest::ScriptedPrompts prompts;
    QPointer<TStamDataForm> form;
};

} // namespace

TEST_F(StamDataFormTest, WithoutOwnerTheWelcomeNoteShows) {
    // DEBUG=1 in the SYSTEM section shows as a ticked box. With no owner row the welcome note is
    // visible, the user id box is read-only and the password box hides its text.
    inst.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Brugerinformationer"));
    EXPECT_TRUE(form->LabelWelcome->isVisible());
    EXPECT_TRUE(form->LabelWelcome->text().startsWith(QStringLiteral("Velkommen til Vaktavlen\n\n")));
    EXPECT_TRUE(form->CheckDebug->isChecked());
    EXPECT_TRUE(form->DBEditUserId->isReadOnly());
    EXPECT_EQ(form->DBEditPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form->tblObserData->isActive());
    // F1 (the application's key filter) finds the window's help topic here.
    EXPECT_EQ(form->property("helpContext").toInt(), 7001);
    form->close();
}

TEST_F(StamDataFormTest, EscInThePickListPicksNothing) {
    open();
    // Escape on the grid closes the list with nothing picked: no question follows, the SYSTEM
    // table is not put into edit mode, and the user id stays empty.
    onNextModal<QDialog>(
        [](QDialog& list) { QTest::keyClick(list.findChild<vak::DBGrid*>(QStringLiteral("Grid")), Qt::Key_Escape); });
    QTest::mouseClick(form->BtnPick, Qt::LeftButton);
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_FALSE(inst.dm().tblSystem->isEditing());
    EXPECT_EQ(form->DBEditUserId->text(), QString());
    form->close();
}

TEST_F(StamDataFormTest, ResettingAnEmptyOwnerTableShowsTheError) {
    open();
    // Ctrl+F12 resets the owner table; on an empty table this gives exactly one error prompt, and
    // the window stays open.
    QTest::keyClick(form->DBEditFornavn, Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked.first().type, vak::DialogType::Error);
    EXPECT_TRUE(form->isVisible());
    form->close();
}

TEST_F(StamDataFormTest, PickAnsweredNoLeavesTheOwnerRow) {
    // An owner row with user id 77 exists, so the welcome note is hidden and the id box shows 77.
    inst.addOwner(77, QStringLiteral("gammel"));
    open();
    EXPECT_FALSE(form->LabelWelcome->isVisible());
    EXPECT_EQ(form->DBEditUserId->text(), QStringLiteral("77"));

    // The queued No answers the choose-owner question; the stored user id is still 77 after the
    // window closes.
    prompts.messageAnswers.enqueue(vak::mrNo);
    pickInList(QStringLiteral("Olsen"));
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Skal \"Ole Olsen\" vælges om ejer af dette program?"));
    EXPECT_EQ(prompts.asked.last().buttons, vak::mbYesNo);
    EXPECT_FALSE(inst.dm().tblSystem->isEditing());
    EXPECT_EQ(form->DBEditUserId->text(), QStringLiteral("77"));
    EXPECT_EQ(form->DBEditFornavn->text(), QStringLiteral("Ole"));
    form->close();
    EXPECT_EQ(owner("USERID"), QStringLiteral("77"));
}

TEST_F(StamDataFormTest, PickAnsweredYesRegistersTheOwnerOnSave) {
    open();
    // Yes copies the picked observer's details into the boxes, with city, phone and mail coming
    // from the installation's observer data. The password stays empty, and no row is written until
    // Gem is clicked.
    prompts.messageAnswers.enqueue(vak::mrYes);
    pickInList(QStringLiteral("olsen"));
    EXPECT_EQ(form->DBEditUserId->text(), QStringLiteral("412"));
    EXPECT_EQ(form->DBEditFornavn->text(), QStringLiteral("Ole"));
    EXPECT_EQ(form->DBEditEfternavn->text(), QStringLiteral("Olsen"));
    EXPECT_EQ(form->DBEditBy->text(), QStringLiteral("Aarhus"));
    EXPECT_EQ(form->DBEditTlf->text(), QStringLiteral("86123456"));
    EXPECT_EQ(form->DBEditEmail->text(), QStringLiteral("fugl@example.dk"));
    EXPECT_EQ(form->DBEditPassword->text(), QString());
    EXPECT_EQ(ownerRows(), 0); // nothing saved yet

    // Gem saves and closes the window; if closing frees it, the QPointer is null, which the check
    // allows.
    QTest::mouseClick(form->BtnGem, Qt::LeftButton);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    EXPECT_EQ(ownerRows(), 1);
    EXPECT_EQ(owner("USERID"), QStringLiteral("412"));
    EXPECT_EQ(owner("ADRESSE"), QStringLiteral("Engvej 3"));
    EXPECT_EQ(owner("PASSWRD"), QString());
    // The after-post rule counts the new owner at once.
    EXPECT_EQ(inst.dm().OwnerUserId, 412);
    EXPECT_EQ(inst.dm().GetUserId(), 412);
    // The new owner's code becomes the default observer code in both ini sections, and the
    // unticked box writes DEBUG as 0.
    EXPECT_EQ(inst.readSetting(QStringLiteral("Default"), QStringLiteral("OBSER_KODE")), QStringLiteral("OLO"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATAENTRY_DEFAULT"), QStringLiteral("OBSER_KODE")),
              QStringLiteral("OLO"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG")), QStringLiteral("0"));

    // Pending events are handled before a second window opens; that window finds the saved owner
    // and hides the welcome note.
    QCoreApplication::processEvents();
    open();
    EXPECT_FALSE(form->LabelWelcome->isVisible());
    form->close();
}

TEST_F(StamDataFormTest, SaveWithoutChangesWritesOnlyTheDebugSwitch) {
    inst.addOwner(412, QStringLiteral("gammel"));
    inst.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    const QByteArray before = fileBytes(inst.iniFile());
    const QString storedBefore = owner("PASSWRD");
    open();
    // The click lands 8 pixels from the left edge at mid-height of the check box, ticking it so
    // DEBUG goes from 0 to 1.
    QTest::mouseClick(form->CheckDebug, Qt::LeftButton, {}, QPoint(8, form->CheckDebug->height() / 2));
    QTest::mouseClick(form->BtnGem, Qt::LeftButton);

    // The expected text is the old ini text with that one replacement, so any other written
    // setting fails the whole-file comparison.
    QString expected = QString::fromUtf8(before);
    expected.replace(QStringLiteral("DEBUG=0"), QStringLiteral("DEBUG=1"));
    EXPECT_EQ(QString::fromUtf8(fileBytes(inst.iniFile())), expected);
    EXPECT_EQ(owner("PASSWRD"), storedBefore);
}

TEST_F(StamDataFormTest, TypedPasswordIsStoredProtected) {
    // The box shows the stored password as plain text. After a new one is saved, the column holds
    // a protected form without the typed words, while the data module and a reopened window give
    // back the plain text.
    inst.addOwner(412, QStringLiteral("gammel"));
    open();
    EXPECT_EQ(form->DBEditPassword->text(), QStringLiteral("gammel"));
    type(form->DBEditPassword, QStringLiteral("Hvid vipstjert"));
    type(form->DBEditTlf, QStringLiteral("12345678"));
    QTest::mouseClick(form->BtnGem, Qt::LeftButton);

    const QString stored = owner("PASSWRD");
    EXPECT_TRUE(vak::SecretStore::isProtected(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("vipstjert")));
    EXPECT_EQ(owner("TLF"), QStringLiteral("12345678"));
    EXPECT_EQ(inst.dm().GetOwnerPassword(), QStringLiteral("Hvid vipstjert"));

    QCoreApplication::processEvents();
    open();
    EXPECT_EQ(form->DBEditPassword->text(), QStringLiteral("Hvid vipstjert"));
    form->close();
}

TEST_F(StamDataFormTest, FortrydDropsTypedChanges) {
    inst.addOwner(412, QStringLiteral("gammel"));
    open();
    type(form->DBEditEmail, QStringLiteral("ny@example.dk"));
    // Tab moves focus out of the edit before Fortryd is clicked. Afterwards neither the saved row
    // nor the table's field holds the typed mail, and the table has left edit mode.
    QTest::keyClick(form->DBEditEmail, Qt::Key_Tab);
    QTest::mouseClick(form->BtnFortryd, Qt::LeftButton);
    EXPECT_FALSE(inst.dm().tblSystem->isEditing());
    EXPECT_EQ(owner("EMAIL"), QString());
    EXPECT_EQ(inst.dm().tblSystem->fieldByName(QStringLiteral("EMAIL"))->asString(), QString());
}

TEST_F(StamDataFormTest, ResetThenFortrydLeavesNoOwner) {
    inst.addOwner(412, QStringLiteral("gammel"));
    open();
    // With an owner present, the reset reports success, removes the row at once and leaves the
    // table in edit mode. Fortryd then leaves the table empty rather than bringing the owner back.
    QTest::keyClick(form->DBEditFornavn, Qt::Key_F12, Qt::ControlModifier);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.lastText(), QStringLiteral("SYSTEM.DAT er nulstillet"));
    EXPECT_TRUE(inst.dm().tblSystem->isEditing());
    EXPECT_EQ(ownerRows(), 0);
    QTest::mouseClick(form->BtnFortryd, Qt::LeftButton);
    EXPECT_EQ(ownerRows(), 0);
    EXPECT_TRUE(inst.dm().tblSystem->isEmpty());
    EXPECT_FALSE(inst.dm().tblSystem->isEditing());
}

TEST_F(StamDataFormTest, TheLookupIsASeam) {
    inst.addOwner(77, {});
    open();
    QStringList calls;
    // OwnerLookup takes the pick list's place: the click calls it once with the target field, the
    // table and the key column. When it returns false, no question is asked and the table stays
    // out of edit mode.
    form->OwnerLookup = [&](vak::Field* target, const QString& table, const QString& key) {
        calls << target->fieldName() + QLatin1Char('|') + table + QLatin1Char('|') + key;
        return false;
    };
    QTest::mouseClick(form->BtnPick, Qt::LeftButton);
    EXPECT_EQ(calls, QStringList{QStringLiteral("USERID|OBSERDATA|OBSERID")});
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_FALSE(inst.dm().tblSystem->isEditing());
    form->close();
}
