// The synchronisation of localities, observers, species, code tables and locality groups against a
// central test database.
#include "exchange/sync/MasterDataSync.h"
#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/IniFile.h"
#include "tests/exchange/sync/SyncFixture.h"

#include <QFileInfo>
#include <QThread>

using namespace exchangetest;

namespace {

// The exact prompt the locality and observer steps are expected to raise when the owner's user
// name or password is not filled in; the no-owner test compares the whole prompt list against it.
const QString MissingOwner = QStringLiteral("Brugernavn eller password er ikke udfyldt i \"Stamdata\"");

// Every test starts from the base fixture's local installation and central test database, with the
// server's master data seeded; m_log, m_status and m_maximums collect what the steps report
// through progress(), and the tests read them after the calls.
class MasterDataSyncTest : public SyncFixture {
protected:
    // HasFatalFailure is checked because a failed ASSERT in the base SetUp only returns from that
    // function; without the check the seeding would run on a fixture whose setup had already
    // stopped.
    void SetUp() override {
        SyncFixture::SetUp();
        if (!HasFatalFailure())
            seedServerMasterData();
    }

    TVakDataModule& dm() { return m_local.dm(); }

    // Runs the four steps in a fixed order: localities, observers, species with codes, then
    // locality groups. The first test's m_maximums list {4, 0, 3, 2} follows this order. The
    // shortcut options reach only the species step, and the defaults leave every local shortcut as
    // it is.
    void syncAll(bool sixLetter = false, bool shortOnes = false) {
        UpdateLocalities(dm(), progress());
        UpdateObservers(dm(), progress());
        UpdateSpeciesAndCodes(dm(), sixLetter, shortOnes, progress());
        UpdateLocalityGroups(dm(), progress());
    }

    // Keys every master table's local rows by table name, each ordered by that table's own column,
    // so two snapshots compare equal only when both the content and the order of every table
    // match.
    QMap<QString, QStringList> snapshot() {
        QMap<QString, QStringList> tables;
        for (const MasterTable& t : MasterTables)
            tables.insert(QString::fromLatin1(t.table),
                          localRows(QString::fromLatin1(t.table), QString::fromLatin1(t.orderBy)));
        return tables;
    }

