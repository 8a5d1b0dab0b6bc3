/*
 * Describes tables that upgrade steps create and turns a description into SQL. StepTableStatements
 * gives one CREATE TABLE IF NOT EXISTS followed by one CREATE INDEX IF NOT EXISTS per index, so a
 * table or index that already exists is left as it is. The table functions return
 * brace-initialised StepTable values whose entries are, in order, a name, the column definitions,
 * the primary key column, the language and the indexes; each index is a name, its fields and an
 * optional unique flag. Values left out keep the struct's defaults.
 */
#include "upgrader/StepTables.h"

#include "platform/db/SqlTokenizer.h"

namespace vak {

namespace {

// Column, index and language names go through SqlTokenizer::quoteName; the table name is inserted
// exactly as the caller passes it.
QString quoted(const QString& name) {
    return SqlTokenizer::quoteName(name);
}

// "<prefix><first> <type>" to "<prefix><last> <type>".
QStringList numbered(const QString& prefix, int first, int last, const QString& type) {
    // numbered("Antal", 1, 20, "INTEGER MIN 0") gives Antal1 INTEGER MIN 0 through Antal20 INTEGER
    // MIN 0; a first greater than last gives an empty list.
    QStringList columns;
    for (int i = first; i <= last; ++i)
        columns << prefix + QString::number(i) + QLatin1Char(' ') + type;
    return columns;
}

// Quotes each index field and joins them with a comma and blank, so turid and artnr become the two
// quoted names separated by ", ".
QString quotedList(const QStringList& names) {
    QStringList out;
    for (const QString& name : names)
        out << quoted(name);
    return out.join(QStringLiteral(", "));
}

} // namespace

// The CREATE TABLE statement comes first and the index statements after it, so run in order the
// table exists before its indexes are made.
QStringList StepTableStatements(const StepTable& table, const QString& tableName) {
    QStringList columns;
    for (const QString& column : table.columns) {
        // Everything before the first blank is the column name and is quoted; the rest, from the
        // blank on, is the type and constraints kept as written. "id INTEGER NOT NULL" becomes the
        // quoted id followed by " INTEGER NOT NULL". Each column in these tables has such a blank.
        const qsizetype blank = column.indexOf(QLatin1Char(' '));
        columns << quoted(column.left(blank)) + column.mid(blank);
    }
    QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + tableName + QStringLiteral(" (") +
                  columns.join(QStringLiteral(", "));
    // An empty primary key, as for pktTemp, PktUnger and IBAYNGLEPAR, leaves the PRIMARY KEY
    // clause out.
    if (!table.primaryKey.isEmpty())
        sql += QStringLiteral(", PRIMARY KEY (") + quoted(table.primaryKey) + QLatin1Char(')');
    // The table options follow the last column or key after only a blank, inside the parentheses
    // that the final ")" closes; the sort order name is a fixed literal while the language comes
    // from the table.
    sql += QStringLiteral(" COMPRESS NONE LANGUAGE ") + quoted(table.language) +
           QStringLiteral(" SORT \"Default Order\" USER MAJOR VERSION 1)");
    QStringList statements{sql};
    // Each index becomes its own statement on the same table name, with UNIQUE only when its flag
    // is set; LOKGRPLINK's index gives CREATE INDEX IF NOT EXISTS grp ON <table> (grpid), with grp
    // and grpid quoted.
    for (const StepIndex& index : table.indexes)
        statements << QStringLiteral("CREATE ") + (index.unique ? QStringLiteral("UNIQUE ") : QString()) +
                          QStringLiteral("INDEX IF NOT EXISTS ") + quoted(index.name) + QStringLiteral(" ON ") +
                          tableName + QStringLiteral(" (") + quotedList(index.fields) + QLatin1Char(')');
    return statements;
}

// Four tables, each keyed on an INTEGER NOT NULL id that is not AUTOINC, so an insert has to
// supply the id; only LOKGRPLINK spells out a language and has an index, grp on grpid, and the
// other three keep the defaults for both.
QList<StepTable> LocalityGroupTables() {
    return {
        {QStringLiteral("LOKGRP"),
         {QStringLiteral("id INTEGER NOT NULL"), QStringLiteral("navn VARCHAR(50) NOT NULL"),
          QStringLiteral("grptype INTEGER NOT NULL DEFAULT 0"), QStringLiteral("refkode VARCHAR(10)"),
          QStringLiteral("utm32nord VARCHAR(5)"), QStringLiteral("utm32ost VARCHAR(5)")},
         QStringLiteral("id")},
        {QStringLiteral("LOKGRPLINK"),
         {QStringLiteral("id INTEGER NOT NULL"), QStringLiteral("grpid INTEGER NOT NULL DEFAULT 0"),
          QStringLiteral("loknr INTEGER NOT NULL DEFAULT 0"), QStringLiteral("linktype INTEGER NOT NULL DEFAULT 1")},
         QStringLiteral("id"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("grp"), {QStringLiteral("grpid")}}}},
        {QStringLiteral("LOKGRPTYPE"),
         {QStringLiteral("id INTEGER NOT NULL"), QStringLiteral("navn VARCHAR(50) NOT NULL")},
         QStringLiteral("id")},
        {QStringLiteral("LOKLINKTYPE"),
         {QStringLiteral("id INTEGER NOT NULL"), QStringLiteral("tekst VARCHAR(30) NOT NULL"),
          QStringLiteral("beskrivelse MEMO")},
         QStringLiteral("id")},
    };
}

