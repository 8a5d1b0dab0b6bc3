// The entry set-up window and the field property dialog, opened from the entry window with F9:
// their changes reach the open grids at once.
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/FrmEditFieldDefU.h"
#include "entry/entrywindow/IndtastSetupFormU.h"
#include "platform/ui/GradientButton.h"
#include "tests/entry/entrywindow/EntryWindowDriver.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTreeWidget>

namespace {

using namespace entrytest;

// Only top-level items are read, in list order, and only their ColName text.
QStringList listedNames(const TIndtastSetupForm& form) {
    QStringList names;
    for (int i = 0; i < form.ListFields->topLevelItemCount(); ++i)
        names << form.ListFields->topLevelItem(i)->text(TIndtastSetupForm::ColName);
    return names;
}

// Gives an empty string when the list has no current item.
QString selectedName(const TIndtastSetupForm& form) {
    return form.ListFields->currentItem() ? form.ListFields->currentItem()->text(TIndtastSetupForm::ColName)
                                          : QString();
}

// When several rows carry the name, the last one ends as current. When none does, the selection is
// left unchanged.
void selectRow(TIndtastSetupForm& form, const QString& fieldName) {
    for (int i = 0; i < form.ListFields->topLevelItemCount(); ++i)
        if (form.ListFields->topLevelItem(i)->text(TIndtastSetupForm::ColName) == fieldName)
            form.ListFields->setCurrentItem(form.ListFields->topLevelItem(i));
}

// Null when no modal window is active or when it is not the set-up form, which is why each caller
// asserts it.
TIndtastSetupForm* shownSetup() {
    return qobject_cast<TIndtastSetupForm*>(QApplication::activeModalWidget());
}

// F9 is pressed on DATO in the trips grid, so the form is expected to open on the trips data set
// with DATO selected.
TEST_F(EntryWindowTest, SpaceShowsAndHidesAFieldAndItsPartnerInTheOpenGrid) {
    open();
    go(w->GridTurData, QStringLiteral("DATO"));
    whileModal([this] {
        TIndtastSetupForm* setup = shownSetup();
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->Caption(), QStringLiteral("Opsætning af indtastning"));
        EXPECT_EQ(setup->DataSet(), trips());
        EXPECT_EQ(selectedName(*setup), QStringLiteral("DATO"));
        const QStringList names = listedNames(*setup);
        // Fields such as the ids, IFACE and UploadMark are not offered in the list.
        for (const char* system : {"TURID", "IFACE", "OBSERID", "TURWEB_ID", "VINDRETNING", "UploadMark"})
            EXPECT_FALSE(names.contains(QString::fromLatin1(system))) << system;
        EXPECT_TRUE(names.contains(QStringLiteral("TIDFRA")));
        // ColFeltNavn for OBSER_KODE reads OBSERKODE, not the field name itself.
        EXPECT_EQ(setup->ListFields->topLevelItem(names.indexOf(QStringLiteral("OBSER_KODE")))
                      ->text(TIndtastSetupForm::ColFeltNavn),
                  QStringLiteral("OBSERKODE"));

        selectRow(*setup, QStringLiteral("TIDFRA"));
        // A single Space on TIDFRA hides both TIDFRA and TIDTIL, and a second Space shows both
        // again.
        key(setup->ListFields, Qt::Key_Space);
        EXPECT_EQ(w->GridTurData->columnOf(QStringLiteral("TIDFRA")), -1) << "the grid follows at once";
        EXPECT_EQ(w->GridTurData->columnOf(QStringLiteral("TIDTIL")), -1);
        key(setup->ListFields, Qt::Key_Space);
        EXPECT_GE(w->GridTurData->columnOf(QStringLiteral("TIDFRA")), 0);
        EXPECT_GE(w->GridTurData->columnOf(QStringLiteral("TIDTIL")), 0);

        selectRow(*setup, QStringLiteral("MEDOBSER"));
        key(setup->ListFields, Qt::Key_Space);
        EXPECT_EQ(w->GridTurData->columnOf(QStringLiteral("MEDOBSER")), -1);
        key(setup->ListFields, Qt::Key_Escape);
    });
    // F9 comes after whileModal, because the answer must be queued before the modal form opens.
    press(Qt::Key_F9);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(focusedGrid(), w->GridTurData);
    // The hidden state of MEDOBSER is checked in the settings only after the window has closed.
    ASSERT_TRUE(fx.closeWindow());
    EXPECT_EQ(fx.folder.readSetting(QStringLiteral("Visible"), QStringLiteral("MEDOBSER")), QStringLiteral("0"));
}

