// The dictionary upgrade pass over the Data file and the repairs that run when tables open.
#include "core/DataDictU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/LocalTable.h"
#include "platform/settings/IniFile.h"
#include "tests/core/ProgramFolderFixture.h"

#include <QThread>
#include <gtest/gtest.h>

using coretest::InstalledVersionNumber;
using coretest::ProgramFolder;

namespace {

// Fixture giving each test a fresh program folder with a connected data module; every status line
// the module emits is collected in statusLines, so a test can check which tables a pass validated.
class DictionaryUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        dm = folder.connectedDataModule();
        // The connection is made before any test step runs, so no status line from a later pass is
        // missed; statusLines lives in the same fixture as dm.
        QObject::connect(dm.get(), &TVakDataModule::statusLine, [this](const QString& line) { statusLines << line; });
    }

    vak::Database& db() { return dm->LocalDatabase; }
    vak::Catalogue& catalogue() { return dm->LocalDatabase.catalogue(); }
    QString path(const QString& table) { return dm->DataTablePath(table); }
    // A column counts as present when the table definition gives it a non-negative index.
    bool hasColumn(const QString& table, const QString& column) {
        return db().tableDef(table).columnIndex(column) >= 0;
    }
    // The column is dropped with SQL and then the table's user major version is set by hand. Stamp
    // 1 makes the table look unstamped, so a pass repairs it. InstalledVersionNumber makes it look
    // current, so only the steps that ignore the stamp touch it.
    void dropColumn(const QString& table, const QString& column, quint32 version) {
        db().exec(QStringLiteral("ALTER TABLE \"%1\" DROP \"%2\"").arg(table, column));
        catalogue().setUserMajorVersion(table, version);
    }
    // The full pass, as a rename of a named database runs it.
    void runFullPass(const QString& activeName = QStringLiteral("Data")) {
        // Selecting the active database first is what lets UpgradeFromDictionary go past its first
        // pass; StartUpPassWithoutActiveDatabaseStopsAfterTheFirstPass shows the call without it.
        dm->SelectActiveDatabase(activeName);
        dm->UpgradeFromDictionary();
    }

    ProgramFolder folder;
    std::unique_ptr<TVakDataModule> dm;
    QStringList statusLines;
};

// The second database FELT is created here, and both databases' trip tables lose fulllist and get
// stamp 1. So the pass must repair tables of every database, not only the active one.
TEST_F(DictionaryUpgrade, TripTablesOfTwoDatabasesGetTheMissingColumnAndAreStamped) {
    dm->CreateDatabaseTables(QStringLiteral("FELT"));
    dropColumn(QStringLiteral("turdata_Data"), QStringLiteral("fulllist"), 1);
    dropColumn(QStringLiteral("TURDATA_FELT"), QStringLiteral("fulllist"), 1);

    runFullPass();

    // Each repaired table leaves one DB_UPGRADE log text naming its data path; sorting makes the
    // check independent of the order in which the pass visits the tables.
    const QString added = QStringLiteral("Datadictionary caused %1.fulllist to be added");
    QStringList logged = folder.logTexts(QStringLiteral("DB_UPGRADE"));
    logged.sort();
    EXPECT_EQ(logged, (QStringList{added.arg(path(QStringLiteral("TURDATA_FELT"))),
                                   added.arg(path(QStringLiteral("turdata_Data")))}));
    for (const QString& table : {QStringLiteral("turdata_Data"), QStringLiteral("TURDATA_FELT")}) {
        const vak::ColumnDef* column = db().tableDef(table).column(QStringLiteral("fulllist"));
        ASSERT_TRUE(column) << table.toStdString();
        EXPECT_EQ(column->type, vak::FieldType::Integer);
        EXPECT_EQ(column->defaultText, QStringLiteral("0"));
        EXPECT_EQ(catalogue().userMajorVersion(table), quint32(InstalledVersionNumber));
    }
    EXPECT_TRUE(statusLines.contains(QStringLiteral("Validerer tabellen TURDATA_DATA.DAT")));
    EXPECT_TRUE(statusLines.contains(QStringLiteral("Validerer tabellen TURDATA_FELT.DAT")));
    // The pass ends by recording the installed version's digits, 31307, for the active database in
    // the DATABSEVERSION section.
    EXPECT_EQ(folder.readSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data")), QStringLiteral("31307"));

    // A second pass must change nothing: still two log texts and the same columns, because the
    // first pass stamped both tables with the installed version.
    const vak::TableDef before = db().tableDef(QStringLiteral("TURDATA_FELT"));
    runFullPass();
    EXPECT_EQ(folder.logTexts(QStringLiteral("DB_UPGRADE")).size(), 2);
    EXPECT_EQ(db().tableDef(QStringLiteral("TURDATA_FELT")).columnNames(), before.columnNames());
}

// An unstamped observation table without KVALITET makes the pass throw on that column. Afterwards
// nothing has changed: the stamp is still 1, the column is still missing and no database version
// is written.
TEST_F(DictionaryUpgrade, ObservationTableWithoutSmallintColumnFailsTheUnstampedPass) {
    dropColumn(QStringLiteral("fugledata_Data"), QStringLiteral("KVALITET"), 1);
    try {
        runFullPass();
        FAIL() << "the pass went through";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unsupporten fieldtype for field \"KVALITET\""));
    }
    EXPECT_EQ(catalogue().userMajorVersion(QStringLiteral("fugledata_Data")), 1u);
    EXPECT_FALSE(hasColumn(QStringLiteral("fugledata_Data"), QStringLiteral("KVALITET")));
    EXPECT_TRUE(folder.readSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data")).isEmpty());
}