// Two tables keyed on an AUTOINC id: IBAOBS with an index ibataelling over ibaturid and artnr, and
// IBATAELLING with an index db on its dbkey column; both state the language ANSI Standard.
QList<StepTable> IbaCountTables() {
    return {
        {QStringLiteral("IBAOBS"),
         {QStringLiteral("id AUTOINC"), QStringLiteral("ibaturid INTEGER"), QStringLiteral("artnr VARCHAR(5)"),
          QStringLiteral("antal INTEGER"), QStringLiteral("adf INTEGER"), QStringLiteral("sex VARCHAR(1)"),
          QStringLiteral("alder INTEGER"), QStringLiteral("dragt INTEGER"), QStringLiteral("hemmelig BOOLEAN"),
          QStringLiteral("noter MEMO"), QStringLiteral("kvalitet INTEGER")},
         QStringLiteral("id"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("ibataelling"), {QStringLiteral("ibaturid"), QStringLiteral("artnr")}}}},
        {QStringLiteral("IBATAELLING"),
         {QStringLiteral("id AUTOINC"), QStringLiteral("dato DATE"), QStringLiteral("tidfra VARCHAR(5)"),
          QStringLiteral("tidtil VARCHAR(5)"), QStringLiteral("ibalok INTEGER"), QStringLiteral("obserid INTEGER"),
          QStringLiteral("metode INTEGER"), QStringLiteral("vindretning VARCHAR(3)"),
          QStringLiteral("vindstyrke INTEGER"), QStringLiteral("skydaekke INTEGER"),
          QStringLiteral("temperatur INTEGER"), QStringLiteral("nedboertype VARCHAR(4)"),
          QStringLiteral("nedboer INTEGER"), QStringLiteral("sigtbarhed INTEGER"), QStringLiteral("noter MEMO"),
          QStringLiteral("createtime TIMESTAMP"), QStringLiteral("edittime TIMESTAMP"), QStringLiteral("dbkey INTEGER"),
          QStringLiteral("webtid INTEGER")},
         QStringLiteral("id"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("db"), {QStringLiteral("dbkey")}}}},
    };
}

