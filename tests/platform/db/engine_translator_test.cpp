// The dialect translator: each construct, literals and comments untouched, refusals that name the construct.
#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

#include <gtest/gtest.h>

using namespace vak;

namespace {

// One translator is shared by every test and built from a Data directory and a System directory,
// so quoted table paths can be resolved. Paths under the first become main."…", paths under the
// second become sys."…", and a MEMORY prefix becomes temp."…". Since it is const, translate and
// resolveTableName must both be const calls.
const SqlTranslator translator(QStringLiteral("/inst/Data"), QStringLiteral("/inst/System"));

// Most inputs here hold one statement, so each should give exactly one Translation. A wrong count
// is only a non-fatal failure, and list.value(0) then returns a default-built Translation instead
// of reading past an empty list. The test goes on and also reports the field mismatches.
Translation only(const QString& sql) {
    const QList<Translation> list = translator.translate(sql);
    EXPECT_EQ(list.size(), 1) << sql.toStdString();
    return list.value(0);
}

// Each case pairs a dialect statement with the exact SQLite text it must become. The comparison is
// done as std::string so gtest prints both texts when they differ.
struct Case {
    const char* dialect;
    const char* sqlite;
};

} // namespace

// Named parameters are numbered ?1, ?2… in the order they first appear. EXTRACT(DAYOFWEEK) adds 1
// to strftime('%w'), so a Sunday (%w = 0) gives 1. Every ORDER BY term gets COLLATE DANISH unless
// it already has a collation: UPPER(K) COLLATE BINARY is kept, and the bare 1 after it gets
// DANISH. TOP n moves to LIMIT n at the end of its own statement, which is inside the brackets for
// a subquery.
TEST(EngineTranslator, RewritesQueryConstructs) {
    // A row id column appears in none of the outputs for reads that join tables, aggregate or
    // group. That is why most single-table cases here carry COUNT, MAX or GROUP BY 1. Only the two
    // plain single-table SELECTs at the end get "vak$rowid". When the table has an alias, the
    // alias is quoted and used, as in "L".rowid.
    const Case cases[] = {
        {"SELECT COUNT(*) AS TRNS FROM IMPORT22 WHERE TRANS = FALSE",
         "SELECT COUNT(*) AS TRNS FROM IMPORT22 WHERE TRANS = 0"},
        {"UPDATE PKTTAELLING SET TRANSFERED = TRUE WHERE TAELLINGID = :ID",
         "UPDATE PKTTAELLING SET TRANSFERED = 1 WHERE TAELLINGID = ?1"},
        // TOP at the end of a statement and right after SELECT
        {"SELECT * FROM LOKGRP L, LOKGRPLINK K WHERE TRUE TOP 1",
         "SELECT * FROM LOKGRP L, LOKGRPLINK K WHERE 1 LIMIT 1"},
        {"SELECT TOP 5 A.ID FROM A, B ORDER BY A.ID", "SELECT A.ID FROM A, B ORDER BY A.ID COLLATE DANISH LIMIT 5"},
        // ORDER BY follows the Danish order of text
        {"SELECT T.RID, T.tyear AS AArstal FROM P O, T T GROUP BY T.RID, AArstal ORDER BY T.RID, AArstal DESC TOP 3",
         "SELECT T.RID, T.tyear AS AArstal FROM P O, T T GROUP BY T.RID, AArstal ORDER BY T.RID COLLATE DANISH, "
         "AArstal COLLATE DANISH DESC LIMIT 3"},
        {"SELECT MAX(N) FROM A GROUP BY K ORDER BY UPPER(K) COLLATE BINARY, 1",
         "SELECT MAX(N) FROM A GROUP BY K ORDER BY UPPER(K) COLLATE BINARY, 1 COLLATE DANISH"},
        {"SELECT MAX(B.Y) FROM B WHERE B.Y IN (SELECT TOP 2 C.Y FROM C)",
         "SELECT MAX(B.Y) FROM B WHERE B.Y IN (SELECT C.Y FROM C LIMIT 2)"},
        // functions of the dialect
        {"select t.dato from T t where (EXTRACT(YEAR FROM t.dato) = :yr) group by t.dato",
         "select t.dato from T t where (CAST(strftime('%Y', t.dato) AS INTEGER) = ?1) group by t.dato"},
        {"SELECT EXTRACT(MONTH FROM DATO), EXTRACT(DAYOFWEEK FROM DATO) FROM T GROUP BY 1",
         "SELECT CAST(strftime('%m', DATO) AS INTEGER), (CAST(strftime('%w', DATO) AS INTEGER) + 1) FROM T GROUP BY 1"},
        {"SELECT SUBSTRING(ARTNR FROM 2 FOR 3), SUBSTRING(ARTNR FROM 4), SUBSTRING(ARTNR, 1, 2) FROM A GROUP BY 1",
         "SELECT substr(ARTNR, 2, 3), substr(ARTNR, 4), substr(ARTNR, 1, 2) FROM A GROUP BY 1"},
        {"SELECT TRIM(BOTH ' ' FROM N), TRIM(LEADING '0' FROM N), TRIM(N) FROM A GROUP BY 1",
         "SELECT trim(N, ' '), ltrim(N, '0'), trim(N) FROM A GROUP BY 1"},
        {"SELECT T.*, G.navn FROM IBATAELLING T, LOKGRP G WHERE (T.ibalok = cast(G.refkode as integer))",
         "SELECT T.*, G.navn FROM IBATAELLING T, LOKGRP G WHERE (T.ibalok = CAST(G.refkode AS INTEGER))"},
        {"SELECT CAST(T.STAMP AS DATE), CAST(T.N AS VARCHAR(10)) FROM T GROUP BY 1",
         "SELECT date(T.STAMP), CAST(T.N AS TEXT) FROM T GROUP BY 1"},
        {"SELECT IF(ANTAL > 1, 'mange', 'en'), POSITION('x' IN NAVN) FROM A GROUP BY 1",
         "SELECT iif(ANTAL > 1, 'mange', 'en'), instr(NAVN, 'x') FROM A GROUP BY 1"},
        {"SELECT UPPER(NAVN), LOWER(NAVN), UCASE(NAVN) FROM A GROUP BY 1",
         "SELECT UPPER(NAVN), LOWER(NAVN), upper(NAVN) FROM A GROUP BY 1"},
        {"SELECT COUNT(*) FROM T WHERE DATO <= CURRENT_DATE AND STAMP < CURRENT_TIMESTAMP",
         "SELECT COUNT(*) FROM T WHERE DATO <= date('now','localtime') AND STAMP < datetime('now','localtime')"},
        {"SELECT COUNT(*) FROM T WHERE DATO >= DATE '2020-01-31'", "SELECT COUNT(*) FROM T WHERE DATO >= '2020-01-31'"},
        // text concatenation with "+" next to a text literal
        {"SELECT 'P' + NUMMER + ':' + NAVN AS X, A + B AS S FROM P GROUP BY 1",
         "SELECT 'P' || NUMMER || ':' || NAVN AS X, A + B AS S FROM P GROUP BY 1"},
        // a double-quoted LIKE pattern is a text
        {"UPDATE ARTDATA SET KATEGORI = 2 WHERE ARTNR LIKE \"MA%\"",
         "UPDATE ARTDATA SET KATEGORI = 2 WHERE ARTNR LIKE 'MA%'"},
        // parameters: case-insensitive names share one number
        {"SELECT COUNT(*) FROM Y WHERE (datofra = :d1) AND (datotil = :D1) AND (loknr = :lok)",
         "SELECT COUNT(*) FROM Y WHERE (datofra = ?1) AND (datotil = ?1) AND (loknr = ?2)"},
        // quoted paths of table files and memory tables
        {"UPDATE \"/INST/DATA/FUGLEDATA_DATA.DAT\" SET ARTNR = '12010' WHERE ARTNR = '12011'",
         "UPDATE main.\"FUGLEDATA_DATA\" SET ARTNR = '12010' WHERE ARTNR = '12011'"},
        {"DELETE FROM \"\\inst\\System\\Import22.dat\" WHERE TRANS = TRUE",
         "DELETE FROM sys.\"Import22\" WHERE TRANS = 1"},
        {"SELECT COUNT(*) FROM \"MEMORY\\Result1\" R, \"fugledata_Data\" F WHERE R.ID = F.OBSNR",
         "SELECT COUNT(*) FROM temp.\"Result1\" R, \"fugledata_Data\" F WHERE R.ID = F.OBSNR"},
        // a single-table read gets the row id as its first column
        {"SELECT * FROM ARTDATA WHERE PKT IS NOT NULL ORDER BY ARTNR",
         "SELECT ARTDATA.rowid AS \"vak$rowid\", * FROM ARTDATA WHERE PKT IS NOT NULL ORDER BY ARTNR COLLATE DANISH"},
        {"SELECT L.* FROM LOKGRP L WHERE L.GRPTYPE = 3",
         "SELECT \"L\".rowid AS \"vak$rowid\", L.* FROM LOKGRP L WHERE L.GRPTYPE = 3"},
    };
    for (const Case& c : cases) {
        // only() also checks that each dialect statement gives exactly one translation. A case
        // that splits into several statements therefore fails there, not just on the text.
        const Translation t = only(QString::fromUtf8(c.dialect));
        EXPECT_EQ(t.sql.toStdString(), std::string(c.sqlite)) << c.dialect;
    }
}

