// The step for 3.0.2.61 to 3.1.0.03 on a 3.0.3 installation.
#include "tests/upgrader/LayoutCompare.h"
#include "tests/upgrader/OldInstallation.h"
#include "upgrader/V3036xU.h"

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// Every test starts from a fresh 3.0.3 installation, and runStep runs the step towards version
// 30365 against that installation's database and folder.
class Ver3036x : public ::testing::Test {
protected:
    void SetUp() override { installation.makeVersion303Layout(); }

    // last tells the step whether it ends the run. The tests show that it decides the kind of the
    // two closing reports: 2 when last, 4 when not.
    void runStep(ProgressRecorder& progress, bool last = true) {
        TVer3036x step(nullptr, last, installation.db(), 30365, installation.folder());
        // The step's log viewer is swapped for the recorder, so any log the step would show is
        // captured in logs.shown together with its content.
        step.LogViewer = logs.viewer();
        step.ExecuteStep(progress.callback());
    }

    OldInstallation installation;
    LogRecorder logs;
};

} // namespace

// A clean run reports one line per change with kind 1 and closes with two lines of kind 2.
// Comparing the whole list fixes the order and rules out extra lines.
TEST_F(Ver3036x, AddsTheMissingColumnsAndReportsEachTable) {
    ProgressRecorder progress;
    runStep(progress);

    const QList<QPair<QString, int>> expected = {
        {QStringLiteral("Kontrollerer at databasen overholder formatet for version 30365"), 1},
        {QStringLiteral("- Tabellen [SYSTEM] er opdateret. Feltet BY er udvidet til 50 tegn"), 1},
        {QStringLiteral("- Tabellen [TURDATA.dat] er opdateret. Feltet [FULLLIST] er tilføjet"), 1},
        {QStringLiteral("- Tabellen [TURDATA_Tur.dat] er opdateret. Feltet [FULLLIST] er tilføjet"), 1},
        {QStringLiteral("- Tabellen [FUGLEDATA.dat] er opdateret. Feltet [tid2] er tilføjet"), 1},
        {QStringLiteral("- Tabellen [FUGLEDATA_Tur.dat] er opdateret. Feltet [tid2] er tilføjet"), 1},
        {QStringLiteral("- Tabellerne [LOKGRP, LOKGRPLINK, LOKGRPTYPE, LOKLINKTYPE] er kontrolleret/tilføjet."), 1},
        {QStringLiteral("- Tabellerne [IBATAELLING og IBAOBS] er tilføjet."), 1},
        {QStringLiteral("Opdatering/Kontrol af databasen (version 30365 er afsluttet"), 2},
        {QStringLiteral("BEMÆRK: DET ER VIGTIGT AT SYNKRONISERE SINE TABELLER EFTER DENNE OPDATERING"), 2},
    };
    EXPECT_EQ(progress.lines, expected);

    // Widening BY to 50 characters must keep the value already stored, "Aarhus C".
    const vak::TableDef owner = installation.systemTableDef(QStringLiteral("SYSTEM"));
    ASSERT_NE(owner.column(QStringLiteral("BY")), nullptr);
    EXPECT_EQ(owner.column(QStringLiteral("BY"))->size, 50);
    EXPECT_EQ(installation.db()
                  .query(QStringLiteral("SELECT \"BY\" FROM ") + installation.systemTable(QStringLiteral("SYSTEM")))
                  .value(0, QStringLiteral("BY")),
              QStringLiteral("Aarhus C"));

    // Both trip tables gain a required integer column defaulting to "0". The report names it
    // FULLLIST, while the lookup here uses fulllist.
    for (const QString& trips : {QStringLiteral("TURDATA"), QStringLiteral("TURDATA_Tur")}) {
        const vak::ColumnDef* fulllist = installation.tableDef(trips).column(QStringLiteral("fulllist"));
        ASSERT_NE(fulllist, nullptr) << trips.toStdString();
        EXPECT_EQ(fulllist->type, vak::FieldType::Integer);
        EXPECT_TRUE(fulllist->required);
        EXPECT_EQ(fulllist->defaultText, QStringLiteral("0"));
    }
    // The existing trip row gets the default 0, which reads back as a 64-bit integer.
    EXPECT_EQ(
        installation.db()
            .query(QStringLiteral("SELECT \"fulllist\" FROM ") + installation.dataTable(QStringLiteral("TURDATA")))
            .value(0, QStringLiteral("fulllist")),
        QVariant(qint64(0)));
    for (const QString& observations : {QStringLiteral("FUGLEDATA"), QStringLiteral("FUGLEDATA_Tur")}) {
        const vak::ColumnDef* tid2 = installation.tableDef(observations).column(QStringLiteral("tid2"));
        ASSERT_NE(tid2, nullptr) << observations.toStdString();
        EXPECT_EQ(tid2->type, vak::FieldType::String);
        EXPECT_EQ(tid2->size, 5);
    }
    // Adding tid2 must keep the one observation row.
    EXPECT_EQ(installation.rowCount(QStringLiteral("FUGLEDATA")), 1);

    // Both UPGRADE flags end up "1"; SYNC goes with the closing reminder to synchronise the
    // tables.
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("DONE")), QStringLiteral("1"));
    EXPECT_EQ(installation.ini(QStringLiteral("UPGRADE"), QStringLiteral("SYNC")), QStringLiteral("1"));
    EXPECT_TRUE(logs.shown.isEmpty());
}

