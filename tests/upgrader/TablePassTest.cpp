// The table pass over everything below the installation folder.
#include "upgrader/TablePass.h"
#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "tests/upgrader/OldInstallation.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace upgradetest;

namespace {

// Writes one byte so the file exists with content. A failed open ends only this helper, because
// ASSERT in a void function returns from that function, and the test is still marked failed.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// The database is closed before the pass is built, yet the last check expects it open, so by the
// end of listing it must be open again.
TEST(TablePass, ListsFilesWithTheDatabaseFilesAsTheirTables) {
    OldInstallation installation;
    installation.addOwnerTable();
    installation.addOldSpeciesTable();
    installation.db().close();
    installation.setIni(QStringLiteral("SYSTEM"), QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    touch(installation.file(QStringLiteral("notes.txt")));
    QDir(installation.folder()).mkpath(QStringLiteral("Excel"));
    touch(installation.file(QStringLiteral("Excel/skabelon.xlsx")));

    vak::TablePass pass(installation.db(), installation.folder());
    QStringList files;
    QStringList tables;
    // Each path is made relative to the installation folder and both lists are sorted, so the
    // checks do not depend on the order ListFiles returns.
    for (const vak::ListedFile& file : pass.ListFiles())
        (file.isTable ? tables : files) << QDir(installation.folder()).relativeFilePath(file.path);
    files.sort();
    tables.sort();
    // The workbook inside Excel shows that subfolders are listed too. The settings file and
    // Vaktavle3 count as plain files, not tables.
    EXPECT_EQ(files, QStringList({QStringLiteral("Excel/skabelon.xlsx"), QStringLiteral("Vaktavle3"),
                                  QStringLiteral("Vaktavle3.ini"), QStringLiteral("notes.txt")}));
    // Only the two tables added above count as tables, each listed by the path of its database
    // file.
    EXPECT_EQ(tables, QStringList({QStringLiteral("Data/ARTDATA.dat"), QStringLiteral("System/SYSTEM.dat")}));
    EXPECT_TRUE(installation.db().isOpen());
}

// Each table gets one "Opgraderer" line with its file name and format version, in listing order.
// The UNINS000 table is skipped, and a closing line ends the run.
TEST(TablePass, UpgradesEveryTableButTheUninstallersAndReportsEach) {
    OldInstallation installation;
    installation.makeVersion303Layout();
    installation.exec(QStringLiteral("CREATE TABLE ") + installation.dataTable(QStringLiteral("UNINS000")) +
                      QStringLiteral(" (\"A\" INTEGER)"));
    touch(installation.file(QStringLiteral("notes.txt")));

    vak::TablePass pass(installation.db(), installation.folder());
    const QList<vak::ListedFile> listed = pass.ListFiles();
    QStringList expected;
    QList<int> positions;
    // The expected position is the table's index in the whole listing, plain files included. For
    // example, with notes.txt at index 0 and a table at index 1, that table reports position 1,
    // not 0.
    for (int i = 0; i < listed.size(); ++i) {
        const QString name = QFileInfo(listed.at(i).path).fileName();
        if (listed.at(i).isTable && name != QLatin1String("UNINS000.dat")) {
            expected << QStringLiteral("Opgraderer ") + name + QStringLiteral(" (version: 1)");
            positions << i;
        }
    }
    expected << QStringLiteral("       Tabelopgradering udført.");
    ASSERT_EQ(expected.size(), 10); // nine tables and the end

    QList<int> seenPositions;
    QStringList seen;
    // For every line, the closing one included, the kind stays 0 and the fourth argument stays 1.
    // The total is the length of the whole listing, not the number of tables.
    const bool finished = pass.Run([&](const QString& text, int total, int position, int constant, int kind, bool) {
        seen << text;
        EXPECT_EQ(kind, 0);
        EXPECT_EQ(constant, 1);
        EXPECT_EQ(total, listed.size());
        if (text.startsWith(QLatin1String("Opgraderer ")))
            seenPositions << position;
    });
    EXPECT_TRUE(finished);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenPositions, positions);
}

TEST(TablePass, EachTableShowsTheFormatOfItsOwnFile) {
    OldInstallation installation;
    installation.makeVersion303Layout();
    // The database is closed so that the sqlite3 command-line tool, which must be on the PATH, can
    // change the System file. The tool gets thirty seconds to finish.
    installation.db().close();
    // The System file claims an older storage format, which this engine cannot upgrade.
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"),
               {installation.file(QStringLiteral("System/system.db")), QStringLiteral("PRAGMA user_version=0")});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    vak::TablePass pass(installation.db(), installation.folder());
    QStringList seen;
    const auto report = [&](const QString& text, int, int, int, int, bool) { seen << text; };
    EXPECT_ANY_THROW(pass.Run(report)) << "a table of the older format cannot be upgraded";
    // The pass must report at least one table before it throws.
    ASSERT_FALSE(seen.isEmpty());
    const QStringList systemTables = installation.db().catalogue().match(QStringLiteral("*"), vak::DbLocation::System);
    bool older = false;
    for (const QString& line : seen) {
        // The second word of a line names the file. For example, "Opgraderer SYSTEM.dat (version:
        // 0)" gives "SYSTEM.dat", and chopping four characters leaves "SYSTEM".
        const QString table = line.section(QLatin1Char(' '), 1, 1).chopped(4);
        // The match ignores case, so a file name written in capitals still finds its catalogue
        // entry.
        const bool inSystem = systemTables.contains(table, Qt::CaseInsensitive);
        EXPECT_TRUE(line.endsWith(inSystem ? QStringLiteral(" (version: 0)") : QStringLiteral(" (version: 1)")))
            << line.toStdString();
        older = older || inSystem;
    }
    // At least one line must come from a System table; otherwise the version 0 expectation would
    // never have been checked.
    EXPECT_TRUE(older) << seen.join('\n').toStdString();
}
