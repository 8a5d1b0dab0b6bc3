// The backup: archives of the three kinds with consistent database copies, and the backup window's
// destination checks, ".bak" step, clean-up and reopening of the database.
#include "core/BackupBuilder.h"
#include "core/BackupFormU.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/zip/ZipError.h"
#include "platform/zip/ZipReader.h"
#include "tests/core/SetupFixture.h"
#include "tests/support/ScriptedPrompts.h"

#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// Creates the parent folders first, so paths under Data or Temp can be written in a fresh
// installation. ASSERT_TRUE in a void helper ends only the helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns an empty array when the file cannot be opened, so a missing file compares unequal to any
// expected content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SetUp points the settings file and the window position store at scratch files. TearDown clears
// both, so no later test keeps writing to this fixture's files.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        vak::TfrmVAK::setSettingsFileName(inst.iniFile());
        vak::TfrmVAK::setPositionStoreFile(out.file(QStringLiteral("forms.ini")));
        // Three ADF rows; both the data-folder copy and the untouched installation are later
        // expected to count exactly 3.
        for (const char* code : {"R", "T", "F"})
            inst.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR, BESKRIVELSE) VALUES ('%1', 1, 'x')")
                          .arg(QLatin1String(code)));
        addTrip(QStringLiteral("TURDATA_Data"), 1);
        addTrip(QStringLiteral("TURDATA_Data"), 2);
        inst.exec(QStringLiteral("INSERT INTO pktrute (RuteNavn) VALUES ('Rute 7')"));
        // The Skagen database must exist before addTrip can insert into TURDATA_Skagen. The
        // expected counts are therefore 2 trips in TURDATA_Data and 1 in TURDATA_Skagen.
        inst.dm().CreateDatabase(QStringLiteral("Skagen"));
        addTrip(QStringLiteral("TURDATA_Skagen"), 3);
        // Loose files: an old table file, the locality table file, a download and the program's temp.
        writeFile(inst.file(QStringLiteral("Data/TURDATA_old.dat")), "old table");
        writeFile(inst.file(QStringLiteral("Data/_QLOK.MT")), "localities");
        writeFile(inst.file(QStringLiteral("Temp/Version.Inf")), "[EXEFILE]");
        writeFile(inst.file(QStringLiteral("Vaktavle3")), "program");
    }
    void TearDown() override {
        vak::TfrmVAK::setSettingsFileName({});
        vak::TfrmVAK::setPositionStoreFile({});
    }

    // lokNr is both the LOKNR value and the day in May 2024, so it must be a valid day from 1 to
    // 31.
    void addTrip(const QString& table, int lokNr) {
        vak::Params p;
        p.set(QStringLiteral("D"), QDate(2024, 5, lokNr));
        p.set(QStringLiteral("L"), qint64(lokNr));
        inst.dm().LocalDatabase.exec(QStringLiteral("INSERT INTO %1 (OBSER_KODE, DATO, LOKNR, OBSERID) "
                                                    "VALUES ('OLE', :D, :L, 7)")
                                         .arg(table),
                                     p);
    }

    // The database file of an archive, opened from a folder of its own.
    struct Copy {
        // dir is declared before db, so db is destroyed first and the database is closed before
        // its folder goes away.
        vaktest::ScratchDir dir;
        vak::Database db;
    };
    // Extracts the named archive entry as Data/vaktavle.db in a new scratch folder and opens it
    // with that folder's Data and System folders. This lets each test inspect the archived
    // database without touching the installation.
    std::unique_ptr<Copy> openCopy(const vak::ZipReader& zip, const QString& name) {
        auto copy = std::make_unique<Copy>();
        QDir().mkpath(copy->dir.file(QStringLiteral("Data")));
        QDir().mkpath(copy->dir.file(QStringLiteral("System")));
        zip.extract(name, copy->dir.file(QStringLiteral("Data/vaktavle.db")));
        copy->db.open(copy->dir.file(QStringLiteral("Data")), copy->dir.file(QStringLiteral("System")));
        return copy;
    }

    static qint64 count(vak::Database& db, const QString& table) {
        return db.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows.value(0).value(0).toLongLong();
    }

    // Lists the backup-* entries in the installation's Temp folder; tests expect none to be left
    // once a backup ends, whether it succeeded or failed.
    QStringList tempLeftovers() const {
        return QDir(inst.file(QStringLiteral("Temp"))).entryList({QStringLiteral("backup-*")}, QDir::AllEntries);
    }

    setuptest::Installation inst;
    vaktest::ScratchDir out;
};

} // namespace