    // Shortcuts as "ARTNR|SHORTCUT" in number order, the form the shortcut tests compare against.
    QStringList shortcuts() {
        return m_local.rows(QStringLiteral("SELECT ARTNR, SHORTCUT FROM ARTDATA ORDER BY ARTNR"));
    }
};

// The local master tables are emptied first, so every row checked below must have come from the
// server; rows are read as their columns joined by "|", with NULL shown as "null".
TEST_F(MasterDataSyncTest, FillsEmptyMasterTablesWithTheServersRows) {
    emptyLocalMasterTables();
    syncAll();

    // All four server localities arrive, including the closed 303001, whose last field, the
    // status, is 1 while the others have 0.
    EXPECT_EQ(localRows(QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR")),
              QStringList({"101001|Ørestad Sø|6171000|724000|1|null|null|null|1|Sø i byen|EJ|2020-05-01|0|null|null|"
                           "101|15|9999999|101001|0",
                           "101002|Kalvebod Fælled|6169000|722000|2|1|null|null|0|null|null|null|1|fælled|null|101|15|"
                           "9999999|101002|0",
                           "202001|Vejlerne|6327000|505000|1|null|null|null|1|null|null|null|1|null|null|773|80|"
                           "9999999|202001|0",
                           "303001|Nedlagt Mose|null|null|null|null|null|null|0|null|null|null|0|null|null|101|15|"
                           "9999999|303001|1"}));
    EXPECT_EQ(localRows(QStringLiteral("LOKTYPE"), QStringLiteral("ID")), QStringList({"1|Sø", "2|Eng"}));
    EXPECT_EQ(localRows(QStringLiteral("LOKGRP"), QStringLiteral("id")),
              QStringList({"1|København|5|101|null|null", "2|Vejlerne IBA|3|202|63270|5050"}));
    // Link 5 ties group 1 to the closed locality 303001; the memory table test expects that link
    // to be left out there.
    EXPECT_EQ(localRows(QStringLiteral("LOKGRPLINK"), QStringLiteral("id")),
              QStringList({"1|1|101001|1", "2|1|101002|1", "3|2|202001|1", "4|2|101001|2", "5|1|303001|1"}));
    EXPECT_EQ(localRows(QStringLiteral("LOKGRPTYPE"), QStringLiteral("id")), QStringList({"3|IBA", "5|Kommune"}));
    EXPECT_EQ(localRows(QStringLiteral("LOKAL_KOMMUNE"), QStringLiteral("afdnr, kommune")),
              QStringList({"1|101", "1|147"}));
    // Observer 1 stays on the server; empty names become "?"; the last contribution is a date.
    EXPECT_EQ(localRows(QStringLiteral("OBSERDATA"), QStringLiteral("OBSERID")),
              QStringList({"5001|EJ|EJER|Amager|Eva|Ejer|Søvej 1|2300|København S|Danmark|12345678|eva@example.org|"
                           "2024-05-17|Ejeren",
                           "5002|AN|ANDEN|?|Anders|?|null|8000|null|null|null|null|null|null"}));
    // ARTNR, OLD_ARTNR, SHORTCUT, ARTNAVN, LATIN, ENGLISH, REDLIST, YELLOWLIST, SU, SPEC, DK, RARSY, PKT,
    // KATEGORI, SUART, VIS: vis above 0 hides, "U" in DK makes an SU species, "MA" in the number category 2.
    EXPECT_EQ(localRows(QStringLiteral("ARTDATA"), QStringLiteral("ARTNR")),
              QStringList({"01020|null|01020|Gråstrubet Lappedykker|Podiceps grisegena|Red-necked Grebe|NT|null|null|"
                           "3|A|0|Y|1|false|true",
                           "05110|0511|05110|Engsnarre|Crex crex|Corncrake|VU|x|null|1|AU|1|null|1|true|true",
                           "MA001|null|MA001|Gråand x Spidsand|?|?|null|null|null|null|null|null|null|2|false|false"}));
    // The behaviour code "T" arrives with "?" as its description, the same placeholder that empty
    // observer names get.
    EXPECT_EQ(localRows(QStringLiteral("ADF"), QStringLiteral("KODENR")),
              QStringList({"-|0|Ingen", "R|11|Rastende", "T|12|?"}));
    EXPECT_EQ(localRows(QStringLiteral("ALDER"), QStringLiteral("KODENR")), QStringList({"-|0|Ukendt", "AD|21|Adult"}));
    EXPECT_EQ(localRows(QStringLiteral("DRAGT"), QStringLiteral("KODENR")),
              QStringList({"-|0|Ukendt", "S|31|Sommerdragt"}));
    EXPECT_EQ(localRows(QStringLiteral("METODE"), QStringLiteral("METODEID")),
              QStringList({"1|Punkttælling|null", "2|Totaltælling|null"}));

    // The first five log lines come from the locality step and the last four from the group step;
    // the observer and species lines between them are not checked here.
    EXPECT_EQ(m_log.mid(0, 5), QStringList({"Starter opdatering af lokaliteter...",
                                            "Fremsøger samtlige lokaliteter på Web-server. Dette kan tage et par "
                                            "minutter...",
                                            "Opdaterer lokal lokalitsliste...", "lokal lokalitsliste er opdateret",
                                            "Opdaterer memoryliste (tabel til forbedret hastiged)"}));
    EXPECT_EQ(m_log.mid(m_log.size() - 4),
              QStringList({"Starter opdatering af overlokaliteter...",
                           "Fremsøger samtlige lokaliteter på Web-server. Dette kan tage et par minutter...",
                           "Opdaterer lokale Overlokaliteter...", "lokale overlokaliteter"}));
    // Each entry is a status text joined by "@" to the progress position reported with it, so
    // "Kalvebod Fælled@1" is the second locality. Only presence is checked, not order. In the last
    // entry the link loop starts at 2 because the two groups took positions 0 and 1.
    for (const char* line :
         {"Opdaterer lokal lokalitsliste (Kalvebod Fælled)@1", "Opdaterer \"lokgrp\" (København)@0",
          "Opdaterer \"lokgrplink\" (202001)@0", "Opdaterer \"lokgrptype\" (IBA)@0", "Opdaterer \"LOKAL_KOMMUNE\"@0",
          "Opdaterer lokal observatørliste (AN)@0", "Opdaterer lokal artliste (Engsnarre)@1",
          "Opdaterer lokal adfærdsliste (T)@0", "Opdaterer lokal metodeliste (Totaltælling)@0",
          "Opdaterer lokale Overlokaliter (Vejlerne IBA)@1",
          // The group links go on counting from the groups.
          "Opdaterer lokale lokalitetsgrupper (101001)@2"})
        EXPECT_TRUE(m_status.contains(QString::fromUtf8(line))) << line;
    // Localities; local species (none left); server species; locality groups.
    EXPECT_EQ(m_maximums, QList<int>({4, 0, 3, 2}));
}

// The second full run must change nothing: every master table equals the first snapshot row for
// row.
TEST_F(MasterDataSyncTest, SecondRunChangesNothing) {
    syncAll();
    const auto first = snapshot();
    syncAll();
    EXPECT_EQ(snapshot(), first);
}

// A species the server lacks is added locally before the first run, and the server's data is then
// changed in several tables before a second run, so that one run has to insert, update and delete.
// Without the shortcut options, the second run keeps "GRÅLAP" for 01020 and "ENGSN" for 05110.
TEST_F(MasterDataSyncTest, ChangedRowsAreUpdatedAndRemovedOnesGo) {
    dm().LocalDatabase.exec(
        QStringLiteral("INSERT INTO ARTDATA (ARTNR, SHORTCUT, ARTNAVN) VALUES ('99999', 'EGEN', 'Egen art')"));
    syncAll();
    // The user's own shortcut of a species survives a run without the shortcut option.
    dm().LocalDatabase.exec(QStringLiteral("UPDATE ARTDATA SET SHORTCUT = 'GRÅLAP' WHERE ARTNR = '01020'"));
    vak::RemoteConnection& sql = m_server.sql();
    // Besides the new name, the locality gets VIS 1, which reaches the local SHOWSTATUS column as
    // 1.
    sql.exec(QStringLiteral("UPDATE LOKALITETER SET loknavn = 'Kalvebod Fælled Syd', VIS = 1 WHERE loknr = 101002"));
    // Locality 202001 and its group link are both deleted on the server, so both local rows must
    // go.
    sql.exec(QStringLiteral("DELETE FROM LOKALITETER WHERE loknr = 202001"));
    sql.exec(QStringLiteral("DELETE FROM LOKGRPLINK WHERE loknr = 202001"));
    // A server vis of 2 shows up locally as VIS false, as any vis above 0 does.
    sql.exec(QStringLiteral("UPDATE ARTDATA SET artnavn = 'Engsnarre (ny)', vis = 2 WHERE artnr = '05110'"));
    sql.exec(QStringLiteral("DELETE FROM ARTDATA WHERE artnr = 'MA001'"));
    sql.exec(QStringLiteral("DELETE FROM OBSERDATA WHERE id = 5002"));
    sql.exec(QStringLiteral("UPDATE ADF SET adfbeskrivelse = 'Trækkende' WHERE adfid = 12"));
    sql.exec(QStringLiteral("DELETE FROM METODE WHERE metid = 2"));
    syncAll();

    // 202001 is gone, and 101002 carries the new name with status 1.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT LOKNR, LOKNAVN, SHOWSTATUS FROM LOKALITETDATA ORDER BY LOKNR")),
              QStringList({"101001|Ørestad Sø|0", "101002|Kalvebod Fælled Syd|1", "303001|Nedlagt Mose|1"}));
    // Of the five links, only the one to 202001 (id 3) is missing; the rest keep their id order 1,
    // 2, 4, 5.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT loknr FROM LOKGRPLINK ORDER BY id")),
              QStringList({"101001", "101002", "101001", "303001"}));
    // A species the server does not have is deleted, also one the user added.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT ARTNR, SHORTCUT, ARTNAVN, VIS FROM ARTDATA ORDER BY ARTNR")),
              QStringList({"01020|GRÅLAP|Gråstrubet Lappedykker|true", "05110|ENGSN|Engsnarre (ny)|false"}));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT OBSERID FROM OBSERDATA ORDER BY OBSERID")), QStringList({"5001"}));
    EXPECT_EQ(m_local.value(QStringLiteral("SELECT BESKRIVELSE FROM ADF WHERE KODENR = 12")).toString(),
              QStringLiteral("Trækkende"));
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT METODEID FROM METODE")), QStringList({"1"}));
}

