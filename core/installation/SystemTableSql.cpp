/*
 * Holds the column lists, primary keys and indexes of four delivered tables as static text, and
 * turns any one of them into CREATE statements on request. layouts() builds the list once, on
 * first use. SystemTableNames reads the names in list order. SystemTableStatements finds a layout
 * by case-insensitive name and emits the table statement, then its plain indexes, then its unique
 * ones. The name used inside the statements comes from the caller, separately from the layout's
 * name, so one layout can create a table under any quoted path.
 */
#include "core/installation/SystemTableSql.h"

#include "platform/db/SqlTokenizer.h"

#include <stdexcept>

namespace vak {

namespace {

// One table's definition. uniqueIndexes defaults to empty, so only layouts that list unique
// indexes get unique-index statements.
struct Layout {
    const char* name;
    // Quoting lets SQL keywords such as BY and Group serve as column names.
    const char* columns; // column declarations, names quoted
    const char* primaryKey;
    // The field lists are pasted into the statements exactly as written, so they must carry their
    // own quotes.
    QList<QPair<const char*, const char*>> indexes; // name, quoted fields
    QList<QPair<const char*, const char*>> uniqueIndexes = {};
};

const QList<Layout>& layouts() {
    // A function-local static: it is built on the first call and the same list is returned after
    // that.
    static const QList<Layout> tables = {
        {"SYSTEM",
         R"("ID" AUTOINC NOT NULL, "USERID" INTEGER NOT NULL, "FORNAVN" VARCHAR(35), "EFTERNAVN" VARCHAR(35),
            "POSTNR" VARCHAR(5), "BY" VARCHAR(50), "TLF" VARCHAR(10), "ADRESSE" VARCHAR(50), "EMAIL" VARCHAR(50),
            "PASSWRD" VARCHAR(30))",
         "ID",
         {}},
        {"QueryData",
         R"("ID" AUTOINC NOT NULL, "Group" SMALLINT, "Title" VARCHAR(50), "QueryString" MEMO,
            "QueryStringSub1" MEMO, "QueryStringSub2" MEMO, "QueryStringSub3" MEMO, "Descript" MEMO,
            "UserDefined" BOOLEAN, "RepName" VARCHAR(30), "ExcelTemplate" VARCHAR(30), "RepPaperFormat" VARCHAR(10),
            "RepOrientationPortrait" BOOLEAN, "USRLEVEL" INTEGER, "QCODE" VARCHAR(5), "SUBQA" VARCHAR(5),
            "SUBQB" VARCHAR(5), "SUBQC" VARCHAR(5), "SUBQD" VARCHAR(5), "SUBQE" VARCHAR(5), "RemoteDB" BOOLEAN,
            "PIVOT_X1" VARCHAR(20), "PIVOT_X2" VARCHAR(20), "PIVOT_Y1" VARCHAR(20), "PIVOT_Y2" VARCHAR(20),
            "PIVOT_VALUE" VARCHAR(20))",
         "ID",
         {{"Titel", R"("Group", "Title")"}}},
        {"QueryParam",
         R"("ID" AUTOINC NOT NULL, "QueryID" INTEGER, "ParamName" VARCHAR(20), "ParamCaption" VARCHAR(20),
            "ParamDefault" VARCHAR(35), "ParamDataType" SMALLINT, "ParamDescription" MEMO, "ParamLookup" VARCHAR(30),
            "ParamRequired" BOOLEAN, "ControlWidth" SMALLINT, "ControlLeft" SMALLINT,
            "ControlTop" SMALLINT NOT NULL, "ParamLookupField" VARCHAR(30), "FUNC" INTEGER,
            "ReportTitleField" VARCHAR(20), "ReportTitleLabel" VARCHAR(20), "ReportTitleLeft" INTEGER,
            "ReportTitleTop" INTEGER, "ReportTitleWidth" INTEGER, "ReportTitleFontSize" INTEGER,
            "ReportTitleFontName" VARCHAR(30), "ReportTitleBold" BOOLEAN, "ReportTitleAlign" SMALLINT)",
         "ID",
         {{"QueryIdx", R"("QueryID")"}, {"SortIdx", R"("QueryID", "ControlTop", "ControlLeft")"}}},
        // The data columns of an old export line come first, in the line's order: the trip's, the
        // observation's, then the old codes. Such a line quotes its 15 text fields (DATO and the text
        // columns); the old numeric times TID1, TID2 and the breeding numbers YNGLMIN, YNGLMAX come
        // unquoted but are kept as text, since VK3 files write times as "07:30" and the conversion
        // checks the breeding numbers itself. The row's own columns follow, then the three columns
        // later versions added. A line read twice breaks the unique index on SOURCELINE.
        {"Import22",
         R"("DATO" DATE, "LOKNR" INTEGER, "OBSER" VARCHAR(10), "TID1" VARCHAR(5), "TID2" VARCHAR(5),
            "MEDOBSER" VARCHAR(50), "VINDRETNING" VARCHAR(3), "VINDSTYRKE" SMALLINT, "SKYDAEKKE" SMALLINT,
            "TEMPERATUR" SMALLINT, "NEDBOERTYPE" VARCHAR(4), "NEDBOER" SMALLINT, "SIGTBARHED" INTEGER,
            "TURNOTER" MEMO, "ARTNR" VARCHAR(6), "ANTAL" INTEGER, "ADF" VARCHAR(10), "SEX" VARCHAR(5),
            "ALDER" VARCHAR(5), "DRAGT" VARCHAR(5), "NOTER" MEMO, "YNGLMIN" VARCHAR(10), "YNGLMAX" VARCHAR(10),
            "ADULTE" INTEGER, "JUVENILE" INTEGER, "IMMATURE" INTEGER, "PULL" INTEGER, "HANNER" INTEGER,
            "HUNNER" INTEGER, "DKNING" VARCHAR(5), "DATOSPEC" VARCHAR(5), "SUPPLERENDE" VARCHAR(5),
            "RECID" AUTOINC NOT NULL, "SOURCELINE" MEMO, "TRANS" BOOLEAN NOT NULL DEFAULT FALSE,
            "OBSTID1" CHARACTER(5), "OBSTID2" CHARACTER(5), "METODE" INTEGER DEFAULT 1)",
         "RECID",
         {{"DATOORDER", R"("DATO", "LOKNR", "OBSER", "TID1", "TID2")"}},
         {{"SOURCE", R"("SOURCELINE")"}}},
    };
    return tables;
}