// The table archive must list exactly these three entries in this order. ADF and _QLOK.MT are left
// out, and every table found in the copy must pass IsBackedUpTable.
TEST_F(BackupTest, TableBackupHoldsTheObservationAndPointCountTablesAndTheSettings) {
    const QString archive = out.file(QStringLiteral("tables.zip"));
    vak::BackupBuilder(inst.path(), inst.iniFile()).Write(archive, vak::BackupKind::DataTables);

    const vak::ZipReader zip(archive);
    EXPECT_EQ(zip.names(), (QStringList{QStringLiteral("vaktavle.db"), QStringLiteral("TURDATA_old.dat"),
                                        QStringLiteral("Vaktavle3.ini")}));
    EXPECT_EQ(zip.read(QStringLiteral("Vaktavle3.ini")), readFile(inst.iniFile()));
    auto copy = openCopy(zip, QStringLiteral("vaktavle.db"));
    EXPECT_EQ(count(copy->db, QStringLiteral("TURDATA_Data")), 2);
    EXPECT_EQ(count(copy->db, QStringLiteral("TURDATA_Skagen")), 1);
    EXPECT_EQ(count(copy->db, QStringLiteral("pktrute")), 1);
    for (const QString& table : copy->db.catalogue().match(QStringLiteral("*")))
        EXPECT_TRUE(vak::BackupBuilder::IsBackedUpTable(table)) << table.toStdString();
    EXPECT_FALSE(copy->db.catalogue().exists(QStringLiteral("ADF")));
    EXPECT_TRUE(copy->db.catalogue().exists(QStringLiteral("FUGLEDATA_Skagen")));
    EXPECT_TRUE(tempLeftovers().isEmpty());
    // The installation itself is untouched.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM ADF")).toInt(), 3);
}

// The names are sorted before the comparison, so only the set of entries matters. Unlike the table
// backup, this one includes _QLOK.MT, and ADF keeps its 3 rows.
TEST_F(BackupTest, DataFolderBackupHoldsEveryDataFileAndTheSettings) {
    const QString archive = out.file(QStringLiteral("data.zip"));
    vak::BackupBuilder(inst.path(), inst.iniFile()).Write(archive, vak::BackupKind::DataFolder);

    const vak::ZipReader zip(archive);
    QStringList names = zip.names();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("TURDATA_old.dat"), QStringLiteral("Vaktavle3.ini"),
                                  QStringLiteral("_QLOK.MT"), QStringLiteral("vaktavle.db")}));
    auto copy = openCopy(zip, QStringLiteral("vaktavle.db"));
    EXPECT_EQ(count(copy->db, QStringLiteral("ADF")), 3);
    EXPECT_EQ(count(copy->db, QStringLiteral("TURDATA_Data")), 2);
}

