// Tables and queries of the local database: rows written through, read back, live and read-only
// results, parameters, and reloading after a rollback. Real SQLite files in a scratch folder.
#include "platform/db/DataSetError.h"
#include "platform/db/Database.h"
#include "platform/db/LocalQuery.h"
#include "platform/db/LocalTable.h"
#include "tests/platform/db/dataset_fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace vak;
using datasettest::column;

namespace {

// Each test builds its own LocalDb. scratch is declared before db, so the folders exist before
// db.open and are removed only after db is destroyed. The constructor leaves trips 1 and 2 (LOKNR
// 101 and 102) and observations 1 to 3: trip 1 with species 00120 and 00010, and trip 2 with
// 00120.
struct LocalDb {
    vaktest::ScratchDir scratch;
    Database db;

    LocalDb() {
        const QString data = scratch.path() + QStringLiteral("/Data");
        const QString system = scratch.path() + QStringLiteral("/System");
        QDir().mkpath(data);
        QDir().mkpath(system);
        db.open(data, system);
        // Later tests depend on these column rules: AUTOINC keys filled by the store, NOT NULL
        // columns, ANTAL defaulting to 1, MARKERING upper-cased and HEMMELIG defaulting to FALSE.
        db.exec(QStringLiteral("CREATE TABLE \"TURDATA_Test\" (\"TURID\" AUTOINC NOT NULL, \"DATO\" DATE NOT NULL, "
                               "\"LOKNR\" INTEGER NOT NULL, PRIMARY KEY (\"TURID\"))"));
        db.exec(
            QStringLiteral("CREATE TABLE \"FUGLEDATA_Test\" (\"OBSNR\" AUTOINC NOT NULL, \"TURID\" INTEGER NOT NULL, "
                           "\"ARTNR\" CHAR(6) NOT NULL, \"ANTAL\" INTEGER DEFAULT 1, "
                           "\"MARKERING\" VARCHAR(10) CHARCASE UPPER, \"HEMMELIG\" BOOLEAN DEFAULT FALSE, "
                           "PRIMARY KEY (\"OBSNR\"))"));
        // Adding species 00120 to trip 1 a second time breaks this unique index;
        // AStoreRefusalKeepsTheRowInEdit relies on that.
        db.exec(
            QStringLiteral("CREATE UNIQUE NOCASE INDEX \"UNIK-INDEX\" ON \"FUGLEDATA_Test\" (\"TURID\", \"ARTNR\")"));
        db.exec(QStringLiteral("CREATE INDEX \"ART\" ON \"FUGLEDATA_Test\" (\"ARTNR\")"));
        for (int trip = 1; trip <= 2; ++trip)
            db.insertRow(QStringLiteral("TURDATA_Test"),
                         {{QStringLiteral("DATO"), QDate(2024, 5, trip)}, {QStringLiteral("LOKNR"), 100 + trip}});
        const QList<QPair<int, QString>> obs = {
            {1, QStringLiteral("00120")}, {1, QStringLiteral("00010")}, {2, QStringLiteral("00120")}};
        for (const auto& [trip, species] : obs)
            db.insertRow(QStringLiteral("FUGLEDATA_Test"),
                         {{QStringLiteral("TURID"), trip}, {QStringLiteral("ARTNR"), species}});
    }

    // Returns an unopened LocalTable bound to db, so callers can set an index, range or master
    // before open.
    std::unique_ptr<LocalTable> table(const QString& name) {
        auto t = std::make_unique<LocalTable>(&db);
        t->setObjectName(QStringLiteral("tbl") + name);
        t->setTableName(name);
        return t;
    }

