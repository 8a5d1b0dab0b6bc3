/*
 * Sets up a program folder seeded with master data, trips, breeding records and three
 * breeding-pair assessments, then connects a data module to it and makes that module the
 * program-wide VakDataModule. The constructor fixes the prompt clock and settings, points the
 * windows' settings and position files into scratch folders, seeds the database and only then
 * connects and opens the module. The destructor frees windows waiting for deletion before it drops
 * the module, then clears the globals it set. assessments reads rows through its own database
 * connection and returns each one keyed by lower-case column name, while answer replaces the queue
 * of message-box answers.
 */
#include "tests/surveys/assessments/AssessmentFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/db/Database.h"
#include "platform/ui/frmVAK.h"
#include "surveys/assessments/AssessmentEntry.h"

#include <QCoreApplication>
#include <QDate>

namespace surveytest {

namespace {

using vaktest::row;

// Every locality gets the same coordinates, 10 hits and show status 0; only the number and name
// differ.
QVariantMap locality(int number, const char* name) {
    return row({{"LOKNR", number},
                {"LOKNAVN", QString::fromUtf8(name)},
                {"UTM32NORD", 6100000},
                {"UTM32OST", 700000},
                {"HITS", 10},
                {"SHOWSTATUS", 0}});
}

// Every trip is observer ABC (id 7) starting at 07:00; the method is what sets one trip apart from
// another.
QVariantMap trip(int id, int locality, const QDate& date, int method) {
    return row({{"TURID", id},
                {"OBSER_KODE", "ABC"},
                {"DATO", date},
                {"TIDFRA", "07:00"},
                {"LOKNR", locality},
                {"OBSERID", 7},
                {"METODE", method}});
}

// Every breeding record is species 01860 with "YP" and method 1; notes are empty unless given.
QVariantMap breeding(int trip, int minimum, int maximum, const char* notes = "") {
    return row({{"turid", trip},
                {"artnr", "01860"},
                {"ypmin", minimum},
                {"ypmax", maximum},
                {"adf", "YP"},
                {"metode", 1},
                {"noter", QString::fromUtf8(notes)}});
}

// Dates pass through AssessmentStoredDate, so an invalid QDate is stored the way the program
// stores a missing date; webId 0 marks a row that was never uploaded.
QVariantMap assessment(int year, int locality, const char* species, const char* observer, const QDate& first,
                       const QDate& last, int visits, int minimum, int maximum, int webId) {
    return row({{"ypyear", year},
                {"loknr", locality},
                {"artnr", species},
                {"obserkode", observer},
                {"datofra", AssessmentStoredDate(first)},
                {"datotil", AssessmentStoredDate(last)},
                {"visits", visits},
                {"ypmin", minimum},
                {"ypmax", maximum},
                {"ypweb_id", webId},
                {"userid", 7},
                {"hemmelig", false},
                {"bearbdato", QDate(2024, 6, 1)}});
}

// Opens both the Data and the System file of the folder.
void openDatabase(vak::Database& db, const coretest::ProgramFolder& folder) {
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
}

} // namespace

AssessmentFixture::AssessmentFixture() {
    // A fixed clock makes date defaults and checks give the same result on every run.
    prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
    // These settings go into the folder before the data module is connected further down.
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                        QStringLiteral("3.1.3.07"));
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("SERVERHOST"), QStringLiteral("vaktavlen.example"));
    // The windows' settings and stored positions go to files in the test folders; the destructor
    // sets both back to empty.
    vak::TfrmVAK::setSettingsFileName(folder.file(QStringLiteral("Vaktavle3.ini")));
    vak::TfrmVAK::setPositionStoreFile(positions.file(QStringLiteral("positions.ini")));
    // Seeding comes before the module connects, so its tables open already filled.
    seed();
    dm = folder.connectedDataModule();
    // Windows read the module through this global; the destructor nulls it once the module is
    // gone.
    VakDataModule = dm.get();
    // Opens the master tables, selects the active database and loads the locality memory table, in
    // that order.
    dm->OpenMasterTables();
    dm->SelectActiveDatabase();
    dm->LoadLocalityMemTable();
}

// Posted deferred deletes are sent by hand because no event loop runs at the end of a test.
AssessmentFixture::~AssessmentFixture() {
    // Windows freed on close go before the module they read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dm.reset();
    VakDataModule = nullptr;
    // Both file names are set back to empty so that later tests do not write into the removed
    // folders.
    vak::TfrmVAK::setSettingsFileName({});
    vak::TfrmVAK::setPositionStoreFile({});
}