// One case of the shortcut options: the two flags go straight to UpdateSpeciesAndCodes, and
// expected lists the resulting "ARTNR|SHORTCUT" rows.
struct ShortcutCase {
    bool sixLetter, shortOnes;
    QStringList expected;
};

class ShortcutOptionTest : public MasterDataSyncTest, public ::testing::WithParamInterface<ShortcutCase> {};

// A full sync runs first, then 01020 gets the user shortcut "EGEN", so the second species run
// shows whether the chosen option overwrites a user's shortcut.
TEST_P(ShortcutOptionTest, ShortcutsFollowTheChosenKind) {
    syncAll();
    dm().LocalDatabase.exec(QStringLiteral("UPDATE ARTDATA SET SHORTCUT = 'EGEN' WHERE ARTNR = '01020'"));
    UpdateSpeciesAndCodes(dm(), GetParam().sixLetter, GetParam().shortOnes, progress());
    EXPECT_EQ(shortcuts(), GetParam().expected);
}

// gtest runs the parameterised test once per case. In the short-option case 05110 keeps "05110",
// and in every case MA001 keeps "MA001".
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutOptionTest,
                         ::testing::Values(
                             // Without an option every shortcut stays.
                             ShortcutCase{false, false, {"01020|EGEN", "05110|ENGSN", "MA001|MA001"}},
                             // With one, every shortcut goes back to the number first; a species without a shortcut of
                             // the chosen kind (none, or an empty one) keeps the number.
                             ShortcutCase{true, false, {"01020|GRLAPP", "05110|ENGSNA", "MA001|MA001"}},
                             ShortcutCase{false, true, {"01020|GL", "05110|05110", "MA001|MA001"}}));