// The dropped table is made again from the dictionary with both columns, stamp 1 and an unnamed
// primary index over afdnr and kommune, so inserting the same pair twice throws DbError.
TEST_F(DictionaryUpgrade, MissingTableIsCreatedWithItsKey) {
    catalogue().drop(QStringLiteral("LOKAL_KOMMUNE"));
    dm->UpgradeFromDictionary();
    const vak::TableDef def = db().tableDef(QStringLiteral("LOKAL_KOMMUNE"));
    EXPECT_EQ(def.columnNames(), (QStringList{QStringLiteral("afdnr"), QStringLiteral("kommune")}));
    EXPECT_EQ(def.column(QStringLiteral("kommune"))->type, vak::FieldType::Integer);
    const int primary = def.indexIndex(QString());
    ASSERT_GE(primary, 0);
    EXPECT_EQ(def.indexes[primary].fieldList(), (QStringList{QStringLiteral("afdnr"), QStringLiteral("kommune")}));
    EXPECT_EQ(def.userMajorVersion, 1u);
    db().exec(QStringLiteral("INSERT INTO LOKAL_KOMMUNE (afdnr, kommune) VALUES (1, 2)"));
    EXPECT_THROW(db().exec(QStringLiteral("INSERT INTO LOKAL_KOMMUNE (afdnr, kommune) VALUES (1, 2)")), vak::DbError);
}

// With no active database, UpgradeFromDictionary still adds fulllist back to the unstamped trip
// table and leaves its stamp at 1. It also writes DATA_CONVERSION 200702=T and leaves the species
// table open. It does not add edittime to the stamped count table and writes no DATABSEVERSION
// entry.
TEST_F(DictionaryUpgrade, StartUpPassWithoutActiveDatabaseStopsAfterTheFirstPass) {
    // A stamped count table lacking its edit-time column: only the full pass's one-off steps add it.
    dropColumn(QStringLiteral("ibataelling"), QStringLiteral("edittime"), InstalledVersionNumber);
    dropColumn(QStringLiteral("turdata_Data"), QStringLiteral("fulllist"), 1);

    dm->UpgradeFromDictionary();
    EXPECT_TRUE(hasColumn(QStringLiteral("turdata_Data"), QStringLiteral("fulllist")));
    EXPECT_EQ(catalogue().userMajorVersion(QStringLiteral("turdata_Data")), 1u);
    EXPECT_FALSE(hasColumn(QStringLiteral("ibataelling"), QStringLiteral("edittime")));
    EXPECT_EQ(folder.readSetting(QStringLiteral("DATA_CONVERSION"), QStringLiteral("200702")), QStringLiteral("T"));
    EXPECT_TRUE(vak::IniFile(folder.file(QStringLiteral("Vaktavle3.ini")))
                    .ReadSection(QStringLiteral("DATABSEVERSION"))
                    .isEmpty());
    EXPECT_TRUE(dm->tblArtData->isActive());

    runFullPass();
    EXPECT_TRUE(hasColumn(QStringLiteral("ibataelling"), QStringLiteral("edittime")));
    EXPECT_EQ(folder.logTexts(QStringLiteral("DB_UPGRADE IBATAELLING")), QStringList{QStringLiteral("3.1.3.07")});
    EXPECT_EQ(catalogue().userMajorVersion(QStringLiteral("turdata_Data")), quint32(InstalledVersionNumber));
}

