// The IBA count window: candidates and trips, taking trips in and out, refreshes, the site and date
// checks, saving (all or nothing), reopening from the snapshot, the close question and the print.
#include "core/ContextHelp.h"
#include "core/IbaCountSnapshot.h"
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTable.h"
#include "platform/db/MemTableFile.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "surveys/iba/frmReport3PreviewU.h"
#include "tests/entry/WindowDriver.h"
#include "tests/support/FileOpHook.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include <cerrno>

inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << "\n    \"" << texts.join(QStringLiteral("\"\n    \"")).toStdString() << '"';
}

namespace {

using namespace entrytest;
using surveytest::IbaFixture;

void activate(QWidget* window) {
    window->show();
    QApplication::setActiveWindow(window);
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
}

class IbaCountWindowTest : public ::testing::Test {
protected:
    IbaFixture fx;
    std::unique_ptr<TfrmIBA_Rast> w;

    void TearDown() override {
        if (w && w->isVisible()) {
            fx.answer({vak::mrNo});
            w->Close();
        }
        w.reset();
    }

    // A new count, or the stored count with that id (the count table positioned on it).
    void open(int id = -1) {
        w.reset();
        if (id > 0) {
            fx.dm->tblIBATaelling->open();
            ASSERT_TRUE(fx.dm->tblIBATaelling->locate(QStringLiteral("id"), id));
        }
        w = std::make_unique<TfrmIBA_Rast>(*fx.dm);
        w->OpenIbaCount(id);
        activate(w.get());
    }
    QStringList candidates() {
        QStringList rows;
        for (int r = 0; r < w->lvIBA->rowCount(); ++r)
            rows << w->lvIBA->cell(r, 0) + QLatin1Char(' ') + w->lvIBA->cell(r, 1);
        return rows;
    }
    QStringList tripsShown() { return shown(*fx.dm->tblTurData, QStringLiteral("TURID")); }
    vak::MemTable& work() { return *w->Work().table(); }
    // Work rows as "artnr/info trips... Ialt total rectype".
    QStringList workRows() {
        QStringList rows;
        vak::MemTable& t = work();
        for (int row = 0; row < t.viewCount(); ++row) {
            QStringList line{t.valueAt(row, *t.fieldByName(QStringLiteral("artnr"))).toString() + QLatin1Char('/') +
                             t.valueAt(row, *t.fieldByName(QStringLiteral("info"))).toString()};
            for (const QString& trip : w->Work().TripColumns())
                line << t.displayTextAt(row, *t.fieldByName(trip));
            for (const char* field : {"Ialt", "total", "rectype"})
                line << t.displayTextAt(row, *t.fieldByName(QString::fromLatin1(field)));
            rows << line.join(QLatin1Char(' '));
        }
        return rows;
    }
    // Types a new adjusted total into the work grid's row of the species and code text.
    void adjustTotal(const char* species, const char* info, const QString& value) {
        ASSERT_TRUE(
            work().locate(QStringLiteral("artnr;info"), {QString::fromLatin1(species), QString::fromLatin1(info)}));
        w->XDBGrid1->setFocus();
        w->XDBGrid1->setSelectedField(QStringLiteral("total"));
        // Each key to the focused control: the first opens the cell editor.
        for (const QChar c : value)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        key(QApplication::focusWidget(), Qt::Key_Return);
    }
    // A new count of Vestfjorden on 14-09-2024 with trips 1 and 2.
    void buildCount() {
        open();
        w->lvIBA->setCurrentRow(0);
        w->btnAddAll->click();
    }
    QString snapshot(int id, int webId = 0) { return IbaCountSnapshot::FilePath(fx.dm->ProgramFolder, id, webId); }
};

TEST_F(IbaCountWindowTest, CandidatesAreTheSitesAndDatesOfMethodNineTrips) {
    open();
    EXPECT_EQ(w->Caption(), QStringLiteral("IBA-bearbejdning"));
    EXPECT_EQ(fx.dm->tblIBATaelling->state(), vak::DataSetState::Insert);
    EXPECT_EQ(candidates(),
              QStringList({QStringLiteral("Vestfjorden 14-09-2024"), QStringLiteral("Vestfjorden 21-09-2024"),
                           QStringLiteral("Østmosen 14-09-2024")}));
    // The last candidate is chosen; the trips grid shows its trips.
    EXPECT_EQ(w->lvIBA->currentRow(), 2);
    EXPECT_EQ(tripsShown(), QStringList({QStringLiteral("4")}));
    w->lvIBA->setCurrentRow(0);
    EXPECT_EQ(tripsShown(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // Without "only IBA-marked" the site's other trips of the date show too.
    w->cbIBAOnly->click();
    EXPECT_EQ(tripsShown(), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
    w->cbIBAOnly->click();
    EXPECT_EQ(tripsShown(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    // A site whose member localities are gone meanwhile shows no trips, without an error.
    fx.dm->LocalDatabase.exec(QStringLiteral("DELETE FROM LOKGRPLINK WHERE grpid = 10"));
    w->cbIBAOnly->click();
    EXPECT_TRUE(tripsShown().isEmpty());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());

    // Closing leaves the shared trips table unfiltered.
    w->btnClose->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(fx.dm->tblTurData->filtered());
}

TEST_F(IbaCountWindowTest, ANewCountIsBuiltAdjustedAndSavedWithItsBirdsAndSnapshot) {
    buildCount();
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(workRows(),
              QStringList({QStringLiteral("00720/T 5  5 5 1"), QStringLiteral("01860/R 120 80 200 200 1"),
                           QStringLiteral("01860/T  AD  10 10 10 1"), QStringLiteral("04930/ 30  30 30 1")}));
    // Trip titles: the locality and the observer.
    const int column = w->XDBGrid1->columnOf(QStringLiteral("2"));
    EXPECT_EQ(w->XDBGrid1->model()->headerData(column, Qt::Horizontal).toString().simplified(),
              QStringLiteral("Sydengen JKL"));
    // The count takes the trips' date, the site and the owner.
    vak::LocalTable* counts = fx.dm->tblIBATaelling;
    EXPECT_EQ(counts->fieldByName(QStringLiteral("dato"))->asDate(), QDate(2024, 9, 14));
    EXPECT_EQ(counts->fieldByName(QStringLiteral("ibalok"))->asInteger(), IbaFixture::Vestfjorden);
    EXPECT_EQ(counts->fieldByName(QStringLiteral("obserid"))->asInteger(), IbaFixture::OwnerId);
    EXPECT_EQ(w->eIbaLok->text(), QStringLiteral("Vestfjorden"));
    EXPECT_EQ(w->eDato->text(), QStringLiteral("14-09-2024"));
    EXPECT_FALSE(w->lvIBA->isEnabled());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());

    adjustTotal("01860", "R", QStringLiteral("150"));
    w->CheckBox1->click();
    EXPECT_EQ(workRows().value(3), QStringLiteral("01860/    160 1000"));
    typeText(w->eTidFra, QStringLiteral("07:30"));
    typeText(w->eTidTil, QStringLiteral("11:00"));
    w->btnSave->click();
    freeClosedWindows();
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.lastText().toStdString();

    const QList<QVariantMap> stored = fx.rows(QStringLiteral("SELECT * FROM IBATAELLING"));
    ASSERT_EQ(stored.size(), 1);
    const QVariantMap& count = stored.first();
    const int id = count.value(QStringLiteral("id")).toInt();
    EXPECT_EQ(w->CountId(), id);
    EXPECT_EQ(count.value(QStringLiteral("dato")).toDate(), QDate(2024, 9, 14));
    EXPECT_EQ(count.value(QStringLiteral("ibalok")).toInt(), IbaFixture::Vestfjorden);
    EXPECT_EQ(count.value(QStringLiteral("obserid")).toInt(), IbaFixture::OwnerId);
    EXPECT_EQ(count.value(QStringLiteral("tidfra")).toString(), QStringLiteral("07:30"));
    EXPECT_EQ(count.value(QStringLiteral("tidtil")).toString(), QStringLiteral("11:00"));
    EXPECT_EQ(count.value(QStringLiteral("createtime")).toDateTime(), fx.prompts.clock);
    EXPECT_EQ(count.value(QStringLiteral("webtid")).toInt(), 0);
    // The included rows with their adjusted totals and code numbers; the excluded total row is left out.
    QStringList birds;
    for (const QVariantMap& bird :
         fx.rows(QStringLiteral("SELECT * FROM IBAOBS WHERE ibaturid = %1 ORDER BY artnr, adf").arg(id)))
        birds << QStringList{bird.value(QStringLiteral("artnr")).toString(),
                             bird.value(QStringLiteral("antal")).toString(),
                             bird.value(QStringLiteral("adf")).toString(),
                             bird.value(QStringLiteral("sex")).toString(),
                             bird.value(QStringLiteral("alder")).toString(),
                             bird.value(QStringLiteral("dragt")).toString()}
                     .join(QLatin1Char(' '));
    EXPECT_EQ(birds, QStringList({QStringLiteral("00720 5 7 - 1 1"), QStringLiteral("01860 150 5 - 1 1"),
                                  QStringLiteral("01860 10 7 - 2 1"), QStringLiteral("04930 30 1 - 1 1")}));

    // The snapshot holds the work table with its trip titles, and the count's site shows by name.
    const QString file = QDir(fx.snapshotFolder()).filePath(QStringLiteral("_%1.bin").arg(id));
    ASSERT_TRUE(QFile::exists(file));
    QObject owner;
    TIbaWorkTable reopened(&owner);
    reopened.LoadSnapshot(file);
    EXPECT_EQ(reopened.Titles(), QStringList({QStringLiteral("Nordstrand\r\nABC"), QStringLiteral("Sydengen\r\nJKL")}));
    EXPECT_EQ(reopened.table()->recordCount(), 5);
    EXPECT_EQ(fx.dm->tblIBATaelling->fieldByName(QStringLiteral("ibaloknavn"))->asString(),
              QStringLiteral("Vestfjorden"));
    EXPECT_FALSE(fx.dm->tblTurData->filtered());
}

TEST_F(IbaCountWindowTest, AStoredCountReopensFromItsSnapshotAndATripAddedAgainShowsWhatChanged) {
    buildCount();
    w->btnSave->click();
    const int id = w->CountId();
    w.reset();
    fx.dm->LocalDatabase.exec(
        QStringLiteral("UPDATE fugledata_Data SET ANTAL = 125 WHERE TURID = 1 AND ARTNR = '01860'"));
    fx.dm->LocalDatabase.exec(QStringLiteral("INSERT INTO fugledata_Data (TURID, ARTNR, ANTAL, SEX, ALDER, DRAGT, ADF, "
                                             "HEMMELIG, KVALITET, USERID, fulllist) "
                                             "VALUES (1, '02590', 400, '-', '-', '-', '-', 0, 0, 7, 0)"));
    fx.dm->tblFugleData->close();

    open(id);
    EXPECT_EQ(GetHelpContext(w.get()), TfrmIBA_Rast::StoredCountHelpContext);
    EXPECT_FALSE(w->pnlKildeObs->isVisible());
    EXPECT_EQ(w->eIbaLok->text(), QStringLiteral("Vestfjorden"));
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    const int column = w->XDBGrid1->columnOf(QStringLiteral("1"));
    EXPECT_EQ(w->XDBGrid1->model()->headerData(column, Qt::Horizontal).toString().simplified(),
              QStringLiteral("Nordstrand ABC"));
    // The count's candidate is chosen, so its trips can be taken again.
    EXPECT_EQ(w->lvIBA->currentRow(), 0);
    w->btnSource->click();
    EXPECT_TRUE(w->pnlKildeObs->isVisible());
    EXPECT_EQ(tripsShown(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    fx.dm->tblTurData->first();
    w->btnAdd->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Arter tilføjet tællingen: 1\rAntal som er ændret på tællingen: 1\r"
                                                    "Ændringerne er fremhævet med blå skrift"));
    EXPECT_EQ(workRows(), QStringList({QStringLiteral("00720/T 5  5 5 1"), QStringLiteral("01860/T  AD  10 10 10 1"),
                                       QStringLiteral("01860/R 125 80 205 205 100"),
                                       QStringLiteral("02590/ 400  400 400 3"), QStringLiteral("04930/ 30  30 30 1")}));
    // The trips grid went on to the next trip.
    EXPECT_EQ(fx.dm->tblTurData->fieldByName(QStringLiteral("TURID"))->asInteger(), 2);

    // Adding the trip once more changes nothing and says nothing.
    fx.prompts.asked.clear();
    fx.dm->tblTurData->first();
    w->btnAdd->click();
    EXPECT_TRUE(fx.prompts.asked.isEmpty());

    w->btnSave->click();
    const QList<QVariantMap> stored = fx.rows(QStringLiteral("SELECT * FROM IBATAELLING"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("edittime")).toDateTime(), fx.prompts.clock);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBAOBS WHERE ibaturid = %1").arg(id)).size(), 5);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT antal FROM IBAOBS WHERE artnr = '02590'"))
                  .value(0)
                  .value(QStringLiteral("antal"))
                  .toInt(),
              400);
    // Saved, the refreshed rows are ordinary rows again.
    QObject owner;
    TIbaWorkTable reopened(&owner);
    reopened.LoadSnapshot(snapshot(id));
    for (reopened.table()->first(); !reopened.table()->eof(); reopened.table()->next())
        EXPECT_EQ(reopened.table()->fieldByName(QStringLiteral("rectype"))->asInteger(), TIbaWorkTable::OrdinaryRow);
}

TEST_F(IbaCountWindowTest, TripsOfAnotherSiteAreRefusedAndOfAnotherDateAskedFor) {
    open();
    w->lvIBA->setCurrentRow(0);
    w->btnAdd->click(); // trip 1
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1")}));

    // Another site's candidate (chosen from code: the list is locked once trips are in).
    w->lvIBA->setCurrentRow(2);
    w->btnAdd->click();
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Disse observationer er fra en anden IBA-lokalitet. Observationerne "
                             "kan ikke tilføjes denne tælling!"));
    w->btnAddAll->click();
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1")}));

    // The same site on another date: asked for; No skips the trip, Yes takes it and its date.
    w->lvIBA->setCurrentRow(1);
    fx.answer({vak::mrNo});
    w->btnAdd->click();
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Disse observationer er fra en anden dato!. Tilføj alligevel?"));
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1")}));
    fx.dm->tblTurData->first();
    fx.answer({vak::mrYes});
    w->btnAdd->click();
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(fx.dm->tblIBATaelling->fieldByName(QStringLiteral("dato"))->asDate(), QDate(2024, 9, 21));

    // Removing the focused trip column, then all of them, empties the table and frees the list.
    w->XDBGrid1->setFocus();
    w->XDBGrid1->setSelectedField(QStringLiteral("3"));
    w->btnRemove->click();
    EXPECT_EQ(w->Work().TripColumns(), QStringList({QStringLiteral("1")}));
    w->btnRemoveAll->click();
    EXPECT_TRUE(w->Work().TripColumns().isEmpty());
    EXPECT_TRUE(w->Work().isEmpty());
    EXPECT_TRUE(w->lvIBA->isEnabled());
}

