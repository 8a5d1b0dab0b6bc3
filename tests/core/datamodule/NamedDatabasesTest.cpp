// Named databases: creation, renaming, deletion and the names that are refused.
#include "core/VakError.h"
#include "platform/db/Catalogue.h"
#include "platform/settings/IniFile.h"
#include "tests/core/SetupFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>
#include <unistd.h>

using setuptest::Installation;

namespace {

// Each named database is these five tables, each suffixed with an underscore and the database's
// name.
const QStringList kWords = {QStringLiteral("TURDATA"), QStringLiteral("FUGLEDATA"), QStringLiteral("DATAENTRY"),
                            QStringLiteral("YNGLEDATA"), QStringLiteral("YNGLEPAR")};

// How many of a database's five tables exist.
int tablesOf(const Installation& inst, const QString& name) {
    // Counts 0 to 5, so a test can tell a complete database from a partly created or partly
    // renamed one.
    int count = 0;
    for (const QString& word : kWords)
        count += inst.tableExists(word + QLatin1Char('_') + name) ? 1 : 0;
    return count;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty; the tests compare byte for byte to prove the
    // settings file was not rewritten.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The message of the error the call raises; empty when it raises none.
template <class F> QString errorOf(F&& call) {
    // Only std::exception is caught; any other exception type passes through and fails the test.
    try {
        call();
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    }
    return {};
}

// The one message every refused name gives, whatever the operation.
const QString kInvalid = QStringLiteral("Der er benyttet ugyldige tegn i database-navnet!");

} // namespace

TEST(NamedDatabases, CreateMakesTheFiveTablesAndActivatesThem) {
    Installation inst;
    // The spy is made before the call so the caption change that CreateDatabase emits is caught.
    QSignalSpy captions(&inst.dm(), &TVakDataModule::mainCaptionChanged);
    inst.dm().CreateDatabase(QStringLiteral("Felt"));

    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 5);
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Felt"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")), QStringLiteral("Felt"));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Felt")), QStringLiteral("31307"));
    // The shared tables are pointed at the new names, with the prefixes in lower case and the
    // database name as given.
    EXPECT_EQ(inst.dm().tblFugleData->tableName(), QStringLiteral("fugledata_Felt"));
    EXPECT_EQ(inst.dm().QuotedTableName(1), QStringLiteral("\"turdata_Felt\""));
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.last().at(0).toString(), QStringLiteral("Vaktavlen 3       -      Aktiv database: Felt"));

    // The new tables take rows with their defaults.
    inst.exec(QStringLiteral("INSERT INTO \"FUGLEDATA_Felt\" (TURID, ARTNR, ANTAL, USERID) VALUES (1, '01234', 2, 7)"));
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT FUGLWEB_ID FROM \"FUGLEDATA_Felt\"")).toInt(), -1);
    // Observations are counted per database: the new row in Felt is not seen in Data.
    EXPECT_EQ(inst.dm().CountObservations(QStringLiteral("Felt")), 1);
    EXPECT_EQ(inst.dm().CountObservations(QStringLiteral("Data")), 0);
}

TEST(NamedDatabases, CreateReopensTheTablesThatWereOpen) {
    Installation inst;
    inst.dm().tblTurData->open();
    inst.dm().tblFugleData->open();
    inst.dm().CreateDatabase(QStringLiteral("Felt"));
    // Both tables opened before the call are open again afterwards, now on Felt's tables.
    EXPECT_TRUE(inst.dm().tblTurData->isActive());
    EXPECT_TRUE(inst.dm().tblYnglepar->isActive());
    EXPECT_EQ(inst.dm().tblTurData->tableName(), QStringLiteral("turdata_Felt"));
}

TEST(NamedDatabases, CreatingAnExistingDatabaseChangesNothing) {
    Installation inst;
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Default database"));
    inst.dm().tblTurData->open();
    const QByteArray before = fileBytes(inst.iniFile());

    // Table names compare without regard to letter case.
    EXPECT_EQ(errorOf([&] { inst.dm().CreateDatabase(QStringLiteral("DATA")); }),
              QStringLiteral("Databasen findes i forvejen!"));
    // The refusal leaves the settings file byte for byte as it was and keeps the active database.
    EXPECT_EQ(fileBytes(inst.iniFile()), before);
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));
    // The refusal comes after the shared tables have been closed, and they are not reopened.
    EXPECT_FALSE(inst.dm().tblTurData->isActive());
}