    // Counts FUGLEDATA_Test rows straight from the database, apart from any table's buffer. where
    // is pasted into the SQL as written, and the default "1 = 1" counts every row.
    int count(const QString& where = QStringLiteral("1 = 1")) {
        return int(db.query(QStringLiteral("SELECT COUNT(*) AS N FROM FUGLEDATA_Test WHERE ") + where)
                       .rows[0][0]
                       .toLongLong());
    }
};

TEST(LocalTable, OpensWithTheTablesStructureAndIndexes) {
    LocalDb d;
    // The lower-case name still opens FUGLEDATA_Test.
    auto obs = d.table(QStringLiteral("fugledata_test"));
    obs->open();
    EXPECT_EQ(obs->fieldNames(),
              QStringList({QStringLiteral("OBSNR"), QStringLiteral("TURID"), QStringLiteral("ARTNR"),
                           QStringLiteral("ANTAL"), QStringLiteral("MARKERING"), QStringLiteral("HEMMELIG")}));
    // CHAR(6) gives size 6, and NOT NULL makes ARTNR required. OBSNR is NOT NULL too but not
    // required, since the store fills its AUTOINC value.
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->size(), 6);
    EXPECT_TRUE(obs->fieldByName(QStringLiteral("ARTNR"))->required());
    EXPECT_FALSE(obs->fieldByName(QStringLiteral("OBSNR"))->required());
    EXPECT_EQ(obs->fieldByName(QStringLiteral("HEMMELIG"))->dataType(), FieldType::Boolean);
    EXPECT_EQ(obs->recordCount(), 3);
    QStringList indexNames;
    for (const IndexDef& i : obs->indexDefs())
        indexNames << i.name;
    EXPECT_TRUE(indexNames.contains(QStringLiteral("UNIK-INDEX")));
    // The ART index orders by ARTNR, so the two 00120 rows follow 00010.
    obs->setIndexName(QStringLiteral("ART"));
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00010,00120,00120"));
    obs->setIndexName(QStringLiteral("UNIK-INDEX"));
    // UNIK-INDEX is on (TURID, ARTNR), so the range {1} to {1} keeps only trip 1, ordered by
    // ARTNR: 00010 (OBSNR 2) and then 00120 (OBSNR 1) give "2,1".
    obs->setRange({1}, {1});
    EXPECT_EQ(column(*obs, QStringLiteral("OBSNR")), QStringLiteral("2,1"));
}

TEST(LocalTable, PostsWriteThroughAndReadTheRowBack) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    obs->append();
    obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(2);
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00300"));
    obs->fieldByName(QStringLiteral("MARKERING"))->setAsString(QStringLiteral("upl"));
    // Only TURID, ARTNR and MARKERING were given; the checks below show the row is read back from
    // the store after it is written.
    obs->post();
    // The store's values show at once: the new key, the defaults and the upper-cased text.
    EXPECT_EQ(obs->fieldByName(QStringLiteral("OBSNR"))->asInteger(), 4);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 1);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("HEMMELIG"))->value(), QVariant(false));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("MARKERING"))->asString(), QStringLiteral("UPL"));
    EXPECT_EQ(d.count(QStringLiteral("ARTNR = '00300' AND MARKERING = 'UPL'")), 1);

    // In the default order the first row is OBSNR 1.
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(25);
    obs->post();
    EXPECT_EQ(d.count(QStringLiteral("OBSNR = 1 AND ANTAL = 25")), 1);

    // OBSNR 1 goes from the database, and the table now holds 2, 3 and 4, so the count stays 3.
    obs->deleteRecord();
    EXPECT_EQ(d.count(QStringLiteral("OBSNR = 1")), 0);
    EXPECT_EQ(obs->recordCount(), 3);

    // A second table opened fresh shows only what reached the database.
    auto again = d.table(QStringLiteral("FUGLEDATA_Test"));
    again->open();
    EXPECT_EQ(column(*again, QStringLiteral("OBSNR")), QStringLiteral("2,3,4"));
}

TEST(LocalTable, AStoreRefusalKeepsTheRowInEdit) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    obs->append();
    obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(1);
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00120"));
    // TURID 1 with 00120 already exists, so the store refuses the row with a key violation.
    try {
        obs->post();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isKeyViolation()) << e.message().toStdString();
    }
    // The refusal keeps the row in Insert with its values, so only ARTNR needs changing before
    // posting again, which makes 4 rows.
    EXPECT_EQ(obs->state(), DataSetState::Insert);
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00121"));
    obs->post();
    EXPECT_EQ(d.count(), 4);
}