// Ten tables. Each is keyed on its AUTOINC first column except PktTempHab, keyed on PktNr INTEGER,
// and pktTemp and PktUnger, which have no primary key. numbered adds HabitatKode1 to HabitatKode4
// to PktHabitat, RuteData1 to RuteData3 to PktRute, Antal1 to Antal20 with MIN 0 to pktTemp and
// Hab1 to Hab20 as CHARACTER(4) to PktTempHab. Only pktTemp uses the language Danish, with a
// unique index Artnr on ArtNr and a plain one on ArtNavn; PktPunkt and PktTaelling index RuteID as
// Rute, and PktRute indexes WebID as WEB.
QList<StepTable> PointCountTables() {
    return {
        {QStringLiteral("PktHabitat"),
         QStringList{QStringLiteral("HabitatID AUTOINC"), QStringLiteral("PunktID INTEGER")} +
             numbered(QStringLiteral("HabitatKode"), 1, 4, QStringLiteral("INTEGER")) +
             QStringList{QStringLiteral("Andet CHARACTER(50)"), QStringLiteral("TaellingID INTEGER"),
                         QStringLiteral("WebID INTEGER")},
         QStringLiteral("HabitatID")},
        {QStringLiteral("PktHabitatKode"),
         {QStringLiteral("HabitatKodeID AUTOINC"), QStringLiteral("HabitatNavn CHARACTER(10)")},
         QStringLiteral("HabitatKodeID")},
        {QStringLiteral("PktObs"),
         {QStringLiteral("ObsID AUTOINC"), QStringLiteral("PunktID INTEGER"), QStringLiteral("TaellingID INTEGER"),
          QStringLiteral("ArtNr CHARACTER(10)"), QStringLiteral("Antal INTEGER"), QStringLiteral("WebID INTEGER")},
         QStringLiteral("ObsID")},
        {QStringLiteral("PktObserData"),
         {QStringLiteral("PktObserDataID AUTOINC"), QStringLiteral("ObserID INTEGER"),
          QStringLiteral("PktStatus INTEGER"), QStringLiteral("User1 INTEGER"), QStringLiteral("User2 INTEGER"),
          QStringLiteral("User3 CHARACTER(10)"), QStringLiteral("User4 CHARACTER(10)")},
         QStringLiteral("PktObserDataID")},
        {QStringLiteral("PktPunkt"),
         {QStringLiteral("PunktID AUTOINC"), QStringLiteral("RuteID INTEGER"), QStringLiteral("Nummer INTEGER"),
          QStringLiteral("Northing INTEGER"), QStringLiteral("Easting INTEGER"), QStringLiteral("LokNr INTEGER"),
          QStringLiteral("WebID INTEGER")},
         QStringLiteral("PunktID"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("Rute"), {QStringLiteral("RuteID")}}}},
        {QStringLiteral("PktRute"),
         QStringList{QStringLiteral("RuteID AUTOINC"), QStringLiteral("ObserID INTEGER"),
                     QStringLiteral("GlRuteNr CHARACTER(10)"), QStringLiteral("RuteNavn CHARACTER(50)"),
                     QStringLiteral("Amt INTEGER"), QStringLiteral("Kommune INTEGER"),
                     QStringLiteral("Season CHARACTER(2)"), QStringLiteral("FoersteDato DATE"),
                     QStringLiteral("FoersteTid TIME"), QStringLiteral("LastYear INTEGER"),
                     QStringLiteral("AntalPunkter INTEGER"), QStringLiteral("Kommentar MEMO"),
                     QStringLiteral("KortFindes BOOLEAN"), QStringLiteral("Northing INTEGER"),
                     QStringLiteral("Easting INTEGER")} +
             numbered(QStringLiteral("RuteData"), 1, 3, QStringLiteral("CHARACTER(10)")) +
             QStringList{QStringLiteral("WebID INTEGER")},
         QStringLiteral("RuteID"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("WEB"), {QStringLiteral("WebID")}}}},
        {QStringLiteral("PktTaelling"),
         {QStringLiteral("TaellingID AUTOINC"), QStringLiteral("RuteID INTEGER"), QStringLiteral("Dato DATE"),
          QStringLiteral("StartTid TIME"), QStringLiteral("SlutTid TIME"), QStringLiteral("Skydaekke INTEGER"),
          QStringLiteral("Nedboer INTEGER DEFAULT 0 MIN 0"), QStringLiteral("Sneforhold INTEGER DEFAULT 1"),
          QStringLiteral("Vindstyrke INTEGER"), QStringLiteral("Sigt INTEGER"), QStringLiteral("Kommentar MEMO"),
          QStringLiteral("Uploadet TIMESTAMP"), QStringLiteral("Created TIMESTAMP"), QStringLiteral("WebID INTEGER"),
          QStringLiteral("Transfered BOOLEAN DEFAULT false")},
         QStringLiteral("TaellingID"),
         QStringLiteral("ANSI Standard"),
         {{QStringLiteral("Rute"), {QStringLiteral("RuteID")}}}},
        {QStringLiteral("pktTemp"),
         QStringList{QStringLiteral("ObsID AUTOINC"), QStringLiteral("ArtNr CHARACTER(10)"),
                     QStringLiteral("ArtNavn CHARACTER(35)")} +
             numbered(QStringLiteral("Antal"), 1, 20, QStringLiteral("INTEGER MIN 0")),
         QString(),
         QStringLiteral("Danish"),
         {{QStringLiteral("Artnr"), {QStringLiteral("ArtNr")}, true},
          {QStringLiteral("ArtNavn"), {QStringLiteral("ArtNavn")}}}},
        {QStringLiteral("PktTempHab"),
         QStringList{QStringLiteral("PktNr INTEGER")} +
             numbered(QStringLiteral("Hab"), 1, 20, QStringLiteral("CHARACTER(4)")),
         QStringLiteral("PktNr")},
        {QStringLiteral("PktUnger"),
         {QStringLiteral("UngeID AUTOINC"), QStringLiteral("TaellingID INTEGER"),
          QStringLiteral("ArtNr CHARACTER(10)")},
         QString()},
    };
}

