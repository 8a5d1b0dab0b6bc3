// The dictionary's tables, in the order the upgrade pass walks them. Table and field names are spelled
// exactly as the table files and statements use them; defaults are the texts the columns get.
#include "core/DataDictU.h"

namespace {

using enum vak::dict::FieldType;
using vak::dict::UpperCase;

// Named values for the required flag of AddField, so each field line reads Required or Optional
// instead of a bare bool.
constexpr bool Required = true;
constexpr bool Optional = false;

// Index options combine vak::dict flag bits. Here a primary key always carries Unique as well.
// UniqueNoCase adds case-insensitive comparison to uniqueness. NoOptions (0) gives a plain index
// that allows duplicate keys.
constexpr int PrimaryKey = vak::dict::Primary | vak::dict::Unique;
constexpr int Unique = vak::dict::Unique;
constexpr int UniqueNoCase = vak::dict::Unique | vak::dict::CaseInsensitive;
constexpr int NoCase = vak::dict::CaseInsensitive;
constexpr int NoOptions = 0;

// Each add function appends one table. AddTable returns a pointer to the new table, which is used
// as a reference. Fields are then added with name, type, size and required flag, and the indexes
// follow. Only String fields pass a size; every other type passes 0. Each table gets exactly one
// PrimaryKey index, and that index always has an empty name.
void addAdf(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ADF");
    t.AddField("KODE", String, 6, Required);
    t.AddField("KODENR", Integer, 0, Required);
    t.AddField("BESKRIVELSE", String, 75, Optional);
    t.AddIndex("", "KODE", PrimaryKey);
}

// ALDER and DRAGT repeat ADF's layout of KODE, KODENR and BESKRIVELSE, keyed on KODE. They differ
// only in the widths: 5 and 50 here and in DRAGT, 6 and 75 in ADF.
void addAlder(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ALDER");
    t.AddField("KODE", String, 5, Required);
    t.AddField("KODENR", Integer, 0, Required);
    t.AddField("BESKRIVELSE", String, 50, Optional);
    t.AddIndex("", "KODE", PrimaryKey);
}

void addArtData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ARTDATA");
    t.AddField("ARTNR", String, 5, Required);
    t.AddField("OLD_ARTNR", String, 5, Optional);
    // UpperCase is the ninth argument, so the four text arguments before it are passed as empty
    // strings to reach it.
    t.AddField("SHORTCUT", String, 50, Optional, "", "", "", "", UpperCase);
    t.AddField("ARTNAVN", String, 50, Optional);
    t.AddField("LATIN", String, 50, Optional);
    t.AddField("ENGLISH", String, 50, Optional);
    t.AddField("REDLIST", String, 8, Optional);
    t.AddField("YELLOWLIST", String, 8, Optional);
    t.AddField("SU", String, 1, Optional);
    t.AddField("SPEC", String, 8, Optional);
    t.AddField("DK", String, 2, Optional);
    t.AddField("RARSY", SmallInt, 0, Optional);
    t.AddField("PKT", String, 2, Optional);
    t.AddField("KATEGORI", Integer, 0, Optional);
    t.AddField("SUART", Boolean, 0, Optional);
    t.AddField("VIS", Boolean, 0, Optional);
    // Composite keys appear in two spellings in this file: quoted comma lists in raw strings, as
    // in the SHORTCUT index on SHORTCUT then VIS, and semicolon-separated names, as in UNIK-INDEX
    // below. SHORTCUT is unique over the pair, so one shortcut text can occur once for each VIS
    // value.
    t.AddIndex("", "ARTNR", PrimaryKey);
    t.AddIndex("SHORTCUT", R"("SHORTCUT","VIS")", Unique);
    t.AddIndex("ARTNR", R"("ARTNR","VIS")", NoOptions);
    // NAVN and SYS both lead with KATEGORI, so rows are ordered by category first and only then by
    // ARTNAVN or ARTNR.
    t.AddIndex("NAVN", R"("KATEGORI","ARTNAVN","SUART","ARTNR","VIS")", NoOptions);
    t.AddIndex("SYS", R"("KATEGORI","ARTNR","SUART","VIS")", NoOptions);
}