// A view that moves the cursor when it hears of the cancelled row, as a grid's view does when the
// row under it goes away: the edit is over by then, so the move posts nothing.
TEST(LocalTable, ACancelledRowIsNoLongerEditedWhenViewsHearOfIt) {
    // The cancel is tested both ways: an inserted row is removed (rowRemoved), while an edited
    // existing row is restored (rowChanged).
    for (const bool inserted : {true, false}) {
        SCOPED_TRACE(inserted ? "new row" : "edited row");
        LocalDb d;
        auto trips = d.table(QStringLiteral("TURDATA_Test"));
        trips->open();
        trips->last();
        if (inserted)
            trips->insert(); // between the two trips
        else
            trips->edit();
        // LOKNR 103 marks the row, and clearing the NOT NULL DATO makes post fail, so the row is
        // still being edited when cancel runs.
        trips->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(103);
        trips->fieldByName(QStringLiteral("DATO"))->clear();
        EXPECT_ANY_THROW(trips->post()) << "DATO is required";

        QStringList heard;
        // If the table still counted as editing when the signal came, heard would carry " while
        // editing" and the expected list would not match.
        const auto moveOnNews = [&](const char* what) {
            heard << QString::fromLatin1(what) + (trips->isEditing() ? QStringLiteral(" while editing") : QString());
            trips->setCurrentRow(0);
        };
        // The handlers are connected only after the failed post, so any signals from that post are
        // not recorded.
        QObject::connect(trips.get(), &DataSet::rowRemoved, [&] { moveOnNews("removed"); });
        QObject::connect(trips.get(), &DataSet::rowChanged, [&] { moveOnNews("changed"); });
        trips->cancel();
        // Exactly one signal is heard, and its kind depends on the case.
        EXPECT_EQ(heard, QStringList(QString::fromLatin1(inserted ? "removed" : "changed")));
        EXPECT_EQ(trips->state(), DataSetState::Browse);
        // Only the two starting trips remain, both in the view and in the database.
        EXPECT_EQ(column(*trips, QStringLiteral("LOKNR")), QStringLiteral("101,102"));
        EXPECT_EQ(
            d.db.query(QStringLiteral("SELECT COUNT(*) FROM TURDATA_Test WHERE LOKNR = 103")).rows[0][0].toLongLong(),
            0);
    }
}

TEST(LocalTable, FieldsAndTheirHandlersStayAcrossCloseAndOpen) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    Field* species = obs->fieldByName(QStringLiteral("ARTNR"));
    int checks = 0;
    // Both the handler and the hidden state are set before close, to see whether they survive
    // reopening.
    species->onValidate = [&](Field&) { ++checks; };
    species->setVisible(false);
    obs->close();
    obs->open();
    // After close and open, fieldByName returns the same Field object, so the pointer held across
    // the reopen stays usable, and the check count of 1 shows its handler still runs.
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR")), species);
    EXPECT_FALSE(species->visible());
    obs->edit();
    species->setAsString(QStringLiteral("00999"));
    EXPECT_EQ(checks, 1);
}

TEST(LocalTable, DetailTableFollowsItsMasterTable) {
    LocalDb d;
    auto trips = d.table(QStringLiteral("TURDATA_Test"));
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    trips->open();
    obs->setIndexName(QStringLiteral("UNIK-INDEX"));
    // The detail shows only rows whose TURID matches the current trip, ordered by ARTNR through
    // UNIK-INDEX: trip 1 gives "00010,00120" and trip 2 gives "00120".
    obs->setMasterSource(trips.get(), QStringLiteral("TURID"));
    obs->open();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00010,00120"));
    trips->next();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00120"));
    // TURID is never set here, yet the row reaches the database with TURID 2, so append takes it
    // from the master's current row.
    obs->append();
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00050"));
    obs->post();
    EXPECT_EQ(d.count(QStringLiteral("TURID = 2 AND ARTNR = '00050'")), 1);
}

