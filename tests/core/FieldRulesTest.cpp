// Field checks, save rules, the trip delete rule, last values and the small routines of the entry
// tables, on a real installation.
#include "core/FieldRules.h"
#include "core/VakError.h"
#include "platform/db/DataSetError.h"
#include "tests/core/EntryFixture.h"

#include <gtest/gtest.h>

using coretest::EntryFixture;

namespace {

// Maps a table word to a data module table. Any word not listed, not only "YNGLEPAR", returns
// tblYnglepar.
vak::LocalTable* tableOf(TVakDataModule& dm, const QString& word) {
    if (word == QStringLiteral("TURDATA"))
        return dm.tblTurData;
    if (word == QStringLiteral("FUGLEDATA"))
        return dm.tblFugleData;
    if (word == QStringLiteral("DATAENTRY"))
        return dm.tblDataEntry;
    if (word == QStringLiteral("YNGLEDATA"))
        return dm.tblYngleData;
    return dm.tblYnglepar;
}

void openEntryTables(TVakDataModule& dm) {
    // The casts give the initializer list one element type, so each table can be opened through
    // DataSet.
    for (vak::DataSet* t : {static_cast<vak::DataSet*>(dm.tblTurData), static_cast<vak::DataSet*>(dm.tblFugleData),
                            static_cast<vak::DataSet*>(dm.tblDataEntry), static_cast<vak::DataSet*>(dm.tblYngleData),
                            static_cast<vak::DataSet*>(dm.tblYnglepar)})
        t->open();
}

// Refused means an EVakError was thrown. Silent means a SilentAbort was thrown, usually after a
// message box whose text is recorded.
enum Outcome { Accepted, Refused, Silent };

struct CheckCase {
    const char* table;
    const char* field;
    const char* text;
    Outcome outcome;
    const char* message = ""; // the error's text, or the box shown before a silent refusal
    int answer = 0;           // the answer to a question (0: the first button)
};

const QString Hint = QStringLiteral(", Tryk F12 for at se tilladte værdier)");

// Each case sets one text in a new row. The DATO cases depend on the fixture clock: 16-06-2024 is
// in the future, while 31-12-1799 asks a question that must be answered. SEX is case-sensitive, so
// "m" is refused. The breeding adf check refuses TR and X, which FUGLEDATA accepts. SKYDAEKKE
// takes 0 to 8.
const CheckCase Cases[] = {
    {"FUGLEDATA", "ARTNR", "123", Accepted},
    {"FUGLEDATA", "ARTNR", "00123", Accepted},
    {"FUGLEDATA", "ARTNR", "123456", Accepted}, // looks up 12345
    {"FUGLEDATA", "ARTNR", "999", Refused,
     "Dette nummer/forkortelse findes ikke i databasen (999), Tryk F12 for at se tilladte værdier)"},
    {"FUGLEDATA", "SHORTCUT", "skarv", Accepted},
    {"FUGLEDATA", "SHORTCUT", "XYZ", Refused,
     "Dette nummer/forkortelse findes ikke i databasen, Tryk F12 for at se tilladte værdier)"},
    {"FUGLEDATA", "SEX", "M", Accepted},
    {"FUGLEDATA", "SEX", "-", Accepted},
    {"FUGLEDATA", "SEX", "m", Refused, "Kun -/M/F er gyldige værdier!"},
    {"FUGLEDATA", "ALDER", "AD", Accepted},
    {"FUGLEDATA", "ALDER", "ZZ", Refused, "Alderkoden er ikke gyldig! (ZZ)"},
    {"FUGLEDATA", "DRAGT", "SD", Accepted},
    {"FUGLEDATA", "DRAGT", "QQ", Refused, "Dragtkoden er ikke gyldig! (QQ)"},
    {"FUGLEDATA", "ADF", "TR", Accepted},
    {"FUGLEDATA", "ADF", "Q", Refused, "Adfærdskoden er ikke gyldig! (Q)"},
    {"DATAENTRY", "ARTNR", "4560", Accepted},
    {"DATAENTRY", "ARTNR", "77", Refused,
     "Dette nummer/forkortelse findes ikke i databasen (77), Tryk F12 for at se tilladte værdier)"},
    {"DATAENTRY", "SHORTCUT", "graand", Accepted},
    {"DATAENTRY", "SHORTCUT", "xyz", Refused,
     "Dette nummer/forkortelse findes ikke i databasen, Tryk F12 for at se tilladte værdier"},
    {"DATAENTRY", "SEX", "F", Accepted},
    {"DATAENTRY", "SEX", "X", Refused, "Kun -/M/F er gyldige værdier!"},
    {"DATAENTRY", "LOKNR", "999", Refused, "Lokalitetsnummeret er ikke gyldigt!"},
    {"DATAENTRY", "OBSER_KODE", "zzz", Refused,
     "Observatøren \"zzz\" findes ikke i databasen, Tryk F12 for at se tilladte værdier)"},
    {"DATAENTRY", "DATO", "16-06-2024", Silent, "Der er indtastet en fremtidig dato!!"},
    {"YNGLEDATA", "artnr", "4560", Accepted},
    {"YNGLEDATA", "artnr", "999", Refused,
     "Dette nummer/forkortelse findes ikke i databasen (999), Tryk F12 for at se tilladte værdier)"},
    {"YNGLEDATA", "shortcut", "humle", Accepted},
    {"YNGLEDATA", "adf", "-", Accepted},
    {"YNGLEDATA", "adf", "YF", Accepted},
    {"YNGLEDATA", "adf", "YZ", Accepted},
    {"YNGLEDATA", "adf", "TR", Refused, "Adfærdskoden er ikke gyldig! (TR)"},
    {"YNGLEDATA", "adf", "X", Refused, "Adfærdskoden er ikke gyldig! (X)"},
    {"YNGLEDATA", "adf", "Q", Refused, "Adfærdskoden er ikke gyldig! (Q)"},
    {"TURDATA", "LOKNR", "101", Accepted},
    {"TURDATA", "LOKNR", "999", Refused, "Lokalitetsnummeret er ikke gyldigt!"},
    {"TURDATA", "OBSER_KODE", "abc", Accepted},
    {"TURDATA", "OBSER_KODE", "zzz", Refused,
     "Observatøren \"zzz\" findes ikke i databasen, Tryk F12 for at se tilladte værdier)"},
    {"TURDATA", "OBSERID", "7", Accepted},
    {"TURDATA", "OBSERID", "8", Refused, "Observatøren findes ikke!"},
    {"TURDATA", "DATO", "15-06-2024", Accepted},
    {"TURDATA", "DATO", "16-06-2024", Silent, "Der er indtastet en fremtidig dato!!"},
    {"TURDATA", "DATO", "01-01-1800", Accepted},
    {"TURDATA", "DATO", "31-12-1799", Accepted, "", vak::mrYes},
    {"TURDATA", "DATO", "31-12-1799", Silent, "Der er indtastet en meget gammel dato. Skal der fortsættes alligevel?",
     vak::mrNo},
    {"TURDATA", "SKYDAEKKE", "8", Accepted},
    {"TURDATA", "SKYDAEKKE", "9", Refused,
     "9 er ikke en gyldig værdi for feltet 'SKYDAEKKE'. Tilladte værdier er 0 til 8"},
};

struct Result {
    Outcome outcome = Accepted;
    QString message;
};

// Sets the text in a new row of the case's table, the way a grid sets a typed value.
Result runCase(TVakDataModule& dm, vaktest::ScriptedPrompts& prompts, const CheckCase& c) {
    // Every case starts from a freshly appended row, and the cancel at the end discards it, so no
    // case sees another's values.
    vak::LocalTable* table = tableOf(dm, QString::fromUtf8(c.table));
    table->append();
    vak::Field* field = table->fieldByName(QString::fromUtf8(c.field));
    // The old value and the number of prompts are taken before setting. That way a refusal can be
    // checked to leave the field unchanged, and a question on an accepted value can be told from
    // one asked earlier.
    const QVariant old = field->value();
    const qsizetype asked = prompts.asked.size();
    // An answer of 0 queues nothing, so only the old-date questions get a scripted reply.
    if (c.answer)
        prompts.messageAnswers.enqueue(c.answer);
    Result result;
    try {
        field->setAsString(QString::fromUtf8(c.text));
    } catch (const EVakError& e) {
        result = {Refused, e.message()};
    } catch (const vak::SilentAbort&) {
        result = {Silent, prompts.lastText()};
    }
    // An accepted value can still have asked a question. Its text is kept, and the merge test
    // checks that none was asked.
    if (result.outcome == Accepted && prompts.asked.size() > asked)
        result.message = prompts.lastText();
    if (result.outcome != Accepted) {
        EXPECT_EQ(field->value(), old) << c.table << "." << c.field << " keeps its value";
    }
    // Clears answers left unused by a case, so they cannot answer a later case's question.
    prompts.messageAnswers.clear();
    table->cancel();
    return result;
}

// gtest creates a new fixture object for every test, so each test gets its own installation,
// seeded from scratch.
class FieldRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm = fixture.open();
        openEntryTables(*dm);
    }

    EntryFixture fixture;
    std::unique_ptr<TVakDataModule> dm;
};

} // namespace