void addDataEntry(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("DATAENTRY");
    t.AddField("ID", AutoInc, 0, Optional);
    t.AddField("DATO", Date, 0, Required);
    t.AddField("TIDFRA", String, 5, Optional);
    t.AddField("TIDTIL", String, 5, Optional);
    t.AddField("LOKNR", Integer, 0, Required);
    t.AddField("LOKSHORTCOT", String, 10, Optional);
    t.AddField("OBSERID", Integer, 0, Required);
    t.AddField("OBSER_KODE", String, 8, Required);
    t.AddField("MEDOBSER", String, 50, Optional);
    t.AddField("METODE", SmallInt, 0, Optional);
    t.AddField("NOTER", Memo, 0, Optional);
    t.AddField("ARTNR", String, 6, Required);
    t.AddField("SHORTCUT", String, 6, Optional);
    t.AddField("ANTAL", Integer, 0, Required);
    // SEX, ALDER, DRAGT and ADF get the default text "-" through the fifth argument. HEMMELIG gets
    // "FALSE" and MARKERING gets "0" the same way.
    t.AddField("SEX", String, 1, Optional, "-");
    t.AddField("ALDER", String, 5, Optional, "-");
    t.AddField("DRAGT", String, 3, Optional, "-");
    t.AddField("ADF", String, 10, Optional, "-");
    t.AddField("TID", String, 5, Optional);
    t.AddField("TID2", String, 5, Optional);
    t.AddField("YNGLEMIN", Integer, 0, Optional);
    t.AddField("YNGLEMAX", Integer, 0, Optional);
    t.AddField("HEMMELIG", Boolean, 0, Optional, "FALSE");
    t.AddField("MARKERING", String, 6, Optional, "0");
    // The primary index names RecordID rather than one of the fields added above. DECADE,
    // ibaynglepar, md, pentade, pkttemp, pktunger, postnr and years do the same.
    t.AddIndex("", "RecordID", PrimaryKey);
    // The unique key covers eleven columns and ignores case. Two rows that match in all eleven and
    // differ only in the letter case of, say, ADF ("a" versus "A") therefore count as duplicates.
    t.AddIndex("UNIK-INDEX", "DATO;TIDFRA;TIDTIL;LOKNR;OBSERID;ARTNR;SEX;ALDER;DRAGT;ADF;TID", UniqueNoCase);
}

