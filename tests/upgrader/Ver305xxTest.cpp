// The step for 3.0.3.72 to 3.1.0.03, run after the one before it as a run does.
#include "tests/upgrader/LayoutCompare.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/UpgradeRunner.h"
#include "upgrader/V3036xU.h"
#include "upgrader/V305xxU.h"

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// Each test starts with the 3.0.3 layout already taken through TVer3036x, as a real run does
// before this step. TVer305xx therefore meets the fields and tables that the earlier step adds.
class Ver305xx : public ::testing::Test {
protected:
    void SetUp() override {
        installation.makeVersion303Layout();
        // The earlier step is told it is not last, so it does not close the run; both steps get
        // the target version 30401.
        TVer3036x before(nullptr, false, installation.db(), 30401, installation.folder());
        before.LogViewer = logs.viewer();
        // An empty callback is passed, so only this step's reports land in progress.
        before.ExecuteStep({});
    }

    void runStep() {
        TVer305xx step(nullptr, true, installation.db(), 30401, installation.folder());
        step.LogViewer = logs.viewer();
        step.ExecuteStep(progress.callback());
    }

    // Returns the column of the single row matching where. Any other row count yields a text such
    // as "<0 rows>" or "<2 rows>", so a failed check shows how many rows matched instead of a
    // misleading value.
    QVariant value(const QString& table, const QString& column, const QString& where) {
        const vak::ResultSet rows = installation.db().query(
            QStringLiteral("SELECT * FROM ") + installation.dataTable(table) + QStringLiteral(" WHERE ") + where);
        return rows.rowCount() == 1 ? rows.value(0, column)
                                    : QVariant(QStringLiteral("<%1 rows>").arg(rows.rowCount()));
    }

    OldInstallation installation{QStringLiteral("3.0.4.1")};
    LogRecorder logs;
    // This one recorder is filled by runStep and read by each test.
    ProgressRecorder progress;
};

} // namespace

// Expected are nine change lines of kind 1 and one closing line of kind 2. Unlike the earlier
// step, there is no reminder to synchronise.
TEST_F(Ver305xx, ReportsEachChange) {
    runStep();
    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("Kontrollerer at databasen overholder formatet for version 30589"), 1},
        {QStringLiteral("- Tabellen [ARTDATA] er opdateret. Felterne KATEGORI og SUART er tillføjet"), 1},
        {QStringLiteral("- Tabellen [Lokalitetdata] er opdateret. Indekset [NSEARCH] er tilføjet"), 1},
        {QStringLiteral("- Tabellen [IBAYNGLEPAR] er tilføjet."), 1},
        {QStringLiteral("- Tabellen [YNGLEDATA_Tur] er tilføjet."), 1},
        {QStringLiteral("- Tabellen [YNGLEPAR] er tilføjet."), 1},
        {QStringLiteral("- Tabellen [YNGLEPAR_Tur] er tilføjet."), 1},
        {QStringLiteral("- Tabellen [databaser] er tilføjet."), 1},
        {QStringLiteral("- Tabellen [FUGLEDATA.dat] er opdateret. Ynglepar er nu overført til nyt format"), 1},
        {QStringLiteral("- Tabellen [FUGLEDATA_Tur.dat] er opdateret. Ynglepar er nu overført til nyt format"), 1},
        {QStringLiteral("Kontrol/Opdatering af databasen er afsluttet"), 2},
    };
    EXPECT_EQ(progress.lines, expected);
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("1"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
    EXPECT_TRUE(logs.shown.isEmpty());
}