// Checks every case's outcome. The message is compared only for refused and silent cases.
TEST_F(FieldRulesTest, FieldChecksAcceptAndRefuseWithTheirMessages) {
    for (const CheckCase& c : Cases) {
        const Result r = runCase(*dm, fixture.prompts, c);
        EXPECT_EQ(r.outcome, c.outcome) << c.table << "." << c.field << " = " << c.text;
        if (c.outcome != Accepted) {
            EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.table << "." << c.field << " = " << c.text;
        }
    }
}

// In merge mode only the species number (outside DATAENTRY) keeps refusing, and its message then
// has no F12 hint, for example "… (999)". The design-range case for SKYDAEKKE is left out of the
// accepted branch and is not checked further.
TEST_F(FieldRulesTest, MergeModeSkipsEveryCheckButTheSpeciesNumber) {
    dm->MergeMode = true;
    for (const CheckCase& c : Cases) {
        // Upper-casing the field name makes the lower-case YNGLEDATA field "artnr" count as a
        // species number too.
        const QString table = QString::fromUtf8(c.table), field = QString::fromUtf8(c.field).toUpper();
        const bool speciesNumber = field == QStringLiteral("ARTNR") && table != QStringLiteral("DATAENTRY");
        const bool design = field == QStringLiteral("SKYDAEKKE");
        const Result r = runCase(*dm, fixture.prompts, c);
        if (c.outcome == Accepted || (!speciesNumber && !design)) {
            EXPECT_EQ(r.outcome, Accepted) << c.table << "." << c.field << " = " << c.text;
            EXPECT_TRUE(r.message.isEmpty()) << "no question in merge mode: " << c.text;
        } else if (speciesNumber) {
            EXPECT_EQ(r.outcome, Refused) << c.text;
            EXPECT_EQ(
                r.message,
                QStringLiteral("Dette nummer/forkortelse findes ikke i databasen (%1)").arg(QString::fromUtf8(c.text)));
        }
    }
}

