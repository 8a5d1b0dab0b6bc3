// The entry set-up of the entry tables: field flags, the set-up applied from the settings file when
// a table opens, written back by SaveFieldSetup, and the tab-stop walk.
#include "core/datamodule/EntryFieldSetup.h"
#include "platform/db/MemTable.h"
#include "tests/core/EntryFixture.h"

#include <gtest/gtest.h>

using coretest::EntryFixture;

namespace {

class EntryFieldSetupTest : public ::testing::Test {
protected:
    void SetUp() override { dm = fixture.open(); }

    void setting(const char* section, const char* key, const char* value) {
        fixture.folder.writeSetting(QString::fromUtf8(section), QString::fromUtf8(key), QString::fromUtf8(value));
    }
    QString setting(const char* section, const char* key) const {
        return fixture.folder.readSetting(QString::fromUtf8(section), QString::fromUtf8(key), QStringLiteral("<none>"));
    }
    vak::Field* field(vak::DataSet* table, const char* name) const {
        return table->fieldByName(QString::fromUtf8(name));
    }
    // Closing and opening again makes the table apply the settings file's set-up once more.
    void reopen(vak::DataSet* table) {
        table->close();
        table->open();
    }

    EntryFixture fixture;
    std::unique_ptr<TVakDataModule> dm;
};

} // namespace

// The asserted values give FieldFlagTabStop 4 and FieldFlagSystem 1. Trace: 0 set TabStop gives 4,
// set System gives 5, clear TabStop gives 1. HasFlags(1, 5) is then false, so it needs every bit
// of the mask.
TEST(FieldFlags, SetAndTest) {
    int value = 0;
    SetFlags(value, FieldFlagTabStop, true);
    EXPECT_EQ(value, 4);
    SetFlags(value, FieldFlagSystem, true);
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(HasFlags(value, FieldFlagSystem | FieldFlagTabStop));
    SetFlags(value, FieldFlagTabStop, false);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(HasFlags(value, FieldFlagSystem | FieldFlagTabStop));

    vak::MemTable table;
    table.addFieldDef(QStringLiteral("A"), vak::FieldType::Integer);
    table.createTable();
    table.open();
    vak::Field& a = *table.field(0);
    // The tag starts at 17 (16|1); setting TabStop gives exactly 4 rather than 21, and clearing it
    // gives 0, so other bits of a field's tag do not survive SetFieldFlags.
    a.setTag(16 | FieldFlagSystem);
    SetFieldFlags(a, FieldFlagTabStop, true); // the whole tag becomes the mask
    EXPECT_EQ(a.tag(), FieldFlagTabStop);
    EXPECT_TRUE(FieldHasFlags(a, FieldFlagTabStop));
    SetFieldFlags(a, FieldFlagTabStop, false);
    EXPECT_EQ(a.tag(), 0);
}

// NextTabStopColumn returns the next tab-stop column after the selected one, wrapping to the
// start. Traces: "x.x.x" from 4 gives 0, and "..x.." from 4 gives 2. It returns the selected
// column when that is the only stop ("..x.." from 2), and -1 when there is no stop or no column.
TEST(NextTabStopColumn, Cases) {
    vak::MemTable table;
    for (const char* name : {"A", "B", "C", "D", "E"})
        table.addFieldDef(QString::fromUtf8(name), vak::FieldType::Integer);
    table.createTable();
    table.open();
    QList<vak::Field*> columns = table.fields();
    auto stops = [&](const QString& flags) {
        for (int i = 0; i < columns.size(); ++i)
            columns[i]->setTag(flags[i] == QLatin1Char('x') ? FieldFlagTabStop : FieldFlagSystem);
    };
    const struct {
        const char* stops; // x: tab stop
        int selected;
        int next;
    } cases[] = {
        {"xxxxx", 0, 1}, {"x.x.x", 0, 2},  {"x.x.x", 2, 4}, {"x.x.x", 4, 0}, {"..x..", 2, 2},
        {"..x..", 4, 2}, {".....", 1, -1}, {"....x", 4, 4}, {"x....", 3, 0},
    };
    for (const auto& c : cases) {
        stops(QString::fromUtf8(c.stops));
        EXPECT_EQ(NextTabStopColumn(columns, c.selected), c.next) << c.stops << " from " << c.selected;
    }
    EXPECT_EQ(NextTabStopColumn({}, 0), -1);
}

