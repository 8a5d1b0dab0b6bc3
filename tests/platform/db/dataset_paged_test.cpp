// Tables whose rows are read a window at a time: windows moving past their ends, edits while other
// windows are read, rows changed by other statements while the table is open, details that read only
// their master row's rows, finding rows through the store's indexes, and results and memory tables
// kept in a spill file. The pager's sizes are made small so that a few rows fill it.
#include "platform/db/DataSetModel.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/db/RowPager.h"
#include "platform/db/RowSpill.h"
#include "tests/platform/db/dataset_fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vak;
using datasettest::column;

namespace {

constexpr int Trips = 6;
constexpr int ObservationsPerTrip = 5;

// Capacity 6 rows, windows of 3 (passes) and 2 (rows shown).
class PagedTables : public ::testing::Test {
protected:
    void SetUp() override {
        RowPager::setSizes(6, 3, 2);
        const QString data = scratch.path() + QStringLiteral("/Data");
        const QString system = scratch.path() + QStringLiteral("/System");
        QDir().mkpath(data);
        QDir().mkpath(system);
        db.open(data, system);
        db.exec(QStringLiteral("CREATE TABLE \"TURDATA_T\" (\"TURID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, "
                               "\"LOKNR\" INTEGER NOT NULL, \"NAVN\" VARCHAR(20), PRIMARY KEY (\"TURID\"))"));
        db.exec(QStringLiteral("CREATE INDEX \"LOK\" ON \"TURDATA_T\" (\"LOKNR\")"));
        db.exec(QStringLiteral("CREATE TABLE \"FUGLEDATA_T\" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
                               "\"ARTNR\" CHAR(6) NOT NULL, \"ANTAL\" INTEGER DEFAULT 1, PRIMARY KEY (\"OBSNR\"))"));
        db.exec(QStringLiteral("CREATE INDEX \"TUR\" ON \"FUGLEDATA_T\" (\"TURID\")"));
        db.startTransaction();
        // Localities 3, 1, 2, 3, 1, 2; names "Tur 1" ... with "tur 6" in lower case.
        for (int trip = 1; trip <= Trips; ++trip) {
            db.insertRow(QStringLiteral("TURDATA_T"),
                         {{QStringLiteral("DATO"), QDate(2024, 5, trip)},
                          {QStringLiteral("LOKNR"), (trip % 3) + 1},
                          {QStringLiteral("NAVN"),
                           trip == Trips ? QStringLiteral("tur %1").arg(trip) : QStringLiteral("Tur %1").arg(trip)}});
            for (int o = 1; o <= ObservationsPerTrip; ++o)
                db.insertRow(QStringLiteral("FUGLEDATA_T"),
                             {{QStringLiteral("TURID"), trip},
                              {QStringLiteral("ARTNR"), QStringLiteral("%1").arg(o * 10, 5, 10, QLatin1Char('0'))},
                              {QStringLiteral("ANTAL"), trip * 100 + o}});
        }
        db.commit();
    }
    void TearDown() override { RowPager::setSizes(0, 0, 0); }

    std::unique_ptr<LocalTable> table(const QString& name) {
        auto t = std::make_unique<LocalTable>(&db);
        t->setObjectName(QStringLiteral("tbl") + name);
        t->setTableName(name);
        return t;
    }
    QString count(const QString& sql) { return db.query(sql).rows.value(0).value(0).toString(); }

