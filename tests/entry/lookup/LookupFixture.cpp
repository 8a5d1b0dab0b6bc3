/*
 * Builds a small but complete test installation for the lookup and entry windows. seed() writes
 * master tables, locality groups and three trips into the folder's database in one transaction.
 * The constructor then connects a data module to that database, opens its master tables, selects
 * the active database and loads the locality table held in memory. It also publishes the module
 * through the global VakDataModule for the windows to read. count() and value() open their own
 * Database per call, so they read what has been committed, independent of the module's open
 * tables.
 */
#include "tests/entry/lookup/LookupFixture.h"

#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDate>

namespace entrytest {

namespace {

using Row = QVariantMap;

// DK defaults to "A". SUART is true exactly when DK contains 'U', as for the three "SU" species.
// VIS false makes a species hidden, as with species 99990.
Row species(const char* nr, const char* code, const char* name, const char* latin, const char* english,
            const char* dk = "A", bool visible = true) {
    return {{QStringLiteral("ARTNR"), QString::fromUtf8(nr)},
            {QStringLiteral("SHORTCUT"), QString::fromUtf8(code)},
            {QStringLiteral("ARTNAVN"), QString::fromUtf8(name)},
            {QStringLiteral("LATIN"), QString::fromUtf8(latin)},
            {QStringLiteral("ENGLISH"), QString::fromUtf8(english)},
            {QStringLiteral("DK"), QString::fromUtf8(dk)},
            {QStringLiteral("KATEGORI"), 1},
            {QStringLiteral("SUART"), QString::fromUtf8(dk).contains(QLatin1Char('U'))},
            {QStringLiteral("VIS"), visible}};
}

// INITIALER and OBSERKODE get the same code. Area, postcode and city are the same for every
// observer.
Row observer(int id, const char* code, const char* first, const char* last) {
    return {{QStringLiteral("OBSERID"), id},
            {QStringLiteral("INITIALER"), QString::fromUtf8(code)},
            {QStringLiteral("OBSERKODE"), QString::fromUtf8(code)},
            {QStringLiteral("AREA"), QStringLiteral("DK")},
            {QStringLiteral("FORNAVN"), QString::fromUtf8(first)},
            {QStringLiteral("EFTERNAVN"), QString::fromUtf8(last)},
            {QStringLiteral("POSTNR"), QStringLiteral("8000")},
            {QStringLiteral("CITY"), QStringLiteral("Aarhus C")}};
}

// Every locality gets 1000 HITS. SHOWSTATUS defaults to 0, and only locality 130 is seeded with 1.
Row locality(int number, const char* name, int north, int east, const char* description, int showStatus = 0) {
    return {{QStringLiteral("LOKNR"), number},
            {QStringLiteral("LOKNAVN"), QString::fromUtf8(name)},
            {QStringLiteral("UTM32NORD"), north},
            {QStringLiteral("UTM32OST"), east},
            {QStringLiteral("BESKRIVELSE"), QString::fromUtf8(description)},
            {QStringLiteral("HITS"), 1000},
            {QStringLiteral("SHOWSTATUS"), showStatus}};
}

Row groupType(int id, const char* name) {
    return {{QStringLiteral("id"), id}, {QStringLiteral("navn"), QString::fromUtf8(name)}};
}

// grptype refers to an id seeded in LOKGRPTYPE; refkode is stored as given.
Row group(int id, const char* name, int type, const char* refkode) {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("navn"), QString::fromUtf8(name)},
            {QStringLiteral("grptype"), type},
            {QStringLiteral("refkode"), QString::fromUtf8(refkode)}};
}

// Every trip starts at 07:00 with METODE 1.
Row trip(int locality, int observer, const char* code, const QDate& date) {
    return {{QStringLiteral("OBSER_KODE"), QString::fromUtf8(code)},
            {QStringLiteral("DATO"), date},
            {QStringLiteral("TIDFRA"), QStringLiteral("07:00")},
            {QStringLiteral("LOKNR"), locality},
            {QStringLiteral("OBSERID"), observer},
            {QStringLiteral("METODE"), 1}};
}

} // namespace

