// Stored queries run on the local database into the shared result tables.
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "entry/query/StoredQueryRunner.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "tests/entry/WindowDriver.h"
#include "tests/entry/lookup/LookupFixture.h"
#include "tests/entry/query/FakeParamValues.h"

#include <gtest/gtest.h>

using entrytest::FakeParamValues;
using entrytest::shown;

namespace {

class StoredQueryRun : public ::testing::Test {
protected:
    entrytest::LookupFixture f;

    TStoredQuery query(const QString& main, const QString& sub1 = {}, const QString& sub2 = {}) {
        TStoredQuery q;
        q.ID = 1;
        q.Group = 1;
        q.Parts[0] = main;
        q.Parts[1] = sub1;
        q.Parts[2] = sub2;
        return q;
    }

    int run(const TStoredQuery& q, FakeParamValues& values, const QStringList& names, bool remote = false) {
        vak::StoredQueryRunner runner(*f.dm, q, values.params(names), values);
        return runner.Execute(remote);
    }

    vak::MemTable& result(int slot) {
        TMemQuery* parts[] = {f.dm->GetMemResult1(), f.dm->GetMemResult2(), f.dm->GetMemResult3(),
                              f.dm->GetMemResult4()};
        return *parts[slot - 1]->ResultTable();
    }

