// What a killed run leaves behind is gone after the next start: the new files of the files the program
// writes whole (the settings file and the log killed before each of their file operations, the others
// as such a kill leaves them), the super-journal of a commit across both database files killed before
// each of its file operations, and the staging folder of an IBA count download with the snapshots it
// replaced.
#include "core/AboutFormU.h"
#include "core/StartUp.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/Database.h"
#include "platform/db/MemTableFile.h"
#include "platform/settings/IniFile.h"
#include "platform/settings/LogFile.h"
#include "platform/util/SafeSaveFile.h"
#include "tests/core/TestInstallation.h"
#include "tests/support/KilledChild.h"
#include "tests/support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void put(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The current folder, where the splash writes its debug file, set to a scratch folder while it lives.
class InFolder {
public:
    explicit InFolder(const QString& folder) : m_previous(QDir::currentPath()) { QDir::setCurrent(folder); }
    ~InFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

class LeftoverFilesTest : public ::testing::Test {
protected:
    void TearDown() override { vaktest::shutDownProgram(); }

    void start() {
        StartUp(installation.programFile());
        VakAboutForm->Timer1->stop();
        VakAboutForm->Timer2->stop();
    }
    QString file(const QString& relative) const { return installation.folder() + relative; }

    vaktest::ScriptedPrompts prompts;
    vaktest::TestInstallation installation;
};

struct UnfinishedWrite {
    const char* label;
    const char* file;
    // The write that is killed, on the installation's file.
    std::function<void(const QString& path)> write;
    // What the killed write would have added.
    const char* added;
};

void PrintTo(const UnfinishedWrite& write, std::ostream* out) {
    *out << write.label;
}

class KilledWrite : public LeftoverFilesTest, public ::testing::WithParamInterface<UnfinishedWrite> {};

// Killed before each of its file operations, the write leaves its new file; the next start removes it
// and the file keeps what it held, without the killed write.
TEST_P(KilledWrite, LeavesNothingAfterTheNextStart) {
    const UnfinishedWrite& c = GetParam();
    const QString path = file(QString::fromLatin1(c.file));
    // A first start writes what every start has to, so that the next ones write nothing of their own.
    installation.setIni(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), QStringLiteral("1"));
    vak::LogFile(file(QStringLiteral("Vaktavle3.log"))).WriteEvent(QStringLiteral("START"), QStringLiteral("første"));
    start();
    vaktest::shutDownProgram();
    const QByteArray before = contents(path);

    int n = 1;
    for (;; ++n) {
        const int exitCode = vaktest::fileops::runKilledAt(n, c.file, [&] { c.write(path); });
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);
        EXPECT_EQ(vak::SafeSaveFile::pendingFiles(path).size(), 1);

        start();
        EXPECT_EQ(vak::SafeSaveFile::pendingFiles(path), QStringList());
        EXPECT_EQ(contents(path), before);
        EXPECT_TRUE(VakDataModule->IsLocalDatabaseOpen());
        vaktest::shutDownProgram();
    }
    EXPECT_GT(n, 2) << "the write was never killed";
    // Unkilled, the write is whole.
    EXPECT_TRUE(contents(path).contains(c.added));
    EXPECT_EQ(vak::SafeSaveFile::pendingFiles(path), QStringList());
}

INSTANTIATE_TEST_SUITE_P(LeftoverFiles, KilledWrite,
                         ::testing::Values(UnfinishedWrite{"Settings", "Vaktavle3.ini",
                                                           [](const QString& path) {
                                                               vak::IniFile(path).WriteString(
                                                                   QStringLiteral("SETUP"),
                                                                   QStringLiteral("FORMRESTORE"), QStringLiteral("2"));
                                                           },
                                                           "FORMRESTORE=2"},
                                           UnfinishedWrite{"Log", "Vaktavle3.log",
                                                           [](const QString& path) {
                                                               vak::LogFile(path).WriteEvent(QStringLiteral("AFBRUDT"),
                                                                                             QStringLiteral("skrevet"));
                                                           },
                                                           "[AFBRUDT]"}),
                         [](const ::testing::TestParamInfo<UnfinishedWrite>& info) {
                             return std::string(info.param.label);
                         });

