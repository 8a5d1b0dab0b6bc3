// The locality-group browser in both variants and the IBA migrating-bird list.
#include "core/FormRegistry.h"
#include "platform/db/Field.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/SurveyForms.h"
#include "surveys/iba/frmIBA_TraekU.h"
#include "surveys/iba/frmLokGrpU.h"
#include "tests/core/ProgramFolderFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LocalityGroupForms : public ::testing::Test {
protected:
    void SetUp() override {
        dm = folder.connectedDataModule();
        VakDataModule = dm.get();
        vak::Database& db = dm->LocalDatabase;
        // Only localities 101 and 102 exist, so the link to 999 made below gives a member row
        // whose locality has no name.
        db.insertRow(QStringLiteral("LOKALITETDATA"), {{"LOKNR", 101}, {"LOKNAVN", "Amager Fælled"}});
        db.insertRow(QStringLiteral("LOKALITETDATA"), {{"LOKNR", 102}, {"LOKNAVN", "Skagen Gren"}});
        // Type 3 is the one both variants split on: WiderGroups keeps the types 2 and 5, and
        // IbaSites keeps only type 3.
        for (const auto& [id, name] : QList<QPair<int, QString>>{{2, "Lokalafdelinger"}, {3, "IBA"}, {5, "Kommuner"}})
            db.insertRow(QStringLiteral("LOKGRPTYPE"), {{"id", id}, {"navn", name}});
        // Group 4, "Tom gruppe", gets no link, so selecting it leaves the members table empty.
        // Only group 1 carries UTM coordinates.
        const QList<QVariantMap> groups = {{{"id", 1},
                                            {"navn", "København"},
                                            {"grptype", 5},
                                            {"refkode", "K1"},
                                            {"utm32nord", 6170000},
                                            {"utm32ost", 725000}},
                                           {{"id", 2}, {"navn", "Nordjylland"}, {"grptype", 2}, {"refkode", "DOF-NJ"}},
                                           {{"id", 3}, {"navn", "Skagen IBA"}, {"grptype", 3}, {"refkode", "IBA-1"}},
                                           {{"id", 4}, {"navn", "Tom gruppe"}, {"grptype", 5}, {"refkode", "K9"}}};
        for (const QVariantMap& g : groups)
            db.insertRow(QStringLiteral("LOKGRP"), g);
        // Link ids are counted up with a pre-increment, so the four links get ids 1 to 4.
        int link = 0;
        // Locality 102 belongs both to the wider group 2 and to the IBA site 3. Each variant's
        // members grid should still name it, whichever group shows it.
        for (const auto& [group, locality] : QList<QPair<int, int>>{{1, 101}, {2, 102}, {2, 999}, {3, 102}})
            db.insertRow(QStringLiteral("LOKGRPLINK"),
                         {{"id", ++link}, {"grpid", group}, {"loknr", locality}, {"linktype", 1}});
        dm->tblLokalitet->open();
        // Registration comes after the data is in place. open() creates the forms by class name
        // through the registry, which only knows the survey forms once they are registered.
        RegisterSurveyForms();
    }
    // VakDataModule is cleared here because gtest runs TearDown before the fixture's members are
    // destroyed. That keeps the global pointer from outliving dm.
    void TearDown() override { VakDataModule = nullptr; }

    // Opens a browser the way the main window's two actions do.
    TfrmLokGrp* open(const QVariantMap& args) {
        // A wrong registry entry would give null from the cast and crash on show(), rather than
        // fail quietly. Each caller takes ownership of the form, either through a unique_ptr or by
        // letting Qt delete it.
        auto* form =
            qobject_cast<TfrmLokGrp*>(TFormRegistry::instance().Create(QStringLiteral("TfrmLokGrp"), nullptr, args));
        form->show();
        return form;
    }
    // The data set is rewound to its first row after the walk, so the current record is always the
    // first one afterwards. The tests step on from there; for example, next() after reading the
    // groups lands on the second group, "Nordjylland".
    static QStringList column(vak::DataSet& table, const QString& field) {
        QStringList values;
        for (table.first(); !table.eof(); table.next())
            values << table.fieldByName(field)->asString();
        table.first();
        return values;
    }

    coretest::ProgramFolder folder;
    std::unique_ptr<TVakDataModule> dm;
};

// No caption is given here, so the form's own title, "Storlokaliteter", is the one expected.
const QVariantMap WiderGroups = {{"filter", "grptype <> 3"}, {"showGroupType", true}};
// showGroupType is absent here, so the group-type chooser panel stays hidden in this variant.
const QVariantMap IbaSites = {{"filter", "grptype = 3"}, {"caption", "IBA-lokaliteter"}};