// The link keeps the fields it found while both tables stay open; a master opened again with new
// fields (and a detail opened again) must be followed by its fields of now.
TEST(LocalTable, DetailFollowsAMasterWhoseFieldsWereMadeAgain) {
    LocalDb d;
    auto trips = d.table(QStringLiteral("TURDATA_Test"));
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    trips->open();
    obs->setIndexName(QStringLiteral("UNIK-INDEX"));
    // This form names the detail field as well as the master field.
    obs->setMasterSource(trips.get(), QStringLiteral("TURID"), QStringLiteral("TURID"));
    obs->open();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00010,00120"));
    trips->close();
    // clearFields drops the master's Field objects, so the next open builds new ones, and the link
    // must use those to follow trip 2.
    trips->clearFields();
    trips->open();
    trips->next();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00120"));
    obs->close();
    // Here the detail is rebuilt as well, and the link must still find both sides' current fields.
    obs->clearFields();
    obs->open();
    trips->first();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00010,00120"));
    // While the new trip is being appended, and after it is posted, the detail is empty; going
    // back to the first trip shows its two rows again.
    trips->append(); // a new trip has no observations yet
    EXPECT_EQ(obs->recordCount(), 0);
    trips->fieldByName(QStringLiteral("DATO"))->setValue(QDate(2024, 6, 1));
    trips->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(7);
    trips->post();
    EXPECT_EQ(obs->recordCount(), 0);
    trips->first();
    EXPECT_EQ(obs->recordCount(), 2);
}

TEST(LocalTable, RollbackReloadsTheRows) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    // The cursor position is checked after the rollback, through recNo.
    obs->last();
    // The transaction starts before any write, so the insert, the posted edit and the pending edit
    // all fall inside it.
    d.db.startTransaction();
    obs->append();
    obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(2);
    obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00400"));
    obs->post();
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(7);
    obs->post();
    obs->setRecNo(2);
    obs->edit();
    obs->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(8); // still pending at the rollback
    // Rollback undoes the insert and ANTAL 7, drops the pending ANTAL 8, leaves Browse, and
    // reloads the rows: three rows all with ANTAL 1, and the cursor still on row 2.
    d.db.rollback();
    EXPECT_EQ(obs->state(), DataSetState::Browse);
    EXPECT_EQ(obs->recordCount(), 3);
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")), QStringLiteral("1,1,1"));
    EXPECT_EQ(obs->recNo(), 2);
    // After close, a second rollback must leave the table alone; the test passes if nothing
    // throws.
    obs->close();
    d.db.startTransaction();
    d.db.rollback(); // a closed table no longer listens
}

TEST(LocalTable, ATableKeyedByTheRowIdOpensInRowIdOrderAndWritesThrough) {
    // As a script writes it, and as the dictionary pass writes it.
    for (const QString& create :
         {QStringLiteral(
              "CREATE TABLE \"DATAENTRY\" (\"NAVN\" VARCHAR(20), \"ANTAL\" INTEGER, PRIMARY KEY (RecordID))"),
          QStringLiteral(
              "CREATE TABLE IF NOT EXISTS \"DATAENTRY\" (\"NAVN\" VARCHAR(20),\"ANTAL\" INTEGER, PRIMARY KEY "
              "(RecordID) COMPRESS NONE LOCALE CODE 0  USER MAJOR VERSION 1 );")}) {
        SCOPED_TRACE(create.toStdString());
        LocalDb d;
        d.db.exec(create);
        for (const char* name : {"Sø", "Å", "Mose"})
            d.db.insertRow(QStringLiteral("DATAENTRY"), {{QStringLiteral("NAVN"), QString::fromUtf8(name)}});
        // The table's first index is on RecordID.
        EXPECT_EQ(d.db.tableDef(QStringLiteral("DATAENTRY")).indexes.value(0).fields, QStringLiteral("RecordID"));
        auto t = d.table(QStringLiteral("DATAENTRY"));
        t->open();
        // RecordID is not offered as a field; the table shows only NAVN and ANTAL.
        EXPECT_EQ(t->fieldNames(), (QStringList{QStringLiteral("NAVN"), QStringLiteral("ANTAL")}));
        // Rows come in RecordID order, which is insertion order, not NAVN order (that would put
        // "Mose" first).
        EXPECT_EQ(column(*t, QStringLiteral("NAVN")), QStringLiteral("Sø,Å,Mose"));
        // "Enge" is added at the end, "Sø" gets ANTAL 4, and row 2 ("Å") is deleted; refresh reads
        // the table again, giving "Sø,Mose,Enge".
        t->append();
        t->fieldByName(QStringLiteral("NAVN"))->setAsString(QStringLiteral("Enge"));
        t->post();
        t->first();
        t->edit();
        t->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(4);
        t->post();
        t->setRecNo(2);
        t->deleteRecord();
        t->refresh();
        EXPECT_EQ(column(*t, QStringLiteral("NAVN")), QStringLiteral("Sø,Mose,Enge"));
        // The database itself confirms that ANTAL 4 reached the "Sø" row.
        const ResultSet rows = d.db.query(QStringLiteral("SELECT NAVN, ANTAL FROM DATAENTRY WHERE ANTAL = 4"));
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.rows[0][0], QVariant(QStringLiteral("Sø")));
    }
}

