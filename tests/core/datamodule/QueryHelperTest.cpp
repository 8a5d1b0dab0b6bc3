// Query factories, TMemQuery with its parameters and result slots, memory tables, locality groups and
// the integer list.
#include "core/IntList.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/MemTable.h"
#include "platform/remote/RemoteQuery.h"
#include "tests/core/ProgramFolderFixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

using coretest::ProgramFolder;

namespace {

// Each test gets its own program folder and connected data module, with the two ADF rows T/1 and
// R/2 that the tests count on.
class QueryHelper : public ::testing::Test {
protected:
    void SetUp() override {
        // The module is connected before db() is used to insert the rows.
        dm = folder.connectedDataModule();
        db().exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR, BESKRIVELSE) VALUES ('T', 1, 'Trækkende')"));
        db().exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR, BESKRIVELSE) VALUES ('R', 2, 'Rastende')"));
    }
    vak::Database& db() { return dm->LocalDatabase; }

    ProgramFolder folder;
    // Declared after folder, so the module is destroyed before the folder it was made in.
    std::unique_ptr<TVakDataModule> dm;
};

TEST_F(QueryHelper, RunMemQueryCopiesStructureAndRows) {
    // No row matches, yet the result table is open and carries the query's columns and types.
    std::unique_ptr<TMemQuery> none(dm->RunMemQuery(QStringLiteral("SELECT * FROM ADF WHERE KODE = 'X'"), false));
    vak::MemTable* empty = none->ResultTable();
    EXPECT_TRUE(empty->isActive());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_EQ(empty->fieldNames(),
              (QStringList{QStringLiteral("KODE"), QStringLiteral("KODENR"), QStringLiteral("BESKRIVELSE")}));
    EXPECT_EQ(empty->fieldByName(QStringLiteral("KODENR"))->dataType(), vak::FieldType::Integer);

    std::unique_ptr<TMemQuery> all(
        dm->RunMemQuery(QStringLiteral("SELECT KODE, KODENR FROM ADF ORDER BY KODENR"), false));
    EXPECT_TRUE(all->Query()->isActive());
    // Closing the query deactivates its source query, but the result table keeps the copied rows,
    // which are read afterwards.
    all->Close();
    EXPECT_FALSE(all->Query()->isActive());
    vak::MemTable* rows = all->ResultTable();
    ASSERT_EQ(rows->recordCount(), 2);
    rows->first();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("KODE"))->asString(), QStringLiteral("T"));
    rows->next();
    EXPECT_EQ(rows->fieldByName(QStringLiteral("KODENR"))->asInteger(), 2);
}

TEST_F(QueryHelper, FailingOpenKeepsThePreviousResult) {
    std::unique_ptr<TMemQuery> query(dm->RunMemQuery(QStringLiteral("SELECT KODE FROM ADF"), false));
    query->SQL().clear();
    query->SQL().append(QStringLiteral("SELECT KODE FROM NO_SUCH_TABLE"));
    // The failed open throws and leaves the previous result table as it was: 2 rows and the single
    // KODE column.
    EXPECT_THROW(query->Open(), vak::DbError);
    EXPECT_EQ(query->ResultTable()->recordCount(), 2);
    EXPECT_EQ(query->ResultTable()->fieldNames(), QStringList{QStringLiteral("KODE")});
}

