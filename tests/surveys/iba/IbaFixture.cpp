/*
 * Writes a small fixed set of IBA test data into an installation's database and builds a fixture
 * that opens a data module on it. SeedIbaData inserts everything in one transaction, in this
 * order: species, observers, code tables, localities, locality groups and their links, the owner
 * row, trips, observations, breeding records, locality assessments and IBA assessments. The
 * IbaFixture constructor fixes the prompt clock, writes a database-version setting and points the
 * window settings and position files at the test folders. It then seeds the data through a
 * short-lived connection and reads back the three IBA assessment ids. Finally it connects the data
 * module, opens its lookup tables, selects the active database and loads the locality memory
 * table. The destructor clears that global state again after deferred deletions have run, and
 * rows() reads through a fresh connection with TableRows.
 */
#include "tests/surveys/iba/IbaFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/db/Database.h"
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentEntry.h"

#include <QCoreApplication>

namespace surveytest {

namespace {

using vaktest::row;

// Every locality gets the same coordinates, hit count and show status, so only the number and the
// UTF-8 name differ between them.
QVariantMap locality(int number, const char* name) {
    return row({{"LOKNR", number},
                {"LOKNAVN", QString::fromUtf8(name)},
                {"UTM32NORD", 6100000},
                {"UTM32OST", 700000},
                {"HITS", 10},
                {"SHOWSTATUS", 0}});
}

// OBSERID is 7 in every trip, even when the observer code is JKL. The time defaults to 07:00, and
// only trip 5 passes 13:00.
QVariantMap trip(int id, int locality, const QDate& date, int method, const char* observer,
                 const char* time = "07:00") {
    return row({{"TURID", id},
                {"OBSER_KODE", observer},
                {"DATO", date},
                {"TIDFRA", time},
                {"LOKNR", locality},
                {"OBSERID", 7},
                {"METODE", method}});
}

// Sex and plumage are always "-". Behaviour and age default to "-", which is a row seeded in ADF
// and ALDER below. Each observation is not secret, has quality 0 and belongs to user 7.
QVariantMap observation(int trip, const char* species, int count, const char* adf = "-", const char* alder = "-") {
    return row({{"TURID", trip},
                {"ARTNR", species},
                {"ANTAL", count},
                {"SEX", "-"},
                {"ALDER", alder},
                {"DRAGT", "-"},
                {"ADF", adf},
                {"HEMMELIG", false},
                {"KVALITET", 0},
                {"USERID", 7},
                {"fulllist", 0}});
}

} // namespace

// Nothing is committed until the final commit, so the rows written here land as one unit.
void SeedIbaData(vak::Database& db) {
    db.startTransaction();
    // Four species are seeded; 02590 appears in no seeded observation.
    for (const QVariantMap& values :
         {row({{"ARTNR", "01860"}, {"SHORTCUT", "GRAAN"}, {"ARTNAVN", "Gråand"}, {"VIS", true}, {"KATEGORI", 1}}),
          row({{"ARTNR", "04930"}, {"SHORTCUT", "VIBE"}, {"ARTNAVN", "Vibe"}, {"VIS", true}, {"KATEGORI", 1}}),
          row({{"ARTNR", "00720"}, {"SHORTCUT", "SKARV"}, {"ARTNAVN", "Skarv"}, {"VIS", true}, {"KATEGORI", 1}}),
          row({{"ARTNR", "02590"}, {"SHORTCUT", "KNOGA"}, {"ARTNAVN", "Knortegås"}, {"VIS", true}, {"KATEGORI", 1}})})
        db.insertRow(QStringLiteral("ARTDATA"), values);
    // OBSERKODE must match the observer codes used by the trips and assessments below ("ABC" and
    // "JKL").
    for (const QVariantMap& values : {row({{"OBSERID", 7},
                                           {"INITIALER", "ABC"},
                                           {"OBSERKODE", "ABC"},
                                           {"AREA", "DK"},
                                           {"POSTNR", "8000"},
                                           {"FORNAVN", "Anne"},
                                           {"EFTERNAVN", "Bech"}}),
                                      row({{"OBSERID", 8},
                                           {"INITIALER", "JKL"},
                                           {"OBSERKODE", "JKL"},
                                           {"AREA", "DK"},
                                           {"POSTNR", "8000"},
                                           {"FORNAVN", "Jens"},
                                           {"EFTERNAVN", "Kro"}})})
        db.insertRow(QStringLiteral("OBSERDATA"), values);
    // Observations store the code letters, while KODENR is the number each code maps to. For
    // example, R maps to 5 and T to 7, the values the main-window test expects in IBAOBS.adf.
    for (const auto& [code, number] : {std::pair<const char*, int>{"-", 1}, {"R", 5}, {"T", 7}})
        db.insertRow(QStringLiteral("ADF"), row({{"KODE", code}, {"KODENR", number}}));
    for (const auto& [code, number] : {std::pair<const char*, int>{"-", 1}, {"AD", 2}})
        db.insertRow(QStringLiteral("ALDER"), row({{"KODE", code}, {"KODENR", number}}));
    db.insertRow(QStringLiteral("DRAGT"), row({{"KODE", "-"}, {"KODENR", 1}}));
    // Four localities are seeded. Three of them are linked to the two type-3 groups below, and
    // 304040 is linked only to group 12.
    for (const QVariantMap& values : {locality(301010, "Nordstrand"), locality(302020, "Sydengen"),
                                      locality(303030, "Mosen"), locality(304040, "Udenfor")})
        db.insertRow(QStringLiteral("LOKALITETDATA"), values);
    // Group type 3 is the one named IBA; groups 10 and 11 use it.
    db.insertRow(QStringLiteral("LOKGRPTYPE"), row({{"id", 3}, {"navn", "IBA"}}));
    // The group ids (10 and 11) differ from the numbers that IBAYNGLEPAR uses as ibaid
    // (Vestfjorden = 7, Oestmosen = 12). Those numbers equal the refkode strings "07" and "12"
    // read as integers.
    db.insertRow(QStringLiteral("LOKGRP"),
                 row({{"id", 10}, {"navn", "Vestfjorden"}, {"grptype", 3}, {"refkode", "07"}}));
    db.insertRow(QStringLiteral("LOKGRP"), row({{"id", 11}, {"navn", "Østmosen"}, {"grptype", 3}, {"refkode", "12"}}));
    // This group's refkode "7" gives the same integer as Vestfjorden's "07", but its group type is
    // 2, not 3.
    db.insertRow(QStringLiteral("LOKGRP"), row({{"id", 12}, {"navn", "Lokalafd"}, {"grptype", 2}, {"refkode", "7"}}));
    // Link ids count up from 1, one for each link row written in the loop below.
    int link = 1;
    // 301010 and 302020 go into group 10, 303030 into group 11, and 304040 into the type-2 group
    // 12, so 304040 belongs to no IBA group.
    for (const auto& [group, number] : {std::pair<int, int>{10, 301010}, {10, 302020}, {11, 303030}, {12, 304040}})
        db.insertRow(QStringLiteral("LOKGRPLINK"), row({{"id", link++}, {"grpid", group}, {"loknr", number}}));
    // USERID here is OwnerId (7), the same id as observer ABC in OBSERDATA.
    db.insertRow(QStringLiteral("SYSTEM"), row({{"USERID", IbaFixture::OwnerId}, {"FORNAVN", "Anne"}}));
    // Trips 1, 2 and 4 share 14-09-2024 and method 9. Trip 5 uses the same locality and date as
    // trip 1 but method 1 and 13:00. Trip 6 gets no observations.
    for (const QVariantMap& values :
         {trip(1, 301010, QDate(2024, 9, 14), 9, "ABC"), trip(2, 302020, QDate(2024, 9, 14), 9, "JKL"),
          trip(3, 301010, QDate(2024, 9, 21), 9, "ABC"), trip(4, 303030, QDate(2024, 9, 14), 9, "ABC"),
          trip(5, 301010, QDate(2024, 9, 14), 1, "ABC", "13:00"), trip(6, 302020, QDate(2024, 6, 1), 1, "JKL")})
        db.insertRow(QStringLiteral("turdata_Data"), values);
    // Trip 2's Vibe count of 0 is deliberate. Trip 2 also has two Gråand rows that differ in
    // behaviour and age.
    for (const QVariantMap& values :
         {observation(1, "01860", 120, "R"), observation(1, "04930", 30), observation(1, "00720", 5, "T"),
          observation(2, "01860", 80, "R"), observation(2, "01860", 10, "T", "AD"), observation(2, "04930", 0),
          observation(3, "04930", 12), observation(4, "00720", 40), observation(5, "01860", 3)})
        db.insertRow(QStringLiteral("fugledata_Data"), values);
    // All breeding records are Gråand with adf "YP" and method 1. Only trip 1 has a note; the
    // others store an empty string.
    for (const auto& [tripId, minimum, maximum, notes] :
         {std::tuple<int, int, int, const char*>{1, 2, 3, "Ved vejen"}, {3, 4, 6, ""}, {4, 5, 5, ""}, {6, 1, 2, ""}})
        db.insertRow(QStringLiteral("yngledata_Data"), row({{"turid", tripId},
                                                            {"artnr", "01860"},
                                                            {"ypmin", minimum},
                                                            {"ypmax", maximum},
                                                            {"adf", "YP"},
                                                            {"metode", 1},
                                                            {"noter", QString::fromUtf8(notes)}}));
    // All three locality assessments are Gråand by observer code ABC, while userid varies (7 or
    // 8). Their from/to dates come from AssessmentStoredDate of a null QDate, and visits is -1.
    for (const auto& [locality, year, minimum, maximum, user] :
         {std::tuple<int, int, int, int, int>{301010, 2024, 4, 6, 7}, {302020, 2023, 2, 2, 8}, {303030, 2024, 9, 9, 7}})
        db.insertRow(QStringLiteral("ynglepar_Data"), row({{"ypyear", year},
                                                           {"loknr", locality},
                                                           {"artnr", "01860"},
                                                           {"obserkode", "ABC"},
                                                           {"datofra", AssessmentStoredDate({})},
                                                           {"datotil", AssessmentStoredDate({})},
                                                           {"visits", -1},
                                                           {"ypmin", minimum},
                                                           {"ypmax", maximum},
                                                           {"ypweb_id", 0},
                                                           {"userid", user},
                                                           {"hemmelig", false},
                                                           {"bearbdato", QDate(2024, 6, 1)}}));
    // The lambda writes one IBAYNGLEPAR row. userid 7, metodeid 0 and the processing date are the
    // same for every call, and the dates pass through AssessmentStoredDate like the locality
    // assessments.
    auto iba = [&](int year, int site, const char* species, const char* observer, const QDate& first, const QDate& last,
                   int visits, int minimum, int maximum, int webId) {
        db.insertRow(QStringLiteral("IBAYNGLEPAR"), row({{"ypyear", year},
                                                         {"ibaid", site},
                                                         {"artnr", species},
                                                         {"obserkode", observer},
                                                         {"datofra", AssessmentStoredDate(first)},
                                                         {"datotil", AssessmentStoredDate(last)},
                                                         {"visits", visits},
                                                         {"ypmin", minimum},
                                                         {"ypmax", maximum},
                                                         {"web_id", webId},
                                                         {"userid", 7},
                                                         {"metodeid", 0},
                                                         {"hemmelig", false},
                                                         {"bearbdato", QDate(2024, 8, 1)}}));
    };
    // The three calls are made in the order the fixture's MallardWest, LapwingEast and LapwingWest
    // are read back by id. This one has null dates, visits -1 and web_id 0.
    iba(2024, IbaFixture::Vestfjorden, "01860", "JKL", {}, {}, -1, 10, 12, 0);
    // This is the only assessment with real dates, a visit count and a positive web_id (55).
    iba(2023, IbaFixture::Oestmosen, "04930", "ABC", QDate(2023, 4, 1), QDate(2023, 6, 30), 3, 3, 4, 55);
    // web_id is negative here (-56), unlike the other two rows.
    iba(2024, IbaFixture::Vestfjorden, "04930", "ABC", {}, {}, -1, 1, 2, -56);
    db.commit();
}

// The query result is turned into one map per row, keyed by the lower-cased column name, so
// callers can use "id" or "ibalok" whatever case the table uses. If two columns differ only in
// case, the later one overwrites the earlier in the map. An empty result gives an empty list.
QList<QVariantMap> TableRows(vak::Database& db, const QString& sql) {
    const vak::ResultSet result = db.query(sql);
    QList<QVariantMap> rows;
    for (int r = 0; r < result.rows.size(); ++r) {
        QVariantMap values;
        for (int c = 0; c < result.columns.size(); ++c)
            values.insert(result.columns[c].name.toLower(), result.rows[r].value(c));
        rows.append(values);
    }
    return rows;
}

IbaFixture::IbaFixture() {
    // The clock is fixed at 15 October 2024 noon, after every seeded date.
    prompts.clock = QDateTime(QDate(2024, 10, 15), QTime(12, 0));
    // This setting is written before anything in the constructor opens the database.
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                        QStringLiteral("3.1.3.07"));
    // Both file names are process-wide settings; the destructor resets them to empty.
    vak::TfrmVAK::setSettingsFileName(folder.file(QStringLiteral("Vaktavle3.ini")));
    vak::TfrmVAK::setPositionStoreFile(positions.file(QStringLiteral("positions.ini")));
    {
        // This connection goes out of scope at the closing brace, before connectedDataModule is
        // called.
        vak::Database db;
        db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
        SeedIbaData(db);
        // The ids are read in ascending order and assigned by position to the three named members.
        const vak::ResultSet ids = db.query(QStringLiteral("SELECT id FROM IBAYNGLEPAR ORDER BY id"));
        MallardWest = ids.rows.value(0).value(0).toInt();
        LapwingEast = ids.rows.value(1).value(0).toInt();
        LapwingWest = ids.rows.value(2).value(0).toInt();
    }
    // dm owns the data module, and the global VakDataModule points at it for code that uses the
    // global.
    dm = folder.connectedDataModule();
    VakDataModule = dm.get();
    // The lookup tables are opened before SelectActiveDatabase and LoadLocalityMemTable are
    // called.
    for (vak::LocalTable* t : {dm->tblSystem, dm->tblArtData, dm->tblMetode, dm->tblAdf, dm->tblAlder, dm->tblDragt,
                               dm->tblObser, dm->tblLokalitet})
        t->open();
    dm->SelectActiveDatabase();
    dm->LoadLocalityMemTable();
}

IbaFixture::~IbaFixture() {
    // Objects queued with deleteLater are destroyed here, while the data module still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The owned module is freed first, then the global pointer to it is cleared.
    dm.reset();
    VakDataModule = nullptr;
    vak::TfrmVAK::setSettingsFileName({});
    vak::TfrmVAK::setPositionStoreFile({});
}

// Each call opens its own connection, so it reads what has been written to the files, independent
// of dm's tables.
QList<QVariantMap> IbaFixture::rows(const QString& sql) const {
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    return TableRows(db, sql);
}

void IbaFixture::answer(std::initializer_list<int> answers) {
    // The queue is cleared first, so answers left over from an earlier call are dropped.
    prompts.messageAnswers.clear();
    for (int a : answers)
        prompts.messageAnswers.enqueue(a);
}

} // namespace surveytest