TEST_F(IbaCountWindowTest, ClosingAsksToSaveAWorkTableWithRows) {
    // Empty: closes without a question and stores nothing.
    open();
    key(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.prompts.asked.isEmpty());
    EXPECT_NE(fx.dm->tblIBATaelling->state(), vak::DataSetState::Insert);

    buildCount();
    fx.answer({vak::mrCancel});
    key(w.get(), Qt::Key_Escape);
    EXPECT_EQ(fx.prompts.lastText(), QStringLiteral("Skal tællingen gemmes?"));
    EXPECT_TRUE(w->isVisible());
    fx.answer({vak::mrNo});
    w->close(); // the close box asks too
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).isEmpty());
    EXPECT_FALSE(fx.dm->tblTurData->filtered());

    buildCount();
    fx.answer({vak::mrYes});
    w->btnClose->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).size(), 1);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBAOBS")).size(), 4);
}

TEST_F(IbaCountWindowTest, ANewCountWithoutATripIsNotSaved) {
    open();
    typeText(w->eTidFra, QStringLiteral("08:15"));
    w->btnSave->click();
    EXPECT_TRUE(w->isVisible());
    ASSERT_FALSE(fx.prompts.asked.isEmpty());
    EXPECT_EQ(fx.prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(
        fx.prompts.lastText(),
        QStringLiteral("Tællingen kan ikke gemmes uden dato og IBA-lokalitet. Tilføj først en eller flere ture fra "
                       "IBA-lokaliteten til tællingen (knappen \">\")."));
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).isEmpty());
    EXPECT_EQ(fx.dm->tblIBATaelling->state(), vak::DataSetState::Insert) << "the typed time stays";

    // Closed, it leaves nothing; with a trip a new count saves.
    key(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_NE(fx.dm->tblIBATaelling->state(), vak::DataSetState::Insert);
    buildCount();
    w->btnSave->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).size(), 1);
}