    vaktest::ScratchDir scratch;
    Database db;
};

// A locate and the row it lands on (0: none found).
struct LocateCase {
    const char* fields;
    QVariantList values;
    LocateOptions options;
    int recNo;
};

QString expectedCounts(int first, int last) {
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QString::number((i - 1) / ObservationsPerTrip * 100 + 101 + (i - 1) % ObservationsPerTrip);
    return out.join(QLatin1Char(','));
}

TEST_F(PagedTables, WindowsMovePastTheirEndsInBothDirections) {
    auto obs = table(QStringLiteral("FUGLEDATA_T"));
    obs->open();
    const int rows = Trips * ObservationsPerTrip;
    ASSERT_EQ(obs->recordCount(), rows);
    EXPECT_LE(obs->heldRowCount(), 6);
    Field* antal = obs->fieldByName(QStringLiteral("ANTAL"));
    QStringList forward;
    for (obs->first(); !obs->eof(); obs->next())
        forward << antal->asString();
    EXPECT_EQ(forward.join(QLatin1Char(',')), expectedCounts(1, rows));
    EXPECT_LE(obs->heldRowCount(), 6);
    QStringList backward;
    for (obs->last(); !obs->bof(); obs->prior())
        backward.prepend(antal->asString());
    EXPECT_EQ(backward.join(QLatin1Char(',')), expectedCounts(1, rows));
    // Jumps, and a grid's rows read out of order.
    for (const int recNo : {17, 2, rows, 1, 23}) {
        obs->setRecNo(recNo);
        EXPECT_EQ(antal->asString(), expectedCounts(recNo, recNo)) << recNo;
    }
    DataSetModel model(obs.get());
    const int antalColumn = model.columnOf(antal);
    for (const int row : {29, 0, 14, 15, 3, 28})
        EXPECT_EQ(model.data(model.index(row, antalColumn)).toString(), expectedCounts(row + 1, row + 1)) << row;
    EXPECT_LE(obs->heldRowCount(), 6);
    // A pass over every row in another order, and one row found by its value.
    obs->setIndexFieldNames(QStringLiteral("ANTAL:D"));
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")).section(QLatin1Char(','), 0, 1), QStringLiteral("605,604"));
    EXPECT_TRUE(obs->locate(QStringLiteral("ANTAL"), 203));
    EXPECT_EQ(obs->recNo(), rows - 7);
    EXPECT_LE(obs->heldRowCount(), 6);
}

TEST_F(PagedTables, AnEditStaysWhileOtherWindowsAreRead) {
    auto obs = table(QStringLiteral("FUGLEDATA_T"));
    obs->setIndexFieldNames(QStringLiteral("ANTAL"));
    obs->open();
    obs->setRecNo(3);
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(999);
    // Reading the far end fills the pager many times over; the row being edited keeps its values.
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")).section(QLatin1Char(','), 2, 2), QStringLiteral("999"));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->oldValue().toInt(), 103);
    obs->post();
    // Placed by the order at the end, and written through.
    EXPECT_EQ(obs->recNo(), Trips * ObservationsPerTrip);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 999);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FUGLEDATA_T WHERE ANTAL = 999 AND OBSNR = 3")),
              QStringLiteral("1"));
    // An edit given up after the windows moved leaves the row as it was.
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(1);
    obs->last(); // posts
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(2);
    column(*obs, QStringLiteral("ARTNR"));
    obs->cancel();
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 1);
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")).section(QLatin1Char(','), 0, 2), QStringLiteral("1,102,104"));
    // A row appended while scrolled far away is held and counted.
    obs->append();
    obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(1);
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00999"));
    obs->post();
    EXPECT_EQ(obs->fieldByName(QStringLiteral("OBSNR"))->asInteger(), Trips * ObservationsPerTrip + 1);
    EXPECT_EQ(obs->recordCount(), Trips * ObservationsPerTrip + 1);
    EXPECT_LE(obs->heldRowCount(), 6);
}

TEST_F(PagedTables, RowsChangedByAnotherStatementWhileOpen) {
    auto obs = table(QStringLiteral("FUGLEDATA_T"));
    obs->open();
    obs->first(); // the first rows are read; the last ones are not yet
    db.exec(QStringLiteral("DELETE FROM FUGLEDATA_T WHERE OBSNR = 30"));
    db.exec(QStringLiteral("UPDATE FUGLEDATA_T SET ANTAL = 7 WHERE OBSNR = 29"));
    db.exec(QStringLiteral("INSERT INTO FUGLEDATA_T (TURID, ARTNR) VALUES (1, '00777')"));
    // Rows read after the change show the store: the deleted row shows no values, the updated one its
    // new values; the inserted row is not one of the rows read at open.
    EXPECT_EQ(obs->recordCount(), 30);
    obs->last();
    EXPECT_TRUE(obs->fieldByName(QStringLiteral("OBSNR"))->isNull());
    obs->prior();
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 7);
    // The next build of the view leaves the deleted row out; reading again takes the new one in.
    obs->setFiltered(true);
    EXPECT_EQ(obs->recordCount(), 29);
    obs->refresh();
    EXPECT_EQ(obs->recordCount(), 30);
    obs->last();
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00777"));
}