TEST(LocalTable, ReadingAgainRowsWrittenBeneathAnEmptyTableMakesTheFirstCurrent) {
    LocalDb d;
    // The table is emptied before open, so it opens with no current row.
    d.db.exec(QStringLiteral("DELETE FROM FUGLEDATA_Test"));
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    ASSERT_TRUE(obs->isEmpty());
    d.db.insertRow(QStringLiteral("FUGLEDATA_Test"),
                   {{QStringLiteral("TURID"), 2}, {QStringLiteral("ARTNR"), QStringLiteral("00300")}});
    // The row was inserted behind the table's back; refresh must read it and make it current, at
    // recNo 1 and not at eof.
    obs->refresh();
    ASSERT_EQ(obs->recordCount(), 1);
    EXPECT_EQ(obs->recNo(), 1);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00300"));
    EXPECT_FALSE(obs->eof());
}

TEST(LocalTable, ReadingAgainAfterALayoutChangeKeepsValuesInTheirFields) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    // Dropping ANTAL moves the later columns; the table keeps its own field list.
    d.db.exec(QStringLiteral("ALTER TABLE FUGLEDATA_Test DROP ANTAL, ADD NOTER VARCHAR(10)"));
    obs->refresh();
    EXPECT_EQ(column(*obs, QStringLiteral("ARTNR")), QStringLiteral("00120,00010,00120"));
    // ANTAL stays a field with a null value per row, while ARTNR and HEMMELIG still read their own
    // values.
    EXPECT_EQ(column(*obs, QStringLiteral("ANTAL")), QStringLiteral(",,")); // the column is gone
    EXPECT_EQ(column(*obs, QStringLiteral("HEMMELIG")), QStringLiteral("False,False,False"));
    obs->first();
    obs->edit();
    obs->fieldByName(QStringLiteral("MARKERING"))->setAsString(QStringLiteral("ny"));
    obs->post(); // the row read back lands in the right fields
    // The store upper-cases "ny" to "NY" on write.
    EXPECT_EQ(obs->fieldByName(QStringLiteral("MARKERING"))->asString(), QStringLiteral("NY"));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00120"));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("HEMMELIG"))->value(), QVariant(false));
    EXPECT_EQ(d.count(QStringLiteral("OBSNR = 1 AND MARKERING = 'NY' AND ARTNR = '00120'")), 1);
}