TEST_F(EntryWindowTest, ThePropertyDialogChangesTheTabStopOfTheOpenGrid) {
    open();
    // Moving to the first trip gives the observation grid a current row to start F9 from.
    trips()->first();
    go(w->GridFugleData, QStringLiteral("ARTNR"));
    whileModal([this] {
        TIndtastSetupForm* setup = shownSetup();
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->DataSet(), observations());
        EXPECT_EQ(selectedName(*setup), QStringLiteral("ARTNR"));
        EXPECT_FALSE(listedNames(*setup).contains(QStringLiteral("OBSNR")));
        selectRow(*setup, QStringLiteral("ANTAL"));

        // "Fortryd" leaves the field as it was.
        whileModal([] {
            auto* dialog = qobject_cast<TFrmEditFieldDef*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->Caption(), QStringLiteral("Ret feltegenskaber for ANTAL"));
            EXPECT_TRUE(dialog->CheckTabStop->isChecked());
            EXPECT_TRUE(dialog->CheckAutoStop->isChecked());
            dialog->CheckTabStop->setChecked(false);
            dialog->EditStandard->setText(QStringLiteral("9"));
            dialog->BtnFortryd->click();
        });
        // After Fortryd, the open field still has its tab stop flag and an empty default
        // expression.
        key(setup->ListFields, Qt::Key_Return);
        EXPECT_TRUE(FieldHasFlags(*observations()->fieldByName(QStringLiteral("ANTAL")), FieldFlagTabStop));
        EXPECT_EQ(observations()->fieldByName(QStringLiteral("ANTAL"))->defaultExpression(), QString());

        whileModal([] {
            auto* dialog = qobject_cast<TFrmEditFieldDef*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            dialog->CheckTabStop->setChecked(false);
            dialog->CheckAutoStop->setChecked(false);
            dialog->EditStandard->setText(QStringLiteral("1"));
            dialog->BtnOK->click();
        });
        key(setup->ListFields, Qt::Key_Return);
        // After OK, the list is filled anew but keeps ANTAL current, and its ColStandard cell
        // shows the new default.
        EXPECT_EQ(selectedName(*setup), QStringLiteral("ANTAL")) << "the list is filled again on the same field";
        EXPECT_EQ(setup->ListFields->currentItem()->text(TIndtastSetupForm::ColStandard), QStringLiteral("1"));
        key(setup->ListFields, Qt::Key_Escape);
    });
    press(Qt::Key_F9);

    // The changes from the dialog are read directly from the open data set's ANTAL field after the
    // set-up form has closed.
    const vak::Field* antal = observations()->fieldByName(QStringLiteral("ANTAL"));
    EXPECT_FALSE(FieldHasFlags(*antal, FieldFlagTabStop));
    EXPECT_FALSE(antal->required());
    EXPECT_EQ(antal->defaultExpression(), QStringLiteral("1"));
    // Tab from the species name column now passes ANTAL by.
    go(w->GridFugleData, QStringLiteral("SHORTCUT"));
    press(Qt::Key_Tab);
    EXPECT_EQ(cursor(), QStringLiteral("GridFugleData:SEX"));

    // ANTAL is required again once the table is opened anew.
    ASSERT_TRUE(fx.closeWindow());
    open();
    EXPECT_TRUE(observations()->fieldByName(QStringLiteral("ANTAL"))->required());
    // Unlike required, the cleared tab stop survives closing and reopening the window.
    EXPECT_FALSE(FieldHasFlags(*observations()->fieldByName(QStringLiteral("ANTAL")), FieldFlagTabStop));
}

} // namespace