// Four observation rows are stored; once the renumbering runs, the first three numbers change and
// 02942 is kept.
TEST_F(DictionaryUpgrade, SpeciesRenumberingRunsOncePassesHaveMarkedTheConversion) {
    const QStringList numbers = {QStringLiteral("12011"), QStringLiteral("13071"), QStringLiteral("16631"),
                                 QStringLiteral("02942")};
    for (const QString& number : numbers)
        db().exec(QStringLiteral("INSERT INTO \"fugledata_Data\" (TURID, ARTNR, ANTAL, USERID) VALUES (1, :A, 1, 1)"),
                  vak::Params().set(QStringLiteral("A"), number));
    auto speciesNumbers = [this] {
        QStringList result;
        for (const auto& row : db().query(QStringLiteral("SELECT ARTNR FROM \"fugledata_Data\" ORDER BY OBSNR")).rows)
            result << row.value(0).toString();
        return result;
    };

    // Resetting the stamp to 1 makes the observation table unstamped again, so the pass looks at
    // it.
    catalogue().setUserMajorVersion(QStringLiteral("fugledata_Data"), 1);
    runFullPass(); // writes DATA_CONVERSION after its first pass: too late for this one
    EXPECT_EQ(speciesNumbers(), numbers);

    // Stamped back to 1, the table is looked at again, and this run finds the conversion already
    // marked, so the species numbers are rewritten.
    catalogue().setUserMajorVersion(QStringLiteral("fugledata_Data"), 1);
    runFullPass();
    EXPECT_EQ(speciesNumbers(), (QStringList{QStringLiteral("12010"), QStringLiteral("13070"), QStringLiteral("16634"),
                                             QStringLiteral("02942")}));
}

// With a stored database version of 30093 the pass recreates the LOKNR index as case-insensitive;
// with 30094 the index stays missing.
TEST_F(DictionaryUpgrade, OldDatabaseGetsTheTripLocalityIndex) {
    db().exec(QStringLiteral("DROP INDEX \"turdata_Data\".\"LOKNR\""));
    folder.writeSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data"), QStringLiteral("30093"));
    runFullPass();
    const vak::TableDef trips = db().tableDef(QStringLiteral("turdata_Data"));
    ASSERT_GE(trips.indexIndex(QStringLiteral("LOKNR")), 0);
    EXPECT_EQ(trips.indexes[trips.indexIndex(QStringLiteral("LOKNR"))].options & vak::IndexOption::CaseInsensitive,
              vak::IndexOption::CaseInsensitive);

    db().exec(QStringLiteral("DROP INDEX \"turdata_Data\".\"LOKNR\""));
    folder.writeSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data"), QStringLiteral("30094"));
    runFullPass();
    EXPECT_LT(db().tableDef(QStringLiteral("turdata_Data")).indexIndex(QStringLiteral("LOKNR")), 0);
}

// One database and four stored values in turn, written in order because a written key is never
// removed. Nothing stored gives false and 0, while 31307 gives true. 30093 gives false with that
// number, and the dotted form gives false and 0.
TEST_F(DictionaryUpgrade, DatabaseVersionIsCurrentOnlyForTheSameDigits) {
    dm->ActiveDatabaseName = QStringLiteral("Data");
    const struct {
        const char* stored;
        bool current;
        int number;
    } cases[] = {{nullptr, false, 0}, {"31307", true, 31307}, {"30093", false, 30093}, {"3.1.3.07", false, 0}};
    for (const auto& c : cases) {
        if (c.stored)
            folder.writeSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data"),
                                QString::fromLatin1(c.stored));
        // Starting at -1 shows that the call writes the out-parameter in every case, including
        // when nothing is stored.
        int number = -1;
        EXPECT_EQ(dm->IsDatabaseVersionCurrent(number), c.current) << (c.stored ? c.stored : "none");
        EXPECT_EQ(number, c.number) << (c.stored ? c.stored : "none");
    }
}

// --- repairs when tables open