TEST(EngineTranslator, LeavesLiteralsAndCommentsAlone) {
    const QString sql = QStringLiteral("SELECT 'TOP 5 :X TRUE ''q'' + 1', COUNT(*) FROM A /* TOP 3 :Y FALSE */ "
                                       "WHERE N <> 'EXTRACT(YEAR FROM x)' -- TRUE :Z \"MEMORY\\R\"\n");
    const Translation t = only(sql);
    // The whole statement must come back character for character, the trailing newline of the line
    // comment included. With nothing outside literals and comments there is also nothing to bind.
    EXPECT_EQ(t.sql, sql);
    EXPECT_TRUE(t.params.isEmpty());
}

// params keep the spelling and order of first appearance. hints has one entry per parameter,
// giving the column it is bound to. For an INSERT that column is taken by position from the column
// list, so :D2, the second value, maps to datotil.
TEST(EngineTranslator, NamesParametersAndTheirColumns) {
    const Translation t =
        only(QStringLiteral("INSERT INTO YNGLEPAR_Data (datofra, datotil, ypyear) VALUES (:d1, :D2, :yr)"));
    ASSERT_EQ(t.params, (QStringList{QStringLiteral("d1"), QStringLiteral("D2"), QStringLiteral("yr")}));
    EXPECT_EQ(t.hints[1].column, QStringLiteral("datotil"));
    EXPECT_EQ(t.target.name, QStringLiteral("YNGLEPAR_Data"));

    // Both BETWEEN bounds are tied to t.dato, and each member of the IN list is tied to l.loknr.
    // hints[3] is :b, the second IN member, so it shows that every list member gets the column and
    // not just the first.
    const Translation between = only(QStringLiteral("SELECT t.dato FROM T t, L l WHERE (t.dato BETWEEN :d1 and :d2) "
                                                    "AND l.loknr IN (:a, :b)"));
    EXPECT_EQ(between.hints[0].qualifier, QStringLiteral("t"));
    EXPECT_EQ(between.hints[1].column, QStringLiteral("dato"));
    EXPECT_EQ(between.hints[3].column, QStringLiteral("loknr"));

    // The static parameterNames keeps the first spelling when names differ only by case: :X is
    // kept and the later :x dropped. It also ignores ':notme', which is inside a literal.
    EXPECT_EQ(SqlTranslator::parameterNames(QStringLiteral("SELECT * FROM T WHERE A = :X AND B = :y AND C = :x "
                                                           "AND D = ':notme'")),
              (QStringList{QStringLiteral("X"), QStringLiteral("y")}));
}