TEST_F(QueryHelper, ParametersOfTheActiveQuery) {
    std::unique_ptr<TMemQuery> query(dm->NewMemQuery(nullptr, false));
    query->SQL().append(QStringLiteral("SELECT * FROM ADF"));
    // Parameters are collected across all SQL lines in order of appearance, so NR is 0 and Kode is
    // 1.
    query->SQL().append(QStringLiteral("WHERE KODENR = :NR OR KODE = :Kode"));
    TVAKQueryParams& params = query->Params();
    // Parameter names are matched without regard to letter case.
    EXPECT_EQ(params.IndexOf(QStringLiteral("nr")), 0);
    EXPECT_EQ(params.IndexOf(QStringLiteral("KODE")), 1);
    EXPECT_EQ(params.IndexOf(QStringLiteral("AMTER")), -1);
    // Setting a parameter that is not in the SQL throws rather than being ignored.
    EXPECT_THROW(params.SetInteger(QStringLiteral("AMTER"), 1), vak::DbError);

    params.SetInteger(QStringLiteral("NR"), 2);
    params.SetString(QStringLiteral("KODE"), QStringLiteral("T"));
    // KODENR = 2 OR KODE = 'T' matches both rows; with KODE '-', only R with KODENR 2 remains.
    query->Open();
    EXPECT_EQ(query->ResultTable()->recordCount(), 2);
    params.SetString(QStringLiteral("KODE"), QStringLiteral("-"));
    query->Open();
    ASSERT_EQ(query->ResultTable()->recordCount(), 1);
    EXPECT_EQ(query->ResultTable()->fieldByName(QStringLiteral("KODE"))->asString(), QStringLiteral("R"));
}

TEST_F(QueryHelper, DateAndBooleanParametersAndStatements) {
    db().exec(QStringLiteral("INSERT INTO IBATAELLING (dato, obserid) VALUES ('2024-05-01', 7)"));
    db().exec(QStringLiteral("INSERT INTO IBAOBS (ibaturid, hemmelig) VALUES (1, TRUE)"));
    std::unique_ptr<TMemQuery> query(dm->NewMemQuery(nullptr, false));
    query->SQL().append(QStringLiteral("UPDATE IBATAELLING SET noter = 'x' WHERE dato = :D"));
    // A date-time with a time of day still matches the row stored with a date only, so one row is
    // affected.
    query->Params().SetDateTime(QStringLiteral("D"), QDateTime(QDate(2024, 5, 1), QTime(13, 30)));
    query->ExecSQL();
    EXPECT_EQ(query->LocalQuery()->rowsAffected(), 1);

    query->SQL().clear();
    query->SQL().append(QStringLiteral("UPDATE IBAOBS SET antal = 3 WHERE hemmelig = :B"));
    // The only IBAOBS row is TRUE, so false affects no rows and true affects one.
    query->Params().SetBoolean(QStringLiteral("B"), false);
    query->ExecSQL();
    EXPECT_EQ(query->LocalQuery()->rowsAffected(), 0);
    query->Params().SetBoolean(QStringLiteral("B"), true);
    query->ExecSQL();
    EXPECT_EQ(query->LocalQuery()->rowsAffected(), 1);

    // Returns the number of rows affected: only R has KODENR above 1; a failing statement throws
    // DbError.
    EXPECT_EQ(dm->ExecLocalSQL(QStringLiteral("DELETE FROM ADF WHERE KODENR > 1")), 1);
    EXPECT_THROW(dm->ExecLocalSQL(QStringLiteral("DELETE FROM NO_SUCH_TABLE")), vak::DbError);
}

TEST_F(QueryHelper, SharedResultSlotsAreNamedAndKept) {
    // The four result slots are owned by the module and named MemResult1 to MemResult4, so they
    // can also be found by name.
    TMemQuery* shared[] = {dm->GetMemResult1(), dm->GetMemResult2(), dm->GetMemResult3(), dm->GetMemResult4()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shared[i]->ResultTable()->objectName(), QStringLiteral("MemResult%1").arg(i + 1));
        EXPECT_EQ(shared[i]->parent(), dm.get());
    }
    // A second call returns the same object, not a new one.
    EXPECT_EQ(dm->GetMemResult1(), shared[0]);
    EXPECT_EQ(dm->findChild<vak::MemTable*>(QStringLiteral("MemResult3")), shared[2]->ResultTable());
}