// IBAYNGLEPAR has an AUTOINC id but no primary key, so its statement has no PRIMARY KEY clause.
// The unique index unik covers datofra, datotil, ibaid, obserkode, metodeid and artnr together,
// and the plain indexes lok and web cover ibaid and web_id.
StepTable IbaBreedingPairTable() {
    return {QStringLiteral("IBAYNGLEPAR"),
            {QStringLiteral("id AUTOINC"), QStringLiteral("datofra DATE"), QStringLiteral("datotil DATE"),
             QStringLiteral("ypyear INTEGER"), QStringLiteral("ibaid INTEGER"), QStringLiteral("obserkode VARCHAR(10)"),
             QStringLiteral("userid INTEGER"), QStringLiteral("metodeid INTEGER"), QStringLiteral("visits INTEGER"),
             QStringLiteral("hemmelig BOOLEAN"), QStringLiteral("markering VARCHAR(6)"),
             QStringLiteral("bearbdato DATE"), QStringLiteral("artnr VARCHAR(5)"), QStringLiteral("ypmin INTEGER"),
             QStringLiteral("ypmax INTEGER"), QStringLiteral("noter MEMO"), QStringLiteral("web_id INTEGER"),
             QStringLiteral("createtime TIMESTAMP"), QStringLiteral("edittime TIMESTAMP")},
            QString(),
            QStringLiteral("ANSI Standard"),
            {{QStringLiteral("lok"), {QStringLiteral("ibaid")}},
             {QStringLiteral("unik"),
              {QStringLiteral("datofra"), QStringLiteral("datotil"), QStringLiteral("ibaid"),
               QStringLiteral("obserkode"), QStringLiteral("metodeid"), QStringLiteral("artnr")},
              true},
             {QStringLiteral("web"), {QStringLiteral("web_id")}}}};
}