// A table keeps its insert statements between posts: a layout changed while it is open, on this
// connection or another, must be written and read back by its new columns.
TEST(LocalTable, InsertsFollowALayoutChangedWhileOpen) {
    LocalDb d;
    auto obs = d.table(QStringLiteral("FUGLEDATA_Test"));
    obs->open();
    // Appends one observation with a lower-case MARKERING and sets ANTAL only when count is valid,
    // so the store's default can apply.
    const auto add = [&](int trip, const char* species, const QVariant& count) {
        obs->append();
        obs->fieldByName(QStringLiteral("TURID"))->setAsInteger(trip);
        obs->fieldByName(QStringLiteral("ARTNR"))->setAsString(QLatin1String(species));
        obs->fieldByName(QStringLiteral("MARKERING"))->setAsString(QStringLiteral("a"));
        if (count.isValid())
            obs->fieldByName(QStringLiteral("ANTAL"))->setValue(count);
        obs->post();
    };
    add(1, "00200", 5);
    // The read-back "A" shows the upper-casing reached the buffer.
    EXPECT_EQ(obs->fieldByName(QStringLiteral("MARKERING"))->asString(), QStringLiteral("A"));

    // This connection drops ANTAL and adds NOTER with default 'ny' while obs stays open.
    d.db.exec(QStringLiteral("ALTER TABLE FUGLEDATA_Test DROP ANTAL, ADD NOTER VARCHAR(10) DEFAULT 'ny'"));
    try {
        // Writing ANTAL now fails with NoSuchColumn and a message naming the table and the field.
        // The row stays in insert, hence the cancel below.
        add(1, "00201", 6);
        FAIL() << "a value for a dropped column was written";
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::NoSuchColumn);
        EXPECT_EQ(e.message(), QStringLiteral("Tabellen FUGLEDATA_Test har intet felt ANTAL."));
    }
    obs->cancel();
    // Without ANTAL the insert succeeds, and the database gives NOTER its default 'ny'.
    add(1, "00202", QVariant());
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00202"));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("MARKERING"))->asString(), QStringLiteral("A"));
    EXPECT_EQ(obs->fieldByName(QStringLiteral("HEMMELIG"))->value(), QVariant(false));
    EXPECT_EQ(d.count(QStringLiteral("ARTNR = '00202' AND NOTER = 'ny' AND MARKERING = 'A'")), 1);

    // Another connection puts the column back, with another default, in another place.
    {
        // A second connection on the same folders changes the layout; its scope closes it before
        // the next post.
        Database other;
        other.open(d.db.dataFolder(), d.db.systemFolder());
        other.exec(QStringLiteral("ALTER TABLE FUGLEDATA_Test DROP NOTER, ADD ANTAL INTEGER DEFAULT 3"));
    }
    // With ANTAL back, an unset ANTAL reads back as the new default 3, and a given 9 is kept.
    add(2, "00203", QVariant());
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 3);
    add(2, "00204", 9);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ANTAL"))->asInteger(), 9);
    EXPECT_EQ(obs->fieldByName(QStringLiteral("ARTNR"))->asString(), QStringLiteral("00204"));
    EXPECT_EQ(d.count(QStringLiteral("ARTNR = '00204' AND ANTAL = 9 AND TURID = 2")), 1);
}

TEST(LocalQuery, ASingleTableSelectIsLiveAndWritesThrough) {
    LocalDb d;
    LocalQuery q(&d.db);
    // setSql finds the :TUR parameter. paramIndex ignores case, and an unknown name gives -1.
    q.setSql(QStringLiteral("SELECT * FROM FUGLEDATA_Test WHERE TURID = :TUR ORDER BY ARTNR"));
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("TUR")});
    EXPECT_EQ(q.paramIndex(QStringLiteral("tur")), 0);
    EXPECT_EQ(q.paramIndex(QStringLiteral("NOPE")), -1);
    try {
        // setParam with an unknown name throws MissingParameter instead of being ignored.
        q.setParam(QStringLiteral("NOPE"), 1);
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.code(), DbErrorCode::MissingParameter);
    }
    q.setParam(QStringLiteral("tur"), 1);
    q.open();
    // A plain select from one table is live: edits, inserts and deletes go to the database.
    ASSERT_TRUE(q.isLive());
    EXPECT_EQ(column(q, QStringLiteral("ARTNR")), QStringLiteral("00010,00120"));
    q.edit();
    q.fieldByName(QStringLiteral("ANTAL"))->setAsInteger(3);
    q.post();
    EXPECT_EQ(d.count(QStringLiteral("TURID = 1 AND ARTNR = '00010' AND ANTAL = 3")), 1);
    q.append();
    q.fieldByName(QStringLiteral("TURID"))->setAsInteger(1);
    q.fieldByName(QStringLiteral("ARTNR"))->setAsString(QStringLiteral("00777"));
    q.post();
    // The insert reads back OBSNR 4 and the default ANTAL 1, as LocalTable does.
    EXPECT_EQ(q.fieldByName(QStringLiteral("OBSNR"))->asInteger(), 4);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ANTAL"))->asInteger(), 1);
    // This deletes the 00777 row just added, bringing the count back to 3.
    q.deleteRecord();
    EXPECT_EQ(d.count(), 3);
}