void AssessmentFixture::seed() {
    // A connection of its own, committed and closed at the end of seed, before the data module
    // opens the same files.
    vak::Database db;
    openDatabase(db, folder);
    // All seed rows go in one transaction that is committed only after the last insert.
    db.startTransaction();
    for (const QVariantMap& values :
         {row({{"ARTNR", "01860"}, {"SHORTCUT", "GRAAN"}, {"ARTNAVN", "Gråand"}, {"VIS", true}, {"KATEGORI", 1}}),
          row({{"ARTNR", "04930"}, {"SHORTCUT", "VIBE"}, {"ARTNAVN", "Vibe"}, {"VIS", true}, {"KATEGORI", 1}}),
          row({{"ARTNR", "00720"}, {"SHORTCUT", "SKARV"}, {"ARTNAVN", "Skarv"}, {"VIS", true}, {"KATEGORI", 1}})})
        db.insertRow(QStringLiteral("ARTDATA"), values);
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
    for (const QVariantMap& values :
         {locality(101010, "Amager Fælled"), locality(202020, "Vejlerne"), locality(12345, "Kort nummer")})
        db.insertRow(QStringLiteral("LOKALITETDATA"), values);
    db.insertRow(QStringLiteral("LOKGRPTYPE"), row({{"id", 2}, {"navn", "Lokalafdelinger"}}));
    db.insertRow(QStringLiteral("LOKGRP"), row({{"id", 1}, {"navn", "DOF"}, {"grptype", 2}, {"refkode", "A1"}}));
    // Link ids run 1 to 3, one for each locality, and all three links point to group 1 "DOF" of
    // type 2.
    int link = 1;
    for (int number : {101010, 202020, 12345})
        db.insertRow(QStringLiteral("LOKGRPLINK"), row({{"id", link++}, {"grpid", 1}, {"loknr", number}}));
    // Names OwnerId as the user in the SYSTEM table.
    db.insertRow(QStringLiteral("SYSTEM"), row({{"USERID", OwnerId}, {"FORNAVN", "Anne"}}));
    // Trips 1 and 2 are at 101010 in May 2024, trip 2 using method 9, trip 3 is at 101010 in 2023,
    // and trip 4 is at 202020.
    for (const QVariantMap& values : {trip(1, 101010, QDate(2024, 5, 1), 1), trip(2, 101010, QDate(2024, 5, 20), 9),
                                      trip(3, 101010, QDate(2023, 5, 10), 1), trip(4, 202020, QDate(2024, 5, 2), 1)})
        db.insertRow(QStringLiteral("turdata_Data"), values);
    for (const QVariantMap& values :
         {breeding(1, 2, 4), breeding(2, 3, 5, "Ved søen"), breeding(3, 1, 1), breeding(4, 7, 9)})
        db.insertRow(QStringLiteral("yngledata_Data"), values);
    const QString table = QStringLiteral("ynglepar_Data");
    // Visits -1 means not given and webId 0 means never uploaded; only the 2023 lapwing carries a
    // server id (55).
    db.insertRow(table, assessment(2024, 101010, "01860", "JKL", {}, {}, -1, 2, 5, 0));
    db.insertRow(table, assessment(2023, 202020, "04930", "ABC", QDate(2023, 4, 1), QDate(2023, 6, 30), 3, 1, 1, 55));
    db.insertRow(table, assessment(2024, 202020, "01860", "ABC", {}, {}, -1, 4, 6, 0));
    db.commit();
    // The database assigns the ids, and the rows are read back in id order to give the three names
    // by position; value() yields 0 where a row is missing.
    const vak::ResultSet ids = db.query(QStringLiteral("SELECT id FROM \"ynglepar_Data\" ORDER BY id"));
    MallardAmager = ids.rows.value(0).value(0).toInt();
    LapwingVejlerne = ids.rows.value(1).value(0).toInt();
    MallardVejlerne = ids.rows.value(2).value(0).toInt();
}

void AssessmentFixture::answer(std::initializer_list<int> answers) {
    // Cleared first, so answers left from an earlier prompt are not used by the next one.
    prompts.messageAnswers.clear();
    for (int a : answers)
        prompts.messageAnswers.enqueue(a);
}

// The condition goes into the SQL text unchanged; the default "1=1" matches every row.
QList<QVariantMap> AssessmentFixture::assessments(const QString& condition) const {
    vak::Database db;
    openDatabase(db, folder);
    const vak::ResultSet result =
        db.query(QStringLiteral("SELECT * FROM \"ynglepar_Data\" WHERE %1 ORDER BY id").arg(condition));
    QList<QVariantMap> rows;
    for (int r = 0; r < result.rows.size(); ++r) {
        QVariantMap values;
        for (int c = 0; c < result.columns.size(); ++c)
            values.insert(result.columns[c].name.toLower(), result.rows[r].value(c));
        rows.append(values);
    }
    return rows;
}

} // namespace surveytest