TEST_F(IbaCountWindowTest, AFailedSaveLeavesTheStoredCountAndItsSnapshotAsTheyWere) {
    // The snapshot folder cannot be made: nothing is stored and the count stays as typed.
    QFile blocker(fx.folder.file(QStringLiteral("IBA")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    buildCount();
    typeText(w->eTidFra, QStringLiteral("08:15"));
    w->btnSave->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(fx.prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM IBATAELLING")).isEmpty());
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT * FROM IBAOBS")).isEmpty());
    vak::LocalTable* counts = fx.dm->tblIBATaelling;
    EXPECT_EQ(counts->state(), vak::DataSetState::Insert);
    EXPECT_EQ(counts->fieldByName(QStringLiteral("tidfra"))->asString(), QStringLiteral("08:15"));
    EXPECT_EQ(counts->fieldByName(QStringLiteral("ibalok"))->asInteger(), IbaFixture::Vestfjorden);

    // With the folder free the same count saves.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    w->btnSave->click();
    EXPECT_FALSE(w->isVisible());
    const QList<QVariantMap> stored = fx.rows(QStringLiteral("SELECT * FROM IBATAELLING"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("tidfra")).toString(), QStringLiteral("08:15"));
    const int id = stored.first().value(QStringLiteral("id")).toInt();
    const QByteArray savedSnapshot = [&] {
        QFile f(snapshot(id));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(savedSnapshot.isEmpty());

    // An update whose snapshot cannot be written keeps the old birds, count row and snapshot.
    w.reset();
    open(id);
    adjustTotal("04930", "", QStringLiteral("33"));
    // The disk is full when the new snapshot is written.
    const QByteArray snapshotName = QFileInfo(snapshot(id)).fileName().toUtf8();
    vaktest::fileops::onlyFilesNamed(snapshotName.constData());
    vaktest::fileops::arm(1, vaktest::fileops::Action::Fail, ENOSPC);
    w->btnSave->click();
    vaktest::fileops::disarm();
    vaktest::fileops::onlyFilesNamed("");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(fx.prompts.asked.last().type, vak::DialogType::Error);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT antal FROM IBAOBS WHERE artnr = '04930'"))
                  .value(0)
                  .value(QStringLiteral("antal"))
                  .toInt(),
              30);
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBAOBS")).size(), 4);
    EXPECT_TRUE(fx.rows(QStringLiteral("SELECT edittime FROM IBATAELLING"))
                    .value(0)
                    .value(QStringLiteral("edittime"))
                    .isNull());
    QFile kept(snapshot(id));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), savedSnapshot);
    EXPECT_EQ(QDir(fx.snapshotFolder()).entryList(QDir::Files), QStringList({QStringLiteral("_%1.bin").arg(id)}));
}

TEST_F(IbaCountWindowTest, AStoredCountWithoutItsSnapshotSaysSoAndKeepsItsBirds) {
    buildCount();
    w->btnSave->click();
    const int id = w->CountId();
    w.reset();
    ASSERT_TRUE(QFile::remove(snapshot(id)));

    open(id);
    EXPECT_TRUE(fx.prompts.lastText().startsWith(QStringLiteral("Tællingens arbejdsfil")));
    EXPECT_TRUE(w->Work().isEmpty());
    typeText(w->eTidTil, QStringLiteral("12:00"));
    w->btnSave->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(
        fx.rows(QStringLiteral("SELECT tidtil FROM IBATAELLING")).value(0).value(QStringLiteral("tidtil")).toString(),
        QStringLiteral("12:00"));
    EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM IBAOBS")).size(), 4);

    // A damaged snapshot is reported the same way.
    QFile damaged(snapshot(id));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a table");
    damaged.close();
    w.reset();
    fx.prompts.asked.clear();
    open(id);
    EXPECT_TRUE(fx.prompts.lastText().contains(QStringLiteral("kan ikke læses")));
    EXPECT_TRUE(w->Work().isEmpty());

    // A cut-off one says so in Danish.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("VAKMTAB\x1a\x00\x01", 10));
    damaged.close();
    w.reset();
    fx.prompts.asked.clear();
    open(id);
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Tællingens arbejdsfil %1 kan ikke læses: Tabelfilen %1 er afkortet eller beskadiget.\r"
                             "Tællingen vises uden ture; dens gemte observationer bevares, medmindre der tilføjes "
                             "ture og tællingen gemmes.")
                  .arg(QDir::toNativeSeparators(snapshot(id))));
}

