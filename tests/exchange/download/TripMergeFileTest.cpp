// Trips, observations and breeding records of an exported file merged into the local database: web ids
// from the file's columns, breeding records among the observation rows.
#include "exchange/download/TripMerge.h"
#include "platform/db/MemTable.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

using namespace exchangetest;

namespace {

using vak::FieldType;

// A file's rows: one trip (its local id 7 in the file) with an observation, a breeding record (yid)
// and a second observation.
std::unique_ptr<vak::MemTable> fileRows(bool uploadedColumn) {
    // Builds one file in memory with the trip, observation and breeding columns side by side, so
    // that each row carries its trip and possibly a breeding record.
    auto rows = std::make_unique<vak::MemTable>();
    const std::pair<const char*, FieldType> columns[] = {
        {"TURID", FieldType::Integer},      {"dato", FieldType::Date},          {"tidfra", FieldType::String},
        {"tidtil", FieldType::String},      {"loknr", FieldType::Integer},      {"obserid", FieldType::Integer},
        {"medobser", FieldType::String},    {"metode", FieldType::Integer},     {"vindretning", FieldType::String},
        {"vindstyrke", FieldType::Integer}, {"skydaekke", FieldType::Integer},  {"temperatur", FieldType::Integer},
        {"nedboertype", FieldType::String}, {"nedboer", FieldType::Integer},    {"sigtbarhed", FieldType::Integer},
        {"turnoter", FieldType::Memo},      {"fulllist", FieldType::Integer},   {"iface", FieldType::Integer},
        {"turweb_id", FieldType::Integer},  {"ARTNR", FieldType::String},       {"ANTAL", FieldType::Integer},
        {"SEX", FieldType::String},         {"ADF", FieldType::Integer},        {"ALDER", FieldType::Integer},
        {"DRAGT", FieldType::Integer},      {"TID", FieldType::String},         {"TID2", FieldType::String},
        {"YNGLEMIN", FieldType::Integer},   {"YNGLEMAX", FieldType::Integer},   {"HEMMELIG", FieldType::Boolean},
        {"MARKERING", FieldType::String},   {"FUGLNOTER", FieldType::Memo},     {"USERID", FieldType::Integer},
        {"FUGLWEB_ID", FieldType::Integer}, {"yid", FieldType::Integer},        {"YADF", FieldType::Integer},
        {"YPMIN", FieldType::Integer},      {"YPMAX", FieldType::Integer},      {"YNGLENOTER", FieldType::Memo},
        {"YUSERID", FieldType::Integer},    {"YNGLEWEB_ID", FieldType::Integer}};
    for (const auto& [name, type] : columns)
        rows->addFieldDef(QString::fromLatin1(name), type);
    // UPLOADET is only defined here; no row sets a value in it.
    if (uploadedColumn)
        rows->addFieldDef(QStringLiteral("UPLOADET"), FieldType::Boolean);
    rows->createTable();
    rows->open();
    // All rows share the same trip (TURID 7, turweb_id 4711) and the same breeding values. Only
    // the species, yid and FUGLWEB_ID differ.
    auto add = [&](const QString& artNr, int yid, int webId) {
        rows->append();
        const std::pair<const char*, QVariant> values[] = {{"TURID", 7},          {"dato", QDate(2023, 9, 2)},
                                                           {"tidfra", "05:30"},   {"tidtil", "07:00"},
                                                           {"loknr", Locality2},  {"obserid", OwnerId},
                                                           {"metode", 1},         {"fulllist", 1},
                                                           {"iface", 22},         {"turweb_id", 4711},
                                                           {"ARTNR", artNr},      {"ANTAL", 4},
                                                           {"SEX", "M"},          {"ADF", 12},
                                                           {"ALDER", 0},          {"DRAGT", 0},
                                                           {"HEMMELIG", true},    {"USERID", OwnerId},
                                                           {"FUGLWEB_ID", webId}, {"yid", yid},
                                                           {"YADF", 11},          {"YPMIN", 1},
                                                           {"YPMAX", 3},          {"YNGLENOTER", "rede"},
                                                           {"YUSERID", OwnerId},  {"YNGLEWEB_ID", 815}};
        for (const auto& [name, value] : values)
            rows->fieldByName(QString::fromLatin1(name))->setValue(value);
        rows->post();
    };
    // First row: an observation with web id 900.
    add(Species1, 0, 900);
    // yid 5 makes this row a breeding record rather than an observation, so its FUGLWEB_ID of -1
    // is never stored.
    add(Species2, 5, -1);
    // Third row: a second observation with web id 901.
    add(Species2, 0, 901);
    return rows;
}

class TripMergeFileTest : public ::testing::Test {
protected:
    // One list of trips, then observations in OBSNR order, then breeding records, so a single
    // comparison covers all three tables.
    QStringList merged() {
        return m_local.rows(
                   QStringLiteral("SELECT DATO, TIDFRA, LOKNR, fulllist, IFACE, TURWEB_ID FROM turdata_Data")) +
               m_local.rows(QStringLiteral("SELECT ARTNR, SEX, ADF, HEMMELIG, FUGLWEB_ID FROM fugledata_Data ORDER BY "
                                           "OBSNR")) +
               m_local.rows(QStringLiteral("SELECT artnr, adf, ypmin, ypmax, noter, yhemmelig, yngleweb_id FROM "
                                           "yngledata_Data"));
    }

    vaktest::ScriptedPrompts m_prompts;
    LocalInstallation m_local;
};

TEST_F(TripMergeFileTest, WebIdsFromTheFilesColumns) {
    auto rows = fileRows(false);
    QStringList progress;
    // The callback joins each progress text to its count; the merge calls it once for each of the
    // three rows.
    MergeTrips(
        m_local.dm(), *rows, [&](const QString& text, int n) { progress << text + QString::number(n); }, false);
    // One trip, two observations and one breeding record come from three rows. Each web id comes
    // from its own column: 4711, 900, 901 and 815. The file's ADF 12 and YADF 11 are stored as T
    // and R.
    EXPECT_EQ(merged(), QStringList({"2023-09-02|05:30|101002|1|22|4711", "01020|M|T|true|900", "05110|M|T|true|901",
                                     "05110|R|1|3|rede|true|815"}));
    EXPECT_EQ(progress.size(), 3);

    // No progress callback this time; the trip and its rows are found, so the four lines stay
    // four.
    MergeTrips(m_local.dm(), *rows, {}, false); // again: found, nothing added
    EXPECT_EQ(merged().size(), 4);
}

// The mere presence of the UPLOADET column sets every web id to 0, although no row sets a value in
// it.
TEST_F(TripMergeFileTest, AnUploadedColumnMakesTheWebIdsZero) {
    auto rows = fileRows(true);
    MergeTrips(m_local.dm(), *rows, {}, false);
    EXPECT_EQ(merged(), QStringList({"2023-09-02|05:30|101002|1|22|0", "01020|M|T|true|0", "05110|M|T|true|0",
                                     "05110|R|1|3|rede|true|0"}));
}

} // namespace