// The other files written whole (in the program folder, Data, System and Temp, and the splash's debug
// file in the current folder) lose their new files; the files themselves and look-alikes stay.
TEST_F(LeftoverFilesTest, NewFilesOfTheOtherFilesWrittenWholeGo) {
    vaktest::ScratchDir current;
    InFolder here(current.path());
    const QStringList leftovers = {
        file(QStringLiteral("_importfejl.log.new")),  file(QStringLiteral("30589.log.new")),
        file(QStringLiteral("Data/_QLOK.MT.new")),    file(QStringLiteral("System/Default.fr3.new")),
        file(QStringLiteral("Temp/Version.Inf.new")), current.file(QStringLiteral("debug.txt.new"))};
    for (const QString& leftover : leftovers)
        put(leftover, "halv");
    put(file(QStringLiteral("30589.log")), "hel");
    put(file(QStringLiteral("Noter/noter.txt.new")), "egen");
    put(file(QStringLiteral("noter.new.txt")), "egen");
    const QByteArray localities = contents(installation.localityFile());

    start();
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFile::exists(leftover)) << leftover.toStdString();
    EXPECT_EQ(contents(file(QStringLiteral("30589.log"))), QByteArray("hel"));
    EXPECT_EQ(contents(file(QStringLiteral("Noter/noter.txt.new"))), QByteArray("egen"));
    EXPECT_EQ(contents(file(QStringLiteral("noter.new.txt"))), QByteArray("egen"));
    EXPECT_EQ(contents(installation.localityFile()), localities);
}

// A commit that writes both database files, killed before each of its file operations: the next start
// finds the commit whole or not at all, and no super-journal beside the Data file, also where the kill
// left one that no journal names.
TEST_F(LeftoverFilesTest, ACommitAcrossBothDatabaseFilesKilledLeavesNoSuperJournal) {
    const QString data = file(QStringLiteral("Data")), system = file(QStringLiteral("System"));
    const QStringList superJournal{vak::Database::DataFileName + QStringLiteral("-mj*")};
    auto rows = [&] {
        vak::Database db;
        db.open(data, system);
        return QPair<qint64, qint64>(db.query(QStringLiteral("SELECT COUNT(*) FROM ARTDATA WHERE ARTNR = '09999'"))
                                         .rows.value(0)
                                         .value(0)
                                         .toLongLong(),
                                     db.query(QStringLiteral("SELECT COUNT(*) FROM \"SYSTEM\" WHERE USERID = 4711"))
                                         .rows.value(0)
                                         .value(0)
                                         .toLongLong());
    };
    const QByteArray folder = QFile::encodeName(installation.folder());
    int leftOne = 0;
    int n = 1;
    for (;; ++n) {
        const int exitCode = vaktest::fileops::runKilledAt(n, folder.constData(), [&] {
            vak::Database db;
            db.open(data, system);
            db.startTransaction();
            db.exec(QStringLiteral("INSERT INTO ARTDATA (ARTNR, ARTNAVN) VALUES ('09999', 'Prøvefugl')"));
            db.exec(QStringLiteral("INSERT INTO \"SYSTEM\" (USERID, FORNAVN) VALUES (4711, 'Prøve')"));
            db.commit();
        });
        if (exitCode == 0)
            break;
        ASSERT_EQ(exitCode, vaktest::fileops::KilledExitCode) << n;
        SCOPED_TRACE(n);
        leftOne += QDir(data).entryList(superJournal, QDir::Files | QDir::Hidden).isEmpty() ? 0 : 1;

        start();
        EXPECT_EQ(QDir(data).entryList(superJournal, QDir::Files | QDir::Hidden), QStringList());
        vaktest::shutDownProgram();
        const QPair<qint64, qint64> found = rows();
        EXPECT_EQ(found.first, found.second) << "the commit is whole or not at all";
        if (found.first != 0)
            break; // the kills after the commit point leave it whole
    }
    EXPECT_GT(n, 10) << "the commit was never killed";
    EXPECT_GT(leftOne, 0) << "no kill left a super-journal";
    EXPECT_EQ(rows(), (QPair<qint64, qint64>(1, 1)));
    EXPECT_EQ(QDir(data).entryList(superJournal, QDir::Files | QDir::Hidden), QStringList());
}

