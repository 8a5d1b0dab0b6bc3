/*
 * Lists every file below the installation folder, with the database's data and system files each
 * replaced by the tables their catalogue names, and then runs an upgrade statement on each listed
 * table while reporting progress through the callback. ListFiles opens the database the first time
 * it meets one of the two database files. Run's catalogue lookups and statements therefore reach
 * an open database whenever there is a table to upgrade.
 */
#include "upgrader/TablePass.h"

#include "platform/db/Catalogue.h"
#include "platform/db/Database.h"
#include "platform/db/SqlTokenizer.h"
#include "platform/util/FileUtilsU.h"
#include "upgrader/InstallationFiles.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

namespace {

// Both paths are made absolute and cleaned before they are compared, so "inst/./Data/x" and
// "inst/Data/x" match; the final comparison is case-sensitive string equality.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

TablePass::TablePass(Database& database, const QString& folder) : m_database(database), m_folder(folder) {}

QList<ListedFile> TablePass::ListFiles() {
    const QString dataFile = JoinPath(DataFolderPath(m_folder), Database::DataFileName);
    const QString systemFile = JoinPath(SystemFolderPath(m_folder), Database::SystemFileName);
    const QList<FoundFile> found = FindFiles(m_folder, QStringLiteral("*"), true);

    QList<ListedFile> listed;
    for (const FoundFile& file : found) {
        // The database's own files are never listed themselves; in their place come the tables of
        // the matching location.
        const bool isData = samePath(file.path, dataFile);
        const bool isSystem = samePath(file.path, systemFile);
        if (!isData && !isSystem) {
            listed.append({file.path});
            continue;
        }
        // The database is opened only once, on the first database file found, and both folders are
        // passed so either catalogue can be read.
        if (!m_database.isOpen())
            m_database.open(DataFolderPath(m_folder), SystemFolderPath(m_folder));
        const QString tableFolder = isData ? DataFolderPath(m_folder) : SystemFolderPath(m_folder);
        // Each table becomes "<folder>/<TABLE>.dat" marked as a table, which is the form Run
        // checks for; tables follow catalogue order.
        for (const QString& table :
             m_database.catalogue().match(QStringLiteral("*"), isData ? DbLocation::Data : DbLocation::System))
            listed.append({JoinPath(tableFolder, table + QStringLiteral(".dat")), true});
    }
    return listed;
}

bool TablePass::Run(const TUpgradeProgress& callback) {
    const QList<ListedFile> files = ListFiles();
    for (int i = 0; i < files.size(); ++i) {
        const ListedFile& file = files.at(i);
        const QFileInfo info(file.path);
        // Names containing "UNINS" in any case are skipped before the table check.
        if (info.fileName().toUpper().contains(QLatin1String("UNINS")))
            continue;
        // Plain files still count in the progress total and position, so the bar advances past
        // them even though nothing is done.
        if (!file.isTable || info.suffix().toUpper() != QLatin1String("DAT"))
            continue;
        const QString table = SqlTokenizer::quoteName(file.path);
        if (callback)
            callback(QStringLiteral("Opgraderer ") + info.fileName() + QStringLiteral(" (version: ") +
                         QString::number(m_database.catalogue().formatVersion(file.path)) + QLatin1Char(')'),
                     int(files.size()), i, 1, upPlain, false);
        // A failed upgrade gets one repair with its indexes rebuilt and a second upgrade; an
        // exception from either leaves Run at once, without the closing progress line.
        try {
            m_database.exec(QStringLiteral("UPGRADE TABLE ") + table);
        } catch (const std::exception&) {
            m_database.exec(QStringLiteral("REPAIR TABLE ") + table + QStringLiteral(" FORCEINDEXREBUILD"));
            m_database.exec(QStringLiteral("UPGRADE TABLE ") + table);
        }
    }
    // The closing line reports position equal to total, filling the bar.
    if (callback)
        callback(QStringLiteral("       Tabelopgradering udført."), int(files.size()), int(files.size()), 1, upPlain,
                 false);
    return true;
}

} // namespace vak