// In conversion mode every DATO case is accepted, including the future date and the declined old
// date. All other cases keep their usual outcome. Messages are not compared.
TEST_F(FieldRulesTest, ConversionModeSkipsOnlyTheDateCheckAmongTheFieldChecks) {
    dm->SetConversionMode(true);
    for (const CheckCase& c : Cases) {
        const bool date = QString::fromUtf8(c.field) == QStringLiteral("DATO");
        const Result r = runCase(*dm, fixture.prompts, c);
        EXPECT_EQ(r.outcome, date ? Accepted : c.outcome) << c.table << "." << c.field << " = " << c.text;
    }
}

// Setting a species number fills SHORTCUT and keeps the number as typed, "4560" not "04560". A
// shortcut in lower case, or surrounded by spaces, finds the padded number. An observer code fills
// OBSERID.
TEST_F(FieldRulesTest, SpeciesChecksFillTheOtherSpeciesField) {
    dm->tblFugleData->append();
    dm->tblFugleData->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("4560"));
    EXPECT_EQ(dm->tblFugleData->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("4560"));
    EXPECT_EQ(dm->tblFugleData->fieldByName(QStringLiteral("SHORTCUT"))->asString(), QStringLiteral("GRAAND"));
    dm->tblFugleData->fieldByName(QStringLiteral("SHORTCUT"))->setAsString(QStringLiteral("skarv"));
    EXPECT_EQ(dm->tblFugleData->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00123"));
    dm->tblFugleData->cancel();

    dm->tblDataEntry->append();
    dm->tblDataEntry->fieldByName(QStringLiteral("SHORTCUT"))->setAsString(QStringLiteral(" humle "));
    EXPECT_EQ(dm->tblDataEntry->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("12345"));
    dm->tblDataEntry->cancel();

    dm->tblTurData->append();
    dm->tblTurData->fieldByName(QStringLiteral("OBSER_KODE"))->setAsString(QStringLiteral("abc"));
    EXPECT_EQ(dm->tblTurData->fieldByName(QStringLiteral("OBSERID"))->asInteger(), 7);
    dm->tblTurData->cancel();
}

// Setting fulllist to 1 asks for confirmation, and answering No puts it back to 0. The second
// setting has no answer queued and keeps 1.
TEST_F(FieldRulesTest, FullListNeedsConfirmation) {
    dm->tblTurData->first();
    dm->tblTurData->edit();
    vak::Field* fullList = dm->tblTurData->fieldByName(QStringLiteral("fulllist"));
    fixture.prompts.messageAnswers.enqueue(vak::mrNo);
    fullList->setValue(1);
    EXPECT_EQ(fixture.prompts.lastText(), QStringLiteral("Det angives at alle arter er talt. Er det korrekt?"));
    EXPECT_EQ(fullList->asInteger(), 0);
    fullList->setValue(1);
    EXPECT_EQ(fullList->asInteger(), 1);
    dm->tblTurData->cancel();
}

// ---------------------------------------------------------------- save rules

namespace {

struct PostResult {
    bool posted = false;
    QString warning;
};

// Only SilentAbort is caught; any other exception reaches the test. The warning is filled only if
// a prompt was recorded during this post.
PostResult post(vak::DataSet& table, vaktest::ScriptedPrompts& prompts) {
    const qsizetype asked = prompts.asked.size();
    try {
        table.post();
        return {true, {}};
    } catch (const vak::SilentAbort&) {
        // A refused post must leave the row editable, so the test can correct a field and post
        // again.
        EXPECT_TRUE(table.isEditing()) << "a refused row stays in edit";
        return {false, prompts.asked.size() > asked ? prompts.lastText() : QString()};
    }
}

void set(vak::DataSet& table, const char* field, const QVariant& value) {
    table.fieldByName(QString::fromUtf8(field))->setValue(value);
}

} // namespace

// The first trip is made current so the new observation belongs to it. The rules are checked one
// by one: a negative count refused with a Warning dialog, a double quote in NOTER refused, and a
// typed USERID of 1 replaced by the owner's 4242. MARKERING is stored as an empty string rather
// than NULL.
TEST_F(FieldRulesTest, ObservationSaveRules) {
    vak::LocalTable& obs = *dm->tblFugleData;
    dm->tblTurData->first();
    obs.append();
    set(obs, "ARTNR", QStringLiteral("12345"));
    set(obs, "ANTAL", -1);
    PostResult r = post(obs, fixture.prompts);
    EXPECT_FALSE(r.posted);
    EXPECT_EQ(r.warning, QStringLiteral("Der må ikke indtastes et negativt antal!"));
    EXPECT_EQ(fixture.prompts.asked.last().type, vak::DialogType::Warning);
    set(obs, "ANTAL", 4);
    set(obs, "NOTER", QStringLiteral("sagde \"hej\""));
    r = post(obs, fixture.prompts);
    EXPECT_EQ(r.warning, QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (\")"));
    set(obs, "NOTER", QStringLiteral("fin"));
    set(obs, "USERID", 1);
    ASSERT_TRUE(post(obs, fixture.prompts).posted);
    EXPECT_EQ(obs.fieldByName(QStringLiteral("USERID"))->asInteger(), EntryFixture::OwnerId);
    EXPECT_EQ(obs.fieldByName(QStringLiteral("MARKERING"))->asString(), QString());
    EXPECT_FALSE(obs.fieldByName(QStringLiteral("MARKERING"))->isNull());
    EXPECT_EQ(fixture.count(QStringLiteral("fugledata_Data"),
                            QStringLiteral("ARTNR = '12345' AND USERID = %1").arg(EntryFixture::OwnerId)),
              1);
}