// A bird of a snapshot file: species and number, included in the count.
struct SnapshotBird {
    const char* species;
    int number;
};

// A count window's work table as a snapshot file holds it (the columns the settle reads).
QByteArray snapshot(std::initializer_list<SnapshotBird> birds) {
    vak::MemTableImage image;
    auto field = [&](const char* name, vak::FieldType type, int size = 0) {
        vak::MemTableFieldDef def;
        def.column.name = QString::fromLatin1(name);
        def.column.type = type;
        def.column.size = size;
        image.fields << def;
    };
    field("medtag", vak::FieldType::Boolean);
    field("artnr", vak::FieldType::String, 5);
    field("total", vak::FieldType::Integer);
    for (const char* name : {"adf", "sex", "alder", "dragt"})
        field(name, vak::FieldType::String, 10);
    for (const SnapshotBird& bird : birds)
        image.rows << QVector<QVariant>{
            true, QString::fromLatin1(bird.species), qint64(bird.number), QString(), QString(), QString(), QString()};
    return vak::MemTableFile::encode(image);
}

// A download killed after its commit leaves its fetched snapshots in its staging folder: at the start a
// count's snapshot goes in place where it is missing or where the database holds the fetched birds (the
// local copy was replaced by the server's), else the snapshot there stays; the rest goes with the
// folder, and so do the snapshots of never uploaded counts the download replaced. The staging folder of
// a download that still runs stays as it is.
TEST_F(LeftoverFilesTest, TheStagingFolderOfAKilledCountDownloadIsSettled) {
    // 7002 was replaced by the server's copy before the kill, 7005 not (the kill came before the commit).
    installation.addIbaCount(7001);
    installation.addIbaCount(7002, {{QStringLiteral("01860"), 12}});
    installation.addIbaCount(7005, {{QStringLiteral("04930"), 3}});
    const int kept = installation.addIbaCount(0);
    const QString snapshots = file(QStringLiteral("IBA/Taellinger/"));
    put(snapshots + QStringLiteral("7002.bin"), snapshot({{"01860", 5}}));
    put(snapshots + QStringLiteral("7005.bin"), snapshot({{"04930", 3}}));
    put(snapshots + QStringLiteral("_%1.bin").arg(kept), snapshot({}));
    // Of a count never uploaded that the download replaced.
    put(snapshots + QStringLiteral("_%1.bin").arg(kept + 1), snapshot({{"01860", 2}}));
    const QString killed = snapshots + QStringLiteral(".hent-Ab12Cd/");
    put(killed + QStringLiteral("7001.bin"), "server 7001");
    put(killed + QStringLiteral("7002.bin"), snapshot({{"01860", 12}}));
    put(killed + QStringLiteral("7005.bin"), snapshot({{"04930", 8}}));
    put(killed + QStringLiteral("7003.bin"), "ingen tælling");
    put(killed + QStringLiteral("7004.bin.Xy12Zw.new"), "halv");
    // Killed while its lock file was written.
    put(killed + QStringLiteral(".laas"), "");
    const QString running = snapshots + QStringLiteral(".hent-Ef34Gh/");
    put(running + QStringLiteral("7001.bin"), "henter");
    QLockFile held(running + QStringLiteral(".laas"));
    ASSERT_TRUE(held.tryLock(0));

    start();
    EXPECT_EQ(contents(snapshots + QStringLiteral("7001.bin")), QByteArray("server 7001"));
    EXPECT_EQ(contents(snapshots + QStringLiteral("7002.bin")), snapshot({{"01860", 12}}));
    EXPECT_EQ(contents(snapshots + QStringLiteral("7005.bin")), snapshot({{"04930", 3}}));
    EXPECT_EQ(QDir(snapshots).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{".hent-Ef34Gh", "7001.bin", "7002.bin", "7005.bin", QStringLiteral("_%1.bin").arg(kept)}));
    EXPECT_EQ(QDir(running).entryList(QDir::Files | QDir::Hidden, QDir::Name), (QStringList{".laas", "7001.bin"}));
}

} // namespace
