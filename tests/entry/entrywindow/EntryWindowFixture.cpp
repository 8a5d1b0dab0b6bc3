/*
 * Builds a complete installation for entry-window tests and opens the data module on it. The
 * constructor first writes settings and seeds master data (plus two trips unless told otherwise)
 * into the folder's Data and System files. Only then does it connect the module, so the module
 * opens on that data. It makes the module the global VakDataModule and routes the window's status
 * texts into statusTexts. openWindow and closeWindow keep one TIndtastFormMD at a time in window.
 * The destructor undoes all this in reverse. count and value read the files through a separate
 * Database connection rather than through the module.
 */
#include "tests/entry/entrywindow/EntryWindowFixture.h"

#include "entry/entrywindow/IndtastFormMDU.h"
#include "platform/db/Database.h"

#include <QDate>
#include <QPointer>

namespace entrytest {

namespace {

using Row = QVariantMap;

// QVariantMap::insert replaces an existing key, so a name given twice keeps its last value.
Row row(std::initializer_list<std::pair<const char*, QVariant>> values) {
    Row map;
    for (const auto& [name, value] : values)
        map.insert(QString::fromUtf8(name), value);
    return map;
}

// Every species gets the same fixed DK, KATEGORI, SUART and VIS values; only number, code and name
// vary.
Row species(const char* nr, const char* code, const char* name) {
    return row({{"ARTNR", QString::fromUtf8(nr)},
                {"SHORTCUT", QString::fromUtf8(code)},
                {"ARTNAVN", QString::fromUtf8(name)},
                {"DK", QStringLiteral("A")},
                {"KATEGORI", 1},
                {"SUART", false},
                {"VIS", true}});
}

Row code(const char* kode, int number) {
    return row({{"KODE", QString::fromUtf8(kode)}, {"KODENR", number}});
}

// The one code string fills both INITIALER and OBSERKODE.
Row observer(int id, const char* code, const char* first, const char* last) {
    return row({{"OBSERID", id},
                {"INITIALER", QString::fromUtf8(code)},
                {"OBSERKODE", QString::fromUtf8(code)},
                {"AREA", QStringLiteral("DK")},
                {"FORNAVN", QString::fromUtf8(first)},
                {"EFTERNAVN", QString::fromUtf8(last)},
                {"POSTNR", QStringLiteral("8000")}});
}

// Coordinates are derived from the number so each locality gets its own point, e.g. 101 gives
// UTM32NORD 6000101 and UTM32OST 699899.
Row locality(int number, const char* name) {
    return row({{"LOKNR", number},
                {"LOKNAVN", QString::fromUtf8(name)},
                {"UTM32NORD", 6000000 + number},
                {"UTM32OST", 700000 - number},
                {"HITS", 100},
                {"SHOWSTATUS", 0}});
}

} // namespace

EntryWindowFixture::EntryWindowFixture(bool seedTrips) {
    // The scripted clock is fixed, so any date or time the program takes from the prompts is
    // repeatable.
    prompts.clock = QDateTime(QDate(2024, 6, 15), QTime(12, 0));
    folder.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("LAST_SUCCESFULL_DB_VERSION"),
                        QStringLiteral("3.1.3.07"));
    // What the owner window writes: the owner's code is every new trip's observer.
    folder.writeSetting(QStringLiteral("Default"), QStringLiteral("OBSER_KODE"), QStringLiteral("ABC"));
    // Seeding must come before connectedDataModule so that the module opens on the rows written
    // here.
    seed(seedTrips);
    dm = folder.connectedDataModule();
    VakDataModule = dm.get();
    dm->OpenMasterTables();
    dm->SelectActiveDatabase();
    dm->LoadLocalityMemTable();
    // The handler is static on the form class and captures this, so the destructor clears it
    // before the fixture goes away.
    TIndtastFormMD::SetStatusTextHandler([this](const QString& text) { statusTexts << text; });
}

// The window is deleted first, while the module it uses still exists. settle() then lets deferred
// events run before tables are cancelled and the module is destroyed. VakDataModule is nulled last
// so nothing keeps pointing at the freed module.
EntryWindowFixture::~EntryWindowFixture() {
    if (window) {
        delete window;
        window = nullptr;
    }
    TIndtastFormMD::SetStatusTextHandler({});
    settle();
    // A row a test left half typed is dropped: the module's shutdown would try to save it.
    for (vak::DataSet* table : dm->SharedTables())
        if (table->isActive() && table->isEditing())
            table->cancel();
    dm.reset();
    VakDataModule = nullptr;
}