TEST_F(QueryHelper, NewTableAndLocalQueryBelongToTheirOwner) {
    // A new table belongs to the module and stays closed until opened.
    vak::LocalTable* table = dm->NewTable(QStringLiteral("ADF"));
    EXPECT_EQ(table->parent(), dm.get());
    EXPECT_FALSE(table->isActive());
    table->open();
    EXPECT_EQ(table->recordCount(), 2);

    QObject owner;
    // A local query belongs to the given owner, or to the module when none is given.
    EXPECT_EQ(dm->NewLocalQuery(&owner)->parent(), &owner);
    EXPECT_EQ(dm->NewLocalQuery()->parent(), dm.get());

    // A remote query runs on the observation database unless another connection is given.
    const std::unique_ptr<vak::RemoteQuery> observations(dm->NewRemoteQuery());
    EXPECT_EQ(observations->parent(), dm.get());
    // By default a remote query uses mySQLDatabase1; an explicitly given connection replaces it.
    EXPECT_EQ(observations->database(), &dm->mySQLDatabase1);
    EXPECT_FALSE(observations->isActive());
    const std::unique_ptr<vak::RemoteQuery> iba(dm->NewRemoteQuery(&owner, &dm->mySQLDatabase2));
    EXPECT_EQ(iba->parent(), &owner);
    EXPECT_EQ(iba->database(), &dm->mySQLDatabase2);
}

TEST_F(QueryHelper, CreateMemTableFromFieldAndIndexPairs) {
    QObject owner;
    vak::MemTable* table =
        dm->CreateMemTable(&owner, {QStringLiteral("ARTNR"), 1, QStringLiteral("ANTAL"), 3, QStringLiteral("DATO"), 9},
                           {QStringLiteral("ArtIdx"), QStringLiteral("ARTNR;DATO")});
    EXPECT_EQ(table->parent(), &owner);
    EXPECT_TRUE(table->isActive());
    EXPECT_EQ(table->fieldByName(QStringLiteral("ANTAL"))->dataType(), vak::FieldType::Integer);
    EXPECT_EQ(table->fieldByName(QStringLiteral("DATO"))->dataType(), vak::FieldType::Date);
    // Fields made this way are not required, and the index has options 0.
    EXPECT_FALSE(table->fieldByName(QStringLiteral("ARTNR"))->required());
    EXPECT_EQ(table->indexDef(QStringLiteral("ArtIdx")).fields, QStringLiteral("ARTNR;DATO"));
    EXPECT_EQ(table->indexDef(QStringLiteral("ArtIdx")).options, 0);

    // A name without a type code makes the pair list incomplete and throws std::invalid_argument.
    EXPECT_THROW(dm->CreateMemTable(&owner, {QStringLiteral("ARTNR")}, {}), std::invalid_argument);
}

TEST_F(QueryHelper, LocalityGroupsOfOneTypeInReferenceOrder) {
    // With no groups stored, the result is empty rather than an error.
    EXPECT_TRUE(dm->GetLocalityGroups(1).isEmpty());
    db().exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (5, 'Vest', 1, 'B')"));
    db().exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (6, 'Øst', 1, 'A')"));
    db().exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (7, 'Amt', 2, 'C')"));
    // Only groups of type 1 are returned, ordered by refkode: Øst with 'A' comes before Vest with
    // 'B', and Amt, of type 2, is left out.
    EXPECT_EQ(dm->GetLocalityGroups(1),
              (QList<QPair<QString, int>>{{QStringLiteral("Øst"), 6}, {QStringLiteral("Vest"), 5}}));
    EXPECT_TRUE(dm->GetLocalityGroups(3).isEmpty());
}

// --- the remote half: a query kind the central-server layer installs

// Stands in for the central-server layer: queries on another database.
class OtherDatabaseQuery : public vak::RemoteQueryAdapter {
public:
    // Forwards every call to a local query on another module's database, so "remote" SQL runs
    // there.
    OtherDatabaseQuery(vak::Database* database, QObject* owner) : m_query(database, owner) {}
    vak::DataSet& dataSet() override { return m_query; }
    void setSql(const QString& sql) override { m_query.setSql(sql); }
    int paramIndex(const QString& name) const override { return m_query.paramIndex(name); }
    void setParam(const QString& name, const QVariant& value) override { m_query.setParam(name, value); }
    qint64 execSql() override { return m_query.execSql(); }

private:
    vak::LocalQuery m_query;
};