TEST_F(DictionaryUpgrade, BreedingPairIndexGetsTheYearOnce) {
    // Two open/close rounds must leave ypyear exactly once, at the end of the unik index, so the
    // repair on open sees that it has already run.
    dm->SelectActiveDatabase();
    for (int open = 0; open < 2; ++open) {
        dm->tblYnglepar->open();
        dm->tblYnglepar->close();
    }
    const vak::TableDef def = db().tableDef(QStringLiteral("ynglepar_Data"));
    EXPECT_EQ(def.indexes[def.indexIndex(QStringLiteral("unik"))].fieldList(),
              (QStringList{QStringLiteral("dbid"), QStringLiteral("datofra"), QStringLiteral("datotil"),
                           QStringLiteral("loknr"), QStringLiteral("obserkode"), QStringLiteral("metodeid"),
                           QStringLiteral("artnr"), QStringLiteral("ypyear")}));
}

TEST_F(DictionaryUpgrade, IbaBreedingPairIndexIsRebuiltAtEveryOpen) {
    // A bare LocalTable with the data module's before-open hook. Unlike ynglepar above, the hook
    // rebuilds UNIK at each open, giving one log text per open even when the index already exists.
    vak::LocalTable table(&db());
    table.setTableName(QStringLiteral("IBAYNGLEPAR"));
    table.beforeOpen = [this](vak::DataSet& ds) { dm->OnBeforeTableOpen(ds); };
    db().exec(QStringLiteral("DROP INDEX \"IBAYNGLEPAR\".\"UNIK\""));
    for (int open = 0; open < 2; ++open) {
        table.open();
        table.close();
        QThread::msleep(3); // log keys are millisecond time stamps
    }
    EXPECT_EQ(folder.logTexts(QStringLiteral("DB_UPGRADE IBAYNGLEPAR")),
              (QStringList{QStringLiteral("3.1.3.07"), QStringLiteral("3.1.3.07")}));
    const vak::TableDef def = db().tableDef(QStringLiteral("IBAYNGLEPAR"));
    const int unik = def.indexIndex(QStringLiteral("UNIK"));
    ASSERT_GE(unik, 0);
    EXPECT_TRUE(def.indexes[unik].options & vak::IndexOption::Unique);
    EXPECT_TRUE(def.indexes[unik].fieldList().contains(QStringLiteral("ypyear")));
}

// After one open, every ARTDATA index holds VIS exactly once and the primary index is ARTNR then
// VIS. A second open must not add indexes.
TEST_F(DictionaryUpgrade, SpeciesIndexesAllEndInTheVisibleFlag) {
    dm->tblArtData->open();
    dm->tblArtData->close();
    const vak::TableDef def = db().tableDef(QStringLiteral("ARTDATA"));
    ASSERT_FALSE(def.indexes.isEmpty());
    for (const vak::IndexDef& index : def.indexes)
        EXPECT_EQ(index.fieldList().count(QStringLiteral("VIS")), 1) << index.name.toStdString();
    EXPECT_EQ(def.indexes[def.indexIndex(QString())].fieldList(),
              (QStringList{QStringLiteral("ARTNR"), QStringLiteral("VIS")}));
    dm->tblArtData->open();
    EXPECT_EQ(db().tableDef(QStringLiteral("ARTDATA")).indexes.size(), def.indexes.size());
}

// The table's stamp is current, so only the open hook can put edittime back; opening adds EDITTIME
// and logs the change under the table name.
TEST_F(DictionaryUpgrade, EditTimeColumnIsAddedOrTheFailureLogged) {
    dropColumn(QStringLiteral("ynglepar_Data"), QStringLiteral("edittime"), InstalledVersionNumber);
    dm->SelectActiveDatabase();
    dm->tblYnglepar->open();
    EXPECT_TRUE(dm->tblYnglepar->findField(QStringLiteral("EDITTIME")));
    EXPECT_EQ(folder.logTexts(QStringLiteral("DB_UPGRADE ynglepar_Data")), QStringList{QStringLiteral("3.1.3.07")});

    // For a table that does not exist, the call logs DB_UPGRADE_FAILED instead of throwing.
    EXPECT_NO_THROW(dm->AddEditTimeColumn(QStringLiteral("YNGLEPAR_NOWHERE")));
    EXPECT_EQ(folder.logTexts(QStringLiteral("DB_UPGRADE_FAILED YNGLEPAR_NOWHERE")),
              QStringList{QStringLiteral("3.1.3.07")});
    dm->AddEditTimeColumn(QStringLiteral("ADF")); // other tables are not looked at
    EXPECT_TRUE(folder.logTexts(QStringLiteral("DB_UPGRADE_FAILED ADF")).isEmpty());
}

} // namespace