TEST_F(PagedTables, ADetailReadsOnlyItsMasterRowsRows) {
    auto trips = table(QStringLiteral("TURDATA_T"));
    auto obs = table(QStringLiteral("FUGLEDATA_T"));
    trips->open();
    obs->setMasterSource(trips.get(), QStringLiteral("TURID"), QStringLiteral("TURID"));
    obs->open();
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")), expectedCounts(1, 5));
    trips->setRecNo(4);
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")), expectedCounts(16, 20));
    EXPECT_EQ(obs->heldRowCount(), ObservationsPerTrip);
    // A row added by another statement shows when the master comes back to its row.
    db.exec(QStringLiteral("INSERT INTO FUGLEDATA_T (TURID, ARTNR, ANTAL) VALUES (4, '00777', 777)"));
    EXPECT_EQ(obs->recordCount(), ObservationsPerTrip);
    trips->next();
    trips->prior();
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")), expectedCounts(16, 20) + QStringLiteral(",777"));
    // A row posted with another master's value leaves the view; a new master row has no rows.
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(5);
    obs->post();
    EXPECT_EQ(obs->recordCount(), ObservationsPerTrip);
    trips->next();
    EXPECT_EQ(obs->recordCount(), ObservationsPerTrip + 1);
    trips->append();
    EXPECT_EQ(obs->recordCount(), 0);
    trips->cancel();
    // Without its master open, the detail holds every row, read in windows.
    trips->close();
    EXPECT_EQ(obs->recordCount(), Trips * ObservationsPerTrip + 1);
    EXPECT_LE(obs->heldRowCount(), 6);
}

TEST_F(PagedTables, RowsAreFoundThroughTheIndexInViewOrder) {
    auto trips = table(QStringLiteral("TURDATA_T"));
    trips->setIndexName(QStringLiteral("LOK"));
    trips->open();
    // Locality 1: trips 3 and 6, in this order of the index (the entry order between equal keys).
    EXPECT_EQ(column(*trips, QStringLiteral("TURID")), QStringLiteral("3,6,1,4,2,5"));
    const LocateCase cases[] = {
        {"LOKNR", {1}, {}, 1},
        {"LOKNR;NAVN", {1, QStringLiteral("Tur 6")}, {}, 0},
        {"LOKNR;NAVN", {1, QStringLiteral("Tur 6")}, LocateOption::CaseInsensitive, 2},
        {"NAVN", {QStringLiteral("Tur")}, LocateOption::PartialKey, 1},
        {"DATO", {QDate(2024, 5, 2)}, {}, 5},
        {"NAVN", {QVariant()}, {}, 0},
        {"LOKNR", {QStringLiteral("x")}, {}, -1}, // a value that is no number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        trips->last();
        if (c.recNo < 0) {
            EXPECT_ANY_THROW(trips->locate(QLatin1String(c.fields), c.values, c.options));
            continue;
        }
        EXPECT_EQ(trips->locate(QLatin1String(c.fields), c.values, c.options), c.recNo > 0);
        EXPECT_EQ(trips->recNo(), c.recNo > 0 ? c.recNo : Trips);
    }
    EXPECT_EQ(trips->lookup(QStringLiteral("LOKNR"), {2}, QStringLiteral("NAVN")), QVariant(QStringLiteral("Tur 1")));
    EXPECT_EQ(trips->lookup(QStringLiteral("LOKNR"), {QStringLiteral("2")}, QStringLiteral("TURID;NAVN")),
              QVariant(QVariantList{qint64(1), QStringLiteral("Tur 1")}));
    EXPECT_FALSE(trips->lookup(QStringLiteral("NAVN"), {QStringLiteral("tur 1")}, QStringLiteral("TURID")).isValid());
    // A posted change is found at once.
    trips->first();
    trips->edit();
    trips->fieldByName(QStringLiteral("NAVN"))->setAsString(QStringLiteral("Ny"));
    trips->post();
    EXPECT_EQ(trips->lookup(QStringLiteral("NAVN"), {QStringLiteral("Ny")}, QStringLiteral("TURID")),
              QVariant(qint64(3)));
    EXPECT_TRUE(trips->locate(QStringLiteral("NAVN"), QStringLiteral("Ny")));
    EXPECT_EQ(trips->recNo(), 1);
}