// With no settings, visible fields carry only TabStop, and the listed system fields carry
// System|TabStop and are hidden. ANTAL is required by default. KVALITET is hidden without being a
// system field.
TEST_F(EntryFieldSetupTest, AFieldWithoutSettings) {
    vak::LocalTable* obs = dm->tblFugleData;
    obs->open();
    for (const char* name : {"ARTNR", "SHORTCUT", "SEX", "NOTER", "ARTNAVN"}) {
        EXPECT_EQ(field(obs, name)->tag(), FieldFlagTabStop) << name;
        EXPECT_TRUE(field(obs, name)->visible()) << name;
        EXPECT_FALSE(field(obs, name)->required()) << name;
    }
    EXPECT_TRUE(field(obs, "ANTAL")->required());
    for (const char* name : {"OBSNR", "TURID", "USERID", "FUGLWEB_ID", "MARKERING", "YNGLEMIN", "YNGLEMAX"}) {
        EXPECT_EQ(field(obs, name)->tag(), FieldFlagSystem | FieldFlagTabStop) << name;
        EXPECT_FALSE(field(obs, name)->visible()) << name;
    }
    EXPECT_FALSE(field(obs, "KVALITET")->visible());
    EXPECT_EQ(field(obs, "KVALITET")->tag(), FieldFlagTabStop);

    vak::LocalTable* entry = dm->tblDataEntry;
    entry->open();
    // The same column name in the data-entry table keeps its own, visible set-up.
    EXPECT_TRUE(field(entry, "YNGLEMIN")->visible()) << "hidden for observations only";
    EXPECT_EQ(field(entry, "ID")->tag(), FieldFlagSystem | FieldFlagTabStop);
    EXPECT_EQ(field(entry, "LOKNR")->tag(), FieldFlagTabStop);

    vak::LocalTable* trips = dm->tblTurData;
    trips->open();
    for (const char* name : {"TURID", "SKYDAEKKE", "SIGTBARHED", "IFACE"})
        EXPECT_TRUE(FieldHasFlags(*field(trips, name), FieldFlagSystem)) << name;
    EXPECT_FALSE(FieldHasFlags(*field(trips, "LOKNR"), FieldFlagSystem));
}

// Plain keys apply to every table, while a table prefix such as TURDATA_ or FUGLEDATA_ picks one
// table. As asserted below, USERID and OBSNR stay optional and ANTAL stays required whatever
// Required says. TURID stays hidden despite Visible=1.
TEST_F(EntryFieldSetupTest, SettingsApplyWhenTheTablesOpen) {
    setting("Required", "USERID", "1");
    setting("Required", "OBSNR", "1");
    setting("Required", "ANTAL", "0");
    setting("Required", "NOTER", "1");
    setting("Visible", "TURDATA_NOTER", "0");
    setting("Visible", "FUGLEDATA_NOTER", "1");
    setting("Visible", "TURID", "1");
    setting("Visible", "MEDOBSER", "0");
    setting("TabStop", "LOKNR", "0");
    setting("Mask", "TIDFRA", "99:99");
    setting("Default", "MEDOBSER", "Ole");
    setting("DATAENTRY_Required", "ARTNR", "1");
    // The observations read Required ARTNR=0, while the data-entry table reads its own
    // DATAENTRY_Required section and becomes required.
    setting("Required", "ARTNR", "0");

    vak::LocalTable* trips = dm->tblTurData;
    vak::LocalTable* obs = dm->tblFugleData;
    vak::LocalTable* entry = dm->tblDataEntry;
    for (vak::DataSet* t :
         {static_cast<vak::DataSet*>(trips), static_cast<vak::DataSet*>(obs), static_cast<vak::DataSet*>(entry)})
        t->open();

    EXPECT_FALSE(field(obs, "USERID")->required());
    EXPECT_FALSE(field(obs, "OBSNR")->required());
    EXPECT_TRUE(field(obs, "ANTAL")->required());
    EXPECT_TRUE(field(obs, "NOTER")->required());
    EXPECT_TRUE(field(trips, "NOTER")->required());
    EXPECT_TRUE(field(obs, "NOTER")->visible());
    EXPECT_FALSE(field(trips, "NOTER")->visible());
    EXPECT_FALSE(field(trips, "TURID")->visible());
    EXPECT_FALSE(field(trips, "MEDOBSER")->visible());
    EXPECT_FALSE(FieldHasFlags(*field(trips, "LOKNR"), FieldFlagTabStop));
    EXPECT_EQ(field(trips, "TIDFRA")->editMask(), QStringLiteral("99:99"));
    EXPECT_EQ(field(trips, "TIDTIL")->editMask(), QStringLiteral("00:00")) << "no mask setting keeps the mask";
    EXPECT_EQ(field(trips, "MEDOBSER")->defaultExpression(), QStringLiteral("Ole"));
    EXPECT_FALSE(field(obs, "ARTNR")->required());
    EXPECT_TRUE(field(entry, "ARTNR")->required());

    // A mask set for the rest of the run survives the next opening.
    field(trips, "TIDTIL")->setEditMask(QStringLiteral("##:##"));
    // TIDTIL has no Mask setting, so reopening keeps the mask set during the run instead of going
    // back to 00:00.
    reopen(trips);
    EXPECT_EQ(field(trips, "TIDTIL")->editMask(), QStringLiteral("##:##"));
}