TEST_F(QueryHelper, RemoteQueryNeedsTheCentralServerLayer) {
    std::unique_ptr<TMemQuery> query(dm->NewMemQuery(nullptr, true));
    query->SQL().append(QStringLiteral("SELECT 1"));
    // Without an installed factory, both opening a remote query and looking up its parameters
    // throw EVakError.
    EXPECT_THROW(query->Open(), EVakError);
    EXPECT_THROW(query->Params().IndexOf(QStringLiteral("X")), EVakError);
}

TEST_F(QueryHelper, SwitchingToRemoteRunsTheNextOpenOnTheServer) {
    ProgramFolder serverFolder;
    auto server = serverFolder.connectedDataModule();
    server->LocalDatabase.exec(QStringLiteral("INSERT INTO METODE (METODEID, NAVN) VALUES (1, 'Optælling')"));
    // The factory is global to TMemQuery, so it must be removed when the test ends.
    TMemQuery::SetRemoteQueryFactory(
        [&](QObject* owner) { return std::make_unique<OtherDatabaseQuery>(&server->LocalDatabase, owner); });
    struct Uninstall {
        // Resets the factory on scope exit, even when an ASSERT returns early, so later tests see
        // no remote layer.
        ~Uninstall() { TMemQuery::SetRemoteQueryFactory({}); }
    } uninstall;

    std::unique_ptr<TMemQuery> query(dm->NewMemQuery(nullptr, false));
    query->SQL().append(QStringLiteral("SELECT KODE FROM ADF"));
    query->Open();
    EXPECT_EQ(query->ResultTable()->fieldNames(), QStringList{QStringLiteral("KODE")});

    // The remote side keeps its own SQL list, which starts empty; the local SQL is kept apart.
    query->SetRemote(true);
    EXPECT_TRUE(query->SQL().isEmpty());
    query->SQL().append(QStringLiteral("SELECT METODEID, NAVN FROM METODE WHERE METODEID = :ID"));
    query->Params().SetInteger(QStringLiteral("ID"), 1);
    query->Open();
    EXPECT_EQ(query->ResultTable()->fieldNames(), (QStringList{QStringLiteral("METODEID"), QStringLiteral("NAVN")}));
    EXPECT_EQ(query->ResultTable()->fieldByName(QStringLiteral("NAVN"))->asString(), QStringLiteral("Optælling"));
    // The remote open runs through the factory's query and leaves the local query open from the
    // earlier open.
    EXPECT_TRUE(query->LocalQuery()->isActive()); // the local query is left as it was

    query->SetRemote(false);
    // Switching back restores the local SQL, and the next open runs locally again with both ADF
    // rows.
    EXPECT_EQ(query->SQL(), QStringList{QStringLiteral("SELECT KODE FROM ADF")});
    query->Open();
    EXPECT_EQ(query->ResultTable()->recordCount(), 2);
}

// --- the integer list

TEST(IntList, AddIndexOfAndCommaText) {
    TIntlist list;
    // An empty list gives an empty comma text.
    EXPECT_EQ(list.CommaText(), QString());
    // Add returns the index of the value; with false, duplicates are appended, so 3 appears twice.
    EXPECT_EQ(list.Add(3), 0);
    EXPECT_EQ(list.Add(17, false), 1);
    EXPECT_EQ(list.Add(3, false), 2);
    EXPECT_EQ(list.CommaText(), QStringLiteral("3,17,3"));
    // With true, a value already present is not added again, and the index of its first occurrence
    // is returned, so the count stays 3.
    EXPECT_EQ(list.Add(17, true), 1);
    EXPECT_EQ(list.Count(), 3);
    // A new value with true is appended as usual, so -4 goes to index 3.
    EXPECT_EQ(list.Add(-4, true), 3);
    EXPECT_EQ(list.CommaText(), QStringLiteral("3,17,3,-4"));
    EXPECT_EQ(list.IndexOf(3), 0);
    EXPECT_EQ(list.IndexOf(99), -1);
    EXPECT_EQ(list.Items(3), -4);
}

} // namespace