TEST_F(IbaCountWindowTest, ASnapshotLeftBesideTheCountsFileIsPutInPlaceOrDroppedByWhatIsStored) {
    buildCount();
    w->btnSave->click();
    const int id = w->CountId();
    w.reset();
    const QString file = snapshot(id);
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Another version of the work table: one more Vibe than stored.
    open(id);
    adjustTotal("04930", "", QStringLiteral("31"));
    const QByteArray other = vak::MemTableFile::encode(w->Work().SnapshotImage());
    fx.answer({vak::mrNo});
    w->Close();
    w.reset();
    fx.prompts.asked.clear();
    const auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto folderFiles = [&] { return QDir(fx.snapshotFolder()).entryList(QDir::Files | QDir::Hidden); };
    const QString only = QStringLiteral("_%1.bin").arg(id);

    // A save cut short before its commit: the new file goes, the stored birds stay with the old one.
    put(file + QStringLiteral(".new"), other);
    open(id);
    EXPECT_EQ(folderFiles(), QStringList{only});
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.lastText().toStdString();
    ASSERT_TRUE(work().locate(QStringLiteral("artnr;info"), {QStringLiteral("04930"), QString()}));
    EXPECT_EQ(work().fieldByName(QStringLiteral("total"))->asInteger(), 30);
    w.reset();

    // After its commit: the stored birds are those of the new file, which takes the old one's place.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE IBAOBS SET antal = 31 WHERE artnr = '04930'"));
    put(file + QStringLiteral(".new"), other);
    open(id);
    EXPECT_EQ(folderFiles(), QStringList{only});
    ASSERT_TRUE(work().locate(QStringLiteral("artnr;info"), {QStringLiteral("04930"), QString()}));
    EXPECT_EQ(work().fieldByName(QStringLiteral("total"))->asInteger(), 31);
    w.reset();

    // An older version set the old file aside and was cut short before putting the new one in place.
    fx.dm->LocalDatabase.exec(QStringLiteral("UPDATE IBAOBS SET antal = 30 WHERE artnr = '04930'"));
    ASSERT_TRUE(QFile::remove(file));
    put(file + QStringLiteral(".old"), saved);
    put(file + QStringLiteral(".new"), other);
    open(id);
    EXPECT_EQ(folderFiles(), QStringList{only});
    EXPECT_TRUE(fx.prompts.asked.isEmpty()) << fx.prompts.lastText().toStdString();
    ASSERT_TRUE(work().locate(QStringLiteral("artnr;info"), {QStringLiteral("04930"), QString()}));
    EXPECT_EQ(work().fieldByName(QStringLiteral("total"))->asInteger(), 30);
    w.reset();

    // Leftovers of a count that is gone are dropped at the next start.
    put(fx.snapshotFolder() + QStringLiteral("/_99.bin.new"), other);
    put(fx.snapshotFolder() + QStringLiteral("/_98.bin.old"), saved);
    IbaCountSnapshot::SettleAllPending(*fx.dm);
    EXPECT_EQ(folderFiles(), QStringList{only});
}

