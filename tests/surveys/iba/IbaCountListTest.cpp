// The IBA count list: its columns, deleting counts by their upload state (rows, birds and snapshot
// files), marked counts struck through and not opened, and a double click opening the count window.
#include "core/IbaCountSnapshot.h"
#include "core/VakError.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "surveys/iba/frmIBA_TaellingerU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

using namespace entrytest;
using surveytest::IbaFixture;

// The list is held in a QPointer, so TearDown closes it only if it still exists and then frees the
// closed windows.
class IbaCountListTest : public ::testing::Test {
protected:
    IbaFixture fx;
    QPointer<TfrmIBA_Taellinger> list;

    void TearDown() override {
        if (list)
            list->Close();
        freeClosedWindows();
    }

    // A stored count with its web id, two birds and a snapshot file; its id.
    int addCount(int webId, const QDate& date) {
        // Observer 7 at Vestfjorden. The new id is taken as max(id), so it relies on each insert
        // getting the highest id.
        fx.dm->LocalDatabase.exec(QStringLiteral("INSERT INTO IBATAELLING (dato, ibalok, obserid, webtid) "
                                                 "VALUES (:dato, :ibalok, 7, :webtid)"),
                                  {{QStringLiteral("dato"), date},
                                   {QStringLiteral("ibalok"), IbaFixture::Vestfjorden},
                                   {QStringLiteral("webtid"), webId}});
        const int id = fx.dm->LocalDatabase.query(QStringLiteral("SELECT max(id) FROM IBATAELLING"))
                           .rows.value(0)
                           .value(0)
                           .toInt();
        // Two birds per count, so birds() returns 2 while the row is kept and 0 once it is gone.
        for (const char* species : {"01860", "04930"})
            fx.dm->LocalDatabase.exec(
                QStringLiteral("INSERT INTO IBAOBS (ibaturid, artnr, antal, adf, sex, alder, dragt) "
                               "VALUES (:id, :artnr, 5, 1, '-', 1, 1)"),
                {{QStringLiteral("id"), id}, {QStringLiteral("artnr"), QString::fromLatin1(species)}});
        // The snapshot is named from both the id and the web id, in the folder that MakeFolder
        // returns; its content does not matter here.
        QFile file(
            QDir(IbaCountSnapshot::MakeFolder(fx.dm->ProgramFolder)).filePath(IbaCountSnapshot::FileName(id, webId)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("snapshot");
        return id;
    }
    // The activation result is ignored; the tests only need the window shown and current.
    void openList() {
        list = new TfrmIBA_Taellinger(*fx.dm);
        list->show();
        QApplication::setActiveWindow(list);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(list);
    }
    // Deletes the count with the answers given to the questions; the texts asked.
    QStringList deleteCount(int id, const QList<int>& answers) {
        EXPECT_TRUE(fx.dm->tblIBATaelling->locate(QStringLiteral("id"), id));
        fx.prompts.asked.clear();
        fx.prompts.messageAnswers.clear();
        for (int answer : answers)
            fx.prompts.messageAnswers.enqueue(answer);
        list->btnSlet->click();
        QStringList texts;
        for (const auto& asked : fx.prompts.asked)
            texts << asked.text;
        return texts;
    }
    QVariantMap stored(int id) {
        return fx.rows(QStringLiteral("SELECT * FROM IBATAELLING WHERE id = %1").arg(id)).value(0);
    }
    int birds(int id) {
        return int(fx.rows(QStringLiteral("SELECT * FROM IBAOBS WHERE ibaturid = %1").arg(id)).size());
    }
    bool snapshotExists(int id, int webId) {
        return QFile::exists(QDir(fx.snapshotFolder()).filePath(IbaCountSnapshot::FileName(id, webId)));
    }
};

// The three question texts the delete can ask; the cases below expect exact sequences of them.
const QString Sure = QStringLiteral("Skal tællingen slettes?");
const QString AlsoOnServer =
    QStringLiteral("Tællingen er uploadet til IBA-hjemmesiden. Skal tællingen slettes derfra næste gang der uploades?");
const QString AlreadyMarked =
    QStringLiteral("Tællingen er markeret som klar til sletning. Det vil ske næste gang der uploades!");

TEST_F(IbaCountListTest, DeletingFollowsTheUploadState) {
    struct Case {
        const char* name;
        int webId;
        QList<int> answers;
        QStringList asked;
        bool rowStays;
        int webIdAfter;
        bool snapshotStays;
    };
    // Case by case: web id 0 with No keeps everything. Web id 0 with Yes removes the row, the
    // birds and the snapshot. Web id 50 with Yes, Yes keeps the row marked as -50 and removes its
    // snapshot. Web id 51 with Yes, No deletes locally. Web id -52 only gets the "already marked"
    // notice and keeps everything.
    const QList<Case> cases = {
        {"not sure", 0, {vak::mrNo}, {Sure}, true, 0, true},
        {"never uploaded", 0, {vak::mrYes}, {Sure}, false, 0, false},
        {"uploaded, also on the server", 50, {vak::mrYes, vak::mrYes}, {Sure, AlsoOnServer}, true, -50, false},
        {"uploaded, only here", 51, {vak::mrYes, vak::mrNo}, {Sure, AlsoOnServer}, false, 0, false},
        {"already marked", -52, {vak::mrYes}, {Sure, AlreadyMarked}, true, -52, true},
    };
    QList<int> ids;
    for (const Case& c : cases)
        ids << addCount(c.webId, QDate(2024, 9, 14));
    openList();
    EXPECT_EQ(list->Caption(), QStringLiteral("IBA-bearbejdninger"));
    EXPECT_EQ(fx.dm->tblIBATaelling->recordCount(), int(cases.size()));
    EXPECT_EQ(fx.dm->tblIBATaelling->fieldByName(QStringLiteral("ibaloknavn"))->asString(),
              QStringLiteral("Vestfjorden"));

    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(deleteCount(ids[i], c.answers), c.asked) << c.name;
        const QVariantMap row = stored(ids[i]);
        EXPECT_EQ(!row.isEmpty(), c.rowStays) << c.name;
        if (c.rowStays) {
            EXPECT_EQ(row.value(QStringLiteral("webtid")).toInt(), c.webIdAfter) << c.name;
        }
        // The birds go with the row; a count marked for deletion keeps them until the upload.
        EXPECT_EQ(birds(ids[i]), c.rowStays ? 2 : 0) << c.name;
        // The file name uses the web id from before the delete; for the 50 case the file under
        // that name is gone.
        EXPECT_EQ(snapshotExists(ids[i], c.webId), c.snapshotStays) << c.name;
        // Whether the table can still find the row shows that the list was refreshed after the
        // delete.
        EXPECT_EQ(fx.dm->tblIBATaelling->locate(QStringLiteral("id"), ids[i]), c.rowStays) << c.name;
    }
}

// A beforePost that throws makes the mark fail; the error text becomes the third prompt. The edit
// is then cancelled, so webtid stays 70 and the snapshot is kept. The original handler is restored
// before the next steps.
TEST_F(IbaCountListTest, AMarkThatCannotBeSavedIsDroppedAndNotWrittenLater) {
    const int id = addCount(70, QDate(2024, 9, 14));
    openList();
    vak::LocalTable* table = fx.dm->tblIBATaelling;
    const vak::DataSet::Event before = table->beforePost;
    table->beforePost = [](vak::DataSet&) { throw EVakError(QStringLiteral("Disken er fuld")); };
    EXPECT_EQ(deleteCount(id, {vak::mrYes, vak::mrYes}),
              (QStringList{Sure, AlsoOnServer, QStringLiteral("Disken er fuld")}));
    table->beforePost = before;
    EXPECT_FALSE(table->isEditing());
    EXPECT_EQ(table->fieldByName(QStringLiteral("webtid"))->asInteger(), 70);
    EXPECT_TRUE(snapshotExists(id, 70));

    // A new count opened and closed again writes nothing of the dropped mark.
    whileModal([&] {
        auto* count = qobject_cast<TfrmIBA_Rast*>(QApplication::activeModalWidget());
        ASSERT_NE(count, nullptr);
        count->ActCloseExecute();
    });
    list->btnOpret->click();
    EXPECT_EQ(stored(id).value(QStringLiteral("webtid")).toInt(), 70);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).size(), 1);
}