// Changes to visible, required, tab stop and default are saved for both tables and then read back
// by a second data module on the same folder. The asserts below show the written form: NOTER's
// visibility goes out under both table prefixes and no plain key. USERID's required flag is never
// written. An empty default is still written as an empty value.
TEST_F(EntryFieldSetupTest, SaveAndApplyRoundTrip) {
    vak::LocalTable* trips = dm->tblTurData;
    vak::LocalTable* obs = dm->tblFugleData;
    trips->open();
    obs->open();
    field(trips, "NOTER")->setVisible(false);
    field(trips, "MEDOBSER")->setRequired(true);
    field(trips, "MEDOBSER")->setDefaultExpression(QStringLiteral("Kim"));
    field(trips, "LOKNR")->setTag(0);
    field(obs, "USERID")->setRequired(true);
    field(obs, "SEX")->setDefaultExpression(QStringLiteral("M"));

    // One settings-file object serves both saves here and the data-entry save further down.
    vak::IniFile ini = dm->GetIniFile();
    dm->SaveFieldSetup(*obs, ini, QString());
    dm->SaveFieldSetup(*trips, ini, QString());
    EXPECT_EQ(setting("Visible", "TURDATA_NOTER"), QStringLiteral("0"));
    EXPECT_EQ(setting("Visible", "FUGLEDATA_NOTER"), QStringLiteral("1"));
    EXPECT_EQ(setting("Visible", "NOTER"), QStringLiteral("<none>"));
    EXPECT_EQ(setting("Required", "MEDOBSER"), QStringLiteral("1"));
    EXPECT_EQ(setting("Required", "USERID"), QStringLiteral("<none>")) << "never written";
    EXPECT_EQ(setting("TabStop", "LOKNR"), QStringLiteral("0"));
    EXPECT_EQ(setting("TabStop", "ARTNR"), QStringLiteral("1"));
    EXPECT_EQ(setting("Default", "MEDOBSER"), QStringLiteral("Kim"));
    EXPECT_EQ(setting("Default", "SEX"), QStringLiteral("M"));
    EXPECT_EQ(setting("Default", "ARTNR"), QString());

    // A second data module on the same folder starts from the settings the saves wrote.
    auto again = fixture.open();
    again->tblTurData->open();
    again->tblFugleData->open();
    EXPECT_FALSE(field(again->tblTurData, "NOTER")->visible());
    EXPECT_TRUE(field(again->tblFugleData, "NOTER")->visible());
    EXPECT_TRUE(field(again->tblTurData, "MEDOBSER")->required());
    EXPECT_EQ(field(again->tblTurData, "MEDOBSER")->defaultExpression(), QStringLiteral("Kim"));
    EXPECT_FALSE(FieldHasFlags(*field(again->tblTurData, "LOKNR"), FieldFlagTabStop));
    EXPECT_FALSE(field(again->tblFugleData, "USERID")->required());
    EXPECT_EQ(field(again->tblFugleData, "SEX")->defaultExpression(), QStringLiteral("M"));

    // The other tables take their own sections.
    vak::LocalTable* entry = again->tblDataEntry;
    entry->open();
    field(entry, "TIDFRA")->setVisible(false);
    field(entry, "TIDFRA")->setRequired(true);
    // The "dataentry" argument makes the save write DATAENTRY_ sections, so the plain Required
    // TIDFRA key written for the trips stays 0.
    again->SaveFieldSetup(*entry, ini, QStringLiteral("dataentry"));
    EXPECT_EQ(setting("DATAENTRY_Visible", "TIDFRA"), QStringLiteral("0"));
    EXPECT_EQ(setting("DATAENTRY_Required", "TIDFRA"), QStringLiteral("1"));
    EXPECT_EQ(setting("Required", "TIDFRA"), QStringLiteral("0")) << "the trips' own key";
    reopen(entry);
    EXPECT_FALSE(field(entry, "TIDFRA")->visible());
    EXPECT_TRUE(field(entry, "TIDFRA")->required());
}
