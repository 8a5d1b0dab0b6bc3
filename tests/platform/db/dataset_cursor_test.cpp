// Cursor and edit states: event order, silent aborts, pending edits, navigation, bookmarks and
// disabled controls.
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"
#include "tests/platform/db/dataset_fixtures.h"

#include <QSignalSpy>

#include <functional>

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Records every dataset event by name.
struct EventLog {
    // Names of the handlers that fired, in firing order, until take empties the list.
    QStringList events;

    void attach(DataSet& ds) {
        // For a given event name, log builds a handler that appends that name. Each handler slot
        // gets its own, so the log shows which event fired and in which order.
        auto log = [this](const char* name) { return [this, name](DataSet&) { events << QLatin1String(name); }; };
        ds.beforeOpen = log("BeforeOpen");
        ds.afterOpen = log("AfterOpen");
        ds.beforeClose = log("BeforeClose");
        ds.afterClose = log("AfterClose");
        ds.beforeInsert = log("BeforeInsert");
        ds.afterInsert = log("AfterInsert");
        ds.onNewRecord = log("OnNewRecord");
        ds.beforeEdit = log("BeforeEdit");
        ds.afterEdit = log("AfterEdit");
        ds.beforePost = log("BeforePost");
        ds.afterPost = log("AfterPost");
        ds.beforeCancel = log("BeforeCancel");
        ds.afterCancel = log("AfterCancel");
        ds.beforeDelete = log("BeforeDelete");
        ds.afterDelete = log("AfterDelete");
        ds.beforeScroll = log("BeforeScroll");
        ds.afterScroll = log("AfterScroll");
    }
    // Emptying the log here lets each later check compare only the events since the previous take.
    QString take() {
        const QString s = events.join(QLatin1Char(' '));
        events.clear();
        return s;
    }
};

struct EventCase {
    const char* name;
    std::function<void(DataSet&)> action;
    const char* expected;
};

// Every case gets a fresh two-row dataset and its own log, so no earlier action's events or state
// leak into the next comparison.
TEST(DataSetEvents, FireInOrderForEachOperation) {
    const QList<EventCase> cases = {
        {"append+post",
         [](DataSet& ds) {
             // Appending moves the cursor to the new row, so a scroll pair wraps OnNewRecord
             // inside the insert pair.
             ds.append();
             ds.fieldByName(QStringLiteral("LOKNR"))->setAsInteger(9);
             ds.post();
         },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforePost AfterPost"},
        {"edit+post",
         [](DataSet& ds) {
             ds.edit();
             ds.fieldByName(QStringLiteral("LOKNR"))->setAsInteger(9);
             ds.post();
         },
         "BeforeEdit AfterEdit BeforePost AfterPost"},
        {"edit+cancel",
         [](DataSet& ds) {
             ds.edit();
             ds.cancel();
         },
         "BeforeEdit AfterEdit BeforeCancel AfterCancel"},
        {"insert+cancel",
         [](DataSet& ds) {
             ds.insert();
             ds.cancel();
         },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel"},
        {"delete", [](DataSet& ds) { ds.deleteRecord(); }, "BeforeDelete BeforeScroll AfterDelete AfterScroll"},
        {"modified edit posted by a move",
         [](DataSet& ds) {
             // The move posts the modified edit first, so the post pair comes before the scroll
             // pair.
             ds.edit();
             ds.fieldByName(QStringLiteral("AMT"))->setAsInteger(4);
             ds.next();
         },
         "BeforeEdit AfterEdit BeforePost AfterPost BeforeScroll AfterScroll"},
        {"unmodified insert dropped by a move",
         [](DataSet& ds) {
             // A new row with nothing typed is cancelled by the move rather than posted, and the
             // move then scrolls once more.
             ds.append();
             ds.first();
         },
         "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel BeforeScroll "
         "AfterScroll"},
        {"close posts",
         [](DataSet& ds) {
             // Closing with a modified edit posts it, and the post pair falls between BeforeClose
             // and AfterClose.
             ds.edit();
             ds.fieldByName(QStringLiteral("AMT"))->setAsInteger(4);
             ds.close();
         },
         "BeforeEdit AfterEdit BeforeClose BeforePost AfterPost AfterClose"},
        {"open",
         [](DataSet& ds) {
             // Opening ends with an AfterScroll that has no BeforeScroll before it.
             ds.close();
             ds.open();
         },
         "BeforeClose AfterClose BeforeOpen AfterOpen AfterScroll"},
    };
    for (const EventCase& c : cases) {
        auto t = datasettest::localities({{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}});
        EventLog log;
        log.attach(*t);
        c.action(*t);
        EXPECT_EQ(log.take(), QLatin1String(c.expected)) << c.name;
    }
}

// abortSilently in beforePost throws SilentAbort out of post. The row stays in Edit with its typed
// -1 and AfterPost never fires. A move tries the same post and is refused too, so the cursor stays
// on row 1. Only cancel brings AMT back to 1.
TEST(DataSetEvents, SilentAbortInBeforePostKeepsTheRowInEdit) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    t->beforePost = [](DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("AMT"))->asInteger() < 0)
            abortSilently();
    };
    int afterPosts = 0;
    t->afterPost = [&](DataSet&) { ++afterPosts; };
    t->edit();
    t->fieldByName(QStringLiteral("AMT"))->setAsInteger(-1);
    EXPECT_THROW(t->post(), SilentAbort);
    EXPECT_EQ(t->state(), DataSetState::Edit);
    EXPECT_EQ(afterPosts, 0);
    EXPECT_THROW(t->next(), SilentAbort); // the move posts first, and the post is refused
    EXPECT_EQ(t->recNo(), 1);
    t->cancel();
    EXPECT_EQ(t->fieldByName(QStringLiteral("AMT"))->asInteger(), 1);
}