// Rows are collected per table in order and written through a Database connection of its own,
// independent of the module, all inside one transaction.
void EntryWindowFixture::seed(bool seedTrips) const {
    QList<QPair<QString, QList<Row>>> rows;
    rows.append(
        {QStringLiteral("ARTDATA"),
         {species("00012", "RSLOM", "Rødstrubet Lom"), species("00720", "SKARV", "Skarv"),
          species("01860", "GRAAN", "Gråand"), species("01840", "KRAND", "Krikand"), species("04930", "VIBE", "Vibe"),
          species("09760", "SALAE", "Sanglærke"), species("16360", "BOFIN", "Bogfinke")}});
    rows.append(
        {QStringLiteral("OBSERDATA"), {observer(7, "ABC", "Anne", "Bech"), observer(8, "JKL", "Jens", "Kristensen")}});
    rows.append({QStringLiteral("LOKALITETDATA"),
                 {locality(101, "Amager Fælled"), locality(102, "Skagen Gren"), locality(103, "Skallingen")}});
    rows.append({QStringLiteral("LOKGRPTYPE"),
                 {row({{"id", 2}, {"navn", "Lokalafdelinger"}}), row({{"id", 5}, {"navn", "Kommuner"}})}});
    rows.append({QStringLiteral("LOKGRP"),
                 {row({{"id", 1}, {"navn", "København"}, {"grptype", 5}, {"refkode", "K1"}}),
                  row({{"id", 2}, {"navn", "DOF Danmark"}, {"grptype", 2}, {"refkode", "A1"}})}});
    rows.append({QStringLiteral("LOKGRPLINK"),
                 {row({{"id", 1}, {"grpid", 1}, {"loknr", 101}}), row({{"id", 2}, {"grpid", 2}, {"loknr", 101}}),
                  row({{"id", 3}, {"grpid", 2}, {"loknr", 102}}), row({{"id", 4}, {"grpid", 2}, {"loknr", 103}})}});
    rows.append(
        {QStringLiteral("ADF"),
         {code("-", 1), code("R", 2), code("T", 3), code("YF", 89), code("YP", 90), code("YZ", 103), code("X", 104)}});
    rows.append({QStringLiteral("ALDER"), {code("-", 1), code("AD", 2), code("1K", 3)}});
    rows.append({QStringLiteral("DRAGT"), {code("-", 1), code("SD", 2)}});
    rows.append({QStringLiteral("METODE"),
                 {row({{"METODEID", 1}, {"NAVN", "Standard"}}), row({{"METODEID", 2}, {"NAVN", "Punkttælling"}})}});
    rows.append({QStringLiteral("YNGLEMETODE"), {row({{"id", 1}, {"metodenavn", "Optælling"}})}});
    // The SYSTEM row carries OwnerId, the USERID that seeded and test observations use.
    rows.append({QStringLiteral("SYSTEM"), {row({{"USERID", OwnerId}, {"FORNAVN", "Anne"}})}});
    // With seedTrips false, the trip, observation and breeding tables get no rows at all.
    if (seedTrips) {
        rows.append({QStringLiteral("turdata_Data"),
                     {row({{"TURID", 1},
                           {"OBSER_KODE", "ABC"},
                           {"DATO", QDate(2024, 5, 1)},
                           {"TIDFRA", "08:00"},
                           {"TIDTIL", "10:30"},
                           {"LOKNR", 101},
                           {"OBSERID", 7},
                           {"METODE", 1},
                           {"IFACE", 1},
                           {"TURWEB_ID", 900}}),
                      row({{"TURID", 2},
                           {"OBSER_KODE", "ABC"},
                           {"DATO", QDate(2023, 7, 4)},
                           {"TIDFRA", "06:30"},
                           {"LOKNR", 102},
                           {"OBSERID", 7},
                           {"METODE", 1},
                           {"IFACE", 3}})}});
        rows.append({QStringLiteral("fugledata_Data"),
                     {row({{"TURID", 1}, {"ARTNR", "00720"}, {"ANTAL", 3}, {"USERID", OwnerId}, {"FUGLWEB_ID", 5001}}),
                      row({{"TURID", 1}, {"ARTNR", "01860"}, {"ANTAL", 12}, {"USERID", OwnerId}}),
                      row({{"TURID", 2}, {"ARTNR", "04930"}, {"ANTAL", 1}, {"USERID", OwnerId}})}});
        rows.append(
            {QStringLiteral("yngledata_Data"),
             {row({{"turid", 1}, {"artnr", "01860"}, {"ypmin", 1}, {"ypmax", 2}, {"adf", "YP"}, {"metode", 1}})}});
    }
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    db.startTransaction();
    for (const auto& [table, values] : rows)
        for (const Row& r : values)
            db.insertRow(table, r);
    db.commit();
}

// The window is shown before SetupEntry is called. The result of waiting for activation is
// ignored, and settle() lets the set-up events finish before the caller drives the window.
TIndtastFormMD* EntryWindowFixture::openWindow() {
    window = new TIndtastFormMD;
    window->Show();
    window->SetupEntry();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
    settle();
    return window;
}

// The QPointer turns null if the form deletes itself while closing. When it is still visible,
// window is kept so the destructor still deletes it.
bool EntryWindowFixture::closeWindow() {
    QPointer<TIndtastFormMD> form(window);
    form->Close();
    settle();
    if (form && form->isVisible())
        return false;
    window = nullptr;
    return true;
}

// The table name is double-quoted, but the condition is pasted in as raw SQL. The default 1=1
// counts every row.
int EntryWindowFixture::count(const QString& table, const QString& condition) const {
    return value(QStringLiteral("SELECT COUNT(*) AS CNT FROM \"%1\" WHERE %2").arg(table, condition)).toInt();
}

// QList::value returns a default QVariant when there is no row or column, so an empty result reads
// as invalid, and count() turns that into 0.
QVariant EntryWindowFixture::value(const QString& sql) const {
    vak::Database db;
    db.open(folder.file(QStringLiteral("Data")), folder.file(QStringLiteral("System")));
    return db.query(sql).rows.value(0).value(0);
}

QStringList EntryWindowFixture::rows(const QString& sql) const {
    return folder.rows(sql);
}

} // namespace entrytest