// Table and index names pass through SqlTokenizer::quoteName, while index field lists arrive
// already quoted from the layouts.
QString quoted(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

} // namespace

QStringList SystemTableNames() {
    QStringList names;
    for (const Layout& layout : layouts())
        names << QString::fromLatin1(layout.name);
    return names;
}

// For example, Import22 with version 5 yields three statements: the table, the DATOORDER index and
// the unique SOURCE index. SYSTEM yields only its table statement. Every statement uses IF NOT
// EXISTS, so running them again leaves existing tables and indexes untouched.
QStringList SystemTableStatements(const QString& table, const QString& tableName, quint32 userMajorVersion) {
    for (const Layout& layout : layouts()) {
        // The match ignores case, so "import22" finds Import22.
        if (table.compare(QLatin1String(layout.name), Qt::CaseInsensitive) != 0)
            continue;
        // simplified() collapses the raw literal's line breaks and indentation into single spaces,
        // so each statement is one line.
        const QString columns = QString::fromUtf8(layout.columns).simplified();
        // The storage options come after the primary key and inside the outer parentheses; the
        // final ')' closes them.
        QStringList statements{QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(tableName) +
                               QStringLiteral(" (") + columns + QStringLiteral(", PRIMARY KEY (") +
                               quoted(QLatin1String(layout.primaryKey)) +
                               QStringLiteral(") COMPRESS NONE LOCALE CODE 1030 USER MAJOR VERSION ") +
                               QString::number(userMajorVersion) + QLatin1Char(')')};
        for (const auto& [name, fields] : layout.indexes)
            statements << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + quoted(QLatin1String(name)) +
                              QStringLiteral(" ON ") + quoted(tableName) + QStringLiteral(" (") +
                              QLatin1String(fields) + QLatin1Char(')');
        for (const auto& [name, fields] : layout.uniqueIndexes)
            statements << QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ") + quoted(QLatin1String(name)) +
                              QStringLiteral(" ON ") + quoted(tableName) + QStringLiteral(" (") +
                              QLatin1String(fields) + QLatin1Char(')');
        return statements;
    }
    // An unknown name throws std::invalid_argument; the function never returns an empty list.
    throw std::invalid_argument("Not a delivered System table: " + table.toStdString());
}

} // namespace vak