// The INTO clause is cut out of the SQL and recorded as the target, so the caller creates the
// memory table from the plain SELECT. The path uses a forward slash here, which is also accepted.
// Since two tables are read, no row id column is added.
TEST(EngineTranslator, SelectIntoAMemoryTable) {
    const Translation t = only(QStringLiteral("SELECT L.*, LG.id as GRPID, 1 as lunique INTO \"MEMORY/QLOK\" "
                                              "FROM LOKALITETDATA L, LOKGRP LG WHERE (showstatus <> 1)"));
    EXPECT_EQ(t.kind, Translation::Kind::SelectInto);
    EXPECT_EQ(t.target.location, DbLocation::Memory);
    EXPECT_EQ(t.target.name, QStringLiteral("QLOK"));
    EXPECT_EQ(t.sql.toStdString(), "SELECT L.*, LG.id as GRPID, 1 as lunique FROM LOKALITETDATA L, LOKGRP LG "
                                   "WHERE (showstatus <> 1)");
}

// In these cases the directory is matched without regard to case or slash direction. A trailing
// .dat is dropped in any case, and the table name keeps its own spelling. A directory with no file
// name gives an empty name. Names without a directory, with or without .dat, stay Unresolved.
TEST(EngineTranslator, ResolvesTableNames) {
    struct NameCase {
        const char* name;
        DbLocation location;
        const char* table;
    } cases[] = {
        {"/INST/DATA/TURDATA_FELT.DAT", DbLocation::Data, "TURDATA_FELT"},
        {"\\inst\\Data\\turdata_felt.dat", DbLocation::Data, "turdata_felt"},
        {"/inst/Data/", DbLocation::Data, ""},
        {"/inst/System/QueryData.DAT", DbLocation::System, "QueryData"},
        {"MEMORY\\Result2", DbLocation::Memory, "Result2"},
        {"Memory/QLOK", DbLocation::Memory, "QLOK"},
        {"ADF.dat", DbLocation::Unresolved, "ADF"},
        {"TURDATA_Data", DbLocation::Unresolved, "TURDATA_Data"},
    };
    for (const NameCase& c : cases) {
        const TableRef ref = translator.resolveTableName(QString::fromUtf8(c.name));
        EXPECT_EQ(ref.location, c.location) << c.name;
        EXPECT_EQ(ref.name.toStdString(), std::string(c.table)) << c.name;
    }
    // A path in any other directory is refused with DbError. It is not treated as an unresolved
    // bare name.
    EXPECT_THROW(translator.resolveTableName(QStringLiteral("/elsewhere/Data/TURDATA.DAT")), DbError);
}