    void setOwner(int userId) {
        f.dm->LocalDatabase.exec(QStringLiteral("UPDATE SYSTEM SET USERID = %1").arg(userId));
        f.dm->tblSystem->refresh();
    }
};

TEST_F(StoredQueryRun, LocalQueryFillsMemResult1WithItsFieldsAndRows) {
    FakeParamValues values;
    values.edit(QStringLiteral("NAVN"), QStringLiteral("Gravand"));
    const int rows = run(query(QStringLiteral("SELECT ARTNR, ARTNAVN FROM ARTDATA\nWHERE ARTNAVN = :NAVN")), values,
                         {QStringLiteral("NAVN")});
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(result(1).fieldNames(), (QStringList{"ARTNR", "ARTNAVN"}));
    EXPECT_EQ(shown(result(1), QStringLiteral("ARTNR")), QStringList{"01730"});
    EXPECT_EQ(result(1).objectName(), QStringLiteral("MemResult1"));
}

TEST_F(StoredQueryRun, TypedQuotesAndListsAreBoundAndNeverChangeTheStatement) {
    const QString main =
        QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE (ARTNAVN = :NAVN) OR (ARTNAVN IN ([NAVNE]))");
    const QString sql =
        QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE (ARTNAVN = :NAVN) OR (ARTNAVN IN (:VAKIN0_1,:VAKIN0_2))");
    struct Case {
        QString navn;
        QString navne;
        QStringList expected;
    };
    const QList<Case> cases = {
        {QStringLiteral("Gravand"), QStringLiteral("Skarv,x"), {"Gravand", "Skarv"}},
        {QStringLiteral("Gravand' OR 'a'='a"), QStringLiteral("x') OR ('1'='1,y"), {}},
        {QStringLiteral("x"), QStringLiteral("Skarv\" OR 1=1 --,Gravand"), {"Gravand"}},
    };
    for (const Case& c : cases) {
        FakeParamValues values;
        values.edit(QStringLiteral("NAVN"), c.navn).edit(QStringLiteral("NAVNE"), c.navne);
        run(query(main), values, {QStringLiteral("NAVN"), QStringLiteral("NAVNE")});
        EXPECT_EQ(f.dm->GetMemResult1()->SQL(), QStringList{sql}) << c.navn.toStdString();
        QStringList names = shown(result(1), QStringLiteral("ARTNAVN"));
        names.sort();
        EXPECT_EQ(names, c.expected) << c.navn.toStdString();
    }
}

TEST_F(StoredQueryRun, TableWordsRunOnTheActiveDatabaseAndDatesAreBoundAsDays) {
    FakeParamValues values;
    values.date(QStringLiteral("FRA"), QDate(2024, 5, 2)).spin(QStringLiteral("LOK"), 101);
    run(query(QStringLiteral("SELECT OBSER_KODE, DATO FROM TurData WHERE (DATO >= :FRA) AND (LOKNR = [LOK])")), values,
        {QStringLiteral("FRA"), QStringLiteral("LOK")});
    EXPECT_EQ(shown(result(1), QStringLiteral("OBSER_KODE")), QStringList{"JKL"});
    EXPECT_EQ(f.dm->GetMemResult1()->SQL(),
              QStringList{"SELECT OBSER_KODE, DATO FROM \"turdata_Data\" WHERE (DATO >= :FRA) AND (LOKNR = 101)"});
}

TEST_F(StoredQueryRun, SubQueriesReadWhatTheMainPartPutInMemoryTables) {
    FakeParamValues values;
    values.edit(QStringLiteral("OBS"), QStringLiteral("JKL"));
    const TStoredQuery q =
        query(QStringLiteral("SELECT LOKNR, DATO INTO \"MEMORY\\Result1\" FROM turdata WHERE OBSER_KODE = :OBS"),
              QStringLiteral("SELECT COUNT(*) AS TURE FROM \"MEMORY\\Result1\""),
              QStringLiteral("SELECT LOKNR FROM \"MEMORY\\Result1\" WHERE LOKNR > 101 // only the far ones"));
    EXPECT_EQ(run(q, values, {QStringLiteral("OBS")}), 2);
    EXPECT_EQ(shown(result(2), QStringLiteral("TURE")), QStringList{"2"});
    EXPECT_EQ(shown(result(3), QStringLiteral("LOKNR")), QStringList{"102"});

    // A query without sub-queries runs its main part only; the other slots lose their SQL.
    run(query(QStringLiteral("SELECT COUNT(*) AS N FROM turdata")), values, {QStringLiteral("OBS")});
    EXPECT_EQ(shown(result(1), QStringLiteral("N")), QStringList{"3"});
    EXPECT_TRUE(f.dm->GetMemResult2()->SQL().isEmpty());
    EXPECT_TRUE(f.dm->GetMemResult3()->SQL().isEmpty());
    EXPECT_EQ(shown(result(2), QStringLiteral("TURE")), QStringList{"2"}) << "the earlier result stays";
}

TEST_F(StoredQueryRun, SpeciesNumbersArePaddedAndWrittenBack) {
    TStoredQuery q = query(QStringLiteral("SELECT ARTNAVN FROM ARTDATA WHERE ARTNR = :ART"));
    for (const auto& [typed, bound] : QList<std::pair<QString, QString>>{{"1730", "01730"}, {"123456", "123456"}}) {
        FakeParamValues values;
        values.edit(QStringLiteral("ART"), typed);
        QList<TStoredQueryParam> params = values.params({QStringLiteral("ART")});
        params[0].ParamLookupField = QStringLiteral("artnr");
        vak::StoredQueryRunner(*f.dm, q, params, values).Execute(false);
        EXPECT_EQ(values.text(QStringLiteral("ART")), bound);
        EXPECT_EQ(f.dm->GetMemResult1()->LocalQuery()->param(QStringLiteral("ART")).toString(), bound);
    }
    EXPECT_EQ(shown(result(1), QStringLiteral("ARTNAVN")), QStringList{});
}

TEST_F(StoredQueryRun, ADateLookupTextThatIsNoDateStopsTheRun) {
    TStoredQuery q = query(QStringLiteral("SELECT * FROM turdata WHERE DATO = :DAG"));
    for (const QString& typed : {QStringLiteral("31-02-2024"), QString()}) {
        FakeParamValues values;
        values.edit(QStringLiteral("DAG"), typed);
        QList<TStoredQueryParam> params = values.params({QStringLiteral("DAG")});
        params[0].ParamLookupField = QStringLiteral("DATO");
        EXPECT_THROW(vak::StoredQueryRunner(*f.dm, q, params, values).Execute(false), EVakError);
    }
    FakeParamValues values;
    values.edit(QStringLiteral("DAG"), QStringLiteral("02-05-2024"));
    QList<TStoredQueryParam> params = values.params({QStringLiteral("DAG")});
    params[0].ParamLookupField = QStringLiteral("DATO");
    EXPECT_EQ(vak::StoredQueryRunner(*f.dm, q, params, values).Execute(false), 1);
}

TEST_F(StoredQueryRun, AMainPartWithoutSqlRunsNothing) {
    FakeParamValues values;
    run(query(QStringLiteral("SELECT COUNT(*) AS N FROM turdata")), values, {});
    try {
        run(query(QStringLiteral(" // nothing ")), values, {});
        FAIL() << "no error";
    } catch (const EVakError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Denne søgning har ingen SQL. Søgningen kan ikke udføres!"));
    }
    EXPECT_EQ(shown(result(1), QStringLiteral("N")), QStringList{"3"});
}

TEST_F(StoredQueryRun, AdministratorsQueriesNeedTheOwnerInAdminUserIds) {
    FakeParamValues values;
    TStoredQuery q = query(QStringLiteral("SELECT COUNT(*) AS N FROM turdata"));
    q.Group = AdminQueryGroup;
    setOwner(42);
    struct Case {
        QString setting;
        bool allowed;
    };
    for (const Case& c : {Case{QString(), false}, Case{QStringLiteral("7, 420"), false},
                          Case{QStringLiteral("7;42"), true}, Case{QStringLiteral("42"), true}}) {
        f.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), c.setting);
        EXPECT_EQ(vak::StoredQueryRunner(*f.dm, q, {}, values).MayRun(), c.allowed) << c.setting.toStdString();
    }
    q.Group = 1;
    f.folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("ADMINUSERIDS"), QString());
    EXPECT_TRUE(vak::StoredQueryRunner(*f.dm, q, {}, values).MayRun());
}

TEST_F(StoredQueryRun, AServerRunWithoutAServerLinkFailsAndLeavesTheLocalResult) {
    FakeParamValues values;
    run(query(QStringLiteral("SELECT COUNT(*) AS N FROM turdata")), values, {});
    TMemQuery::SetRemoteQueryFactory({});
    EXPECT_THROW(run(query(QStringLiteral("SELECT COUNT(*) AS N FROM turdata")), values, {}, true), EVakError);
    EXPECT_EQ(shown(result(1), QStringLiteral("N")), QStringList{"3"});
}

} // namespace