// The server gives 05110 the same six-letter shortcut that 01020 already has. With the six-letter
// option, 01020 keeps "GRLAPP" and 05110 gets its Latin name "Crex crex" instead.
TEST_F(MasterDataSyncTest, ACollidingShortcutTakesTheLatinName) {
    emptyLocalMasterTables();
    m_server.sql().exec(QStringLiteral("UPDATE ARTDATA SET shortcut1 = 'GRLAPP' WHERE artnr = '05110'"));
    UpdateSpeciesAndCodes(dm(), true, false, progress());
    // (Whether the table upper-cases shortcuts is its own matter.)
    EXPECT_EQ(shortcuts().join(QLatin1Char(',')).toUpper(), QStringLiteral("01020|GRLAPP,05110|CREX CREX,MA001|MA001"));
}

// The memory table file path is taken before the sync so that its existence and modification time
// can be checked afterwards.
TEST_F(MasterDataSyncTest, LocalitySyncRebuildsTheLocalityMemoryTable) {
    const QString file = dm().LocalityMemTableFile();
    syncAll();
    ASSERT_TRUE(QFileInfo::exists(file));
    const QDateTime written = QFileInfo(file).lastModified();
    vak::MemTable& memLok = *dm().tblMemLok;
    // One row per group link; the closed locality (VIS 1) is left out.
    EXPECT_EQ(memLok.recordCount(), 4);
    QStringList rows;
    // An empty index name lets first and next walk the table without an index; the rows are sorted
    // afterwards, so only their content matters.
    memLok.setIndexName(QString());
    for (memLok.first(); !memLok.eof(); memLok.next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(memLok.fieldByName(QStringLiteral("LOKNR"))->asString(),
                         memLok.fieldByName(QStringLiteral("GRPID"))->asString(),
                         memLok.fieldByName(QStringLiteral("lgname"))->asString(),
                         memLok.fieldByName(QStringLiteral("lunique"))->asString());
    rows.sort();
    // 101001 is linked to both groups, and only one of its two rows has lunique 1.
    EXPECT_EQ(rows, QStringList({"101001|1|København|1", "101001|2|København|0", "101002|1|København|1",
                                 "202001|2|Vejlerne IBA|1"}));

    // The group step alone leaves the table and its file as they are.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOKGRPLINK (grpid, loknr, linktype) VALUES (2, 101002, 1)"));
    // The pause lets a rewritten file get a modification time later than written, so the strict
    // comparison below can tell a rewrite from none.
    QThread::msleep(20);
    UpdateLocalityGroups(dm(), progress());
    EXPECT_EQ(memLok.recordCount(), 4);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    // Only the locality step rebuilds the memory table: the new link of 101002 to group 2 gives
    // five rows and a newer file.
    UpdateLocalities(dm(), progress());
    EXPECT_EQ(memLok.recordCount(), 5);
    EXPECT_GT(QFileInfo(file).lastModified(), written);
}

// A trip row being entered shows its locality name through the locality table. With that table
// emptied the name is empty; after the refill, the same unsaved row shows "Kalvebod Fælled"
// without being reopened, and tblLokalitet is still open.
TEST_F(MasterDataSyncTest, TripsShowTheNamesOfRefilledLocalitiesAtOnce) {
    emptyLocalMasterTables();
    dm().tblLokalitet->open();
    dm().tblTurData->open();
    dm().tblTurData->append();
    dm().tblTurData->fieldByName(QStringLiteral("LOKNR"))->setValueNoValidate(101002);
    EXPECT_EQ(dm().tblTurData->fieldByName(QStringLiteral("Loknavn"))->asString(), QString());
    UpdateLocalities(dm(), progress());
    EXPECT_TRUE(dm().tblLokalitet->isActive());
    EXPECT_EQ(dm().tblTurData->fieldByName(QStringLiteral("Loknavn"))->asString(), QStringLiteral("Kalvebod Fælled"));
    // Cancel drops the appended trip row so that nothing of it is written.
    dm().tblTurData->cancel();
}

// After a complete sync, a server row that breaks a local rule makes the locality refill throw;
// the snapshot must be unchanged and no local transaction may be left open.
TEST_F(MasterDataSyncTest, AFailedRefillLeavesTheTableAsItWas) {
    syncAll();
    const auto before = snapshot();
    // LOKNAVN is required locally: the third row fails after two were written.
    m_server.sql().exec(QStringLiteral("INSERT INTO LOKALITETER (loknr, loknavn, VIS) VALUES (404001, NULL, 0)"));
    // The rename shows whether rows written before the failure were kept: had they been, 101001
    // would read "Ændret" and the snapshot would differ.
    m_server.sql().exec(QStringLiteral("UPDATE LOKALITETER SET loknavn = 'Ændret' WHERE loknr = 101001"));
    EXPECT_ANY_THROW(UpdateLocalities(dm(), progress()));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(dm().LocalDatabase.inTransaction());

    // A species whose repaired shortcut collides as well ends the merge; nothing of it stays.
    m_server.sql().exec(QStringLiteral("UPDATE ARTDATA SET shortcut1 = 'GRLAPP', latin = 'GRLAPP', vis = 0 "
                                       "WHERE artnr = '05110'"));
    // The Latin name is also "GRLAPP", so the Latin-name fallback from the collision test collides
    // as well, and the species step throws vak::DbError.
    EXPECT_THROW(UpdateSpeciesAndCodes(dm(), true, false, progress()), vak::DbError);
    EXPECT_EQ(snapshot(), before);
    // Even after the failed merge, the species table must be open again.
    EXPECT_TRUE(dm().tblArtData->isActive());
}

// With no owner, the locality and group steps stop after "Ikke udført!!". The observer step still
// fills OBSERDATA but prompts once, and the species step logs each of its starts yet leaves
// ARTDATA empty.
TEST_F(MasterDataSyncTest, WithoutAnOwnerOnlyTheObserversCome) {
    emptyLocalMasterTables();
    m_local.setOwner(QVariant(), QString());
    UpdateLocalities(dm(), progress());
    EXPECT_EQ(m_log, QStringList({"Starter opdatering af lokaliteter...", "Ikke udført!!"}));
    EXPECT_EQ(m_prompts.texts(), QStringList{MissingOwner});

    m_log.clear();
    // The log and the prompt list are both cleared between steps, so each step's output is checked
    // on its own.
    m_prompts.asked.clear();
    UpdateObservers(dm(), progress());
    EXPECT_EQ(m_prompts.texts(), QStringList{MissingOwner}); // the user levels cannot be read
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT OBSERID FROM OBSERDATA ORDER BY OBSERID")),
              QStringList({"5001", "5002"}));

    m_log.clear();
    UpdateSpeciesAndCodes(dm(), false, false, progress());
    EXPECT_EQ(m_log, QStringList({"Starter opdatering af arter...", "Starter opdatering af adfærd...",
                                  "Starter opdatering af alder...", "Starter opdatering af dragt...",
                                  "Starter opdatering af metoder..."}));
    EXPECT_TRUE(localRows(QStringLiteral("ARTDATA"), QStringLiteral("ARTNR")).isEmpty());

    m_log.clear();
    UpdateLocalityGroups(dm(), progress());
    EXPECT_EQ(m_log, QStringList({"Starter opdatering af overlokaliteter...", "Ikke udført!!"}));
    // Both tables were emptied at the start and stay empty, since neither step ran.
    for (const char* table : {"LOKALITETDATA", "LOKGRP"})
        EXPECT_TRUE(m_local.rows(QStringLiteral("SELECT * FROM ") + QLatin1String(table)).isEmpty()) << table;
}