LookupFixture::LookupFixture() {
    // A fixed clock for the prompts makes anything that reads the time give the same result on
    // every run.
    prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
    // Written to the folder's settings before anything opens the database.
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                        QStringLiteral("3.1.3.07"));
    // Seeding comes first, so the module below connects to a database that is already filled.
    seed();
    dm = folder.connectedDataModule();
    // Windows reach the module through this global, so it is set before any window can open.
    VakDataModule = dm.get();
    // Master tables are opened, then the active database is selected, then the locality table is
    // loaded into memory.
    dm->OpenMasterTables();
    dm->SelectActiveDatabase();
    dm->LoadLocalityMemTable();
}

LookupFixture::~LookupFixture() {
    // Windows freed on close go before the module they read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The module goes first, and the global is cleared after it, so the global never points at a
    // freed module.
    dm.reset();
    VakDataModule = nullptr;
}

void LookupFixture::seed() const {
    // A list of pairs keeps the tables in the order they are appended, so rows are inserted table
    // by table in that order.
    QList<QPair<QString, QList<Row>>> rows;
    rows.append({QStringLiteral("ARTDATA"),
                 {species("00070", "RSLOM", "Rødstrubet Lom", "Gavia stellata", "Red-throated Diver"),
                  species("00090", "TOLAP", "Toppet Lappedykker", "Podiceps cristatus", "Great Crested Grebe"),
                  species("00100", "GSLAP", "Gråstrubet Lappedykker", "Podiceps grisegena", "Red-necked Grebe"),
                  species("00720", "SKARV", "Skarv", "Phalacrocorax carbo", "Great Cormorant"),
                  species("01190", "SOHEJ", "Sølvhejre", "Ardea alba", "Great Egret"),
                  species("01220", "FIHEJ", "Fiskehejre", "Ardea cinerea", "Grey Heron"),
                  species("01520", "KNSVA", "Knopsvane", "Cygnus olor", "Mute Swan"),
                  species("01610", "GRGAS", "Grågås", "Anser anser", "Greylag Goose"),
                  species("01730", "GRAND", "Gravand", "Tadorna tadorna", "Common Shelduck"),
                  species("01790", "PIAND", "Pibeand", "Mareca penelope", "Eurasian Wigeon"),
                  species("01840", "KRAND", "Krikand", "Anas crecca", "Eurasian Teal"),
                  species("01891", "AMKRI", "Amerikansk Krikand", "Anas carolinensis", "Green-winged Teal", "SU"),
                  species("01860", "GRAAN", "Gråand", "Anas platyrhynchos", "Mallard"),
                  species("01890", "SPAND", "Spidsand", "Anas acuta", "Northern Pintail"),
                  species("01910", "ATAND", "Atlingand", "Spatula querquedula", "Garganey"),
                  species("01940", "SKAND", "Skeand", "Spatula clypeata", "Northern Shoveler"),
                  species("02870", "MUSVA", "Musvåge", "Buteo buteo", "Common Buzzard"),
                  species("03040", "TAFAL", "Tårnfalk", "Falco tinnunculus", "Common Kestrel"),
                  species("03670", "AGHON", "Agerhøne", "Perdix perdix", "Grey Partridge"),
                  species("04500", "STSKA", "Strandskade", "Haematopus ostralegus", "Eurasian Oystercatcher"),
                  species("04930", "VIBE", "Vibe", "Vanellus vanellus", "Northern Lapwing"),
                  species("05820", "HAMAG", "Hættemåge", "Chroicocephalus ridibundus", "Black-headed Gull"),
                  species("06700", "RIDUE", "Ringdue", "Columba palumbus", "Common Wood Pigeon"),
                  species("07980", "ALSEJ", "Alpesejler", "Tachymarptis melba", "Alpine Swift", "SU"),
                  species("09760", "SALAE", "Sanglærke", "Alauda arvensis", "Eurasian Skylark"),
                  species("11870", "SOLSO", "Solsort", "Turdus merula", "Common Blackbird"),
                  species("13350", "ROSTA", "Rosenstær", "Pastor roseus", "Rosy Starling", "SU"),
                  species("15820", "STAER", "Stær", "Sturnus vulgaris", "Common Starling"),
                  species("16360", "BOFIN", "Bogfinke", "Fringilla coelebs", "Common Chaffinch"),
                  species("16600", "GRIRI", "Grønirisk", "Chloris chloris", "European Greenfinch"),
                  species("18820", "GUSPU", "Gulspurv", "Emberiza citrinella", "Yellowhammer"),
                  species("99990", "GAMME", "Gammel art", "Avis antiqua", "Old species", "A", false)}});
    // Ids are seeded as 9, 7, 8, so the table order differs from id order. Observer 7 is the owner
    // the trips below use.
    rows.append({QStringLiteral("OBSERDATA"),
                 {observer(9, "MPN", "Mette", "Poulsen"), observer(7, "ABC", "Anne", "Bech"),
                  observer(8, "JKL", "Jens", "Kristensen")}});
    // Localities 130 and 140 share coordinates. 130 has SHOWSTATUS 1, and 140 is linked to no
    // group below.
    rows.append(
        {QStringLiteral("LOKALITETDATA"),
         {locality(101, "Amager Fælled", 6172300, 726100, "Åbent overdrev med søer og krat på det vestlige Amager."),
          locality(102, "Skagen Gren", 6400500, 599000, "Danmarks nordspids; træksted for rovfugle om foråret."),
          locality(103, "Skallingen", 6151000, 454000, "Halvø med marsk og klitter ved Ho Bugt."),
          locality(104, "Skjern Enge", 6200000, 455000, "Genoprettet ådelta med enge og søer."),
          locality(105, "Vejlerne", 6325000, 505000, "Stort fuglereservat med rørskov."),
          locality(106, "Tipperne", 6192000, 449000, "Halvø i Ringkøbing Fjord; vadefugle."),
          locality(107, "Saltholm", 6166000, 736000, "Flad ø i Øresund med store kolonier."),
          locality(108, "Stevns Klint", 6130000, 728000, "Kalkklint; træk af rovfugle."),
          locality(109, "Kongelunden", 6166500, 724000, "Skov og strand på det sydlige Amager."),
          locality(110, "Hanstholm Reservat", 6330000, 488000, "Klithede med søer."),
          locality(111, "Råbjerg Mile", 6390000, 585000, "Vandreklit syd for Skagen."),
          locality(112, "Ho Bugt", 6155000, 462000, "Lavvandet bugt i Vadehavets nordende."),
          locality(123, "Skovbakken", 6200123, 500123, "Lille skov med sangfugle."),
          locality(150, "Sønderstrand", 6150150, 450150, "Strand syd for byen."),
          locality(200, "Agger Tange", 6290000, 460000, "Tange mellem Vesterhavet og Limfjorden."),
          locality(130, "Skjult sted", 6100000, 700000, "Vises ikke.", 1),
          locality(140, "Uden gruppe", 6100000, 700000, "Hører ikke til nogen gruppe.")}});
    rows.append({QStringLiteral("LOKGRPTYPE"),
                 {groupType(2, "Lokalafdelinger"), groupType(3, "IBA-områder"), groupType(5, "Kommuner"),
                  groupType(7, "Vådområder")}});
    // Three groups take named constants as ids where tests refer to them; the rest use plain
    // numbers.
    rows.append(
        {QStringLiteral("LOKGRP"),
         {group(10, "DOF København", 2, "A10"), group(NorthJutland, "DOF Nordjylland", 2, "A11"),
          group(12, "DOF Sydvestjylland", 2, "A12"), group(20, "IBA Vadehavet", 3, "I20"),
          group(Copenhagen, "København", 5, "K101"), group(32, "Frederikshavn", 5, "K813"),
          group(33, "Varde", 5, "K573"), group(34, "Ringkøbing-Skjern", 5, "K760"), group(35, "Thisted", 5, "K787"),
          group(36, "Tårnby", 5, "K185"), group(37, "Stevns", 5, "K336"), group(38, "Lemvig", 5, "K665"),
          group(WaddenSea, "Vadehavet", 7, "V1"), group(42, "Ringkøbing Fjord", 7, "V2")}});
    QList<Row> links;
    // Each pair is a group id and a locality number. Several localities belong to more than one
    // group type, such as 103 in groups 12, 20, 33 and WaddenSea. Locality 130 is linked to
    // NorthJutland and to 38.
    const QList<QPair<int, int>> pairs = {{10, 101},
                                          {10, 107},
                                          {10, 108},
                                          {10, 109},
                                          {NorthJutland, 102},
                                          {NorthJutland, 105},
                                          {NorthJutland, 110},
                                          {NorthJutland, 111},
                                          {NorthJutland, 123},
                                          {12, 103},
                                          {12, 104},
                                          {12, 106},
                                          {12, 112},
                                          {12, 150},
                                          {20, 103},
                                          {20, 112},
                                          {Copenhagen, 101},
                                          {Copenhagen, 109},
                                          {32, 102},
                                          {32, 111},
                                          {33, 103},
                                          {33, 112},
                                          {33, 150},
                                          {34, 104},
                                          {34, 106},
                                          {35, 105},
                                          {35, 110},
                                          {35, 123},
                                          {36, 107},
                                          {37, 108},
                                          {38, 200},
                                          {WaddenSea, 103},
                                          {WaddenSea, 112},
                                          {42, 104},
                                          {42, 106},
                                          {NorthJutland, 130},
                                          {38, 130}};
    // Link ids run from 1 in the order of pairs, so the 37 pairs get ids 1 to 37.
    int id = 1;
    for (const auto& [grp, loc] : pairs)
        links.append({{QStringLiteral("id"), id++}, {QStringLiteral("grpid"), grp}, {QStringLiteral("loknr"), loc}});
    rows.append({QStringLiteral("LOKGRPLINK"), links});
    // Three activity codes; the browser test counts them as 3 records.
    rows.append({QStringLiteral("ADF"),
                 {{{QStringLiteral("KODE"), QStringLiteral("R")},
                   {QStringLiteral("KODENR"), 2},
                   {QStringLiteral("BESKRIVELSE"), QStringLiteral("Rastende")}},
                  {{QStringLiteral("KODE"), QStringLiteral("T")},
                   {QStringLiteral("KODENR"), 3},
                   {QStringLiteral("BESKRIVELSE"), QStringLiteral("Trækkende")}},
                  {{QStringLiteral("KODE"), QStringLiteral("YP")},
                   {QStringLiteral("KODENR"), 90},
                   {QStringLiteral("BESKRIVELSE"), QStringLiteral("Par i yngletiden")}}}});
    rows.append({QStringLiteral("PKTTAELLING"),
                 {{{QStringLiteral("RuteID"), 1}, {QStringLiteral("Dato"), QDate(2024, 5, 12)}}}});
    // A single SYSTEM row with USERID 0 and an empty first name.
    rows.append({QStringLiteral("SYSTEM"), {{{QStringLiteral("USERID"), 0}, {QStringLiteral("FORNAVN"), QString()}}}});
    // Three trips: locality 101 by observer 7, and localities 102 and 101 by observer 8.
    rows.append({QStringLiteral("turdata_Data"),
                 {trip(101, 7, "ABC", QDate(2024, 5, 1)), trip(102, 8, "JKL", QDate(2024, 5, 2)),
                  trip(101, 8, "JKL", QDate(2024, 5, 3))}});

    // Opened on the same Data and System files the module connects to later.
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    // One transaction around every insert, committed once at the end.
    db.startTransaction();
    for (const auto& [table, values] : rows)
        for (const Row& row : values)
            db.insertRow(table, row);
    db.commit();
}

int LookupFixture::count(const QString& table, const QString& condition) const {
    // The table name is quoted and the condition is put into WHERE as given, so it must be valid
    // SQL.
    return value(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"%1\" WHERE %2").arg(table, condition)).toInt();
}

QVariant LookupFixture::value(const QString& sql) const {
    // A fresh connection for each call, so the result reflects what is committed to the files.
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    // The result is the first column of the first row.
    return db.query(sql).rows.value(0).value(0);
}

} // namespace entrytest