// A unique index keeps optional fields as ifnull(field, x'') and a case-insensitive one its text in
// the Danish order: a search by such fields names those expressions beside the plain terms, and finds
// exactly the rows the plain terms find.
TEST_F(PagedTables, KeysOverOptionalAndCaseInsensitiveFieldsFindTheSameRows) {
    db.exec(QStringLiteral("CREATE TABLE \"NOEGLER_T\" (\"ID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, \"TID\" TIME, "
                           "\"LOKNR\" INTEGER NOT NULL, \"NAVN\" VARCHAR(20), PRIMARY KEY (\"ID\"))"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX \"UNIK\" ON \"NOEGLER_T\" (\"DATO\", \"TID\", \"LOKNR\")"));
    db.exec(QStringLiteral("CREATE NOCASE INDEX \"NAVN\" ON \"NOEGLER_T\" (\"NAVN\")"));
    db.exec(QStringLiteral("CREATE INDEX \"LOK\" ON \"NOEGLER_T\" (\"LOKNR\")"));
    const QDate first(2024, 5, 1), second(2024, 5, 2);
    const struct {
        QDate date;
        QVariant time;
        int locality;
        QVariant name;
    } rows[] = {{first, QVariant(), 1, QStringLiteral("Øst")},
                {first, QTime(6, 0), 1, QStringLiteral("øst")},
                {first, QTime(7, 0), 1, QVariant()},
                {second, QVariant(), 2, QStringLiteral("Vest")}};
    for (const auto& r : rows)
        db.insertRow(QStringLiteral("NOEGLER_T"), {{QStringLiteral("DATO"), r.date},
                                                   {QStringLiteral("TID"), r.time},
                                                   {QStringLiteral("LOKNR"), r.locality},
                                                   {QStringLiteral("NAVN"), r.name}});
    auto keys = table(QStringLiteral("NOEGLER_T"));
    keys->open();
    const LocateCase cases[] = {
        {"DATO;TID;LOKNR", {first, QVariant(), 1}, {}, 1},
        {"DATO;TID;LOKNR", {first, QStringLiteral("06:00"), 1}, {}, 2},
        {"DATO;TID;LOKNR", {first, QTime(7, 0), 1}, {}, 3},
        {"DATO;TID;LOKNR", {first, QTime(8, 0), 1}, {}, 0},
        {"DATO;TID;LOKNR", {second, QVariant(), 1}, {}, 0},
        {"DATO;TID;LOKNR", {second, QVariant(), 2}, {}, 4},
        {"NAVN", {QStringLiteral("øst")}, {}, 2},
        {"NAVN", {QStringLiteral("ØST")}, {}, 0},
        {"NAVN", {QStringLiteral("ØST")}, LocateOption::CaseInsensitive, 1},
        {"NAVN", {QVariant()}, {}, 3},
        {"DATO;TID;LOKNR;NAVN", {first, QVariant(), 1, QStringLiteral("øst")}, {}, 0},
        {"DATO;TID;LOKNR;NAVN", {first, QVariant(), 1, QStringLiteral("øst")}, LocateOption::CaseInsensitive, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.fields)).arg(&c - cases).toStdString());
        keys->last();
        EXPECT_EQ(keys->locate(QLatin1String(c.fields), c.values, c.options), c.recNo > 0);
        EXPECT_EQ(keys->recNo(), c.recNo > 0 ? c.recNo : 4);
    }
}