// YNGLEDATA is keyed on id, with a unique index art over turid, artnr, metode and adf together,
// plus tur on turid and web on yngleweb_id. Columns left unset take their defaults: adf '-',
// metode, hemmelig and yobs_status 0, and yngleweb_id -1; hemmelig is an INTEGER here, unlike the
// BOOLEAN in the breeding pair tables.
StepTable BreedingRecordTable() {
    return {QStringLiteral("YNGLEDATA"),
            {QStringLiteral("id AUTOINC"), QStringLiteral("turid INTEGER NOT NULL"),
             QStringLiteral("artnr VARCHAR(10)"), QStringLiteral("shortcut VARCHAR(6)"),
             QStringLiteral("ypmin INTEGER NOT NULL"), QStringLiteral("ypmax INTEGER NOT NULL"),
             QStringLiteral("adf VARCHAR(10) DEFAULT '-'"), QStringLiteral("noter MEMO"),
             QStringLiteral("metode INTEGER NOT NULL DEFAULT 0"), QStringLiteral("userid INTEGER"),
             QStringLiteral("hemmelig INTEGER NOT NULL DEFAULT 0"),
             QStringLiteral("yobs_status INTEGER NOT NULL DEFAULT 0"), QStringLiteral("createtime TIMESTAMP"),
             QStringLiteral("edittime TIMESTAMP"), QStringLiteral("yngleweb_id INTEGER DEFAULT -1")},
            QStringLiteral("id"),
            QStringLiteral("ANSI Standard"),
            {{QStringLiteral("tur"), {QStringLiteral("turid")}},
             {QStringLiteral("art"),
              {QStringLiteral("turid"), QStringLiteral("artnr"), QStringLiteral("metode"), QStringLiteral("adf")},
              true},
             {QStringLiteral("web"), {QStringLiteral("yngleweb_id")}}}};
}

// YNGLEPAR has the columns of IBAYNGLEPAR with loknr in place of ibaid, ypweb_id (default 0) in
// place of web_id and an extra dbid column. Unlike IBAYNGLEPAR it is keyed on id, and its unique
// index unik also takes in dbid, covering seven columns; lok and web index loknr and ypweb_id.
StepTable BreedingPairTable() {
    return {QStringLiteral("YNGLEPAR"),
            {QStringLiteral("id AUTOINC"),
             QStringLiteral("dbid INTEGER"),
             QStringLiteral("datofra DATE"),
             QStringLiteral("datotil DATE"),
             QStringLiteral("ypyear INTEGER"),
             QStringLiteral("loknr INTEGER"),
             QStringLiteral("obserkode VARCHAR(10)"),
             QStringLiteral("userid INTEGER"),
             QStringLiteral("metodeid INTEGER"),
             QStringLiteral("visits INTEGER"),
             QStringLiteral("hemmelig BOOLEAN"),
             QStringLiteral("markering VARCHAR(6)"),
             QStringLiteral("bearbdato DATE"),
             QStringLiteral("artnr VARCHAR(5)"),
             QStringLiteral("ypmin INTEGER"),
             QStringLiteral("ypmax INTEGER"),
             QStringLiteral("noter MEMO"),
             QStringLiteral("createtime TIMESTAMP"),
             QStringLiteral("edittime TIMESTAMP"),
             QStringLiteral("ypweb_id INTEGER DEFAULT 0")},
            QStringLiteral("id"),
            QStringLiteral("ANSI Standard"),
            {{QStringLiteral("lok"), {QStringLiteral("loknr")}},
             {QStringLiteral("unik"),
              {QStringLiteral("dbid"), QStringLiteral("datofra"), QStringLiteral("datotil"), QStringLiteral("loknr"),
               QStringLiteral("obserkode"), QStringLiteral("metodeid"), QStringLiteral("artnr")},
              true},
             {QStringLiteral("web"), {QStringLiteral("ypweb_id")}}}};
}

// Only three values are given, so the language and indexes keep the struct's defaults; id is a
// plain INTEGER key, not AUTOINC, so an insert has to supply it.
StepTable BreedingMethodTable() {
    return {
        QStringLiteral("YNGLEMETODE"),
        {QStringLiteral("id INTEGER"), QStringLiteral("metodenavn VARCHAR(60)"), QStringLiteral("metodetype INTEGER")},
        QStringLiteral("id")};
}

// databaser is keyed on dbkey, declared AUTOINC NOT NULL; name is required and the three
// timestamps may stay empty.
StepTable DatabaseListTable() {
    return {QStringLiteral("databaser"),
            {QStringLiteral("dbkey AUTOINC NOT NULL"), QStringLiteral("name VARCHAR(100) NOT NULL"),
             QStringLiteral("created TIMESTAMP"), QStringLiteral("activated TIMESTAMP"),
             QStringLiteral("updated TIMESTAMP")},
            QStringLiteral("dbkey")};
}

} // namespace vak