TEST(DataSetEvents, SilentAbortInBeforeDeleteKeepsTheRow) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}});
    t->beforeDelete = [](DataSet&) { abortSilently(); };
    EXPECT_THROW(t->deleteRecord(), SilentAbort);
    EXPECT_EQ(t->recordCount(), 2);
}

// When onNewRecord throws, the append is undone. The state is Browse again, the view holds one
// row, and the cursor is back on the original row.
TEST(DataSetEvents, AFailingNewRecordHandlerUndoesTheInsert) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    t->onNewRecord = [](DataSet&) { throw DataSetError(QStringLiteral("no")); };
    EXPECT_THROW(t->append(), DataSetError);
    EXPECT_EQ(t->state(), DataSetState::Browse);
    EXPECT_EQ(t->viewCount(), 1);
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 1);
}

// Values set by onNewRecord leave modified() false, so leaving the row drops it as untouched.
TEST(DataSetEvents, NewRowValuesFromOnNewRecordDoNotCountAsAChange) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    t->onNewRecord = [](DataSet& ds) { ds.fieldByName(QStringLiteral("AMT"))->setAsInteger(5); };
    t->append();
    EXPECT_EQ(t->fieldByName(QStringLiteral("AMT"))->asInteger(), 5);
    EXPECT_FALSE(t->modified());
    t->first(); // nothing typed: the new row goes away
    EXPECT_EQ(t->recordCount(), 1);
}

// The cursor walks forward until eof and back until bof. From the first row, moveBy(10) moves only
// the 2 rows there are, returns 2 and sets eof. setRecNo then clears both flags.
TEST(DataSetCursor, WalksWithBofAndEof) {
    auto t = datasettest::localities(
        {{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}, {3, QStringLiteral("C"), 1}});
    QStringList seen;
    for (t->first(); !t->eof(); t->next())
        seen << t->fieldByName(QStringLiteral("LOKNAVN"))->asString();
    EXPECT_EQ(seen.join(QString()), QStringLiteral("ABC"));
    EXPECT_EQ(t->recNo(), 3);
    seen.clear();
    for (t->last(); !t->bof(); t->prior())
        seen << t->fieldByName(QStringLiteral("LOKNAVN"))->asString();
    EXPECT_EQ(seen.join(QString()), QStringLiteral("CBA"));
    EXPECT_EQ(t->moveBy(10), 2);
    EXPECT_TRUE(t->eof());
    t->setRecNo(2);
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), 2);
    EXPECT_FALSE(t->bof());
    EXPECT_FALSE(t->eof());
}