// The PRIMARY KEY clause becomes one index whose fields are the unquoted column names joined by
// ';', with options Primary and Unique. USER MAJOR VERSION goes into tableDef, and the trailing
// ';' and doubled space are accepted.
TEST(EngineTranslator, ParsesCreateTableOfTheDictionaryPass) {
    const Translation t = only(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"LOKAL_KOMMUNE\" (\"afdnr\" INTEGER,\"kommune\" INTEGER, PRIMARY KEY "
        "(\"afdnr\",\"kommune\") COMPRESS NONE LOCALE CODE 0  USER MAJOR VERSION 1 );"));
    EXPECT_EQ(t.kind, Translation::Kind::CreateTable);
    EXPECT_TRUE(t.ifNotExists);
    EXPECT_EQ(t.tableDef.columnNames(), (QStringList{QStringLiteral("afdnr"), QStringLiteral("kommune")}));
    ASSERT_EQ(t.tableDef.indexes.size(), 1);
    EXPECT_EQ(t.tableDef.indexes[0].fields, QStringLiteral("afdnr;kommune"));
    EXPECT_EQ(t.tableDef.indexes[0].options, IndexOption::Primary | IndexOption::Unique);
    EXPECT_EQ(t.tableDef.userMajorVersion, 1u);
    // The list must hold exactly one entry. COMPRESS NONE and USER MAJOR VERSION are therefore not
    // kept as engine options, while LOCALE CODE 0 is.
    EXPECT_EQ(t.engineOptions, QStringList{QStringLiteral("LOCALE CODE 0")});
}