TEST_F(IbaCountListTest, AMarkedCountIsStruckThroughAndNotOpenedAndADoubleClickOpensAnother) {
    const int marked = addCount(-60, QDate(2024, 9, 14));
    const int plain = addCount(0, QDate(2024, 9, 21));
    openList();
    vak::LocalTable* table = fx.dm->tblIBATaelling;
    ASSERT_TRUE(table->locate(QStringLiteral("id"), marked));
    // A marked count (negative web id) is drawn struck through in the date column but not in the
    // upload column. btnRet opens no window for it.
    vak::CellAppearance look;
    list->Grid->onCellStyle(*table->fieldByName(QStringLiteral("dato")), table->currentRow(), look);
    EXPECT_TRUE(look.font.strikeOut());
    vak::CellAppearance upload;
    list->Grid->onCellStyle(*table->fieldByName(QStringLiteral("upl")), table->currentRow(), upload);
    EXPECT_FALSE(upload.font.strikeOut());
    list->btnRet->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The other count opens by a double click, as a stored count (its trips panel hidden).
    ASSERT_TRUE(table->locate(QStringLiteral("id"), plain));
    QString opened;
    whileModal([&] {
        auto* count = qobject_cast<TfrmIBA_Rast*>(QApplication::activeModalWidget());
        ASSERT_NE(count, nullptr);
        // "count" means the trips panel pnlKildeObs is hidden, which is how a stored count opens.
        opened = QString::number(count->CountId()) + (count->pnlKildeObs->isVisible() ? " source" : " count");
        count->Close();
    });
    // The double click lands on the centre of the current row's first cell, so it opens the row
    // located above.
    const QRect cell = list->Grid->visualRect(list->Grid->model()->index(table->currentRow(), 0));
    QTest::mouseDClick(list->Grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened, QString::number(plain) + QStringLiteral(" count"));
    EXPECT_EQ(table->fieldByName(QStringLiteral("id"))->asInteger(), plain);
}

} // namespace