// With no rows, bof and eof both hold and deleting throws. Edit has no row to change, so it starts
// an insert.
TEST(DataSetCursor, EmptyDataSetIsBofAndEofAndEditInserts) {
    auto t = datasettest::localities({});
    EXPECT_TRUE(t->bof());
    EXPECT_TRUE(t->eof());
    EXPECT_TRUE(t->isEmpty());
    EXPECT_THROW(t->deleteRecord(), DataSetError);
    t->edit();
    EXPECT_EQ(t->state(), DataSetState::Insert);
}

// insert places the new row before the current one: on B, with rows A and B, X goes between them.
// While pending it counts in viewCount (3) but not in recordCount (2). After the post the cursor
// is on X at recNo 2, and deleting X leaves the cursor on the following row, B.
TEST(DataSetCursor, InsertPlacesTheRowBeforeTheCurrentOne) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}});
    t->last();
    t->insert();
    t->fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("X"));
    EXPECT_EQ(t->recordCount(), 2);
    EXPECT_EQ(t->viewCount(), 3);
    t->post();
    EXPECT_EQ(datasettest::column(*t, QStringLiteral("LOKNAVN")), QStringLiteral("A,X,B"));
    EXPECT_EQ(t->recNo(), 2);
    t->deleteRecord();
    EXPECT_EQ(datasettest::column(*t, QStringLiteral("LOKNAVN")), QStringLiteral("A,B"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("B"));
}

TEST(DataSetCursor, RowsReplacedFromTheFrontKeepTheOthersTheirPlacesAndBookmarks) {
    // As a download replaces trips: the first row goes and a new one comes at the end, again and
    // again; then rows go and come in front of the others.
    QList<std::tuple<int, QString, int>> rows;
    for (int i = 1; i <= 30; ++i)
        rows.append({i, QStringLiteral("R%1").arg(i), 1});
    auto t = datasettest::localities(rows);
    t->setIndexFieldNames(QStringLiteral("LOKNR"));
    t->setRecNo(25);
    const Bookmark kept = t->bookmark();
    for (int i = 1; i <= 20; ++i) {
        t->first();
        ASSERT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), i);
        t->deleteRecord();
        EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNR"))->asInteger(), i + 1);
        t->append();
        t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(100 + i);
        t->post();
    }
    for (int i = 1; i <= 5; ++i) {
        t->first();
        t->insert();
        t->fieldByName(QStringLiteral("LOKNR"))->setAsInteger(-i);
        t->post();
    }
    // In LOKNR order the second row is -4, so the expected list skips it: -5, -3, -2, -1, then 21
    // to 30 and 101 to 120, 34 rows in all.
    t->setRecNo(2);
    t->deleteRecord();
    QStringList expected{QStringLiteral("-5")};
    for (int i = 3; i >= 1; --i)
        expected << QString::number(-i);
    for (int i = 21; i <= 30; ++i)
        expected << QString::number(i);
    for (int i = 101; i <= 120; ++i)
        expected << QString::number(i);
    EXPECT_EQ(datasettest::column(*t, QStringLiteral("LOKNR")), expected.join(QLatin1Char(',')));
    EXPECT_EQ(t->recordCount(), 34);
    // The bookmark taken on R25 before twenty deletes and thirty inserts still finds it.
    ASSERT_TRUE(t->gotoBookmark(kept));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("R25"));
    ASSERT_TRUE(t->locate(QStringLiteral("LOKNR"), 110));
    // 110 comes after four negatives, ten survivors and the ten appended rows 101 to 110: 4 + 10 +
    // 10 = 24.
    EXPECT_EQ(t->recNo(), 24);
    // Clearing the index shows stored order, which starts with 21 and 22, so only the index puts
    // the front-inserted negatives first.
    t->setIndexFieldNames(QString());
    EXPECT_EQ(datasettest::column(*t, QStringLiteral("LOKNR")).section(QLatin1Char(','), 0, 1),
              QStringLiteral("21,22"));
}