// Quotes are stripped from DEFAULT values, and DEFAULT 'FALSE' and DEFAULT FALSE both give the
// text FALSE. DEFAULT -1 keeps its sign. The size is the bracketed length for CHARACTER and
// VARCHAR and 0 for every other type. TIMESTAMP maps to DateTime, and AUTOINC implies no size.
TEST(EngineTranslator, ParsesColumnDeclarations) {
    const Translation t = only(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"FUGLEDATA_Felt\" (\"OBSNR\" AUTOINC NOT NULL, \"ARTNR\" CHARACTER(6) NOT NULL "
        "CHARCASE UPPER, \"SEX\" VARCHAR(1) DEFAULT '-', \"HEMMELIG\" BOOLEAN NOT NULL DEFAULT 'FALSE', "
        "\"NOTER\" MEMO, \"KVALITET\" SMALLINT NOT NULL DEFAULT '0', \"SKYDAEKKE\" SMALLINT MIN '0' MAX '8', "
        "\"YHEMMELIG\" BOOLEAN NOT NULL DEFAULT FALSE, \"FUGLWEB_ID\" INTEGER DEFAULT -1, \"T\" TIME, "
        "\"E\" TIMESTAMP, \"D\" DATE, \"H\" LARGEINT, PRIMARY KEY (\"OBSNR\") COMPRESS NONE LOCALE CODE 1030 "
        "ENCRYPTED WITH 'hemm' USER MAJOR VERSION 1)"));
    const TableDef& d = t.tableDef;
    struct Expect {
        const char* name;
        FieldType type;
        int size;
        bool required;
        const char* defaultText;
    } expected[] = {
        {"OBSNR", FieldType::AutoInc, 0, true, ""},         {"ARTNR", FieldType::String, 6, true, ""},
        {"SEX", FieldType::String, 1, false, "-"},          {"HEMMELIG", FieldType::Boolean, 0, true, "FALSE"},
        {"NOTER", FieldType::Memo, 0, false, ""},           {"KVALITET", FieldType::SmallInt, 0, true, "0"},
        {"SKYDAEKKE", FieldType::SmallInt, 0, false, ""},   {"YHEMMELIG", FieldType::Boolean, 0, true, "FALSE"},
        {"FUGLWEB_ID", FieldType::Integer, 0, false, "-1"}, {"T", FieldType::Time, 0, false, ""},
        {"E", FieldType::DateTime, 0, false, ""},           {"D", FieldType::Date, 0, false, ""},
        {"H", FieldType::LargeInt, 0, false, ""},
    };
    // The count is checked fatally first, so that the loop's index into expected stays in range.
    ASSERT_EQ(d.columns.size(), int(std::size(expected)));
    for (int i = 0; i < d.columns.size(); ++i) {
        EXPECT_EQ(d.columns[i].name.toStdString(), std::string(expected[i].name));
        EXPECT_EQ(d.columns[i].type, expected[i].type) << expected[i].name;
        EXPECT_EQ(d.columns[i].size, expected[i].size) << expected[i].name;
        EXPECT_EQ(d.columns[i].required, expected[i].required) << expected[i].name;
        EXPECT_EQ(d.columns[i].defaultText.toStdString(), std::string(expected[i].defaultText));
    }
    // ARTNR is the second column and SKYDAEKKE the seventh. Their MIN and MAX are stored with
    // quotes stripped and do not become defaults.
    EXPECT_EQ(d.columns[1].charCase, CharCase::Upper);
    EXPECT_EQ(d.columns[6].minText, QStringLiteral("0"));
    EXPECT_EQ(d.columns[6].maxText, QStringLiteral("8"));
    // The ENCRYPTED WITH clause is kept only as its bare keyword.
    EXPECT_TRUE(t.engineOptions.contains(QStringLiteral("ENCRYPTED")));
    EXPECT_FALSE(t.engineOptions.join(QLatin1Char(' ')).contains(QStringLiteral("hemm"))); // no password kept
}