// The Pkt tables appear in no report line, but they are still created. Every added table must
// match its dictionary layout and carry user major version 1.
TEST_F(Ver3036x, AddedTablesHaveTheDictionarysLayout) {
    ProgressRecorder progress;
    runStep(progress);
    const QStringList tables = {
        QStringLiteral("LOKGRP"),       QStringLiteral("LOKGRPLINK"),     QStringLiteral("LOKGRPTYPE"),
        QStringLiteral("LOKLINKTYPE"),  QStringLiteral("IBAOBS"),         QStringLiteral("IBATAELLING"),
        QStringLiteral("PktHabitat"),   QStringLiteral("PktHabitatKode"), QStringLiteral("PktObs"),
        QStringLiteral("PktObserData"), QStringLiteral("PktPunkt"),       QStringLiteral("PktRute"),
        QStringLiteral("PktTaelling"),  QStringLiteral("pktTemp"),        QStringLiteral("PktTempHab"),
        QStringLiteral("PktUnger"),
    };
    for (const QString& table : tables) {
        ASSERT_TRUE(installation.hasTable(table)) << table.toStdString();
        const vak::TableDef expected = DictionaryLayout(table);
        // A dictionary layout without columns would let the comparison below pass on anything, so
        // it stops the test.
        ASSERT_FALSE(expected.columns.isEmpty()) << table.toStdString();
        EXPECT_EQ(LayoutDifferences(installation.tableDef(table), expected), QStringList()) << table.toStdString();
        EXPECT_EQ(installation.tableDef(table).userMajorVersion, 1u) << table.toStdString();
    }
}

// With last false, both closing reports take kind 4 instead of 2.
TEST_F(Ver3036x, NotTheLastStepEndsWithTheOtherFinalKind) {
    ProgressRecorder progress;
    runStep(progress, false);
    ASSERT_GE(progress.lines.size(), 2);
    EXPECT_EQ(progress.lines.at(progress.lines.size() - 2).second, 4);
    EXPECT_EQ(progress.lines.last().second, 4);
}

// Running the step twice must leave each table's layout as the first run made it. The second run's
// report says the fields already exist.
TEST_F(Ver3036x, SecondRunChangesNothingAndFindsTheFields) {
    ProgressRecorder first;
    runStep(first);
    QList<vak::TableDef> before;
    const QStringList tables = installation.dataTables();
    for (const QString& table : tables)
        before << installation.tableDef(table);

    ProgressRecorder second;
    runStep(second);
    // The same tables come back in the same order, so the before and after layouts line up by
    // index.
    EXPECT_EQ(installation.dataTables(), tables);
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(LayoutDifferences(installation.tableDef(tables.at(i)), before.at(i)), QStringList())
            << tables.at(i).toStdString();
    EXPECT_TRUE(second.texts().contains(
        QStringLiteral("- Tabellen [TURDATA_Tur.dat] er allerede opdateret. Feltet [FULLLIST] findes i forvejen")));
    EXPECT_TRUE(second.texts().contains(
        QStringLiteral("- Tabellen [FUGLEDATA.dat] er allerede opdateret. Feltet [tid2] findes i forvejen")));
}