TEST(DataSetCursor, ARowChosenByNumberIsTheRowShownThereBeforeThePendingRowSettled) {
    // Rows are chosen by their place in the view as shown while a row is pending; settling the
    // pending row (an untouched new row goes away, a posted row may move) must not shift the choice.
    const QList<std::tuple<int, QString, int>> rows = {{1, QStringLiteral("A"), 1},
                                                       {2, QStringLiteral("B"), 1},
                                                       {3, QStringLiteral("C"), 1},
                                                       {4, QStringLiteral("D"), 1}};
    const struct {
        const char* name;
        std::function<void(DataSet&)> pending; // from row 2 (B)
        int chosen;                            // recNo as shown while pending
        const char* expected;                  // the row current afterwards
    } cases[] = {
        {"untouched new row, the row below", [](DataSet& t) { t.insert(); }, 3, "B"},
        {"untouched new row, further down", [](DataSet& t) { t.insert(); }, 5, "D"},
        {"untouched new row, a row above", [](DataSet& t) { t.insert(); }, 1, "A"},
        {"untouched new row itself", [](DataSet& t) { t.insert(); }, 2, "B"},
        {"typed new row, the row below",
         [](DataSet& t) {
             t.insert();
             t.fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("X"));
         },
         3, "B"},
        {"edited row moving in the order",
         [](DataSet& t) {
             // Ordered by LOKNAVN, B renamed to Z moves to the end when posted. Number 3 showed C,
             // and C is the row that becomes current.
             t.setIndexFieldNames(QStringLiteral("LOKNAVN"));
             t.setRecNo(2);
             t.edit();
             t.fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("Z"));
         },
         3, "C"},
    };
    for (const auto& c : cases) {
        auto t = datasettest::localities(rows);
        t->setRecNo(2);
        c.pending(*t);
        // setRecNo settles the pending row and then goes to the row that held the number as shown
        // beforehand. For example, with an untouched new row at 2, number 3 shows B. The new row
        // then goes away and B becomes 2, but B is still the row chosen.
        t->setRecNo(c.chosen);
        EXPECT_EQ(t->state(), DataSetState::Browse) << c.name;
        EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QLatin1String(c.expected)) << c.name;
    }
}

// B stays at 2 in descending order too. The bookmark follows the row through the reorder, and
// becomes invalid once the row is deleted.
TEST(DataSetCursor, BookmarksReturnToTheRowUntilItIsDeleted) {
    auto t = datasettest::localities(
        {{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}, {3, QStringLiteral("C"), 1}});
    t->setRecNo(2);
    const Bookmark mark = t->bookmark();
    t->setIndexFieldNames(QStringLiteral("LOKNR:D"));
    t->first();
    ASSERT_TRUE(t->gotoBookmark(mark));
    EXPECT_EQ(t->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("B"));
    EXPECT_EQ(t->recNo(), 2);
    t->deleteRecord();
    EXPECT_FALSE(t->bookmarkValid(mark));
    EXPECT_FALSE(t->gotoBookmark(mark));
}

// disableControls nests, so two enables are needed. While disabled, no signal is sent. The last
// enable sends a single dataReset instead of the per-row rowChanged or currentRowChanged signals
// the edits would have raised.
TEST(DataSetCursor, DisabledControlsGetOneResetAfterwards) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}, {2, QStringLiteral("B"), 1}});
    QSignalSpy resets(t.get(), &DataSet::dataReset);
    QSignalSpy rows(t.get(), &DataSet::rowChanged);
    QSignalSpy moves(t.get(), &DataSet::currentRowChanged);
    t->disableControls();
    t->disableControls();
    for (t->first(); !t->eof(); t->next()) {
        t->edit();
        t->fieldByName(QStringLiteral("AMT"))->setAsInteger(7);
        t->post();
    }
    t->enableControls();
    EXPECT_EQ(resets.count() + rows.count() + moves.count(), 0);
    t->enableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(rows.count(), 0);
    EXPECT_EQ(datasettest::column(*t, QStringLiteral("AMT")), QStringLiteral("7,7"));
}

// A read-only dataset throws DataSetError on edit, append and delete instead of changing state.
TEST(DataSetCursor, ReadOnlyDataSetRefusesChanges) {
    auto t = datasettest::localities({{1, QStringLiteral("A"), 1}});
    t->setReadOnly(true);
    EXPECT_THROW(t->edit(), DataSetError);
    EXPECT_THROW(t->append(), DataSetError);
    EXPECT_THROW(t->deleteRecord(), DataSetError);
}

} // namespace
