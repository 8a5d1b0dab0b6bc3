// The table model over a dataset, driven through a real QTableView under the offscreen platform.
#include "platform/db/DataSetError.h"
#include "platform/db/DataSetModel.h"
#include "platform/db/MemTable.h"
#include "tests/platform/db/dataset_fixtures.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace vak;

namespace {

// Members are built in the order they are declared, so the table exists before the model that
// wraps table.get(). They are destroyed in reverse: view, then model, then table.
struct Grid {
    std::unique_ptr<MemTable> table = datasettest::localities(
        {{1, QStringLiteral("Vejlerne"), 1}, {2, QStringLiteral("Skagen"), 2}, {3, QStringLiteral("Tipperne"), 3}});
    DataSetModel model{table.get()};
    QTableView view;

    Grid() {
        view.setModel(&model);
        // Binds the view's selection model so that the current row moves the dataset's cursor, and
        // the cursor moves the view.
        model.bindSelection(view.selectionModel());
        view.resize(500, 300);
        view.show();
        // The window must be exposed before key clicks and cell editors will work on it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QStringList headers() const {
        QStringList out;
        for (int c = 0; c < model.columnCount(); ++c)
            out << model.headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // Types a text into a cell through the view's editor and commits it with Enter.
    void type(int row, int column, const QString& text) {
        const QModelIndex index = model.index(row, column);
        view.setCurrentIndex(index);
        view.edit(index);
        auto* editor = view.findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Selecting all and pressing Delete clears the old text, so the typed text replaces it
        // instead of being appended.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Processes pending events and flushes deferred deletes so that the closed editor is gone.
        // The next findChild then cannot return a stale QLineEdit.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Hiding a field, moving it with setIndex or changing its label updates the headers at once. The
// view's header count drops to 2 as well.
TEST(DataSetModel, ColumnsFollowFieldVisibilityOrderAndLabelsAtOnce) {
    Grid g;
    EXPECT_EQ(g.headers(), QStringList({QStringLiteral("LOKNR"), QStringLiteral("LOKNAVN"), QStringLiteral("AMT")}));
    g.table->fieldByName(QStringLiteral("AMT"))->setVisible(false);
    g.table->fieldByName(QStringLiteral("LOKNAVN"))->setIndex(0);
    g.table->fieldByName(QStringLiteral("LOKNAVN"))->setDisplayLabel(QStringLiteral("Lokalitet"));
    EXPECT_EQ(g.headers(), QStringList({QStringLiteral("Lokalitet"), QStringLiteral("LOKNR")}));
    EXPECT_EQ(g.view.horizontalHeader()->count(), 2);
    g.table->fieldByName(QStringLiteral("LOKNR"))->setRequired(true);
    // After the reorder LOKNAVN is column 0 and LOKNR column 1. A required field's header font is
    // bold.
    EXPECT_TRUE(g.model.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(g.model.rowCount(), 3);
    EXPECT_EQ(g.model.data(g.model.index(1, 0)).toString(), QStringLiteral("Skagen"));
}

TEST(DataSetModel, ShowsTextsThroughGetTextAndFollowsRowChanges) {
    Grid g;
    // The display argument chooses the text: DisplayRole gets "Amt 3" and EditRole gets the plain
    // "3".
    g.table->fieldByName(QStringLiteral("AMT"))->onGetText = [](const Field& f, bool display) {
        return display ? QStringLiteral("Amt %1").arg(f.asInteger()) : f.asString();
    };
    EXPECT_EQ(g.model.data(g.model.index(2, 2)).toString(), QStringLiteral("Amt 3"));
    EXPECT_EQ(g.model.data(g.model.index(2, 2), Qt::EditRole).toString(), QStringLiteral("3"));
    QSignalSpy inserted(&g.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&g.model, &QAbstractItemModel::rowsRemoved);
    g.table->append();
    // append adds one model row and makes the new last row, index 3, current. cancel removes it
    // again.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(g.model.rowCount(), 4);
    EXPECT_EQ(g.view.currentIndex().row(), 3);
    g.table->cancel();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(g.model.rowCount(), 3);
}

TEST(DataSetModel, CurrentRowFollowsBothWays) {
    Grid g;
    g.table->last();
    EXPECT_EQ(g.view.currentIndex().row(), 2);
    g.view.setCurrentIndex(g.model.index(1, 1));
    // View rows count from 0 and recNo counts from 1, so view row 1 is record 2.
    EXPECT_EQ(g.table->recNo(), 2);
    QTest::keyClick(&g.view, Qt::Key_Up);
    EXPECT_EQ(g.table->recNo(), 1);
    EXPECT_EQ(g.view.currentIndex().row(), 0);
}

// Typed text passes through the field's onValidate. A refusal emits editRefused with the error
// message and leaves the field's old value in place.
TEST(DataSetModel, TypedValuesGoThroughTheFieldCheck) {
    Grid g;
    Field* name = g.table->fieldByName(QStringLiteral("LOKNAVN"));
    name->onValidate = [](Field& f) {
        if (f.asString().contains(QLatin1Char('"')))
            throw DataSetError(QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (\")"));
    };
    QSignalSpy refused(&g.model, &DataSetModel::editRefused);
    g.type(1, 1, QStringLiteral("Skagen")); // unchanged: no edit begins
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    g.type(1, 1, QStringLiteral("Skagen \"Gren\""));
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.takeFirst().at(0).toString(),
              QStringLiteral("Der er indtastet et ugyldigt tegn i notefeltet (\")"));
    EXPECT_EQ(name->asString(), QStringLiteral("Skagen"));
    g.type(1, 1, QStringLiteral("Skagen Gren"));
    // takeFirst emptied the spy, so a count of 0 means no new refusal. Posting is left for later,
    // and the row stays in Edit.
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
    EXPECT_EQ(name->asString(), QStringLiteral("Skagen Gren"));
    g.type(2, 0, QStringLiteral("x7")); // not a number: refused, the row stays in edit
    // The count rises from 0 to 1: "x7" cannot be taken as a number for LOKNR.
    EXPECT_EQ(refused.count(), 1);
    g.view.setCurrentIndex(g.model.index(0, 0)); // moving on posts the edit
    EXPECT_EQ(g.table->state(), DataSetState::Browse);
    EXPECT_EQ(g.table->recNo(), 1);
    EXPECT_EQ(g.model.data(g.model.index(1, 1)).toString(), QStringLiteral("Skagen Gren"));
}

TEST(DataSetModel, ARefusedPostKeepsTheViewOnTheRow) {
    Grid g;
    // abortSilently refuses the post when the name is empty, which emits editRefused.
    g.table->beforePost = [](DataSet& ds) {
        if (ds.fieldByName(QStringLiteral("LOKNAVN"))->asString().isEmpty())
            abortSilently();
    };
    QSignalSpy refused(&g.model, &DataSetModel::editRefused);
    g.type(1, 1, QString());
    // Moving to another row tries to post, and the refused post keeps the dataset on record 2. It
    // also brings the view back to row 1 with the edit still open.
    g.view.setCurrentIndex(g.model.index(2, 1));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(g.table->recNo(), 2);
    EXPECT_EQ(g.view.currentIndex().row(), 1);
    EXPECT_EQ(g.table->state(), DataSetState::Edit);
}

// The view moves its current row off a row the dataset removes; the dataset stays where the cancel
// left it (on the row after the given-up one) and the view follows it there.
TEST(DataSetModel, AViewLeavingARemovedRowDoesNotMoveTheDataSet) {
    Grid g;
    g.view.setCurrentIndex(g.model.index(1, 1));
    // The new row is inserted at view row 1, above Skagen. Cancelling must drop it without any
    // beforeScroll, leaving the cursor on Skagen at row 1.
    g.table->insert(); // above Skagen
    g.table->fieldByName(QStringLiteral("LOKNAVN"))->setAsString(QStringLiteral("Ny"));
    ASSERT_EQ(g.view.currentIndex().row(), 1);
    int scrolls = 0;
    g.table->beforeScroll = [&scrolls](DataSet&) { ++scrolls; };
    g.table->cancel();
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(g.table->recordCount(), 3);
    EXPECT_EQ(g.table->fieldByName(QStringLiteral("LOKNAVN"))->asString(), QStringLiteral("Skagen"));
    EXPECT_EQ(g.view.currentIndex().row(), 1);
}

} // namespace