TEST(NamedDatabases, AFailingStatementLeavesNoPartOfTheDatabase) {
    Installation inst;
    // A stray table of the same name lacks the columns the breeding-record indexes need.
    inst.exec(QStringLiteral("CREATE TABLE \"YNGLEDATA_Halv\" (\"x\" INTEGER)"));
    EXPECT_FALSE(errorOf([&] { inst.dm().CreateDatabase(QStringLiteral("Halv")); }).isEmpty());
    // Only the stray table remains: the tables the call had already created are gone, and the
    // active name is unchanged.
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Halv")), 1);
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));
}

TEST(NamedDatabases, RenamingToTheActiveNameIsRefused) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Marken"));
    const QByteArray before = fileBytes(inst.iniFile());
    const QString used = QStringLiteral("Databasenavnet er brugt i forvejen!");

    // Renaming Felt to the active database's name is refused.
    EXPECT_EQ(errorOf([&] { inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Data"), {}); }), used);
    // Changing only the description of the active database: its old and new names are the active name.
    EXPECT_EQ(errorOf([&] {
                  inst.dm().RenameDatabase(QStringLiteral("Data"), QStringLiteral("Data"), QStringLiteral("Ny"));
              }),
              used);
    // Neither refusal writes the settings file or touches Felt's tables.
    EXPECT_EQ(fileBytes(inst.iniFile()), before);
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 5);
}

TEST(NamedDatabases, RenamingToAnExistingDatabaseIsRefused) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    inst.dm().CreateDatabaseTables(QStringLiteral("Mark"));
    EXPECT_EQ(errorOf([&] { inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Mark"), {}); }),
              QStringLiteral("Databasenavnet er brugt i forvejen!"));
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 5);
}

TEST(NamedDatabases, ChangingOnlyTheDescriptionOfAnotherDatabaseRenamesNothing) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    // Erasing the version section first lets the test see that the full dictionary pass wrote it
    // back.
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Gammel"));
    vak::IniFile(inst.iniFile()).EraseSection(QStringLiteral("DATABSEVERSION"));
    // Same old and new name, and Felt is not active: only the description changes.
    inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Felt"), QStringLiteral("Ny tekst"));

    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt")), QStringLiteral("Ny tekst"));
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 5);
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));
    // The full dictionary pass ran: it stamps the active database with this version.
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Data")), QStringLiteral("31307"));
}

TEST(NamedDatabases, RenameMovesTablesAndSettings) {
    Installation inst;
    inst.dm().CreateDatabase(QStringLiteral("Felt"));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Gammel"));
    inst.exec(QStringLiteral("INSERT INTO \"TURDATA_Felt\" (OBSER_KODE, DATO, LOKNR, OBSERID) "
                             "VALUES ('ABC', '2024-05-01', 3, 7)"));
    // Felt is made inactive first, so this rename is not the active-database case.
    inst.dm().SelectActiveDatabase(QStringLiteral("Data"));

    inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Mark"), QStringLiteral("Ny"));
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 0);
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Mark")), 5);
    // The row inserted into Felt is found in Mark, so tables are renamed with their data, not
    // recreated.
    EXPECT_EQ(inst.scalar(QStringLiteral("SELECT COUNT(*) FROM \"TURDATA_Mark\"")).toInt(), 1);
    // The DATABASE key moves to the new name and takes the new description.
    EXPECT_EQ(inst.settingKeys(QStringLiteral("DATABASE")),
              (QStringList{QStringLiteral("Data"), QStringLiteral("Mark")}));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Mark")), QStringLiteral("Ny"));
    // The version key of the old name is removed and one is written for the new name.
    EXPECT_FALSE(inst.settingKeys(QStringLiteral("DATABSEVERSION")).contains(QStringLiteral("Felt")));
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABSEVERSION"), QStringLiteral("Mark")), QStringLiteral("31307"));
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));
}

