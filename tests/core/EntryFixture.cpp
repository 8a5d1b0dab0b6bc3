/*
 * Builds a fresh installation for each fixture. The constructor fixes the prompts' clock, records
 * the repair-pass version setting, and then writes master and entry rows in one transaction
 * through vak::Database. Tests get data modules from open(), which runs start-up's master-table
 * steps, or from start(), which goes through OpenLocalDatabase. Either way the optional prepare
 * callback runs before anything is opened. insert() and count() each open their own vak::Database
 * on the installation's Data and System files, so they change or read stored rows outside any data
 * module.
 */
#include "tests/core/EntryFixture.h"
#include "tests/support/TestSupport.h"

#include "platform/db/Database.h"

#include <QDate>

namespace coretest {

namespace {

using vaktest::row;

// A row of a code table (behaviour, age, plumage): the code text and its number.
QVariantMap code(const char* kode, int number) {
    return row({{"KODE", QString::fromUtf8(kode)}, {"KODENR", number}});
}

// The coordinates are derived from the number so that every locality differs. For 101 they are
// UTM32NORD 6000101 and UTM32OST 699899. showStatus 1 is given only to 104.
QVariantMap locality(int number, const char* name, int showStatus = 0) {
    return row({{"LOKNR", number},
                {"LOKNAVN", QString::fromUtf8(name)},
                {"UTM32NORD", 6000000 + number},
                {"UTM32OST", 700000 - number},
                {"SHOWSTATUS", showStatus}});
}

// Links a locality to a group. Locality 101 ends up in groups 1, 2 and 3, and 105 gets no link.
QVariantMap link(int id, int group, int locality) {
    return row({{"id", id}, {"grpid", group}, {"loknr", locality}});
}

// refkode is "R" followed by the id, so group 4 gets "R4".
QVariantMap group(int id, const char* name, int type) {
    return row(
        {{"id", id}, {"navn", QString::fromUtf8(name)}, {"grptype", type}, {"refkode", QStringLiteral("R%1").arg(id)}});
}

} // namespace

EntryFixture::EntryFixture() {
    // Date checks compare against this clock. The tests' "16-06-2024" is one day in the future,
    // and the trip date range of an empty table falls back to this day.
    prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
    // The repair pass has run for this version.
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                        QStringLiteral("3.1.3.07"));

    // The pairs are kept in a list, so tables are filled in the order they are appended. The entry
    // tables are addressed by their stored names with the "_Data" suffix.
    QList<QPair<QString, QList<QVariantMap>>> seed;
    seed.append({QStringLiteral("ARTDATA"),
                 {row({{"ARTNR", "00123"}, {"SHORTCUT", "SKARV"}, {"ARTNAVN", "Skarv"}}),
                  row({{"ARTNR", "04560"}, {"SHORTCUT", "GRAAND"}, {"ARTNAVN", "Gråand"}}),
                  row({{"ARTNR", "12345"}, {"SHORTCUT", "HUMLE"}, {"ARTNAVN", "Humlebi"}})}});
    seed.append({QStringLiteral("OBSERDATA"),
                 {row({{"OBSERID", 7},
                       {"INITIALER", "ABC"},
                       {"OBSERKODE", "ABC"},
                       {"AREA", "DK"},
                       {"FORNAVN", "Anne"},
                       {"EFTERNAVN", "Bech"},
                       {"POSTNR", "8000"}})}});
    seed.append({QStringLiteral("LOKALITETDATA"),
                 {locality(101, "Amager Fælled"), locality(102, "Skagen"), locality(103, "Ørsted Fjord"),
                  locality(104, "Skjult", 1), locality(105, "Uden gruppe")}});
    seed.append({QStringLiteral("LOKGRPTYPE"),
                 {row({{"id", 2}, {"navn", "Lokaliteter"}}), row({{"id", 5}, {"navn", "Kommuner"}}),
                  row({{"id", 7}, {"navn", "Vådområder"}})}});
    seed.append({QStringLiteral("LOKGRP"),
                 {group(1, "København", 5), group(2, "Fuglelokaliteter", 2), group(3, "Vådområder", 7),
                  group(4, "Norddjurs", 5)}});
    seed.append({QStringLiteral("LOKGRPLINK"),
                 {link(1, 1, 101), link(2, 2, 101), link(3, 3, 101), link(4, 2, 102), link(5, 4, 103), link(6, 2, 103),
                  link(7, 2, 104)}});
    seed.append({QStringLiteral("ADF"),
                 {code("-", 1), code("R", 2), code("TR", 88), code("YF", 89), code("YP", 90), code("YZ", 103),
                  code("X", 104)}});
    seed.append({QStringLiteral("ALDER"), {code("-", 1), code("AD", 2)}});
    seed.append({QStringLiteral("DRAGT"), {code("-", 1), code("SD", 2)}});
    seed.append({QStringLiteral("METODE"), {row({{"METODEID", 1}, {"NAVN", "Standard"}})}});
    // The USERID here is OwnerId. The save-rule tests expect new observations and breeding rows to
    // end up with this id.
    seed.append({QStringLiteral("SYSTEM"), {row({{"USERID", OwnerId}, {"FORNAVN", "Anne"}})}});