// In a merge the negative count is accepted and the typed USERID of 99 is kept. In conversion mode
// the negative count is also accepted, but the owner id replaces 99 and MARKERING becomes "KONV".
TEST_F(FieldRulesTest, ObservationsKeepTheirOwnerIdOnlyInAMerge) {
    vak::LocalTable& obs = *dm->tblFugleData;
    dm->tblTurData->first();
    dm->MergeMode = true;
    obs.append();
    set(obs, "ARTNR", QStringLiteral("12345"));
    set(obs, "ANTAL", -2);
    set(obs, "USERID", 99);
    ASSERT_TRUE(post(obs, fixture.prompts).posted);
    EXPECT_EQ(obs.fieldByName(QStringLiteral("USERID"))->asInteger(), 99);

    dm->MergeMode = false;
    dm->SetConversionMode(true);
    obs.append();
    set(obs, "ARTNR", QStringLiteral("04560"));
    set(obs, "TID", QStringLiteral("10:00"));
    set(obs, "ANTAL", -3);
    set(obs, "USERID", 99);
    ASSERT_TRUE(post(obs, fixture.prompts).posted);
    EXPECT_EQ(obs.fieldByName(QStringLiteral("USERID"))->asInteger(), EntryFixture::OwnerId);
    EXPECT_EQ(obs.fieldByName(QStringLiteral("MARKERING"))->asString(), QStringLiteral("KONV"));
}

TEST_F(FieldRulesTest, ClosingATablePostsTheRowInEditOrInsert) {
    vak::LocalTable& obs = *dm->tblFugleData;
    dm->tblTurData->first();
    // Counts stored observation rows that match a raw SQL condition.
    const auto rows = [&](const char* condition) {
        return fixture.count(QStringLiteral("fugledata_Data"), QString::fromUtf8(condition));
    };
    // A row written in a merge keeps another owner id.
    dm->MergeMode = true;
    obs.append();
    set(obs, "ARTNR", QStringLiteral("12345"));
    set(obs, "TID", QStringLiteral("11:11"));
    set(obs, "ANTAL", 5);
    set(obs, "USERID", 99);
    ASSERT_TRUE(post(obs, fixture.prompts).posted);
    dm->MergeMode = false;
    // Confirms the merge row is stored with 99 before closing rewrites it.
    ASSERT_EQ(rows("ANTAL = 5 AND USERID = 99"), 1);

    // In edit without a change: posted all the same, so the save rules give it the owner id.
    obs.edit();
    // Closing the table posts the unchanged row. With MergeMode now false, the save rules set the
    // owner id, so the row with 99 disappears and one with 4242 appears.
    obs.close();
    EXPECT_FALSE(obs.isActive());
    EXPECT_EQ(rows("ANTAL = 5 AND USERID = 99"), 0);
    EXPECT_EQ(rows(qPrintable(QStringLiteral("ANTAL = 5 AND USERID = %1").arg(EntryFixture::OwnerId))), 1);

    // A refused row keeps the table open, in edit.
    obs.open();
    ASSERT_TRUE(obs.locate(QStringLiteral("ANTAL"), 5));
    obs.edit();
    set(obs, "ANTAL", -1);
    // The refused post makes close() throw SilentAbort, and the table stays open and in edit. The
    // cancel discards the bad count.
    EXPECT_THROW(obs.close(), vak::SilentAbort);
    EXPECT_EQ(fixture.prompts.lastText(), QStringLiteral("Der må ikke indtastes et negativt antal!"));
    EXPECT_TRUE(obs.isActive());
    EXPECT_TRUE(obs.isEditing());
    obs.cancel();

    // A typed new row is stored; a new row nobody typed into is dropped without a question.
    const int before = rows("1=1");
    obs.append();
    set(obs, "ARTNR", QStringLiteral("04560"));
    set(obs, "TID", QStringLiteral("12:12"));
    set(obs, "ANTAL", 7);
    obs.close();
    EXPECT_EQ(rows("1=1"), before + 1);
    EXPECT_EQ(rows("ARTNR = '04560' AND ANTAL = 7"), 1);
    obs.open();
    const qsizetype asked = fixture.prompts.asked.size();
    // An append with nothing typed. Closing adds no row and records no prompt.
    obs.append();
    obs.close();
    EXPECT_EQ(rows("1=1"), before + 1);
    EXPECT_EQ(fixture.prompts.asked.size(), asked);
}