TEST(NamedDatabases, RenamingTheActiveDatabaseFollowsIt) {
    Installation inst;
    inst.dm().CreateDatabase(QStringLiteral("Felt"));
    inst.dm().tblTurData->open();
    QSignalSpy captions(&inst.dm(), &TVakDataModule::mainCaptionChanged);

    // An empty description is passed; only the name and the active state are checked.
    inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Mark"), QString());
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Mark"));
    EXPECT_EQ(inst.dm().QuotedTableName(2), QStringLiteral("\"fugledata_Mark\""));
    EXPECT_EQ(inst.readSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME")), QStringLiteral("Mark"));
    // Exactly one caption change is emitted for the rename.
    ASSERT_EQ(captions.size(), 1);
    EXPECT_TRUE(captions.first().at(0).toString().endsWith(QStringLiteral("Aktiv database: Mark")));
    // The shared tables open on the renamed tables.
    EXPECT_FALSE(inst.dm().tblTurData->isActive());
    EXPECT_EQ(inst.dm().tblTurData->tableName(), QStringLiteral("turdata_Mark"));
    // Opening both afterwards must not throw, which shows the renamed tables are usable.
    inst.dm().tblTurData->open();
    inst.dm().tblYnglepar->open();
}

TEST(NamedDatabases, ARenameThatFailsHalfwayRenamesNothing) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    // Dropping one of Felt's tables makes the rename fail after some tables may already have been
    // moved.
    inst.exec(QStringLiteral("DROP TABLE \"YNGLEPAR_Felt\""));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Gammel"));

    EXPECT_FALSE(
        errorOf([&] { inst.dm().RenameDatabase(QStringLiteral("Felt"), QStringLiteral("Mark"), {}); }).isEmpty());
    // The four remaining Felt tables keep their names and no Mark table exists: the tables already
    // moved are moved back.
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 4);
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Mark")), 0);
    // The DATABASE keys are unchanged: Felt keeps its key and no Mark key is added.
    EXPECT_EQ(inst.settingKeys(QStringLiteral("DATABASE")),
              (QStringList{QStringLiteral("Data"), QStringLiteral("Felt")}));
}

TEST(NamedDatabases, NamesThatCouldEscapeOrBreakAreRefused) {
    // New names get the strict check; names already in the settings (an older version refused only
    // "/") are refused for deleting and renaming only when they could name another folder.
    const struct {
        const char* label;
        QString name;
        // true where IsStoredDatabaseName refuses the name, so deleting it or renaming from it
        // must also fail.
        bool storedRefused;
    } cases[] = {
        {"slash", QStringLiteral("Felt/Mark"), true},
        {"backslash", QStringLiteral("Felt\\Mark"), true},
        {"parent folder", QStringLiteral(".."), true},
        {"parent inside", QStringLiteral("a..b"), false},
        {"double quote", QStringLiteral("Felt\"; DROP TABLE x; --"), false},
        {"single quote", QStringLiteral("Ole's"), false},
        {"equals", QStringLiteral("a=b"), false},
        {"open bracket", QStringLiteral("[SYSTEM"), false},
        {"close bracket", QStringLiteral("Felt]"), false},
        {"tab", QStringLiteral("Felt\tMark"), true},
        {"line break", QStringLiteral("Felt\nMark"), true},
        {"leading blank", QStringLiteral(" Felt"), true},
        {"trailing blank", QStringLiteral("Felt "), true},
        {"blank only", QStringLiteral("   "), true},
    };
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    // Snapshots taken before any call; every refused operation in the loop must leave both
    // unchanged.
    const QStringList tablesBefore = inst.dm().LocalDatabase.catalogue().match(QStringLiteral("*"));
    const QByteArray iniBefore = fileBytes(inst.iniFile());
    for (const auto& c : cases) {
        EXPECT_FALSE(IsValidDatabaseName(c.name)) << c.label;
        // Each name is refused as a new name, both by CreateDatabase and as the target of a
        // rename.
        EXPECT_EQ(errorOf([&] { inst.dm().CreateDatabase(c.name); }), kInvalid) << c.label;
        EXPECT_EQ(errorOf([&] { inst.dm().RenameDatabase(QStringLiteral("Felt"), c.name, {}); }), kInvalid) << c.label;
        // The stored check is looser: names with quotes, brackets, "=" or ".." inside a longer
        // name pass it, while separators, "..", control characters and outer blanks do not.
        EXPECT_EQ(IsStoredDatabaseName(c.name), !c.storedRefused) << c.label;
        if (c.storedRefused) {
            // These calls run only for names the stored check refuses; the others are not deleted
            // or renamed here.
            EXPECT_EQ(errorOf([&] { inst.dm().DeleteDatabase(c.name); }), kInvalid) << c.label;
            EXPECT_EQ(errorOf([&] { inst.dm().RenameDatabase(c.name, QStringLiteral("Mark"), {}); }), kInvalid)
                << c.label;
        }
    }
    EXPECT_EQ(inst.dm().LocalDatabase.catalogue().match(QStringLiteral("*")), tablesBefore);
    EXPECT_EQ(fileBytes(inst.iniFile()), iniBefore);
    // The Data folder still exists after the attempts to delete names such as "..".
    EXPECT_TRUE(QFileInfo::exists(inst.file(QStringLiteral("Data"))));

    // Accepted: blanks inside a name, letters outside ASCII with a hyphen, and a single dot
    // inside.
    for (const QString& fine : {QStringLiteral("Felt 2024"), QStringLiteral("Ærø-Sø"), QStringLiteral("a.b")})
        EXPECT_TRUE(IsValidDatabaseName(fine)) << fine.toStdString();
}