void addDecade(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("DECADE");
    t.AddField("DAG1", SmallInt, 0, Optional);
    t.AddField("MD1", SmallInt, 0, Optional);
    t.AddField("DAG2", SmallInt, 0, Optional);
    t.AddField("MD2", SmallInt, 0, Optional);
    t.AddField("Decade", SmallInt, 0, Optional);
    t.AddField("Tekst", String, 15, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addDragt(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("DRAGT");
    t.AddField("KODE", String, 5, Required);
    t.AddField("KODENR", Integer, 0, Required);
    t.AddField("BESKRIVELSE", String, 50, Optional);
    t.AddIndex("", "KODE", PrimaryKey);
}

void addFugleData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("FUGLEDATA");
    // OBSNR is an AutoInc field marked Required. The only other AutoInc field marked Required is
    // TURID in turdata; all the others are Optional.
    t.AddField("OBSNR", AutoInc, 0, Required);
    t.AddField("TURID", Integer, 0, Required);
    // ARTNR and SHORTCUT carry UpperCase here, while the same-named columns of DATAENTRY do not.
    t.AddField("ARTNR", String, 6, Required, "", "", "", "", UpperCase);
    t.AddField("SHORTCUT", String, 6, Optional, "", "", "", "", UpperCase);
    t.AddField("ANTAL", Integer, 0, Required);
    t.AddField("SEX", String, 1, Optional, "-");
    // Unlike in DATAENTRY, ALDER, DRAGT, ADF and HEMMELIG are Required here, but they keep the
    // same defaults of "-" and "FALSE".
    t.AddField("ALDER", String, 5, Required, "-");
    t.AddField("DRAGT", String, 3, Required, "-");
    t.AddField("ADF", String, 10, Required, "-");
    t.AddField("TID", String, 5, Optional);
    t.AddField("TID2", String, 5, Optional);
    t.AddField("YNGLEMIN", Integer, 0, Optional);
    t.AddField("YNGLEMAX", Integer, 0, Optional);
    t.AddField("HEMMELIG", Boolean, 0, Required, "FALSE");
    t.AddField("MARKERING", String, 6, Optional, "0");
    t.AddField("NOTER", Memo, 0, Optional);
    t.AddField("KVALITET", SmallInt, 0, Required, "0");
    t.AddField("USERID", Integer, 0, Required);
    t.AddField("fulllist", Integer, 0, Required, "0");
    // FUGLWEB_ID defaults to "-1", as do TURWEB_ID in turdata and yngleweb_id in yngledata. By
    // contrast, ypweb_id in ynglepar defaults to "0".
    t.AddField("FUGLWEB_ID", Integer, 0, Optional, "-1");
    t.AddIndex("", "OBSNR", PrimaryKey);
    t.AddIndex("TUR", "TURID", NoOptions);
    // With TURID leading the key, a given ARTNR with the same TID, SEX, ALDER, DRAGT and ADF may
    // occur once per TURID. Case is ignored, as in DATAENTRY.
    t.AddIndex("UNIK-INDEX", "TURID;ARTNR;TID;SEX;ALDER;DRAGT;ADF", UniqueNoCase);
    t.AddIndex("USER_ID", "USERID", NoOptions);
}

void addIbaObs(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("IBAOBS");
    t.AddField("id", AutoInc, 0, Optional);
    t.AddField("ibaturid", Integer, 0, Optional);
    t.AddField("artnr", String, 5, Optional);
    t.AddField("antal", Integer, 0, Optional);
    // adf, alder and dragt are Integer columns here but String columns in FUGLEDATA and DATAENTRY.
    // Every field of this table is Optional.
    t.AddField("adf", Integer, 0, Optional);
    t.AddField("sex", String, 1, Optional);
    t.AddField("alder", Integer, 0, Optional);
    t.AddField("dragt", Integer, 0, Optional);
    t.AddField("hemmelig", Boolean, 0, Optional);
    t.AddField("noter", Memo, 0, Optional);
    t.AddField("kvalitet", Integer, 0, Optional);
    t.AddIndex("", "id", PrimaryKey);
    // The ibataelling index orders by ibaturid then artnr and does not enforce uniqueness.
    t.AddIndex("ibataelling", "ibaturid;artnr", NoOptions);
}

void addIbaTaelling(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ibataelling");
    t.AddField("id", AutoInc, 0, Optional);
    t.AddField("dato", Date, 0, Optional);
    t.AddField("tidfra", String, 5, Optional);
    t.AddField("tidtil", String, 5, Optional);
    t.AddField("ibalok", Integer, 0, Optional);
    t.AddField("obserid", Integer, 0, Optional);
    t.AddField("metode", Integer, 0, Optional);
    t.AddField("vindretning", String, 3, Optional);
    t.AddField("vindstyrke", Integer, 0, Optional);
    t.AddField("skydaekke", Integer, 0, Optional);
    t.AddField("temperatur", Integer, 0, Optional);
    t.AddField("nedboertype", String, 4, Optional);
    t.AddField("nedboer", Integer, 0, Optional);
    t.AddField("sigtbarhed", Integer, 0, Optional);
    t.AddField("noter", Memo, 0, Optional);
    t.AddField("createtime", DateTime, 0, Optional);
    t.AddField("edittime", DateTime, 0, Optional);
    t.AddField("dbkey", Integer, 0, Optional);
    t.AddField("webtid", Integer, 0, Optional);
    t.AddIndex("", "id", PrimaryKey);
    // The db index on dbkey is plain, so several counts may share a dbkey.
    t.AddIndex("db", "dbkey", NoOptions);
}

void addIbaYnglePar(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ibaynglepar");
    t.AddField("id", AutoInc, 0, Optional);
    t.AddField("datofra", Date, 0, Optional);
    t.AddField("datotil", Date, 0, Optional);
    t.AddField("ypyear", Integer, 0, Optional);
    t.AddField("ibaid", Integer, 0, Optional);
    t.AddField("obserkode", String, 10, Optional);
    t.AddField("userid", Integer, 0, Optional);
    t.AddField("metodeid", Integer, 0, Optional);
    t.AddField("visits", Integer, 0, Optional);
    t.AddField("hemmelig", Boolean, 0, Optional);
    t.AddField("markering", String, 6, Optional);
    t.AddField("bearbdato", Date, 0, Optional);
    t.AddField("artnr", String, 5, Optional);
    t.AddField("ypmin", Integer, 0, Optional);
    t.AddField("ypmax", Integer, 0, Optional);
    t.AddField("noter", Memo, 0, Optional);
    t.AddField("web_id", Integer, 0, Optional);
    t.AddField("createtime", DateTime, 0, Optional);
    t.AddField("edittime", DateTime, 0, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
    t.AddIndex("lok", "ibaid", NoOptions);
    t.AddIndex("web", "web_id", NoOptions);
    // UNIK is unique but compares with case, unlike the UNIK-INDEX keys of DATAENTRY and
    // FUGLEDATA, which pass UniqueNoCase.
    t.AddIndex("UNIK", "datofra;datotil;ibaid;obserkode;metodeid;artnr;ypyear", Unique);
}

void addKommune(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("kommune");
    // Kommune and AmtNr are Integer here, while postnr stores its Kommune and AmtNr as
    // four-character strings.
    t.AddField("Kommune", Integer, 0, Optional);
    t.AddField("Kommunenavn", String, 35, Optional);
    t.AddField("AmtNr", Integer, 0, Optional);
    t.AddIndex("", "Kommune", PrimaryKey);
    t.AddIndex("Amt", "AmtNr", NoOptions);
}

void addLokalitetData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("lokalitetdata");
    t.AddField("LOKNR", Integer, 0, Required);
    t.AddField("LOKNAVN", String, 50, Required);
    t.AddField("UTM32NORD", Integer, 0, Optional);
    t.AddField("UTM32OST", Integer, 0, Optional);
    t.AddField("LOKTYPE1", SmallInt, 0, Optional);
    t.AddField("LOKTYPE2", SmallInt, 0, Optional);
    t.AddField("LOKTYPE3", SmallInt, 0, Optional);
    t.AddField("LOKTYPE4", SmallInt, 0, Optional);
    t.AddField("FREDET", String, 8, Optional);
    t.AddField("BESKRIVELSE", Memo, 0, Optional);
    t.AddField("BESKREVET_AF", String, 4, Optional);
    t.AddField("BESKREVET_DATO", Date, 0, Optional);
    t.AddField("EUOMRAADE", Integer, 0, Optional);
    t.AddField("BRUGERDEF", String, 50, Optional);
    t.AddField("BIOTOPSKODE", String, 50, Optional);
    t.AddField("KOMMUNE", String, 50, Optional);
    t.AddField("AMTSKODE", SmallInt, 0, Optional);
    // HITS is a LargeInt defaulting to "9999999". LOKNRHIT orders by HITS first and LOKNR second,
    // so rows that keep the default all sort together.
    t.AddField("HITS", LargeInt, 0, Optional, "9999999");
    t.AddField("SHORTCUT", String, 8, Optional);
    t.AddField("SHOWSTATUS", Integer, 0, Optional, "0");
    t.AddIndex("", "LOKNR", PrimaryKey);
    t.AddIndex("NAVN", "LOKNAVN", NoOptions);
    t.AddIndex("AMT", "AMTSKODE", NoOptions);
    t.AddIndex("SHORTCUT", "SHORTCUT", NoOptions);
    t.AddIndex("LOKNRHIT", "HITS;LOKNR", NoOptions);
    // NSEARCH orders by SHOWSTATUS before LOKNAVN, and SHOWSTATUS defaults to "0".
    t.AddIndex("NSEARCH", "SHOWSTATUS;LOKNAVN", NoOptions);
}

void addLokGrp(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("lokgrp");
    // In lokgrp, lokgrplink, lokgrptype and loklinktype, id is a Required plain Integer rather
    // than AutoInc. Its value therefore comes from the row being written, not from the table.
    t.AddField("id", Integer, 0, Required);
    t.AddField("navn", String, 50, Required);
    t.AddField("grptype", Integer, 0, Required, "0");
    t.AddField("refkode", String, 10, Optional);
    // utm32nord and utm32ost are five-character strings here but Integer columns in lokalitetdata.
    t.AddField("utm32nord", String, 5, Optional);
    t.AddField("utm32ost", String, 5, Optional);
    t.AddIndex("", "id", PrimaryKey);
}

void addLokGrpLink(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("lokgrplink");
    t.AddField("id", Integer, 0, Required);
    t.AddField("grpid", Integer, 0, Required, "0");
    t.AddField("loknr", Integer, 0, Required, "0");
    t.AddField("linktype", Integer, 0, Required, "1");
    t.AddIndex("", "id", PrimaryKey);
    // Only grpid is indexed besides the key, so loknr has no index in this table. linktype
    // defaults to "1", and grpid and loknr default to "0".
    t.AddIndex("grp", "grpid", NoOptions);
}

void addLokGrpType(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("lokgrptype");
    t.AddField("id", Integer, 0, Required);
    t.AddField("navn", String, 50, Required);
    t.AddIndex("", "id", PrimaryKey);
}

void addLokLinkType(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("loklinktype");
    t.AddField("id", Integer, 0, Required);
    t.AddField("tekst", String, 30, Required);
    t.AddField("beskrivelse", Memo, 0, Optional);
    t.AddIndex("", "id", PrimaryKey);
}

void addLokType(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("loktype");
    t.AddField("ID", Integer, 0, Required);
    t.AddField("TYPENAVN", String, 50, Optional);
    t.AddIndex("", "ID", PrimaryKey);
}

void addMd(TVaktavleDataDict& dict) {
    // md, like DECADE, pentade and years, adds no Required field. Its only index is the RecordID
    // primary key.
    TDictionaryTable& t = *dict.AddTable("md");
    t.AddField("MD", SmallInt, 0, Optional);
    t.AddField("Tekst", String, 20, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addMetode(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("metode");
    t.AddField("METODEID", Integer, 0, Required);
    t.AddField("NAVN", String, 40, Required);
    t.AddField("BESKRIVELSE", Memo, 0, Optional);
    t.AddIndex("", "METODEID", PrimaryKey);
}

void addObserData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("obserdata");
    t.AddField("OBSERID", Integer, 0, Required);
    t.AddField("INITIALER", String, 4, Required);
    t.AddField("OBSERKODE", String, 8, Required);
    t.AddField("AREA", String, 50, Required);
    t.AddField("FORNAVN", String, 25, Required);
    t.AddField("EFTERNAVN", String, 25, Required);
    t.AddField("ADRESSE", String, 50, Optional);
    t.AddField("POSTNR", String, 5, Required);
    t.AddField("CITY", String, 50, Optional);
    t.AddField("LAND", String, 25, Optional);
    t.AddField("TELEFON", String, 10, Optional);
    t.AddField("EMAIL", String, 50, Optional);
    t.AddField("SIDSTEBIDRAG", Date, 0, Optional);
    t.AddField("NOTER", Memo, 0, Optional);
    t.AddIndex("", "OBSERID", PrimaryKey);
    // INITIALER has a non-unique index, so two rows may share initials while OBSERID stays the
    // key.
    t.AddIndex("INITIALER", "INITIALER", NoOptions);
}

void addPentade(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pentade");
    t.AddField("DAG1", SmallInt, 0, Optional);
    t.AddField("MD1", SmallInt, 0, Optional);
    t.AddField("DAG2", SmallInt, 0, Optional);
    t.AddField("MD2", SmallInt, 0, Optional);
    t.AddField("PENTADE", SmallInt, 0, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addPktHabitat(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pkthabitat");
    // The pkt tables key on AutoInc IDs and refer to one another through plain Integer columns
    // such as PunktID, TaellingID and RuteID. None of these reference columns is unique. Of them,
    // only RuteID is indexed, in pktpunkt and pkttaelling.
    t.AddField("HabitatID", AutoInc, 0, Optional);
    t.AddField("PunktID", Integer, 0, Optional);
    t.AddField("HabitatKode1", Integer, 0, Optional);
    t.AddField("HabitatKode2", Integer, 0, Optional);
    t.AddField("HabitatKode3", Integer, 0, Optional);
    t.AddField("HabitatKode4", Integer, 0, Optional);
    t.AddField("Andet", String, 50, Optional);
    t.AddField("TaellingID", Integer, 0, Optional);
    t.AddField("WebID", Integer, 0, Optional);
    t.AddIndex("", "HabitatID", PrimaryKey);
}

void addPktHabitatKode(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pkthabitatkode");
    t.AddField("HabitatKodeID", AutoInc, 0, Optional);
    t.AddField("HabitatNavn", String, 10, Optional);
    t.AddIndex("", "HabitatKodeID", PrimaryKey);
}

void addPktObs(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pktobs");
    t.AddField("ObsID", AutoInc, 0, Optional);
    t.AddField("PunktID", Integer, 0, Optional);
    t.AddField("TaellingID", Integer, 0, Optional);
    t.AddField("ArtNr", String, 10, Optional);
    t.AddField("Antal", Integer, 0, Optional);
    t.AddField("WebID", Integer, 0, Optional);
    t.AddIndex("", "ObsID", PrimaryKey);
}

void addPktObserData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pktobserdata");
    t.AddField("PktObserDataID", AutoInc, 0, Optional);
    t.AddField("ObserID", Integer, 0, Optional);
    t.AddField("PktStatus", Integer, 0, Optional);
    t.AddField("User1", Integer, 0, Optional);
    t.AddField("User2", Integer, 0, Optional);
    t.AddField("User3", String, 10, Optional);
    t.AddField("User4", String, 10, Optional);
    t.AddIndex("", "PktObserDataID", PrimaryKey);
}

void addPktPunkt(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pktpunkt");
    t.AddField("PunktID", AutoInc, 0, Optional);
    t.AddField("RuteID", Integer, 0, Optional);
    t.AddField("Nummer", Integer, 0, Optional);
    t.AddField("Northing", Integer, 0, Optional);
    t.AddField("Easting", Integer, 0, Optional);
    t.AddField("LokNr", Integer, 0, Optional);
    t.AddField("WebID", Integer, 0, Optional);
    t.AddIndex("", "PunktID", PrimaryKey);
    t.AddIndex("Rute", "RuteID", NoOptions);
}

void addPktRute(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pktrute");
    t.AddField("RuteID", AutoInc, 0, Optional);
    t.AddField("ObserID", Integer, 0, Optional);
    t.AddField("GlRuteNr", String, 10, Optional);
    t.AddField("RuteNavn", String, 50, Optional);
    t.AddField("Amt", Integer, 0, Optional);
    t.AddField("Kommune", Integer, 0, Optional);
    t.AddField("Season", String, 2, Optional);
    t.AddField("FoersteDato", Date, 0, Optional);
    t.AddField("FoersteTid", Time, 0, Optional);
    t.AddField("LastYear", Integer, 0, Optional);
    t.AddField("AntalPunkter", Integer, 0, Optional);
    t.AddField("Kommentar", Memo, 0, Optional);
    t.AddField("KortFindes", Boolean, 0, Optional);
    t.AddField("Northing", Integer, 0, Optional);
    t.AddField("Easting", Integer, 0, Optional);
    t.AddField("RuteData1", String, 10, Optional);
    t.AddField("RuteData2", String, 10, Optional);
    t.AddField("RuteData3", String, 10, Optional);
    t.AddField("WebID", Integer, 0, Optional);
    t.AddIndex("", "RuteID", PrimaryKey);
    t.AddIndex("WEB", "WebID", NoOptions);
}

void addPktTaelling(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pkttaelling");
    t.AddField("TaellingID", AutoInc, 0, Optional);
    t.AddField("RuteID", Integer, 0, Optional);
    t.AddField("Dato", Date, 0, Optional);
    t.AddField("StartTid", Time, 0, Optional);
    t.AddField("SlutTid", Time, 0, Optional);
    t.AddField("Skydaekke", Integer, 0, Optional);
    // Nedboer passes "0" both as its default and as the sixth text argument. Sneforhold defaults
    // to "1" and Transfered to "false".
    t.AddField("Nedboer", Integer, 0, Optional, "0", "0");
    t.AddField("Sneforhold", Integer, 0, Optional, "1");
    t.AddField("Vindstyrke", Integer, 0, Optional);
    t.AddField("Sigt", Integer, 0, Optional);
    t.AddField("Kommentar", Memo, 0, Optional);
    t.AddField("Uploadet", DateTime, 0, Optional);
    t.AddField("Created", DateTime, 0, Optional);
    t.AddField("WebID", Integer, 0, Optional);
    t.AddField("Transfered", Boolean, 0, Optional, "false");
    t.AddIndex("", "TaellingID", PrimaryKey);
    t.AddIndex("Rute", "RuteID", NoOptions);
}

void addPktTemp(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pkttemp");
    t.AddField("ObsID", AutoInc, 0, Optional);
    t.AddField("ArtNr", String, 10, Optional);
    t.AddField("ArtNavn", String, 35, Optional);
    // Antal1 to Antal20 leave the default empty and pass "0" as the sixth text. The twenty columns
    // are written out one per line.
    t.AddField("Antal1", Integer, 0, Optional, "", "0");
    t.AddField("Antal2", Integer, 0, Optional, "", "0");
    t.AddField("Antal3", Integer, 0, Optional, "", "0");
    t.AddField("Antal4", Integer, 0, Optional, "", "0");
    t.AddField("Antal5", Integer, 0, Optional, "", "0");
    t.AddField("Antal6", Integer, 0, Optional, "", "0");
    t.AddField("Antal7", Integer, 0, Optional, "", "0");
    t.AddField("Antal8", Integer, 0, Optional, "", "0");
    t.AddField("Antal9", Integer, 0, Optional, "", "0");
    t.AddField("Antal10", Integer, 0, Optional, "", "0");
    t.AddField("Antal11", Integer, 0, Optional, "", "0");
    t.AddField("Antal12", Integer, 0, Optional, "", "0");
    t.AddField("Antal13", Integer, 0, Optional, "", "0");
    t.AddField("Antal14", Integer, 0, Optional, "", "0");
    t.AddField("Antal15", Integer, 0, Optional, "", "0");
    t.AddField("Antal16", Integer, 0, Optional, "", "0");
    t.AddField("Antal17", Integer, 0, Optional, "", "0");
    t.AddField("Antal18", Integer, 0, Optional, "", "0");
    t.AddField("Antal19", Integer, 0, Optional, "", "0");
    t.AddField("Antal20", Integer, 0, Optional, "", "0");
    t.AddIndex("", "RecordID", PrimaryKey);
    // Artnr is unique, so each ArtNr occurs at most once; ArtNavn is a plain index that allows
    // repeats.
    t.AddIndex("Artnr", "ArtNr", Unique);
    t.AddIndex("ArtNavn", "ArtNavn", NoOptions);
}

void addPktTempHab(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pkttemphab");
    t.AddField("PktNr", Integer, 0, Optional);
    t.AddField("Hab1", String, 4, Optional);
    t.AddField("Hab2", String, 4, Optional);
    t.AddField("Hab3", String, 4, Optional);
    t.AddField("Hab4", String, 4, Optional);
    t.AddField("Hab5", String, 4, Optional);
    t.AddField("Hab6", String, 4, Optional);
    t.AddField("Hab7", String, 4, Optional);
    t.AddField("Hab8", String, 4, Optional);
    t.AddField("Hab9", String, 4, Optional);
    t.AddField("Hab10", String, 4, Optional);
    t.AddField("Hab11", String, 4, Optional);
    t.AddField("Hab12", String, 4, Optional);
    t.AddField("Hab13", String, 4, Optional);
    t.AddField("Hab14", String, 4, Optional);
    t.AddField("Hab15", String, 4, Optional);
    t.AddField("Hab16", String, 4, Optional);
    t.AddField("Hab17", String, 4, Optional);
    t.AddField("Hab18", String, 4, Optional);
    t.AddField("Hab19", String, 4, Optional);
    t.AddField("Hab20", String, 4, Optional);
    // PktNr is both the primary key and a plain Integer, not AutoInc. Hab1 to Hab20 are each
    // four-character strings.
    t.AddIndex("", "PktNr", PrimaryKey);
}

void addPktUnger(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("pktunger");
    t.AddField("UngeID", AutoInc, 0, Optional);
    t.AddField("TaellingID", Integer, 0, Optional);
    t.AddField("ArtNr", String, 10, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addPostNr(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("postnr");
    t.AddField("ID", AutoInc, 0, Optional);
    t.AddField("AmtNr", String, 4, Optional);
    t.AddField("Kommune", String, 4, Optional);
    t.AddField("Kommunenavn", String, 35, Optional);
    t.AddField("PostNr", String, 10, Optional);
    t.AddField("By", String, 35, Optional);
    // Every field here, including AmtNr, Kommune and PostNr, is an Optional String except the
    // AutoInc ID.
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addTurData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("turdata");
    t.AddField("OBSER_KODE", String, 8, Required);
    t.AddField("TURID", AutoInc, 0, Required);
    t.AddField("DATO", Date, 0, Required);
    t.AddField("TIDFRA", String, 5, Optional);
    t.AddField("TIDTIL", String, 5, Optional);
    t.AddField("LOKNR", Integer, 0, Required);
    t.AddField("LOKSHORTCUT", String, 10, Optional);
    t.AddField("OBSERID", Integer, 0, Required);
    t.AddField("MEDOBSER", String, 50, Optional);
    t.AddField("METODE", SmallInt, 0, Required, "1");
    t.AddField("VINDRETNING", String, 3, Optional);
    t.AddField("VINDSTYRKE", SmallInt, 0, Optional);
    // SKYDAEKKE leaves the default empty and passes "0" and "8" as the sixth and seventh texts.
    // SIGTBARHED below passes "99999" in the seventh position only.
    t.AddField("SKYDAEKKE", SmallInt, 0, Optional, "", "0", "8");
    t.AddField("TEMPERATUR", SmallInt, 0, Optional);
    t.AddField("NEDBOERTYPE", String, 4, Optional);
    t.AddField("NEDBOER", SmallInt, 0, Optional);
    t.AddField("SIGTBARHED", Integer, 0, Optional, "", "", "99999");
    t.AddField("NOTER", Memo, 0, Optional);
    t.AddField("IFACE", Integer, 0, Optional, "1");
    t.AddField("TURWEB_ID", Integer, 0, Optional, "-1");
    t.AddField("fulllist", Integer, 0, Optional, "0");
    t.AddIndex("", "TURID", PrimaryKey);
    // The unique key over DATO, TIDFRA, TIDTIL, LOKNR and OBSERID compares with case, so one
    // turdata row can exist for each such combination.
    t.AddIndex("UNIK-INDEX", "DATO;TIDFRA;TIDTIL;LOKNR;OBSERID", Unique);
    // This index carries only CaseInsensitive, without Unique, so many rows may share a LOKNR.
    t.AddIndex("LOKNR", "LOKNR", NoCase);
}

void addYears(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("years");
    t.AddField("YR", Integer, 0, Optional);
    t.AddIndex("", "RecordID", PrimaryKey);
}

void addYngleData(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("yngledata");
    t.AddField("id", AutoInc, 0, Optional);
    t.AddField("turid", Integer, 0, Required);
    t.AddField("artnr", String, 10, Optional);
    t.AddField("shortcut", String, 6, Optional);
    t.AddField("ypmin", Integer, 0, Required);
    t.AddField("ypmax", Integer, 0, Required);
    t.AddField("adf", String, 10, Optional, "-");
    t.AddField("noter", Memo, 0, Optional);
    t.AddField("metode", Integer, 0, Required, "0");
    t.AddField("userid", Integer, 0, Optional);
    t.AddField("yhemmelig", Boolean, 0, Required, "FALSE");
    t.AddField("yngleweb_id", Integer, 0, Optional, "-1");
    t.AddIndex("", "id", PrimaryKey);
    t.AddIndex("tur", "turid", NoOptions);
    // art is unique over turid, artnr, metode and adf. A species code may therefore appear once
    // per trip for each metode and adf pair.
    t.AddIndex("art", "turid;artnr;metode;adf", Unique);
    t.AddIndex("web", "yngleweb_id", NoOptions);
}

void addYngleMetode(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ynglemetode");
    // In ynglemetode, id is an Optional plain Integer, unlike the Required ids of the lok tables.
    t.AddField("id", Integer, 0, Optional);
    t.AddField("metodenavn", String, 60, Optional);
    t.AddField("metodetype", Integer, 0, Optional);
    t.AddIndex("", "id", PrimaryKey);
}

void addYnglePar(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("ynglepar");
    t.AddField("id", AutoInc, 0, Optional);
    t.AddField("dbid", Integer, 0, Optional);
    t.AddField("datofra", Date, 0, Optional);
    t.AddField("datotil", Date, 0, Optional);
    t.AddField("ypyear", Integer, 0, Optional);
    t.AddField("loknr", Integer, 0, Optional);
    t.AddField("obserkode", String, 10, Optional);
    t.AddField("userid", Integer, 0, Optional);
    t.AddField("metodeid", Integer, 0, Optional);
    t.AddField("visits", Integer, 0, Optional);
    t.AddField("hemmelig", Boolean, 0, Optional);
    t.AddField("markering", String, 6, Optional);
    t.AddField("bearbdato", Date, 0, Optional);
    t.AddField("artnr", String, 5, Optional);
    t.AddField("ypmin", Integer, 0, Optional);
    t.AddField("ypmax", Integer, 0, Optional);
    t.AddField("noter", Memo, 0, Optional);
    t.AddField("createtime", DateTime, 0, Optional);
    t.AddField("edittime", DateTime, 0, Optional);
    t.AddField("ypweb_id", Integer, 0, Optional, "0");
    t.AddIndex("", "id", PrimaryKey);
    t.AddIndex("lok", "loknr", NoOptions);
    // unik leads with dbid, so identical date span, place, observer code, method and species are
    // allowed once per dbid.
    t.AddIndex("unik", "dbid;datofra;datotil;loknr;obserkode;metodeid;artnr", Unique);
    t.AddIndex("web", "ypweb_id", NoOptions);
}

void addLokalKommune(TVaktavleDataDict& dict) {
    TDictionaryTable& t = *dict.AddTable("LOKAL_KOMMUNE");
    t.AddField("afdnr", Integer, 0, Optional);
    t.AddField("kommune", Integer, 0, Optional);
    // The key is composite over afdnr and kommune in the quoted comma-list form, so each pair
    // occurs once and the table has no single id column.
    t.AddIndex("", R"("afdnr","kommune")", PrimaryKey);
}

} // namespace

// Tables are added in the case-insensitive alphabetical order of their names, except
// LOKAL_KOMMUNE, which comes last. Moving a call moves that table's place in the dictionary's
// order.
void TVaktavleDataDict::Build() {
    addAdf(*this);
    addAlder(*this);
    addArtData(*this);
    addDataEntry(*this);
    addDecade(*this);
    addDragt(*this);
    addFugleData(*this);
    addIbaObs(*this);
    addIbaTaelling(*this);
    addIbaYnglePar(*this);
    addKommune(*this);
    addLokalitetData(*this);
    addLokGrp(*this);
    addLokGrpLink(*this);
    addLokGrpType(*this);
    addLokLinkType(*this);
    addLokType(*this);
    addMd(*this);
    addMetode(*this);
    addObserData(*this);
    addPentade(*this);
    addPktHabitat(*this);
    addPktHabitatKode(*this);
    addPktObs(*this);
    addPktObserData(*this);
    addPktPunkt(*this);
    addPktRute(*this);
    addPktTaelling(*this);
    addPktTemp(*this);
    addPktTempHab(*this);
    addPktUnger(*this);
    addPostNr(*this);
    addTurData(*this);
    addYears(*this);
    addYngleData(*this);
    addYngleMetode(*this);
    addYnglePar(*this);
    addLokalKommune(*this);
}