TEST_F(LocalityGroupForms, WiderGroupsWithTheChooserAndTheirMembers) {
    std::unique_ptr<TfrmLokGrp> form(open(WiderGroups));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Storlokaliteter"));
    EXPECT_TRUE(form->pnlGrp->isVisible());
    QStringList items;
    for (int i = 0; i < form->ComboBox1->count(); ++i)
        items << form->ComboBox1->itemText(i);
    EXPECT_EQ(items, QStringList({"Alle", "Lokalafdelinger", "Kommuner"}));
    EXPECT_EQ(column(*form->tblLokGrp, "navn"), QStringList({"København", "Nordjylland", "Tom gruppe"}));
    // The id and grptype fields stay in the table but are hidden from the grid.
    EXPECT_FALSE(form->tblLokGrp->fieldByName("id")->visible());
    EXPECT_FALSE(form->tblLokGrp->fieldByName("grptype")->visible());

    // Members follow the current group; a locality missing from the locality table has no name.
    form->tblLokGrp->next();
    // The column() call above rewound the groups to "København", so next() selects "Nordjylland",
    // whose links point to 102 and 999.
    EXPECT_EQ(column(*form->tblLokGrpLink, "loknr"), QStringList({"102", "999"}));
    EXPECT_EQ(column(*form->tblLokGrpLink, "Lok"), QStringList({"Skagen Gren", ""}));
    form->tblLokGrp->last();
    // The last group, "Tom gruppe", has no links.
    EXPECT_EQ(form->tblLokGrpLink->recordCount(), 0);

    // The chooser narrows to one type; "Alle" brings back every group but the IBA sites.
    QTest::keyClick(form->ComboBox1, Qt::Key_End);
    EXPECT_EQ(column(*form->tblLokGrp, "navn"), QStringList({"København", "Tom gruppe"}));
    QTest::keyClick(form->ComboBox1, Qt::Key_Home);
    EXPECT_EQ(column(*form->tblLokGrp, "navn"), QStringList({"København", "Nordjylland", "Tom gruppe"}));

    // A picture is only written when the variable names a folder. Without it the test ends after
    // its checks.
    const QString screens = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
    if (!screens.isEmpty())
        form->grab().save(QDir(screens).filePath(QStringLiteral("locality-groups.png")));
}

// Two forms open at the same time. Moving the wider form to its last group must not move the IBA
// form's current group, and each form keeps the row count of its own filter.
TEST_F(LocalityGroupForms, BothVariantsAtOnceKeepTheirOwnTables) {
    std::unique_ptr<TfrmLokGrp> wider(open(WiderGroups));
    std::unique_ptr<TfrmLokGrp> iba(open(IbaSites));
    EXPECT_EQ(iba->windowTitle(), QStringLiteral("IBA-lokaliteter"));
    EXPECT_FALSE(iba->pnlGrp->isVisible());
    EXPECT_EQ(column(*iba->tblLokGrp, "navn"), QStringList({"Skagen IBA"}));
    EXPECT_EQ(column(*iba->tblLokGrpLink, "Lok"), QStringList({"Skagen Gren"}));
    wider->tblLokGrp->last();
    EXPECT_EQ(iba->tblLokGrp->fieldByName("navn")->asString(), QStringLiteral("Skagen IBA"));
    EXPECT_EQ(wider->tblLokGrp->recordCount(), 3);
}

TEST_F(LocalityGroupForms, ClosingFreesTheWindowAndClosesItsTables) {
    // A QPointer is used because the form deletes itself on closing, so a plain pointer would
    // dangle.
    QPointer<TfrmLokGrp> form = open(IbaSites);
    vak::LocalTable* groups = form->tblLokGrp;
    QPointer<vak::LocalTable> watched(groups);
    QTest::mouseClick(form->BtnAfslut, Qt::LeftButton);
    // Either outcome passes: the table is already deleted with its form, or it is still there but
    // no longer active.
    EXPECT_TRUE(!watched || !watched->isActive());
    QTest::qWait(10);
    // Deletion is deferred, so posted DeferredDelete events are flushed before checking that the
    // window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

TEST_F(LocalityGroupForms, MigratingBirdListOnlyCloses) {
    QPointer<QWidget> window = TFormRegistry::instance().Create(QStringLiteral("TfrmIBA_Traek"), nullptr, {});
    auto* list = qobject_cast<TfrmIBA_Traek*>(window.data());
    ASSERT_NE(list, nullptr);
    list->show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("IBA - Trækfugle"));
    EXPECT_FALSE(list->Action1->isEnabled());
    EXPECT_FALSE(list->Action2->isEnabled());
    EXPECT_FALSE(list->Action3->isEnabled());
    // The close button is found by its text. If several buttons carry "&Afslut", the last one
    // found is used.
    QPushButton* close = nullptr;
    for (QPushButton* b : list->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("&Afslut"))
            close = b;
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

} // namespace