    // Trip 2 is dated before trip 1. That makes it first in date order and the start of
    // GetTripDateRange.
    seed.append({QStringLiteral("turdata_Data"),
                 {row({{"TURID", 1},
                       {"OBSER_KODE", "ABC"},
                       {"DATO", QDate(2024, 5, 1)},
                       {"TIDFRA", "08:00"},
                       {"LOKNR", 101},
                       {"OBSERID", 7},
                       {"METODE", 1}}),
                  row({{"TURID", 2},
                       {"OBSER_KODE", "ABC"},
                       {"DATO", QDate(2023, 7, 4)},
                       {"TIDFRA", "06:30"},
                       {"LOKNR", 102},
                       {"OBSERID", 7},
                       {"METODE", 1}})}});
    // Two observations belong to trip 1 and one to trip 2. The delete tests count exactly these.
    seed.append({QStringLiteral("fugledata_Data"),
                 {row({{"TURID", 1}, {"ARTNR", "00123"}, {"ANTAL", 3}, {"USERID", OwnerId}}),
                  row({{"TURID", 1}, {"ARTNR", "04560"}, {"ANTAL", 12}, {"USERID", OwnerId}}),
                  row({{"TURID", 2}, {"ARTNR", "00123"}, {"ANTAL", 1}, {"USERID", OwnerId}})}});
    seed.append({QStringLiteral("yngledata_Data"),
                 {row({{"turid", 1}, {"artnr", "04560"}, {"ypmin", 1}, {"ypmax", 2}, {"adf", "YP"}, {"metode", 1}})}});
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    // All seed rows go in one transaction, committed once after the last insert.
    db.startTransaction();
    for (const auto& [table, rows] : seed)
        for (const QVariantMap& values : rows)
            db.insertRow(table, values);
    db.commit();
}

// prepare runs first, so settings such as MergeMode are already in place when the master tables
// open. After that come the active database and the locality table, in that order.
std::unique_ptr<TVakDataModule> EntryFixture::open(const Prepare& prepare) const {
    auto dm = folder.connectedDataModule();
    if (prepare)
        prepare(*dm);
    dm->OpenMasterTables();
    dm->SelectActiveDatabase();
    dm->LoadLocalityMemTable();
    return dm;
}

// Unlike open(), this uses folder.dataModule() and leaves all opening to OpenLocalDatabase.
std::unique_ptr<TVakDataModule> EntryFixture::start(const Prepare& prepare) const {
    auto dm = folder.dataModule();
    if (prepare)
        prepare(*dm);
    dm->OpenLocalDatabase();
    return dm;
}

// Each call commits its rows in one transaction and closes its own connection again.
void EntryFixture::insert(const QString& table, const QList<QVariantMap>& rows) const {
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    db.startTransaction();
    for (const QVariantMap& values : rows)
        db.insertRow(table, values);
    db.commit();
    db.close();
}

// The table name is double-quoted, and the condition is pasted in as raw SQL. The count is read
// from the first column of the first row; if there is no row, value() yields a default, which
// converts to 0.
int EntryFixture::count(const QString& table, const QString& condition) const {
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    const vak::ResultSet result =
        db.query(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"%1\" WHERE %2").arg(table, condition));
    return result.rows.value(0).value(0).toInt();
}

} // namespace coretest