TEST_F(PagedTables, LargeResultsGoToASpillFileAndComeBackWhole) {
    // Beyond 20 values a result is kept in the file.
    RowPager::setSizes(6, 3, 2, 20);
    LocalQuery q(&db);
    q.setSql(QStringLiteral("SELECT F.OBSNR, F.ANTAL, T.DATO, CASE WHEN F.ANTAL > 0 THEN T.DATO END AS TURDAG "
                            "FROM FUGLEDATA_T F, TURDATA_T T WHERE F.TURID = T.TURID ORDER BY F.OBSNR"));
    q.open();
    const int rows = Trips * ObservationsPerTrip;
    ASSERT_EQ(q.recordCount(), rows);
    EXPECT_LE(q.heldRowCount(), 6);
    // A column typed from its values comes back in its type from the file too.
    EXPECT_EQ(q.fieldByName(QStringLiteral("TURDAG"))->dataType(), FieldType::Date);
    for (const int recNo : {rows, 1, 17}) {
        q.setRecNo(recNo);
        const QDate day(2024, 5, (recNo - 1) / ObservationsPerTrip + 1);
        EXPECT_EQ(q.fieldByName(QStringLiteral("TURDAG"))->value(), QVariant(day)) << recNo;
        EXPECT_EQ(q.fieldByName(QStringLiteral("DATO"))->value(), QVariant(day)) << recNo;
    }
    EXPECT_EQ(column(q, QStringLiteral("ANTAL")), expectedCounts(1, rows));

    // A live result edited while its windows move: the change is written through and kept in the file.
    LocalQuery live(&db);
    live.setSql(QStringLiteral("SELECT * FROM FUGLEDATA_T ORDER BY OBSNR"));
    live.open();
    ASSERT_TRUE(live.isLive());
    live.setRecNo(2);
    live.edit();
    live.fieldByName(QStringLiteral("ANTAL"))->setAsInteger(888);
    EXPECT_EQ(column(live, QStringLiteral("ANTAL")).section(QLatin1Char(','), 1, 1), QStringLiteral("888"));
    live.post();
    column(live, QStringLiteral("ARTNR"));
    EXPECT_EQ(column(live, QStringLiteral("ANTAL")).section(QLatin1Char(','), 0, 2), QStringLiteral("101,888,103"));
    EXPECT_EQ(count(QStringLiteral("SELECT ANTAL FROM FUGLEDATA_T WHERE OBSNR = 2")), QStringLiteral("888"));

    // Copied into a memory table, which keeps them in a file of its own, and rows appended after them.
    MemTable copy;
    copy.loadFromDataSet(live, MemTable::CopyStructure);
    copy.open();
    ASSERT_EQ(copy.recordCount(), rows);
    copy.last();
    copy.append();
    copy.fieldByName(QStringLiteral("ANTAL"))->setAsInteger(999);
    copy.post();
    copy.loadFromDataSet(live, MemTable::AppendRows);
    EXPECT_EQ(copy.recordCount(), 2 * rows + 1);
    EXPECT_LE(copy.heldRowCount(), 6);
    const QString once = column(live, QStringLiteral("ANTAL"));
    EXPECT_EQ(column(copy, QStringLiteral("ANTAL")), once + QStringLiteral(",999,") + once);
}

TEST(RowSpill, EveryKindOfValueComesBackFromTheFile) {
    const QVector<QVariant> kinds = {QStringLiteral("Ærø Ålborg ØSTER"),
                                     QStringLiteral("ß€ 漢字"),
                                     QString(),
                                     QString(QLatin1String("")),
                                     qint64(-9007199254740993LL),
                                     qint64(0),
                                     true,
                                     false,
                                     -3.25,
                                     QDate(1799, 12, 31),
                                     QTime(23, 59, 1, 5),
                                     QDateTime(QDate(2024, 2, 29), QTime(6, 30)),
                                     QByteArray("\x00\x01\xff", 3),
                                     QByteArray(),
                                     QVariant(),
                                     QVariant(QStringList{QStringLiteral("a")})};
    RowSpill spill;
    std::vector<qint64> places;
    places.push_back(spill.write(kinds));
    // Rows enough to pass the points where gathered bytes are written and where reads are cut.
    for (int i = 0; i < 6000; ++i)
        places.push_back(spill.write({qint64(i), QString(300 + i % 7, QLatin1Char('a' + i % 26))}));
    places.push_back(spill.write(kinds)); // the last, still among the bytes not yet written
    std::vector<qint64> asked = {places.back(), places[4321], places.front(), places[1], places[6000]};
    std::vector<QVector<QVariant>> got(asked.size());
    spill.read(asked, [&](size_t i, QVector<QVariant>& values) { got[i] = values; });
    for (const size_t i : {size_t(0), size_t(2)}) {
        ASSERT_EQ(got[i].size(), kinds.size());
        for (int k = 0; k < kinds.size(); ++k) {
            EXPECT_EQ(got[i][k], kinds[k]) << k;
            EXPECT_EQ(got[i][k].typeId(), kinds[k].typeId()) << k;
            EXPECT_EQ(got[i][k].isNull(), kinds[k].isNull()) << k;
        }
        EXPECT_TRUE(got[i][2].toString().isNull());
        EXPECT_FALSE(got[i][3].toString().isNull());
    }
    EXPECT_EQ(got[1], (QVector<QVariant>{qint64(4320), QString(300 + 4320 % 7, QLatin1Char('a' + 4320 % 26))}));
    EXPECT_EQ(got[3], (QVector<QVariant>{qint64(0), QString(300, QLatin1Char('a'))}));
    EXPECT_EQ(got[4], (QVector<QVariant>{qint64(5999), QString(300 + 5999 % 7, QLatin1Char('a' + 5999 % 26))}));
}

} // namespace