// Each typed TIDFRA is posted in conversion mode and then in normal mode, with the same result.
// Trace "830": it normalises to "83:00", which is not a valid time, so the warning quotes "830".
// An empty text becomes "00:00" and is accepted.
TEST_F(FieldRulesTest, TripTimesAreCompletedOrRefused) {
    const struct {
        const char* typed;
        const char* stored; // nullptr: refused
    } cases[] = {
        {"8", "08:00"},    {"163", "16:30"},  {"", "00:00"},      {"12", "12:00"},  {"16:30", "16:30"},
        {"830", nullptr},  {"1630", "16:30"}, {"25:00", nullptr}, {"7:5", nullptr}, {"99", nullptr},
        {"2430", nullptr}, {"8:30", "08:30"}, {"0 9", "09:00"},
    };
    vak::LocalTable& trips = *dm->tblTurData;
    trips.first();
    // The conversion of older files stores its trips through the same rule.
    for (const bool conversion : {true, false})
        for (const auto& c : cases) {
            dm->SetConversionMode(conversion);
            trips.edit();
            set(trips, "TIDFRA", QString::fromUtf8(c.typed));
            const PostResult r = post(trips, fixture.prompts);
            EXPECT_EQ(r.posted, c.stored != nullptr) << c.typed;
            if (c.stored) {
                EXPECT_EQ(trips.fieldByName(QStringLiteral("TIDFRA"))->asString(), QString::fromUtf8(c.stored))
                    << c.typed;
            } else {
                EXPECT_EQ(r.warning, QStringLiteral("Tidspunktet \"%1\" i feltet TIDFRA er ikke et gyldigt klokkeslæt. "
                                                    "Angiv tiden som tt:mm, f.eks. 08:30.")
                                         .arg(QString::fromUtf8(c.typed)));
                // Refused rows are cancelled so the next case starts its own edit.
                trips.cancel();
            }
        }
    // The last case, "0 9", is stored as "09:00", and it is stored on trip 1, the trip made
    // current above.
    EXPECT_EQ(fixture.count(QStringLiteral("turdata_Data"), QStringLiteral("TURID = 1 AND TIDFRA = '09:00'")), 1);

    trips.edit();
    set(trips, "NOTER", QStringLiteral("\""));
    EXPECT_EQ(post(trips, fixture.prompts).warning,
              QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (\")"));
    trips.cancel();
}

// Each DATAENTRY row gets its own DATO, the first field of the unique index. Days 1 to 6 are used
// in the first pass and 10 to 15 in the merge pass, so saved rows never clash. The same four
// refusals must appear with and without merge mode.
TEST_F(FieldRulesTest, OneLineEntrySaveRulesRunAlsoInMerges) {
    vak::LocalTable& entry = *dm->tblDataEntry;
    const struct {
        int min, max;
        const char* behaviour;
        int count;
        const char* warning; // nullptr: saved
    } cases[] = {
        {3, 2, "YF", 0, "Minimums-antal for ynglepar må ikke overstige maximums-antal"},
        {2, 2, "R", 0, "Der skal benyttes adfærdskode med ynglepar/ynglefugle, når antal ynglepar er angivet"},
        {2, 3, "YF", 5, nullptr},
        {2, 3, "YP", 5, "Når adfærdskode med ynglepar (YP) benyttes, skal antal være 0"},
        {1, 1, "YP", 0, nullptr},
        {0, 0, "R", 7, nullptr},
    };
    for (bool merge : {false, true}) {
        dm->MergeMode = merge;
        int day = merge ? 10 : 1;
        for (const auto& c : cases) {
            entry.append();
            set(entry, "DATO", QDate(2024, 1, day++));
            set(entry, "LOKNR", 101);
            set(entry, "OBSERID", 7);
            set(entry, "OBSER_KODE", QStringLiteral("ABC"));
            set(entry, "ARTNR", QStringLiteral("00123"));
            set(entry, "YNGLEMIN", c.min);
            set(entry, "YNGLEMAX", c.max);
            set(entry, "ADF", QString::fromUtf8(c.behaviour));
            set(entry, "ANTAL", c.count);
            const PostResult r = post(entry, fixture.prompts);
            EXPECT_EQ(r.posted, c.warning == nullptr) << c.behaviour << c.min << c.max;
            // A refused row is cancelled. day has already advanced, so the next row still gets a
            // new date.
            if (c.warning) {
                EXPECT_EQ(r.warning, QString::fromUtf8(c.warning));
                entry.cancel();
            }
        }
    }
}

TEST_F(FieldRulesTest, BreedingSaveRules) {
    // Both breeding tables follow the same rules: a minimum above the maximum is refused, and so
    // is a quote in the notes. Once saved, userid holds the owner id. Only ynglepar needs loknr
    // set.
    for (vak::LocalTable* table : {dm->tblYngleData, dm->tblYnglepar}) {
        dm->tblTurData->first();
        table->append();
        set(*table, "artnr", QStringLiteral("00123"));
        set(*table, "ypmin", 3);
        set(*table, "ypmax", 1);
        if (table == dm->tblYnglepar)
            set(*table, "loknr", 101);
        EXPECT_EQ(post(*table, fixture.prompts).warning,
                  QStringLiteral("Minimums-antal for ynglepar må ikke overstige maximums-antal"));
        set(*table, "ypmax", 4);
        set(*table, "noter", QStringLiteral("a\"b"));
        EXPECT_EQ(post(*table, fixture.prompts).warning,
                  QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (\")"));
        set(*table, "noter", QStringLiteral("ab"));
        ASSERT_TRUE(post(*table, fixture.prompts).posted) << table->objectName().toStdString();
        EXPECT_EQ(table->fieldByName(QStringLiteral("userid"))->asInteger(), EntryFixture::OwnerId);
    }
}

// ---------------------------------------------------------------- deleting a trip

