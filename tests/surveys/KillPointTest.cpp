// Long local jobs cut short before each of their file operations (write, fsync, rename, unlink): a
// helper program runs the job on a copy of an installation and is ended at operation n, for every n
// the job has. After each, the next start finds every staged row converted (whole trips only) or
// still staged, and a resumed conversion ends where an uninterrupted one does; a conversion ended
// after its last commit gets, when the next start approves it, the breeding records an uninterrupted
// one has; an IBA count's snapshot file and stored birds agree, with the old or the new content, and
// nothing is left beside the snapshot.
#include "core/IbaCountSnapshot.h"
#include "entry/import/Import22FormU.h"
#include "entry/import/Import22Staging.h"
#include "entry/import/ObservationConversion.h"
#include "platform/db/LocalTable.h"
#include "platform/db/MemTableFile.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/ListGrid.h"
#include "surveys/iba/frmIBA_RastU.h"
#include "tests/support/FileOpHook.h"
#include "tests/surveys/iba/IbaFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

using surveytest::IbaFixture;

void copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(source, target)) << source.toStdString();
    }
}

// The helper run to its end on a copy of the installation: the operations of the job, as FileOpHook's
// trace words.
QStringList wholeJob(const QString& job, const QString& folder) {
    QProcess child;
    child.start(QStringLiteral(KILL_POINT_CHILD), {job, folder, QStringLiteral("0")});
    EXPECT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    return QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

// The operations to end the job at (counted from 1): each of them but the inner writes of a run of
// writes to one file, which leave the file with more or fewer of the same pages than the run's first
// and last do.
QList<int> killPoints(const QStringList& operations) {
    QList<int> points;
    for (int i = 0; i < operations.size(); ++i) {
        const QString& operation = operations.at(i);
        const bool inner = operation.startsWith(QLatin1Char('w')) && i > 0 && i + 1 < operations.size() &&
                           operations.at(i - 1) == operation && operations.at(i + 1) == operation;
        if (!inner)
            points << i + 1;
    }
    return points;
}

// A data module on a program folder, as the next start opens it.
std::unique_ptr<TVakDataModule> restart(const QString& folder) {
    auto dm = std::make_unique<TVakDataModule>(folder + QStringLiteral("/Vaktavle3"));
    dm->ProgramVersion = QStringLiteral("3.1.3.07");
    dm->ProgramVersionNumber = 31307;
    dm->LocalDatabase.open(folder + QStringLiteral("/Data"), folder + QStringLiteral("/System"));
    dm->SelectActiveDatabase(QStringLiteral("Data"));
    for (vak::LocalTable* t : {dm->tblSystem, dm->tblAdf, dm->tblAlder, dm->tblDragt})
        t->open();
    VakDataModule = dm.get();
    return dm;
}

QStringList column(TVakDataModule& dm, const QString& sql) {
    QStringList values;
    for (const QVector<QVariant>& row : dm.LocalDatabase.query(sql).rows) {
        QStringList line;
        for (const QVariant& value : row)
            line << value.toString();
        values << line.join(QLatin1Char('|'));
    }
    values.sort();
    return values;
}

// Rows one a line, for messages that show them.
std::string lines(const QStringList& rows) {
    return rows.join(QLatin1Char('\n')).toStdString();
}

// Trips of the conversion as "date|locality|observer|from|to: notes of their observations".
QStringList convertedTrips(TVakDataModule& dm) {
    QStringList trips;
    for (const QString& trip : column(dm, QStringLiteral("SELECT TURID, DATO, LOKNR, OBSER_KODE, TIDFRA, TIDTIL "
                                                         "FROM turdata_Data WHERE IFACE = 998"))) {
        const QString id = trip.section(QLatin1Char('|'), 0, 0);
        trips << trip.section(QLatin1Char('|'), 1) + QStringLiteral(": ") +
                     column(dm, QStringLiteral("SELECT NOTER FROM fugledata_Data WHERE TURID = ") + id)
                         .join(QLatin1Char(' '));
    }
    trips.sort();
    return trips;
}

class KillPointTest : public ::testing::Test {
protected:
    void SetUp() override { vaktest::fileops::skipDiskFlushes(true); }
    void TearDown() override { vaktest::fileops::skipDiskFlushes(false); }

    IbaFixture fx;
    vaktest::ScratchDir runs;
    int runNumber = 0;

    QString freshCopy() {
        const QString folder = runs.file(QString::number(++runNumber));
        copyFolder(fx.folder.path(), folder);
        return folder;
    }
    // The job ended at each point, on a copy of the installation each, a few helpers at a time: the
    // point and the folder it left.
    QList<QPair<int, QString>> killedAt(const QString& job, const QList<int>& points) {
        constexpr int AtOnce = 4;
        QList<QPair<int, QString>> folders;
        for (int first = 0; first < points.size(); first += AtOnce) {
            std::vector<std::unique_ptr<QProcess>> children;
            for (int i = first; i < std::min<int>(first + AtOnce, int(points.size())); ++i) {
                folders.append({points.at(i), freshCopy()});
                children.push_back(std::make_unique<QProcess>());
                children.back()->start(QStringLiteral(KILL_POINT_CHILD),
                                       {job, folders.last().second, QString::number(points.at(i))});
            }
            for (const auto& child : children) {
                EXPECT_TRUE(child->waitForFinished(60000));
                EXPECT_EQ(child->exitCode(), vaktest::fileops::KilledExitCode)
                    << child->readAllStandardError().toStdString();
            }
        }
        return folders;
    }
    // Each staged row carries its own note, which its observation keeps; `more` adds or replaces values.
    void stage(const QDate& date, int lokNr, const char* observer, const char* from, const char* species,
               const QString& note, const QVariantMap& more = {}) {
        QVariantMap row{{QStringLiteral("DATO"), date},
                        {QStringLiteral("LOKNR"), lokNr},
                        {QStringLiteral("OBSER"), QString::fromLatin1(observer)},
                        {QStringLiteral("TID1"), QString::fromLatin1(from)},
                        {QStringLiteral("TID2"), QStringLiteral("1200")},
                        {QStringLiteral("ARTNR"), QString::fromLatin1(species)},
                        {QStringLiteral("ANTAL"), 3},
                        {QStringLiteral("NOTER"), note},
                        {QStringLiteral("SOURCELINE"), QStringLiteral("linie ") + note}};
        row.insert(more);
        fx.dm->LocalDatabase.insertRow(QStringLiteral("Import22"), row);
    }

    // The conversion of the staged rows ended before each of its operations. The next start finds the
    // converted rows in whole trips of `tripOf` (by the first letter of their notes) and the others
    // staged, and the conversion taken up again ends as one never cut short, with `leftStaged` staged.
    void expectWholeTripsAfterEveryKill(const QMap<QString, QStringList>& tripOf, const QStringList& leftStaged) {
        const qsizetype staged = fx.rows(QStringLiteral("SELECT RECID FROM Import22")).size();
        const QString first = freshCopy();
        const QStringList operations = wholeJob(QStringLiteral("convert"), first);
        ASSERT_GT(operations.size(), 10);
        QStringList expected;
        {
            auto dm = restart(first);
            expected = convertedTrips(*dm);
            VakDataModule = fx.dm.get();
        }
        ASSERT_EQ(expected.size(), tripOf.size());

        for (const auto& [n, folder] : killedAt(QStringLiteral("convert"), killPoints(operations))) {
            SCOPED_TRACE(n);

            auto dm = restart(folder);
            // Converted rows are exactly those with observations, and each trip has all of its rows.
            const QStringList converted = column(*dm, QStringLiteral("SELECT NOTER FROM Import22 WHERE TRANS = TRUE"));
            EXPECT_EQ(column(*dm, QStringLiteral("SELECT NOTER FROM fugledata_Data WHERE TURID IN "
                                                 "(SELECT TURID FROM turdata_Data WHERE IFACE = 998)")),
                      converted);
            for (const QString& trip : convertedTrips(*dm)) {
                const QStringList notes = trip.section(QStringLiteral(": "), 1).split(QLatin1Char(' '));
                EXPECT_EQ(notes, tripOf.value(notes.value(0).left(1))) << trip.toStdString();
            }
            EXPECT_EQ(column(*dm, QStringLiteral("SELECT NOTER FROM Import22")).size(), staged) << "nothing unstaged";

            // The conversion taken up again ends as one that was never cut short.
            vaktest::ScriptedPrompts prompts;
            prompts.clock = fx.prompts.clock;
            TImport22Staging staging(*dm);
            TObservationConversion conversion(*dm, staging);
            conversion.FileKind = TImportFileKind::Vk3;
            conversion.Mapping = {{QStringLiteral("AB"), QStringLiteral("ABC")},
                                  {QStringLiteral("JK"), QStringLiteral("JKL")},
                                  {QStringLiteral("XB"), QStringLiteral("ABC")}};
            EXPECT_EQ(conversion.ConvertObservations(), TConversionEnd::Finished);
            EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.texts().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(convertedTrips(*dm), expected);
            EXPECT_EQ(column(*dm, QStringLiteral("SELECT NOTER FROM Import22 WHERE TRANS = FALSE")), leftStaged);
            dm.reset();
            VakDataModule = fx.dm.get();
        }
    }

    // What a folder holds after the next start approved the conversion on the wizard's last page, where
    // the start lands: the observations and the breeding records by their trips, and the converted
    // observations still holding breeding numbers; and whether some held them when the start found them
    // (the approval moves them then).
    struct Approved {
        QStringList observations, records, numbersLeft;
        bool heldNumbers = false;
    };
    Approved approveAtNextStart(const QString& folder) {
        const QString numbersLeft = QStringLiteral(
            "SELECT f.NOTER FROM fugledata_Data f JOIN turdata_Data t ON t.TURID = f.TURID WHERE t.IFACE "
            "IN (998, 999) AND (f.YNGLEMIN <> 0 OR f.YNGLEMAX <> 0)");
        Approved approved;
        auto dm = restart(folder);
        vaktest::ScriptedPrompts prompts;
        prompts.clock = fx.prompts.clock;
        approved.heldNumbers = !column(*dm, numbersLeft).isEmpty();
        EXPECT_TRUE(column(*dm, QStringLiteral("SELECT NOTER FROM Import22 WHERE TRANS = FALSE")).isEmpty());
        {
            auto form = std::make_unique<TImport22Form>(*dm);
            form->show();
            EXPECT_EQ(form->CurrentPage(), TImport22Form::PageFinish);
            EXPECT_FALSE(form->btnBack->isEnabled()) << "approval is all the start offers";
            prompts.asked.clear();
            QTest::mouseClick(form->rbApprove, Qt::LeftButton, {}, QPoint(8, form->rbApprove->height() / 2));
            QTest::mouseClick(form->btnNext, Qt::LeftButton);
            QStringList told{QStringLiteral("Observationerne er gemt!")};
            if (approved.heldNumbers)
                told.prepend(QStringLiteral("Filen \"") + dm->ProgramFolder +
                             QStringLiteral("obs.txt\" er konverteret!"));
            EXPECT_EQ(lines(prompts.texts()), lines(told));
        }
        approved.observations =
            column(*dm, QStringLiteral("SELECT t.DATO, t.LOKNR, t.OBSER_KODE, t.IFACE, f.ARTNR, f.ANTAL, f.ADF, "
                                       "f.ALDER, f.YNGLEMIN, f.YNGLEMAX, f.NOTER FROM fugledata_Data f JOIN "
                                       "turdata_Data t ON t.TURID = f.TURID"));
        approved.records = column(*dm, QStringLiteral("SELECT t.DATO, t.LOKNR, t.OBSER_KODE, y.artnr, y.ypmin, "
                                                      "y.ypmax, y.adf FROM yngledata_Data y JOIN turdata_Data t "
                                                      "ON t.TURID = y.turid"));
        approved.numbersLeft = column(*dm, numbersLeft);
        dm.reset();
        VakDataModule = fx.dm.get();
        return approved;
    }
};

TEST_F(KillPointTest, AConversionCutShortLeavesEveryRowConvertedInAWholeTripOrStaged) {
    // Three trips of three, two and three rows, and a row whose locality is unknown; the helper commits
    // after three rows at the earliest, so the first trip is committed alone and the others together.
    const QDate day(2023, 5, 10);
    stage(day, 301010, "AB", "800", "01860", QStringLiteral("a1"));
    stage(day, 301010, "AB", "800", "04930", QStringLiteral("a2"));
    stage(day, 301010, "AB", "800", "00720", QStringLiteral("a3"));
    stage(day, 302020, "JK", "700", "01860", QStringLiteral("b1"));
    stage(day, 302020, "JK", "700", "04930", QStringLiteral("b2"));
    stage(day.addDays(1), 301010, "AB", "900", "01860", QStringLiteral("c1"));
    stage(day.addDays(1), 301010, "AB", "900", "04930", QStringLiteral("c2"));
    stage(day.addDays(1), 301010, "AB", "900", "02590", QStringLiteral("c3"));
    stage(day, 999999, "AB", "800", "01860", QStringLiteral("x1"));
    expectWholeTripsAfterEveryKill({{QStringLiteral("a"), {"a1", "a2", "a3"}},
                                    {QStringLiteral("b"), {"b1", "b2"}},
                                    {QStringLiteral("c"), {"c1", "c2", "c3"}}},
                                   {QStringLiteral("x1")});
}

TEST_F(KillPointTest, RowsOfOneTripWrittenDifferentlyAreCommittedTogether) {
    // Two rows store one trip though their staged values differ, and in the order of those values
    // rows of another trip come between them: a start time with and without its leading zero ("0800",
    // "0830", "800"), and two initials paired with one observer (AB, JK, XB; XB is ABC too).
    const QDate day(2023, 5, 10);
    stage(day, 301010, "AB", "0800", "01860", QStringLiteral("a1"));
    stage(day, 301010, "AB", "0830", "01860", QStringLiteral("b1"));
    stage(day, 301010, "AB", "0830", "04930", QStringLiteral("b2"));
    stage(day, 301010, "AB", "800", "04930", QStringLiteral("a2"));
    stage(day.addDays(1), 301010, "AB", "900", "01860", QStringLiteral("c1"));
    stage(day.addDays(1), 301010, "JK", "900", "01860", QStringLiteral("d1"));
    stage(day.addDays(1), 301010, "JK", "900", "04930", QStringLiteral("d2"));
    stage(day.addDays(1), 301010, "XB", "900", "04930", QStringLiteral("c2"));
    expectWholeTripsAfterEveryKill({{QStringLiteral("a"), {"a1", "a2"}},
                                    {QStringLiteral("b"), {"b1", "b2"}},
                                    {QStringLiteral("c"), {"c1", "c2"}},
                                    {QStringLiteral("d"), {"d1", "d2"}}},
                                   {});
}

TEST_F(KillPointTest, AConversionCutShortAfterItsLastCommitGetsItsBreedingRecordsWhenApproved) {
    // Breeding numbers on a single observation (kept with its number), on a row split by age (an
    // observation of its own, which goes), and with an old code that becomes a current one.
    fx.dm->LocalDatabase.exec(
        QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('YF', 89), ('YF B', 90), ('YF K', 91), ('YP SY', 95)"));
    const QDate day(2023, 5, 10);
    const QString adf = QStringLiteral("ADF"), min = QStringLiteral("YNGLMIN"), max = QStringLiteral("YNGLMAX");
    stage(day, 301010, "AB", "800", "01860", QStringLiteral("e1"),
          {{adf, QStringLiteral("B")}, {min, QStringLiteral("1")}, {max, QStringLiteral("2")}});
    stage(day, 301010, "AB", "800", "04930", QStringLiteral("e2"),
          {{adf, QStringLiteral("YP S")}, {min, QStringLiteral("2")}, {max, QStringLiteral("2")}});
    stage(day, 302020, "JK", "700", "01860", QStringLiteral("f1"),
          {{QStringLiteral("ANTAL"), 2}, {QStringLiteral("ADULTE"), 2}, {min, QStringLiteral("1")}});
    stage(day, 302020, "JK", "700", "04930", QStringLiteral("f2"));
    stage(day.addDays(1), 301010, "AB", "900", "02590", QStringLiteral("g1"),
          {{adf, QStringLiteral("K")}, {min, QStringLiteral("3")}, {max, QStringLiteral("5")}});
    const qsizetype recordsBefore = fx.rows(QStringLiteral("SELECT id FROM yngledata_Data")).size();

    const QString first = freshCopy();
    QStringList operations = wholeJob(QStringLiteral("convert-breeding"), first);
    const int conversionEnd = int(operations.indexOf(QStringLiteral("|")));
    ASSERT_GT(conversionEnd, 10);
    operations.removeAt(conversionEnd);
    ASSERT_GT(operations.size(), conversionEnd) << "the breeding step writes";
    const Approved expected = approveAtNextStart(first);
    ASSERT_FALSE(expected.heldNumbers) << "the uninterrupted conversion moved the numbers itself";
    ASSERT_EQ(expected.records.size(), recordsBefore + 4) << lines(expected.records);
    ASSERT_TRUE(expected.numbersLeft.isEmpty());

    // Every kill from just after the conversion's last commit to the end of the breeding step.
    QList<int> points;
    for (const int point : killPoints(operations))
        if (point > conversionEnd)
            points << point;
    int movedOnApproval = 0;
    for (const auto& [n, folder] : killedAt(QStringLiteral("convert-breeding"), points)) {
        SCOPED_TRACE(n);
        const Approved approved = approveAtNextStart(folder);
        EXPECT_EQ(lines(approved.records), lines(expected.records));
        EXPECT_EQ(lines(approved.observations), lines(expected.observations));
        EXPECT_EQ(lines(approved.numbersLeft), "");
        movedOnApproval += approved.heldNumbers ? 1 : 0;
    }
    EXPECT_GT(movedOnApproval, 0) << "no kill left the breeding numbers unmoved";
}

TEST_F(KillPointTest, ACountSaveCutShortLeavesTheSnapshotAndTheStoredBirdsInAgreement) {
    {
        TfrmIBA_Rast window(*fx.dm);
        window.OpenIbaCount(-1);
        window.lvIBA->setCurrentRow(0);
        window.btnAddAll->click();
        window.btnSave->click();
    }
    ASSERT_EQ(fx.rows(QStringLiteral("SELECT id FROM IBATAELLING")).size(), 1);
    ASSERT_EQ(fx.rows(QStringLiteral("SELECT id FROM IBATAELLING")).first().value(QStringLiteral("id")).toInt(), 1);
    const QString snapshotFolder = QStringLiteral("/IBA/Taellinger");
    // The stored birds and those of the snapshot, as "species|number".
    const auto birds = [](TVakDataModule& dm) {
        return column(dm, QStringLiteral("SELECT artnr, antal FROM IBAOBS WHERE ibaturid = 1"));
    };
    const auto snapshotBirds = [&](const QString& folder) {
        const vak::MemTableImage image = vak::MemTableFile::load(folder + snapshotFolder + QStringLiteral("/_1.bin"));
        auto at = [&image](const char* name) {
            for (int i = 0; i < image.fields.size(); ++i)
                if (image.fields[i].column.name == QLatin1String(name))
                    return i;
            return -1;
        };
        QStringList rows;
        for (const QVector<QVariant>& row : image.rows)
            if (row.value(at("medtag")).toBool())
                rows << row.value(at("artnr")).toString() + QLatin1Char('|') + row.value(at("total")).toString();
        rows.sort();
        return rows;
    };
    QStringList before;
    {
        auto dm = restart(fx.folder.path());
        before = birds(*dm);
        VakDataModule = fx.dm.get();
    }
    ASSERT_EQ(snapshotBirds(fx.folder.path()), before);

    const QString first = freshCopy();
    const QStringList operations = wholeJob(QStringLiteral("count"), first);
    ASSERT_GT(operations.size(), 5);
    QStringList after;
    {
        auto dm = restart(first);
        after = birds(*dm);
        VakDataModule = fx.dm.get();
    }
    ASSERT_NE(after, before);
    ASSERT_EQ(snapshotBirds(first), after);

    for (const auto& [n, folder] : killedAt(QStringLiteral("count"), killPoints(operations))) {
        SCOPED_TRACE(n);

        auto dm = restart(folder);
        IbaCountSnapshot::SettleAllPending(*dm);
        const QStringList stored = birds(*dm);
        EXPECT_TRUE(stored == before || stored == after) << stored.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(column(*dm, QStringLiteral("SELECT noter FROM IBATAELLING")),
                  QStringList{stored == after ? QStringLiteral("gemt igen") : QString()});
        EXPECT_EQ(QDir(folder + snapshotFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"_1.bin"});
        EXPECT_EQ(snapshotBirds(folder), stored);
        dm.reset();
        VakDataModule = fx.dm.get();
    }
}

} // namespace