TEST(LocalQuery, JoinsAndAggregatesAreReadOnly) {
    LocalDb d;
    // Both a two-table join and a GROUP BY aggregate open as results that are not live and cannot
    // be modified, and edit and append throw.
    for (const QString& sql : {QStringLiteral("SELECT T.DATO, O.ARTNR FROM TURDATA_Test T, FUGLEDATA_Test O "
                                              "WHERE T.TURID = O.TURID"),
                               QStringLiteral("SELECT TURID, COUNT(*) AS N FROM FUGLEDATA_Test GROUP BY TURID")}) {
        LocalQuery q(&d.db);
        q.setSql(sql);
        q.open();
        EXPECT_FALSE(q.isLive()) << sql.toStdString();
        EXPECT_FALSE(q.canModify());
        EXPECT_THROW(q.edit(), DataSetError);
        EXPECT_THROW(q.append(), DataSetError);
    }
    LocalQuery q(&d.db);
    q.setSql(QStringLiteral("SELECT TURID, COUNT(*) AS N FROM FUGLEDATA_Test GROUP BY TURID"));
    q.open();
    // Trip 1 has two observations and trip 2 has one.
    EXPECT_EQ(column(q, QStringLiteral("N")), QStringLiteral("2,1"));
}

TEST(LocalQuery, ExecSqlRunsStatementsWithParameters) {
    LocalDb d;
    LocalQuery q(&d.db);
    q.setSql(QStringLiteral("UPDATE FUGLEDATA_Test SET ANTAL = :N WHERE ARTNR = :ART"));
    q.setParam(QStringLiteral("N"), 9);
    q.setParam(QStringLiteral("ART"), QStringLiteral("00120"));
    // execSql returns the number of rows changed, the two 00120 rows, which rowsAffected reports
    // as well.
    EXPECT_EQ(q.execSql(), 2);
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_EQ(d.count(QStringLiteral("ANTAL = 9")), 2);
    q.setSql(QStringLiteral("SELECT * FROM NOPE"));
    // A failed open throws DbError and leaves the query inactive.
    EXPECT_THROW(q.open(), DbError);
    EXPECT_FALSE(q.isActive());
}

TEST(LocalQuery, RollbackReloadsTheResult) {
    LocalDb d;
    LocalQuery q(&d.db);
    q.setSql(QStringLiteral("SELECT ARTNR, ANTAL FROM FUGLEDATA_Test ORDER BY OBSNR"));
    q.open();
    d.db.startTransaction();
    d.db.exec(QStringLiteral("UPDATE FUGLEDATA_Test SET ANTAL = 5"));
    // Inside the transaction, refresh shows the update.
    q.refresh();
    EXPECT_EQ(column(q, QStringLiteral("ANTAL")), QStringLiteral("5,5,5"));
    d.db.rollback();
    // The rollback alone reloads the result, without another refresh.
    EXPECT_EQ(column(q, QStringLiteral("ANTAL")), QStringLiteral("1,1,1"));
}

TEST(LocalQuery, ResultCopiesIntoAMemoryTable) {
    LocalDb d;
    LocalQuery q(&d.db);
    q.setSql(QStringLiteral("SELECT O.ARTNR, T.DATO FROM FUGLEDATA_Test O, TURDATA_Test T WHERE O.TURID = T.TURID "
                            "AND O.ARTNR = :ART"));
    q.setParam(QStringLiteral("ART"), QStringLiteral("99999"));
    q.open();
    MemTable result;
    // With no rows for 99999, CopyStructure still copies the field names and types, DATO as Date.
    result.loadFromDataSet(q, MemTable::CopyStructure);
    EXPECT_EQ(result.fieldNames(), (QStringList{QStringLiteral("ARTNR"), QStringLiteral("DATO")}));
    EXPECT_EQ(result.fieldByName(QStringLiteral("DATO"))->dataType(), FieldType::Date);
    EXPECT_EQ(result.recordCount(), 0);
    // The query is closed before the parameter changes and then opened again.
    q.close();
    q.setParam(QStringLiteral("ART"), QStringLiteral("00120"));
    q.open();
    result.loadFromDataSet(q, MemTable::CopyStructure);
    // The second load brings the two trips that have species 00120, with DATO shown
    // day-month-year.
    EXPECT_EQ(column(result, QStringLiteral("DATO")), QStringLiteral("01-05-2024,02-05-2024"));
}

} // namespace