namespace {

// Answers like ScriptedPrompts, and runs an action when the question is asked.
class PromptsWithAction : public vaktest::ScriptedPrompts {
public:
    // An optional callback, run before the scripted answer is taken.
    std::function<void()> onQuestion;
    // Runs onQuestion, if set, and then answers like ScriptedPrompts.
    int messageDlg(const QString& text, vak::DialogType type, int buttons, int helpContext = 0) override {
        if (onQuestion)
            onQuestion();
        return ScriptedPrompts::messageDlg(text, type, buttons, helpContext);
    }
};

} // namespace

TEST_F(FieldRulesTest, DeletingATripTakesItsObservationsAndBreedingRecords) {
    vak::LocalTable& trips = *dm->tblTurData;
    ASSERT_TRUE(trips.locate(QStringLiteral("TURID"), 1));
    ASSERT_EQ(dm->tblFugleData->recordCount(), 2);

    // Cancel at the question throws SilentAbort, and all tables keep every row: 2 trips, 3
    // observations and 1 breeding record.
    fixture.prompts.messageAnswers.enqueue(vak::mrCancel);
    EXPECT_THROW(trips.deleteRecord(), vak::SilentAbort);
    EXPECT_EQ(fixture.prompts.lastText(),
              QStringLiteral("Skal alle observationer, der tilhører denne optælling slettes?"));
    EXPECT_EQ(fixture.prompts.asked.last().buttons, vak::mbOKCancel);
    EXPECT_EQ(fixture.count(QStringLiteral("turdata_Data")), 2);
    EXPECT_EQ(fixture.count(QStringLiteral("fugledata_Data")), 3);
    EXPECT_EQ(fixture.count(QStringLiteral("yngledata_Data")), 1);

    // An observation being typed is saved before the trip's rows go.
    dm->tblFugleData->first();
    // ANTAL is changed in an observation of trip 1 that is still in edit. The delete must post it
    // first, ending in Browse, and then remove all trip 1 rows.
    dm->tblFugleData->edit();
    dm->tblFugleData->fieldByName(QStringLiteral("ANTAL"))->setValue(99);
    fixture.prompts.messageAnswers.enqueue(vak::mrOk);
    trips.deleteRecord();
    EXPECT_EQ(dm->tblFugleData->state(), vak::DataSetState::Browse);
    EXPECT_EQ(fixture.count(QStringLiteral("turdata_Data")), 1);
    EXPECT_EQ(fixture.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 1")), 0);
    EXPECT_EQ(fixture.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 2")), 1);
    EXPECT_EQ(fixture.count(QStringLiteral("yngledata_Data")), 0);
    // Afterwards trip 2 is current, and the detail table shows only its one observation.
    EXPECT_EQ(trips.recordCount(), 1);
    EXPECT_EQ(trips.fieldByName(QStringLiteral("TURID"))->asInteger(), 2);
    EXPECT_EQ(dm->tblFugleData->recordCount(), 1);

    // A trip with nothing of its own goes without a question.
    const qsizetype asked = fixture.prompts.asked.size();
    dm->tblFugleData->first();
    fixture.prompts.messageAnswers.enqueue(vak::mrOk);
    trips.deleteRecord();
    // Exactly one prompt is recorded, and the queued OK answers it.
    EXPECT_EQ(fixture.prompts.asked.size(), asked + 1);
    EXPECT_EQ(fixture.count(QStringLiteral("turdata_Data")), 0);
}

TEST(FieldRulesDelete, AFailedDeleteLeavesTheTripWithAllItsRows) {
    EntryFixture fixture;
    PromptsWithAction prompts; // installed over the fixture's
    // The clock is copied so the installed prompts run with the same date as the fixture's.
    prompts.clock = fixture.prompts.clock;
    auto dm = fixture.start();
    dm->tblTurData->open();
    ASSERT_TRUE(dm->tblTurData->locate(QStringLiteral("TURID"), 1));
    // While the user answers, the breeding table goes away: its delete fails after the observations'.
    prompts.onQuestion = [&] { dm->LocalDatabase.exec(QStringLiteral("DROP TABLE \"yngledata_Data\"")); };
    EXPECT_THROW(dm->tblTurData->deleteRecord(), vak::DbError);
    EXPECT_EQ(fixture.count(QStringLiteral("turdata_Data")), 2);
    EXPECT_EQ(fixture.count(QStringLiteral("fugledata_Data"), QStringLiteral("TURID = 1")), 2);
    EXPECT_EQ(dm->tblTurData->recordCount(), 2);
}

// ---------------------------------------------------------------- last values, defaults, routines

TEST_F(FieldRulesTest, LastValuesFollowEditsAndPosts) {
    vak::LocalTable& trips = *dm->tblTurData;
    // Last values are looked up by field position, not by name.
    const int lokIndex = trips.fieldByName(QStringLiteral("LOKNR"))->index();
    // Right after opening, no last value is stored, so the result is an invalid QVariant.
    EXPECT_FALSE(dm->GetLastValue(QStringLiteral("turdata_Data"), lokIndex).isValid()) << "all null after opening";
    ASSERT_TRUE(trips.locate(QStringLiteral("TURID"), 2));
    trips.edit();
    // The table name is matched without regard to case, and with or without the "_Data" suffix.
    // Beginning the edit records the current 102, and the post records 103.
    EXPECT_EQ(dm->GetLastValue(QStringLiteral("TURDATA_Data"), lokIndex).toInt(), 102);
    set(trips, "LOKNR", 103);
    ASSERT_TRUE(post(trips, fixture.prompts).posted);
    EXPECT_EQ(dm->GetLastValue(QStringLiteral("turdata"), lokIndex).toInt(), 103);
    // Another table, or a position past the last field, gives an invalid value.
    EXPECT_FALSE(dm->GetLastValue(QStringLiteral("LOKALITETDATA"), lokIndex).isValid());
    EXPECT_FALSE(dm->GetLastValue(QStringLiteral("turdata"), 999).isValid());

    vak::LocalTable& breeding = *dm->tblYngleData;
    trips.locate(QStringLiteral("TURID"), 1);
    breeding.first();
    breeding.edit(); // remembered after the edit begins
    const int adfIndex = breeding.fieldByName(QStringLiteral("adf"))->index();
    EXPECT_EQ(dm->GetLastValue(QStringLiteral("yngledata_Data"), adfIndex).toString(), QStringLiteral("YP"));
    breeding.cancel();
}

// A new observation's HEMMELIG starts false and is displayed as "Nej".
TEST_F(FieldRulesTest, NewRowsStartWithTheDefaultExpressions) {
    dm->tblFugleData->append();
    EXPECT_EQ(dm->tblFugleData->fieldByName(QStringLiteral("HEMMELIG"))->displayText(), QStringLiteral("Nej"));
    EXPECT_FALSE(dm->tblFugleData->fieldByName(QStringLiteral("HEMMELIG"))->asBoolean());
    dm->tblFugleData->cancel();

    // The "Default" section supplies the trip's observer code, and "DATAENTRY_Default" supplies
    // values for data-entry rows; "j" reads as true. The tables are closed and reopened because
    // the defaults are read when a table opens.
    fixture.folder.writeSetting(QStringLiteral("Default"), QStringLiteral("OBSER_KODE"), QStringLiteral("abc"));
    fixture.folder.writeSetting(QStringLiteral("DATAENTRY_Default"), QStringLiteral("HEMMELIG"), QStringLiteral("j"));
    fixture.folder.writeSetting(QStringLiteral("DATAENTRY_Default"), QStringLiteral("SEX"), QStringLiteral("M"));
    dm->tblTurData->close();
    dm->tblTurData->open();
    dm->tblDataEntry->close();
    dm->tblDataEntry->open();
    dm->tblTurData->append();
    EXPECT_EQ(dm->tblTurData->fieldByName(QStringLiteral("OBSER_KODE"))->asString(), QStringLiteral("abc"));
    EXPECT_EQ(dm->tblTurData->fieldByName(QStringLiteral("OBSERID"))->asInteger(), 7) << "set through its check";
    dm->tblTurData->cancel();
    dm->tblDataEntry->append();
    EXPECT_TRUE(dm->tblDataEntry->fieldByName(QStringLiteral("HEMMELIG"))->asBoolean());
    EXPECT_EQ(dm->tblDataEntry->fieldByName(QStringLiteral("SEX"))->asString(), QStringLiteral("M"));
    dm->tblDataEntry->cancel();
}

TEST_F(FieldRulesTest, SortIndexChoosesTheIndexes) {
    // Before any SORTINDEX setting, trips and data entry use the primary index, and observations
    // and breeding records use their trip indexes.
    EXPECT_EQ(dm->tblTurData->indexName(), QString());
    EXPECT_EQ(dm->tblFugleData->indexName(), QStringLiteral("TUR"));
    EXPECT_EQ(dm->tblYngleData->indexName(), QStringLiteral("tur"));
    EXPECT_EQ(dm->tblDataEntry->indexName(), QString());

    // A SORTINDEX setting under DATAENTRY switches trips, observations and data entry to
    // UNIK-INDEX, and breeding records to "art". It applies only once the tables are reopened.
    fixture.folder.writeSetting(QStringLiteral("DATAENTRY"), QStringLiteral("SORTINDEX"), QStringLiteral("UNIK-INDEX"));
    dm->CloseAllDataSets();
    openEntryTables(*dm);
    EXPECT_EQ(dm->tblTurData->indexName(), QStringLiteral("UNIK-INDEX"));
    EXPECT_EQ(dm->tblFugleData->indexName(), QStringLiteral("UNIK-INDEX"));
    EXPECT_EQ(dm->tblYngleData->indexName(), QStringLiteral("art"));
    EXPECT_EQ(dm->tblDataEntry->indexName(), QStringLiteral("UNIK-INDEX"));
    // Trips in date order; the observations stay the details of the current trip.
    dm->tblTurData->first();
    EXPECT_EQ(dm->tblTurData->fieldByName(QStringLiteral("TURID"))->asInteger(), 2);
    EXPECT_EQ(dm->tblFugleData->recordCount(), 1);
}

TEST_F(FieldRulesTest, FieldDesign) {
    vak::LocalTable& trips = *dm->tblTurData;
    EXPECT_EQ(trips.fieldByName(QStringLiteral("DATO"))->editMask(), QStringLiteral("99/99/9999"));
    EXPECT_EQ(trips.fieldByName(QStringLiteral("TIDFRA"))->editMask(), QStringLiteral("00:00"));
    EXPECT_EQ(trips.fieldByName(QStringLiteral("OBSER_KODE"))->displayLabel(), QStringLiteral("OBSERKODE"));
    EXPECT_EQ(trips.fieldByName(QStringLiteral("fulllist"))->displayLabel(), QStringLiteral("Alle arter"));
    trips.locate(QStringLiteral("TURID"), 1);
    // Loknavn, METODENAVN and ARTNAVN are filled from the master tables: locality 101, method 1
    // and species 00123.
    EXPECT_EQ(trips.fieldByName(QStringLiteral("Loknavn"))->asString(), QStringLiteral("Amager Fælled"));
    EXPECT_EQ(trips.fieldByName(QStringLiteral("METODENAVN"))->asString(), QStringLiteral("Standard"));
    vak::LocalTable& obs = *dm->tblFugleData;
    EXPECT_EQ(obs.fieldByName(QStringLiteral("SEX"))->displayLabel(), QStringLiteral("KØN"));
    EXPECT_EQ(obs.fieldByName(QStringLiteral("ADF"))->editMask(), QStringLiteral(">cccccccccc"));
    EXPECT_EQ(obs.fieldByName(QStringLiteral("TID2"))->displayLabel(), QStringLiteral("TIDTIL"));
    EXPECT_EQ(obs.fieldByName(QStringLiteral("ARTNAVN"))->asString(), QStringLiteral("Skarv"));
    EXPECT_FALSE(obs.fieldByName(QStringLiteral("USERID"))->required());
    EXPECT_TRUE(obs.fieldByName(QStringLiteral("ANTAL"))->required());

    // The entry set-up decides the required flags; a merge leaves the flags as they are, so tables
    // first opened by a merge have their design's.
    EXPECT_FALSE(trips.fieldByName(QStringLiteral("DATO"))->required());
    // A second data module on the same installation, opened in merge mode, so its tables start
    // from the design's required flags.
    auto merging = fixture.open();
    merging->MergeMode = true;
    openEntryTables(*merging);
    EXPECT_TRUE(merging->tblTurData->fieldByName(QStringLiteral("DATO"))->required());
    EXPECT_TRUE(merging->tblYngleData->fieldByName(QStringLiteral("YHEMMELIG"))->required());
    EXPECT_FALSE(merging->tblFugleData->fieldByName(QStringLiteral("USERID"))->required());
    merging->CloseAllDataSets();
    merging->MergeMode = false;
    // A normal open clears the required flags. A later merge open in the same data module keeps
    // them cleared, so DATO is no longer required.
    openEntryTables(*merging);
    merging->CloseAllDataSets();
    merging->MergeMode = true;
    openEntryTables(*merging);
    EXPECT_FALSE(merging->tblTurData->fieldByName(QStringLiteral("DATO"))->required());
}

// The cases show how NormalizeTime works. Spaces and colons are dropped, then one digit becomes
// "0d:00", two digits "dd:00", and three digits "dd:d0", without validation ("830" gives "83:00",
// "9:1:5" gives "91:50"). Four digits become "dd:dd" only when they form a valid time, otherwise
// they come back unchanged ("2400", "1260"). Five digits and texts with letters are returned as
// given.
TEST(FieldRulesRoutines, NormalizeTime) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"163", "16:30"},  {"8", "08:00"},    {"830", "83:00"},   {"1630", "16:30"},  {"", "00:00"},
        {"12", "12:00"},   {"1:2", "12:00"},  {" 8 ", "08:00"},   {"16:30", "16:30"}, {"9:1:5", "91:50"},
        {"0000", "00:00"}, {"2359", "23:59"}, {"2400", "2400"},   {"1260", "1260"},   {"16 30", "16:30"},
        {"8:30", "08:30"}, {"8:75", "87:50"}, {"12345", "12345"}, {"ab12", "ab12"},   {"0930", "09:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVakDataModule::NormalizeTime(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
    // IsValidTime wants exactly two-digit hours below 24, a colon, and two-digit minutes below 60.
    // So "8:30" and "1630" fail.
    for (const char* valid : {"00:00", "08:30", "23:59"})
        EXPECT_TRUE(TFieldRules::IsValidTime(QString::fromUtf8(valid))) << valid;
    for (const char* invalid : {"83:00", "24:00", "12:60", "1630", "8:30", "", "ab:cd"})
        EXPECT_FALSE(TFieldRules::IsValidTime(QString::fromUtf8(invalid))) << invalid;
}

TEST_F(FieldRulesTest, TripDateRangeAndCodeNumbers) {
    QDate first, last;
    dm->GetTripDateRange(first, last);
    EXPECT_EQ(first, QDate(2023, 7, 4));
    EXPECT_EQ(last, QDate(2024, 5, 1));
    // With no trips left, both ends of the range fall back to the clock's date.
    dm->LocalDatabase.exec(QStringLiteral("DELETE FROM \"turdata_Data\""));
    dm->GetTripDateRange(first, last);
    EXPECT_EQ(first, QDate(2024, 6, 15));
    EXPECT_EQ(last, QDate(2024, 6, 15));

    // The table name is matched without regard to case. The unknown code "nej" gives 1, the same
    // number the seed gives to "-".
    EXPECT_EQ(dm->GetCodeNumber(QStringLiteral("adf"), QStringLiteral("YP")), 90);
    EXPECT_EQ(dm->GetCodeNumber(QStringLiteral("ALDER"), QStringLiteral("AD")), 2);
    EXPECT_EQ(dm->GetCodeNumber(QStringLiteral("DRAGT"), QStringLiteral("nej")), 1);

    QString number, shortcut;
    // FindSpecies accepts a shortcut and fills in the number. A number that is not in ARTDATA
    // returns false.
    EXPECT_TRUE(dm->FindSpecies(QStringLiteral("HUMLE"), number, shortcut));
    EXPECT_EQ(number, QStringLiteral("12345"));
    EXPECT_FALSE(dm->FindSpecies(QStringLiteral("00999"), number, shortcut));
}