// Trip, observation, data entry, breeding pair and breeding data tables each exist for DEFAULT_DB
// and for Tur afterwards, and no unsuffixed name is left. The existing rows follow the rename.
TEST_F(Ver305xx, OldSingleDatabaseBecomesANamedDatabase) {
    runStep();
    for (const char* kind : {"TURDATA", "FUGLEDATA", "DATAENTRY", "YNGLEPAR", "YNGLEDATA"}) {
        const QString bare = QString::fromLatin1(kind);
        EXPECT_FALSE(installation.hasTable(bare)) << kind;
        EXPECT_TRUE(installation.hasTable(bare + QStringLiteral("_DEFAULT_DB"))) << kind;
        EXPECT_TRUE(installation.hasTable(bare + QStringLiteral("_Tur"))) << kind;
    }
    EXPECT_EQ(installation.rowCount(QStringLiteral("TURDATA_DEFAULT_DB")), 1);
    EXPECT_EQ(installation.rowCount(QStringLiteral("FUGLEDATA_DEFAULT_DB")), 1);
    EXPECT_EQ(installation.ini(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")),
              QStringLiteral("DEFAULT_DB"));
    // Every database is listed; a description written before stays.
    EXPECT_TRUE(installation.iniHas(QStringLiteral("DATABASE"), QStringLiteral("Tur")));
    EXPECT_TRUE(installation.iniHas(QStringLiteral("DATABASE"), QStringLiteral("DEFAULT_DB")));
    EXPECT_EQ(installation.ini(QStringLiteral("DATABASE"), QStringLiteral("Gammel")), QStringLiteral("Fra før"));
}

// With DATABASE_NAME set to Hjem beforehand, the old tables take _Hjem instead of _DEFAULT_DB. The
// setting keeps Hjem, and Tur keeps its description "Turen".
TEST_F(Ver305xx, ActiveNameFromTheSettingsNamesTheOldTables) {
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Hjem"));
    installation.setIni(QStringLiteral("DATABASE"), QStringLiteral("Tur"), QStringLiteral("Turen"));
    runStep();
    EXPECT_TRUE(installation.hasTable(QStringLiteral("FUGLEDATA_Hjem")));
    EXPECT_TRUE(installation.hasTable(QStringLiteral("YNGLEDATA_Hjem")));
    EXPECT_FALSE(installation.hasTable(QStringLiteral("FUGLEDATA_DEFAULT_DB")));
    EXPECT_EQ(installation.ini(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")), QStringLiteral("Hjem"));
    EXPECT_EQ(installation.ini(QStringLiteral("DATABASE"), QStringLiteral("Tur")), QStringLiteral("Turen"));
}

TEST_F(Ver305xx, TablesHaveTheCurrentLayout) {
    runStep();
    // Both named copies of YNGLEPAR must match the layout a named database gets.
    const vak::TableDef breedingPairs = NamedDatabaseLayout(QStringLiteral("YNGLEPAR"));
    for (const char* table : {"YNGLEPAR_DEFAULT_DB", "YNGLEPAR_Tur"})
        EXPECT_EQ(LayoutDifferences(installation.tableDef(QString::fromLatin1(table)), breedingPairs), QStringList())
            << table;
    // IBAYNGLEPAR and YNGLEMETODE must match the dictionary in their columns. YNGLEMETODE then has
    // to match in full, while IBAYNGLEPAR's unik index is checked on its own below.
    for (const char* table : {"IBAYNGLEPAR", "YNGLEMETODE"})
        EXPECT_EQ(LayoutDifferences(ColumnsOnly(installation.tableDef(QString::fromLatin1(table))),
                                    ColumnsOnly(DictionaryLayout(QString::fromLatin1(table)))),
                  QStringList())
            << table;
    EXPECT_EQ(LayoutDifferences(installation.tableDef(QStringLiteral("YNGLEMETODE")),
                                DictionaryLayout(QStringLiteral("YNGLEMETODE"))),
              QStringList());

    const vak::TableDef ibaPairs = installation.tableDef(QStringLiteral("IBAYNGLEPAR"));
    // A negative result means the index is missing; the assert stops the test before that number
    // reaches indexes.at.
    const int unik = ibaPairs.indexIndex(QStringLiteral("unik"));
    ASSERT_GE(unik, 0);
    // Field order matters: date range first, then IBA id, observer, method and species.
    EXPECT_EQ(ibaPairs.indexes.at(unik).fieldList(),
              QStringList({QStringLiteral("datofra"), QStringLiteral("datotil"), QStringLiteral("ibaid"),
                           QStringLiteral("obserkode"), QStringLiteral("metodeid"), QStringLiteral("artnr")}));

    // databaser has exactly these five columns in this order, and its key is an auto-increment.
    const vak::TableDef databases = installation.tableDef(QStringLiteral("databaser"));
    EXPECT_EQ(databases.columnNames(),
              QStringList({QStringLiteral("dbkey"), QStringLiteral("name"), QStringLiteral("created"),
                           QStringLiteral("activated"), QStringLiteral("updated")}));
    EXPECT_EQ(databases.column(QStringLiteral("dbkey"))->type, vak::FieldType::AutoInc);

    // The species table: its two columns in their current types, its indexes as the step makes them.
    const vak::TableDef species = installation.tableDef(QStringLiteral("ARTDATA"));
    const vak::TableDef dictionarySpecies = DictionaryLayout(QStringLiteral("ARTDATA"));
    // Only the type of each new column is compared with the dictionary.
    for (const char* column : {"KATEGORI", "SUART"}) {
        ASSERT_NE(species.column(QString::fromLatin1(column)), nullptr) << column;
        EXPECT_EQ(species.column(QString::fromLatin1(column))->type,
                  dictionarySpecies.column(QString::fromLatin1(column))->type)
            << column;
    }
    // Each field list is compared in order. For example, NAVN now leads with KATEGORI, and SYS
    // ends with SUART.
    const QList<QPair<QString, QStringList>> speciesIndexes = {
        {QStringLiteral("NAVN"),
         {QStringLiteral("KATEGORI"), QStringLiteral("ARTNAVN"), QStringLiteral("SUART"), QStringLiteral("ARTNR")}},
        {QStringLiteral("SYS"), {QStringLiteral("KATEGORI"), QStringLiteral("ARTNR"), QStringLiteral("SUART")}},
        {QStringLiteral("ARTNR"), {QStringLiteral("ARTNR")}},
        {QStringLiteral("SHORTCUT"), {QStringLiteral("SHORTCUT")}},
    };
    for (const auto& [name, fields] : speciesIndexes) {
        const int at = species.indexIndex(name);
        ASSERT_GE(at, 0) << name.toStdString();
        EXPECT_EQ(species.indexes.at(at).fieldList(), fields) << name.toStdString();
    }

    // The locality search index as the dictionary has it.
    vak::TableDef search = DictionaryLayout(QStringLiteral("LOKALITETDATA"));
    search.columns.clear();
    search.indexes = {search.indexes.at(search.indexIndex(QStringLiteral("NSEARCH")))};
    EXPECT_EQ(LayoutDifferences(installation.tableDef(QStringLiteral("LOKALITETDATA")), search, false), QStringList());

    // In both observation tables OBS_STATUS is gone and a required integer YOBS_STATUS is present.
    for (const char* table : {"FUGLEDATA_DEFAULT_DB", "FUGLEDATA_Tur"}) {
        const vak::TableDef observations = installation.tableDef(QString::fromLatin1(table));
        EXPECT_EQ(observations.column(QStringLiteral("OBS_STATUS")), nullptr) << table;
        const vak::ColumnDef* status = observations.column(QStringLiteral("YOBS_STATUS"));
        ASSERT_NE(status, nullptr) << table;
        EXPECT_EQ(status->type, vak::FieldType::Integer);
        EXPECT_TRUE(status->required);
    }
}

// Reading the expected table: MA001 gets category 2 with the SU flag set, and RE003 gets category
// 4 without it. XX005 gets category 1, as the plain 01940 does.
TEST_F(Ver305xx, SpeciesGetCategoryAndSuFlagFromTheirNumberAndStatus) {
    runStep();
    const QList<std::tuple<QString, int, bool>> expected = {
        {QStringLiteral("01940"), 1, false}, {QStringLiteral("MA001"), 2, true},  {QStringLiteral("AM002"), 3, true},
        {QStringLiteral("RE003"), 4, false}, {QStringLiteral("LE004"), 5, false}, {QStringLiteral("XX005"), 1, false},
    };
    for (const auto& [artnr, category, su] : expected) {
        const QString where = QStringLiteral("ARTNR = '%1'").arg(artnr);
        // KATEGORI reads back as a 64-bit integer and SUART as a bool.
        EXPECT_EQ(value(QStringLiteral("ARTDATA"), QStringLiteral("KATEGORI"), where), QVariant(qint64(category)))
            << artnr.toStdString();
        EXPECT_EQ(value(QStringLiteral("ARTDATA"), QStringLiteral("SUART"), where), QVariant(su))
            << artnr.toStdString();
    }
}

// Nine observations over two trips of the Tur database test three things: which breeding numbers
// move into YNGLEDATA_Tur, which observations lose those numbers or are deleted, and which
// collisions leave rows behind in the log.
TEST_F(Ver305xx, BreedingNumbersMoveIntoBreedingRecords) {
    const QString trips = QStringLiteral("TURDATA_Tur");
    const QString observations = QStringLiteral("FUGLEDATA_Tur");
    // Trip 2, dated 2004-05-01 at locality 101 by observer DEF, supplies the details of the log
    // lines for the rows left behind.
    installation.addTrip(trips, 2, QStringLiteral("2004-05-01"), 101, QStringLiteral("DEF"));
    struct Row {
        int obsnr;
        int turid;
        const char* artnr;
        int antal;
        const char* adf;
        int yngleMin, yngleMax;
    };
    const QList<Row> rows = {
        {1, 1, "01000", 0, "YF S", 2, 4}, // moved, observation deleted
        {2, 1, "02000", 3, "YF S", 2, 4}, // moved, observation kept, ADF unchanged
        {3, 1, "03000", 5, "YP T", 1, 2}, // moved, ADF of the observation becomes YF
        {4, 1, "04000", 2, "-", 0, 3},    // one number missing: not moved
        {5, 1, "05000", 1, "R", 1, 1},    // moved, the record keeps its default behaviour
        {6, 2, "06000", 1, "YP", 1, 2},   // its new ADF collides with observation 7: stays
        {7, 2, "06000", 2, "YF", 3, 4},   // moved
        {8, 2, "08000", 0, "YP A", 1, 1}, // moved, deleted
        {9, 2, "08000", 0, "YF A", 2, 2}, // its record collides with observation 8's: stays
    };
    for (const Row& r : rows)
        installation.addObservation(observations, r.obsnr, r.turid, QString::fromLatin1(r.artnr), r.antal,
                                    QString::fromLatin1(r.adf), r.yngleMin, r.yngleMax);
    runStep();

    const QString records = QStringLiteral("YNGLEDATA_Tur");
    struct Record {
        const char* artnr;
        int turid;
        const char* adf;
        int ypmin, ypmax;
    };
    // A record takes the observation's ADF with YF turned into YP, so "YF S" becomes "YP S", while
    // "R" becomes "-". Species 06000 on trip 2 gets 3 and 4 from observation 7, because
    // observation 6 stayed.
    const QList<Record> expectedRecords = {
        {"01000", 1, "YP S", 2, 4}, {"02000", 1, "YP S", 2, 4}, {"03000", 1, "YP T", 1, 2},
        {"05000", 1, "-", 1, 1},    {"06000", 2, "YP", 3, 4},   {"08000", 2, "YP A", 1, 1},
    };
    // There are exactly these six records, so the colliding observations 6 and 9 made none.
    EXPECT_EQ(installation.rowCount(records), expectedRecords.size());
    for (const Record& r : expectedRecords) {
        const QString where =
            QStringLiteral("artnr = '%1' AND turid = %2").arg(QString::fromLatin1(r.artnr)).arg(r.turid);
        EXPECT_EQ(value(records, QStringLiteral("adf"), where), QString::fromLatin1(r.adf)) << r.artnr;
        EXPECT_EQ(value(records, QStringLiteral("ypmin"), where), QVariant(qint64(r.ypmin))) << r.artnr;
        EXPECT_EQ(value(records, QStringLiteral("ypmax"), where), QVariant(qint64(r.ypmax))) << r.artnr;
        // Every record carries the same note, shortcut and user id: "note", "gra" and 7.
        EXPECT_EQ(value(records, QStringLiteral("noter"), where), QStringLiteral("note")) << r.artnr;
        EXPECT_EQ(value(records, QStringLiteral("shortcut"), where), QStringLiteral("gra")) << r.artnr;
        EXPECT_EQ(value(records, QStringLiteral("userid"), where), QVariant(qint64(7))) << r.artnr;
    }

    struct Observation {
        int obsnr;
        const char* adf;
        int yngleMin, yngleMax;
    };
    // A moved observation keeps its row with both breeding numbers set to 0, unless its count is
    // 0; then it is deleted, which is why 1 and 8 are absent. Observation 3's ADF turns from YP T
    // into YF T, while 4, 6 and 9 keep their numbers.
    const QList<Observation> expectedObservations = {
        {2, "YF S", 0, 0}, {3, "YF T", 0, 0}, {4, "-", 0, 3},    {5, "R", 0, 0},
        {6, "YP", 1, 2},   {7, "YF", 0, 0},   {9, "YF A", 2, 2},
    };
    EXPECT_EQ(installation.rowCount(observations), expectedObservations.size());
    for (const Observation& o : expectedObservations) {
        const QString where = QStringLiteral("OBSNR = %1").arg(o.obsnr);
        EXPECT_EQ(value(observations, QStringLiteral("ADF"), where), QString::fromLatin1(o.adf)) << o.obsnr;
        EXPECT_EQ(value(observations, QStringLiteral("YNGLEMIN"), where), QVariant(qint64(o.yngleMin))) << o.obsnr;
        EXPECT_EQ(value(observations, QStringLiteral("YNGLEMAX"), where), QVariant(qint64(o.yngleMax))) << o.obsnr;
    }

    // The rows left behind are listed in the step's log, which is shown.
    ASSERT_EQ(logs.shown, QStringList{installation.file(QStringLiteral("30589.log"))});
    // Each row left behind is listed by its table file, then the trip's date as day-month-year,
    // the locality, the observer, the species and the observation number in parentheses. The text
    // ends with the log's own path.
    const QStringList expectedLog = {
        QStringLiteral("Følgende kunne ikke konverteres og bør behandles manuelt:"),
        QString(),
        QStringLiteral("FUGLEDATA_Tur.dat:    Dato:01-05-2004 Loknr:101 Obser:DEF Art:06000   id:(6)"),
        QStringLiteral("FUGLEDATA_Tur.dat:    Dato:01-05-2004 Loknr:101 Obser:DEF Art:08000   id:(9)"),
        QString(),
        QStringLiteral("Kontakt evt. programmøren for hjælp til retelserne"),
        QString(),
        QStringLiteral("Opgraderingen er afsluttet, og den nye version af Vaktavlen kan benyttes. Men ovenstående "
                       "fejl bør rettes. Luk denne fil for at afslutte opgraderingen. (Hvis denne log skal vises "
                       "igen, så er den placeret her \"") +
            installation.file(QStringLiteral("30589.log")) + QStringLiteral("\")"),
    };
    EXPECT_EQ(logs.lastContent, expectedLog);
    // The step itself succeeded.
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("1"));
}