TEST_F(IbaCountWindowTest, KeysAndButtonsOfTheWorkGridAndPanels) {
    // The trips panel's button hides it and shows it again with the focus on the candidates.
    open();
    w->btnSource->click();
    EXPECT_FALSE(w->pnlKildeObs->isVisible());
    w->btnSource->click();
    EXPECT_TRUE(w->pnlKildeObs->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w->lvIBA);
    w->lvIBA->setCurrentRow(0);
    w->btnAddAll->click();
    w->CheckBox1->click();
    auto included = [&] {
        QStringList rows;
        vak::MemTable& t = work();
        for (int row = 0; row < t.viewCount(); ++row)
            rows << t.valueAt(row, *t.fieldByName(QStringLiteral("artnr"))).toString() + QLatin1Char('/') +
                        t.valueAt(row, *t.fieldByName(QStringLiteral("rectype"))).toString() + QLatin1Char(' ') +
                        (t.valueAt(row, *t.fieldByName(QStringLiteral("medtag"))).toBool() ? QStringLiteral("in")
                                                                                           : QStringLiteral("out"));
        return rows;
    };
    EXPECT_EQ(included(),
              QStringList({QStringLiteral("00720/1 in"), QStringLiteral("01860/1 in"), QStringLiteral("01860/1 in"),
                           QStringLiteral("01860/1000 out"), QStringLiteral("04930/1 in")}));
    // Space in the inclusion column on the total row counts the species by its total.
    ASSERT_TRUE(work().locate(QStringLiteral("artnr;rectype"), {QStringLiteral("01860"), 1000}));
    w->XDBGrid1->setFocus();
    w->XDBGrid1->setSelectedField(QStringLiteral("medtag"));
    key(w->XDBGrid1, Qt::Key_Space);
    EXPECT_EQ(included(),
              QStringList({QStringLiteral("00720/1 in"), QStringLiteral("01860/1 out"), QStringLiteral("01860/1 out"),
                           QStringLiteral("01860/1000 in"), QStringLiteral("04930/1 in")}));
    // A click on a code row's box counts it again and leaves the total out.
    const QRect box =
        w->XDBGrid1->visualRect(w->XDBGrid1->model()->index(1, w->XDBGrid1->columnOf(QStringLiteral("medtag"))));
    QTest::mouseClick(w->XDBGrid1->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(included(),
              QStringList({QStringLiteral("00720/1 in"), QStringLiteral("01860/1 in"), QStringLiteral("01860/1 out"),
                           QStringLiteral("01860/1000 out"), QStringLiteral("04930/1 in")}));
    // The row excluded once keeps its print class.
    EXPECT_EQ(work().valueAt(2, *work().fieldByName(QStringLiteral("cl"))).toInt(), TIbaWorkTable::ExcludedClass);

    // F4 edits the current row's note; a double click on the note opens it again, Cancel keeps it.
    ASSERT_TRUE(work().locate(QStringLiteral("artnr"), QStringLiteral("04930")));
    whileModal([] {
        auto* memo = qobject_cast<TMemoForm*>(QApplication::activeModalWidget());
        ASSERT_NE(memo, nullptr);
        memo->Memo->setPlainText(QStringLiteral("På marken"));
        memo->BtnGem->click();
    });
    key(w->XDBGrid1, Qt::Key_F4);
    EXPECT_EQ(work().fieldByName(QStringLiteral("noter"))->asString(), QStringLiteral("På marken"));
    QString shownNote;
    whileModal([&] {
        auto* memo = qobject_cast<TMemoForm*>(QApplication::activeModalWidget());
        ASSERT_NE(memo, nullptr);
        shownNote = memo->Memo->toPlainText();
        memo->Memo->setPlainText(QStringLiteral("Ændret"));
        memo->BtnCancel->click();
    });
    const int row = work().currentRow();
    const QRect note =
        w->XDBGrid1->visualRect(w->XDBGrid1->model()->index(row, w->XDBGrid1->columnOf(QStringLiteral("noter"))));
    QTest::mouseDClick(w->XDBGrid1->viewport(), Qt::LeftButton, {}, note.center());
    EXPECT_EQ(shownNote, QStringLiteral("På marken"));
    EXPECT_EQ(work().fieldByName(QStringLiteral("noter"))->asString(), QStringLiteral("På marken"));

    // Ctrl+T and its button show and hide the weather panel.
    EXPECT_EQ(w->btnWeather->toolTip(), QStringLiteral("Vis/Skjul dato,tid og vejr"));
    EXPECT_EQ(w->btnSource->toolTip(), QStringLiteral("Vis/Skjul dato,tid og vejr"));
    key(w->XDBGrid1, Qt::Key_T, Qt::ControlModifier);
    EXPECT_FALSE(w->pnlTur->isVisible());
    w->btnWeather->click();
    EXPECT_TRUE(w->pnlTur->isVisible());

    // F12 in the date box picks the count's date from the calendar; elsewhere it does nothing.
    whileModal([] {
        auto* dialog = qobject_cast<TVakDateDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->Calendar->setSelectedDate(QDate(2024, 9, 15));
        dialog->BtnOK->click();
    });
    w->eDato->setFocus();
    key(w->eDato, Qt::Key_F12);
    EXPECT_EQ(fx.dm->tblIBATaelling->fieldByName(QStringLiteral("dato"))->asDate(), QDate(2024, 9, 15));
    EXPECT_EQ(w->eDato->text(), QStringLiteral("15-09-2024"));
    activate(w.get()); // the offscreen platform gives the window back no focus after a dialog
    w->XDBGrid1->setFocus();
    whileModal([] {
        if (QWidget* unexpected = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "F12 outside the date box opened a window";
            unexpected->close();
        }
    });
    key(w->XDBGrid1, Qt::Key_F12);
    QApplication::processEvents();

    // Ctrl+P prints.
    bool previewed = false;
    fx.prompts.asked.clear();
    whileModal([&] {
        auto* preview = qobject_cast<TfrmReport3Preview*>(QApplication::activeModalWidget());
        previewed = preview != nullptr;
        if (preview)
            preview->Close();
    });
    key(w->XDBGrid1, Qt::Key_P, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(previewed) << fx.prompts.lastText().toStdString();
}

TEST_F(IbaCountWindowTest, ThePrintShowsTheCountWithItsTripTitles) {
    buildCount();
    adjustTotal("01860", "R", QStringLiteral("150"));
    QString printed;
    whileModal([&] {
        TfrmReport3Preview* preview = w->Preview();
        ASSERT_NE(preview, nullptr);
        printed = preview->frxPreview1->document().allText();
        const QString shots = qEnvironmentVariable("VAK_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            preview->frxPreview1->document().exportPdf(QDir(shots).filePath(QStringLiteral("iba-count-print.pdf")));
        preview->Close();
    });
    w->btnPrint->click();
    EXPECT_TRUE(printed.contains(QStringLiteral("IBA-bearbejdning af rastfugle")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Vestfjorden   14-09-2024")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Nordstrand\nABC")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Sydengen\nJKL")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Gråand")));
    // The species' adjusted totals, and their sum: 5 + 150 + 10 + 30.
    EXPECT_TRUE(printed.contains(QStringLiteral("195")));

    // More trips than the layout has room for: said so, nothing printed.
    for (int trip = 11; trip <= 13; ++trip)
        w->Work().AddTripColumn(trip, QStringLiteral("T%1").arg(trip), TIbaColumnMode::Add, {});
    fx.prompts.asked.clear();
    w->btnPrint->click();
    EXPECT_EQ(fx.prompts.lastText(),
              QStringLiteral("Tællingen har 5 ture. Der kan højst udskrives 4 ture pr. tælling."));
}

} // namespace