// Full archive names keep their folder prefixes. Besides the expected files, no entry may be a
// backup-* work file, a -journal file or the archive itself. The archived system database is
// extracted alone and must open with one folder for both arguments.
TEST_F(BackupTest, FullBackupHoldsTheInstallationWithoutItsOwnWorkFiles) {
    // The archive inside the installation is left out of itself.
    const QString archive = inst.file(QStringLiteral("Temp/full.zip"));
    vak::BackupBuilder(inst.path(), inst.iniFile()).Write(archive, vak::BackupKind::Installation);

    const vak::ZipReader zip(archive);
    const QStringList names = zip.names();
    for (const char* name : {"Data/vaktavle.db", "System/system.db", "Vaktavle3.ini", "Vaktavle3", "Temp/Version.Inf",
                             "Data/_QLOK.MT", "Data/TURDATA_old.dat"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    for (const QString& name : names) {
        EXPECT_FALSE(name.startsWith(QLatin1String("Temp/backup-"))) << name.toStdString();
        EXPECT_FALSE(name.endsWith(QLatin1String("-journal"))) << name.toStdString();
        EXPECT_NE(name, QStringLiteral("Temp/full.zip"));
    }
    auto copy = openCopy(zip, QStringLiteral("Data/vaktavle.db"));
    EXPECT_EQ(count(copy->db, QStringLiteral("TURDATA_Skagen")), 1);
    vaktest::ScratchDir systemCopy;
    zip.extract(QStringLiteral("System/system.db"), systemCopy.file(QStringLiteral("system.db")));
    vak::Database system;
    EXPECT_NO_THROW(system.open(systemCopy.path(), systemCopy.path()));
}

// The other connection inserts into ADF and deletes every trip without committing. The archive
// must still show 3 ADF rows and 2 trips, the committed state. The rollback comes only after
// Write, so the transaction is open for the whole backup.
TEST_F(BackupTest, CopyLeavesOutATransactionAnotherConnectionHasNotCommitted) {
    vak::Database other;
    other.open(inst.file(QStringLiteral("Data")), inst.file(QStringLiteral("System")));
    other.startTransaction();
    other.exec(QStringLiteral("INSERT INTO ADF (KODE, KODENR) VALUES ('X', 9)"));
    other.exec(QStringLiteral("DELETE FROM TURDATA_Data"));

    const QString archive = out.file(QStringLiteral("busy.zip"));
    vak::BackupBuilder(inst.path(), inst.iniFile()).Write(archive, vak::BackupKind::DataFolder);
    other.rollback();

    auto copy = openCopy(vak::ZipReader(archive), QStringLiteral("vaktavle.db"));
    EXPECT_EQ(count(copy->db, QStringLiteral("ADF")), 3);
    EXPECT_EQ(count(copy->db, QStringLiteral("TURDATA_Data")), 2);
}

// A destination folder that does not exist throws ZipError. In the second part, a 4 MiB file makes
// the progress callback run several times; it returns true while done is under 0.2 and false after
// that, which must end Write with a cancelled ZipError and no file, hidden or not, in the output
// folder.
TEST_F(BackupTest, FailedOrStoppedBackupLeavesNoArchive) {
    vak::BackupBuilder builder(inst.path(), inst.iniFile());
    EXPECT_THROW(builder.Write(out.file(QStringLiteral("missing/folder/b.zip")), vak::BackupKind::DataFolder),
                 vak::ZipError);

    // Stopped half-way through the archive.
    const QString archive = out.file(QStringLiteral("stopped.zip"));
    writeFile(inst.file(QStringLiteral("Data/big.bin")), QByteArray(4 * 1024 * 1024, 'x'));
    builder.setProgress([](double done) { return done < 0.2; });
    try {
        builder.Write(archive, vak::BackupKind::Installation);
        FAIL() << "the backup was not stopped";
    } catch (const vak::ZipError& e) {
        EXPECT_TRUE(e.cancelled());
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(tempLeftovers().isEmpty());
}

// --- the window

class BackupFormTest : public BackupTest {
protected:
    // A new window with the destination and kind; Start clicked.
    QPointer<TBackupForm> runBackup(const QString& destination, int kind = 0) {
        // QPointer lets callers see whether the window deleted itself. kind selects a TypeButtons
        // id; in these tests 0 leaves the default table archive, and 1 gives one that holds
        // _QLOK.MT.
        QPointer<TBackupForm> form = new TBackupForm(inst.dm(), nullptr);
        form->show();
        form->Edit1->setText(destination);
        form->TypeButtons->button(kind)->setChecked(true);
        form->btnStart->click();
        // Runs events posted by the click before the caller checks prompts and files.
        QCoreApplication::processEvents();
        return form;
    }

    vaktest::ScriptedPrompts prompts;
};

TEST_F(BackupFormTest, OpensWithItsDefaultsAndRefusesInvalidNames) {
    QPointer<TBackupForm> form = new TBackupForm(inst.dm(), nullptr);
    EXPECT_EQ(form->Caption(), QStringLiteral("Backup"));
    EXPECT_EQ(form->property("helpContext").toInt(), 17001);
    EXPECT_EQ(form->Edit1->text(), QDir::homePath() + QStringLiteral("/vaktavle3data.zip"));
    EXPECT_TRUE(form->rbDataTables->isChecked());
    EXPECT_EQ(form->rbDataFolder->text(),
              QStringLiteral("Data backup (observationer, punkttællinger og opslagstabeller)"));
    EXPECT_EQ(form->rbFull->text(), QStringLiteral("Fuld backup"));
    delete form;

    // The names tested are empty, a folder with a trailing slash, a name ending in a backslash,
    // and a bare drive. Each must give exactly the one invalid-name message and leave both the
    // window and the database open.
    for (const QString& name :
         {QString(), out.path() + QLatin1Char('/'), QStringLiteral("backup\\"), QStringLiteral("c:")}) {
        // Cleared on each pass, so the message count applies to this name only.
        prompts.asked.clear();
        QPointer<TBackupForm> f = runBackup(name);
        ASSERT_EQ(prompts.texts(), QStringList{QStringLiteral("Ugyldigt filnavn!")}) << name.toStdString();
        EXPECT_FALSE(f.isNull()) << "the window stays open";
        EXPECT_TRUE(inst.dm().IsLocalDatabaseOpen());
        delete f;
    }
}

TEST_F(BackupFormTest, ExistingArchiveBecomesTheBakFileAndTheWindowCloses) {
    const QString archive = out.file(QStringLiteral("vak.zip"));
    const QString bak = out.file(QStringLiteral("vak.bak"));
    writeFile(archive, "first");

    // Answers Yes to the overwrite question. The old content "first" must end up in vak.bak, and
    // the new archive must hold _QLOK.MT.
    prompts.messageAnswers.enqueue(vak::mrYes);
    QPointer<TBackupForm> form = runBackup(archive, 1);
    EXPECT_EQ(prompts.texts(), (QStringList{QStringLiteral("Filen findes i forvejen. Skal den overskrives?"),
                                            QStringLiteral("Backuppen er udført!  (") + archive + QLatin1Char(')')}));
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Confirmation);
    EXPECT_EQ(readFile(bak), QByteArray("first"));
    EXPECT_TRUE(vak::ZipReader(archive).contains(QStringLiteral("_QLOK.MT")));
    // The window frees itself with a deferred delete, so posted DeferredDelete events must be
    // processed before the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the window frees itself";
    EXPECT_TRUE(inst.dm().IsLocalDatabaseOpen());
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM TURDATA_Data")).toInt(), 2);

    // A second backup moves the archive of the first over the ".bak" file.
    const QByteArray firstArchive = readFile(archive);
    prompts.messageAnswers.enqueue(vak::mrYes);
    runBackup(archive, 0);
    EXPECT_EQ(readFile(bak), firstArchive);
    EXPECT_TRUE(vak::ZipReader(archive).contains(QStringLiteral("vaktavle.db")));
}

TEST_F(BackupFormTest, NoLeavesTheArchiveAndAFailedBakMoveWritesNothing) {
    const QString archive = out.file(QStringLiteral("vak.zip"));
    writeFile(archive, "first");
    // No leaves the archive as it was, with only the question shown, and the window still closes
    // and frees itself.
    prompts.messageAnswers.enqueue(vak::mrNo);
    QPointer<TBackupForm> form = runBackup(archive);
    EXPECT_EQ(prompts.texts().size(), 1);
    EXPECT_EQ(readFile(archive), QByteArray("first"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(inst.dm().IsLocalDatabaseOpen());

    // A ".bak" that cannot be deleted (a folder of that name).
    QDir().mkpath(out.file(QStringLiteral("vak.bak/x")));
    prompts.asked.clear();
    prompts.messageAnswers.enqueue(vak::mrYes);
    runBackup(archive);
    ASSERT_EQ(prompts.asked.size(), 2);
    EXPECT_EQ(prompts.asked[1].text,
              QStringLiteral("Backuppen kunne ikke udføres. Kontroller at backupfilen ikke findes i forvejen og evt. "
                             "bruges af et andet program!"));
    EXPECT_EQ(prompts.asked[1].type, vak::DialogType::Error);
    EXPECT_EQ(readFile(archive), QByteArray("first"));
}

// The destination has the same name as its own ".bak" file. After Yes, it must contain a full
// archive with vaktavle.db.
TEST_F(BackupFormTest, ArchiveNamedLikeItsBakFileIsReplacedOnlyByAWholeArchive) {
    const QString archive = out.file(QStringLiteral("vak.bak"));
    writeFile(archive, "first");
    prompts.messageAnswers.enqueue(vak::mrYes);
    runBackup(archive);
    EXPECT_TRUE(vak::ZipReader(archive).contains(QStringLiteral("vaktavle.db")));
}

// The missing folder makes the zip step fail. There must be one error naming the path, shown only
// after the database is reopened and the temp files are removed. The window stays open, with
// Afslut enabled and no run in progress.
TEST_F(BackupFormTest, ZipErrorIsShownAfterTheCleanUpAndTheWindowStaysOpen) {
    const QString archive = out.file(QStringLiteral("no/such/folder/vak.zip"));
    QPointer<TBackupForm> form = runBackup(archive);
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0].type, vak::DialogType::Error);
    EXPECT_TRUE(prompts.asked[0].text.contains(archive));
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->btnAfslut->isEnabled());
    EXPECT_FALSE(form->IsRunning());
    EXPECT_TRUE(inst.dm().IsLocalDatabaseOpen());
    EXPECT_TRUE(tempLeftovers().isEmpty());
    delete form;
}

// A row left in edit that cannot be saved stops the backup before the database closes: a rule that
// refuses it shows its own warning and nothing more, a failure shows its message. The window stays
// open, every table open and the row in edit.
TEST_F(BackupFormTest, RowInEditThatCannotBeSavedStopsTheBackup) {
    // The first case breaks the time rule with 99:99. The second has a valid time but no
    // OBSER_KODE. Either way no archive may be written.
    const struct {
        const char* name;
        const char* time;
        QString shown;
    } cases[] = {
        {"refused by a rule", "99:99",
         QStringLiteral("Tidspunktet \"99:99\" i feltet TIDFRA er ikke et gyldigt klokkeslæt. Angiv tiden som tt:mm, "
                        "f.eks. 08:30.")},
        {"a required value missing", "08:30", QStringLiteral("Feltet OBSER_KODE skal udfyldes.")},
    };
    const QString archive = out.file(QStringLiteral("vak.zip"));
    vak::LocalTable& trips = *inst.dm().tblTurData;
    // Collects the names of the active shared tables, so the set of open tables can be compared
    // before and after the refused backup.
    auto openTables = [&] {
        QStringList names;
        for (const vak::DataSet* table : inst.dm().SharedTables())
            if (table->isActive())
                names << table->objectName();
        return names;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trips.open();
        const QStringList wereOpen = openTables();
        trips.append();
        trips.fieldByName(QStringLiteral("TIDFRA"))->setValue(QString::fromLatin1(c.time));
        prompts.asked.clear();
        QPointer<TBackupForm> form = runBackup(archive);
        EXPECT_EQ(prompts.texts(), QStringList{c.shown});
        EXPECT_FALSE(QFile::exists(archive));
        ASSERT_FALSE(form.isNull());
        EXPECT_TRUE(form->btnStart->isEnabled());
        EXPECT_EQ(openTables(), wereOpen);
        EXPECT_TRUE(trips.isEditing());
        // Cancelling the appended row lets the next case start with the table out of edit.
        trips.cancel();
        delete form;
    }
}

TEST_F(BackupFormTest, StopButtonEndsTheBackupWithoutAnArchive) {
    // The 8 MiB file keeps the full backup running long enough for several progress updates.
    writeFile(inst.file(QStringLiteral("Data/big.bin")), QByteArray(8 * 1024 * 1024, 'x'));
    const QString archive = out.file(QStringLiteral("vak.zip"));
    QPointer<TBackupForm> form = new TBackupForm(inst.dm(), nullptr);
    form->show();
    form->Edit1->setText(archive);
    form->rbFull->setChecked(true);
    bool stopSeen = false;
    // Clicks Stop only on the first progress change while Stop is enabled, and checks then that
    // Afslut is disabled during the run. The window is the connection's context object, so the
    // lambda is disconnected when the window is deleted.
    QObject::connect(form->ProgressBar1, &QProgressBar::valueChanged, form, [&] {
        if (form->btnStop->isEnabled() && !stopSeen) {
            stopSeen = true;
            EXPECT_FALSE(form->btnAfslut->isEnabled());
            form->btnStop->click();
        }
    });
    form->btnStart->click();
    EXPECT_TRUE(stopSeen);
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("Backuppen er afbrudt. Der er ikke skrevet nogen backupfil.")});
    EXPECT_FALSE(QFile::exists(archive));
    // No file with "vak" in its name may remain, including hidden partial or temporary files.
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("vak")).isEmpty());
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(inst.dm().IsLocalDatabaseOpen());
    delete form;
}

TEST_F(BackupFormTest, BrowseAddsTheZipExtension) {
    QPointer<TBackupForm> form = new TBackupForm(inst.dm(), nullptr);
    // A chosen name without an extension gets ".ZIP" appended. An empty answer, as from a
    // cancelled dialog, leaves the field unchanged.
    prompts.fileAnswers.enqueue(out.file(QStringLiteral("sikring")));
    form->btnBrowse->click();
    EXPECT_EQ(form->Edit1->text(), out.file(QStringLiteral("sikring.ZIP")));
    prompts.fileAnswers.enqueue(QString());
    form->btnBrowse->click();
    EXPECT_EQ(form->Edit1->text(), out.file(QStringLiteral("sikring.ZIP")));
    delete form;
}