// NOCASE sets CaseInsensitive next to Unique, and the quoted index name keeps its hyphen. In DROP
// INDEX, "table"."index" is split into the target table and the index name.
TEST(EngineTranslator, ParsesIndexAndAlterStatements) {
    const Translation index = only(QStringLiteral(
        "CREATE UNIQUE NOCASE INDEX IF NOT EXISTS \"UNIK-INDEX\" ON \"FUGLEDATA_Felt\" (\"TURID\",\"ARTNR\",\"TID\")"));
    EXPECT_EQ(index.kind, Translation::Kind::CreateIndex);
    EXPECT_EQ(index.index.name, QStringLiteral("UNIK-INDEX"));
    EXPECT_EQ(index.index.fields, QStringLiteral("TURID;ARTNR;TID"));
    EXPECT_EQ(index.index.options, IndexOption::Unique | IndexOption::CaseInsensitive);

    const Translation drop = only(QStringLiteral("DROP INDEX IF EXISTS \"IBAYNGLEPAR\".\"UNIK\""));
    EXPECT_EQ(drop.kind, Translation::Kind::DropIndex);
    EXPECT_EQ(drop.target.name, QStringLiteral("IBAYNGLEPAR"));
    EXPECT_EQ(drop.index.name, QStringLiteral("UNIK"));
    EXPECT_TRUE(drop.ifExists);

    const Translation add =
        only(QStringLiteral("ALTER TABLE \"/inst/Data/TURDATA_X.DAT\" ADD fulllist INT NOT NULL DEFAULT 0"));
    EXPECT_EQ(add.target.location, DbLocation::Data);
    ASSERT_EQ(add.alters.size(), 1);
    EXPECT_EQ(add.alters[0].column.name, QStringLiteral("fulllist"));
    EXPECT_TRUE(add.alters[0].column.required);

    // Here SYSTEM is an unquoted table name, not the System directory. REDEFINE(BY) names the
    // column, and CHAR(50) sets its size.
    const Translation redefine = only(QStringLiteral("ALTER TABLE SYSTEM REDEFINE(BY) CHAR(50)"));
    ASSERT_EQ(redefine.alters.size(), 1);
    EXPECT_EQ(redefine.alters[0].kind, AlterAction::Kind::RedefineColumn);
    EXPECT_EQ(redefine.alters[0].name, QStringLiteral("BY"));
    EXPECT_EQ(redefine.alters[0].column.size, 50);

    // A quoted file name without a directory still loses its .DAT, and the trailing ';' is
    // accepted.
    const Translation two = only(QStringLiteral("ALTER TABLE \"FUGLEDATA_x.DAT\" DROP \"OBS_STATUS\";"));
    EXPECT_EQ(two.target.name, QStringLiteral("FUGLEDATA_x"));
    EXPECT_EQ(two.alters[0].kind, AlterAction::Kind::DropColumn);

    const Translation stamp = only(QStringLiteral("ALTER TABLE \"/INST/DATA/ADF.DAT\" USER MAJOR VERSION 31307"));
    EXPECT_TRUE(stamp.alters.isEmpty());
    // value_or(0) makes a missing version fail the comparison instead of throwing
    // std::bad_optional_access.
    EXPECT_EQ(stamp.userMajorVersion.value_or(0), 31307u);

    EXPECT_EQ(only(QStringLiteral("REPAIR TABLE \"/inst/System/SYSTEM.DAT\"")).kind, Translation::Kind::RepairTable);
    EXPECT_EQ(only(QStringLiteral("UPGRADE TABLE \"/inst/Data/ADF.dat\"")).kind, Translation::Kind::UpgradeTable);
    // A trailing ';' followed by a newline must not produce an empty second statement.
    EXPECT_EQ(translator.translate(QStringLiteral("UPDATE ARTDATA SET SUART = FALSE;\n")).size(), 1);
}

// Each refusal must be a DbError with code Unsupported, and its message must name the construct it
// refused. That makes the text in each case's second column part of the contract.
TEST(EngineTranslator, RefusesWhatItCannotTranslate) {
    struct Refusal {
        const char* sql;
        const char* named;
    } cases[] = {
        {"SELECT EXTRACT(FORTNIGHT FROM DATO) FROM T", "EXTRACT(FORTNIGHT"},
        {"SELECT CAST(X AS WIDGET) FROM T", "CAST(... AS WIDGET)"},
        {"SELECT 'a' + X * 2 FROM T", "mixed with arithmetic"},
        {"SELECT TOP ALL X FROM T", "TOP without a number"},
        {"VACUUM", "statement VACUUM"},
        {"CREATE TABLE T (A WIDGET)", "column type WIDGET"},
        {"ALTER TABLE T ADD B INTEGER AT 2", "AT <position>"},
        {"CREATE VIEW V AS SELECT 1", "CREATE VIEW"},
        {"DROP INDEX UNIK", "DROP INDEX without its table"},
        {"CREATE TABLE T (A INTEGER) FULL TEXT INDEX (A)", "full-text index"},
    };
    for (const Refusal& c : cases) {
        try {
            translator.translate(QString::fromUtf8(c.sql));
            // Reaching this line means translate returned without throwing. An exception other
            // than DbError is not caught here, so it ends the test rather than continuing the
            // loop.
            ADD_FAILURE() << "accepted: " << c.sql;
        } catch (const DbError& e) {
            EXPECT_EQ(e.code(), DbErrorCode::Unsupported) << c.sql;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
        }
    }
}