TEST(NamedDatabases, DeleteDropsTablesFolderAndKey) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Data"), QStringLiteral("Default database"));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Marken"));
    // A nested folder with a file inside, so the delete has to remove a folder that is not empty.
    QDir().mkpath(inst.file(QStringLiteral("Data/Felt/sub")));
    // Opening for writing creates the empty file; the temporary QFile closes it at the end of the
    // statement.
    QFile(inst.file(QStringLiteral("Data/Felt/sub/x.txt"))).open(QIODevice::WriteOnly);

    inst.dm().DeleteDatabase(QStringLiteral("Felt"));
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 0);
    // Deleting Felt leaves the default database's five tables in place.
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Data")), 5);
    EXPECT_FALSE(QFileInfo::exists(inst.file(QStringLiteral("Data/Felt"))));
    EXPECT_EQ(inst.settingKeys(QStringLiteral("DATABASE")), QStringList{QStringLiteral("Data")});
}

TEST(NamedDatabases, AFolderThatCannotBeDeletedKeepsTheSetting) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    inst.writeSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt"), QStringLiteral("Marken"));
    const QString locked = inst.file(QStringLiteral("Data/Felt/x.txt"));
    QDir().mkpath(inst.file(QStringLiteral("Data/Felt")));
    QFile(locked).open(QIODevice::WriteOnly);
    // An immutable file stops even the superuser; others are stopped by a folder without write access.
    const bool root = geteuid() == 0;
    if (root && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}) != 0)
        GTEST_SKIP() << "no way to make a file undeletable here";
    if (!root)
        QFile::setPermissions(inst.file(QStringLiteral("Data/Felt")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const QString error = errorOf([&] { inst.dm().DeleteDatabase(QStringLiteral("Felt")); });
    // The lock is lifted before the checks so the folder can be removed when the test ends,
    // whatever the outcome.
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    else
        QFile::setPermissions(inst.file(QStringLiteral("Data/Felt")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(error, QStringLiteral("Databasen kunne ikke slettes!"));
    // The tables are dropped even though removing the folder then fails, but the DATABASE key is
    // kept.
    EXPECT_EQ(tablesOf(inst, QStringLiteral("Felt")), 0);
    EXPECT_EQ(inst.readSetting(QStringLiteral("DATABASE"), QStringLiteral("Felt")), QStringLiteral("Marken"));
}

TEST(NamedDatabases, SelectReadsTheActiveNameFromTheSettings) {
    Installation inst;
    inst.dm().CreateDatabaseTables(QStringLiteral("Felt"));
    inst.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Felt"));
    // With no argument, the name is read from SYSTEM/DATABASE_NAME.
    inst.dm().SelectActiveDatabase();
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Felt"));
    EXPECT_EQ(inst.dm().tblYnglepar->tableName(), QStringLiteral("ynglepar_Felt"));

    // An empty stored name falls back to the default database, Data.
    inst.writeSetting(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QString());
    inst.dm().SelectActiveDatabase();
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));

    // A chosen name without tables or that could name another folder is refused; the active one stays.
    EXPECT_EQ(errorOf([&] { inst.dm().SelectActiveDatabase(QStringLiteral("a/b")); }), kInvalid);
    // A valid name without tables gets its own message, and in both cases the active database
    // stays Data.
    EXPECT_EQ(errorOf([&] { inst.dm().SelectActiveDatabase(QStringLiteral("Mark")); }),
              QStringLiteral("Databasen \"Mark\" kan ikke åbnes: dens tabeller findes ikke."));
    EXPECT_EQ(inst.dm().ActiveDatabaseName, QStringLiteral("Data"));
}