// Every version row on the server gets a new allow value and error message. The locality step must
// then throw an EVakError whose message starts with the version text and ends with that error
// message in parentheses.
TEST_F(MasterDataSyncTest, ARefusedVersionEndsTheStep) {
    m_server.sql().exec(QStringLiteral("UPDATE SYS_PRG_VER SET allow = '01234', errormsg = 'For gammel'"));
    try {
        UpdateLocalities(dm(), progress());
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Denne version af Vaktavlen (3.1.3.07)")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("(For gammel)")));
    }
    // The local list keeps 101001, 101002 and 202001 and lacks the server's 303001, so nothing was
    // fetched.
    EXPECT_EQ(m_local.rows(QStringLiteral("SELECT LOKNR FROM LOKALITETDATA ORDER BY LOKNR")),
              QStringList({"101001", "101002", "202001"}));
}

// A grant for grantLevel, and whether an owner with it is expected to be offered test versions.
struct TesterCase {
    int group, level;
    bool allowed;
};

class TestVersionTest : public MasterDataSyncTest, public ::testing::WithParamInterface<TesterCase> {};

// Only the observer step runs. It is expected to set AllowTestVersions and write "1" to
// SYSTEM/ALLOW_TEST_VERSIONS when allowed; otherwise the INI read returns its default "-", showing
// that no value was written.
TEST_P(TestVersionTest, OwnersWithTheRightLevelAreOfferedTestVersions) {
    grantLevel(GetParam().group, GetParam().level);
    UpdateObservers(dm(), progress());
    EXPECT_EQ(dm().AllowTestVersions, GetParam().allowed);
    EXPECT_EQ(dm().ReadIniString(QStringLiteral("SYSTEM"), QStringLiteral("ALLOW_TEST_VERSIONS"), QStringLiteral("-")),
              GetParam().allowed ? QStringLiteral("1") : QStringLiteral("-"));
}

// By these cases, group 10 allows test versions at levels 1 and 10, group 2 at level 4 but not at
// 3, and group 3 at level 3 does not.
INSTANTIATE_TEST_SUITE_P(Levels, TestVersionTest,
                         ::testing::Values(TesterCase{2, 4, true}, TesterCase{10, 1, true}, TesterCase{10, 10, true},
                                           TesterCase{3, 3, false}, TesterCase{2, 3, false}));

} // namespace
