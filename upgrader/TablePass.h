#pragma once
// The table pass: every table of the installation is brought to the database engine's current
// table format before any step runs.
#include "upgrader/Upgrade.h"

#include <QList>
#include <QString>

namespace vak {

class Database;

// One entry of the installation's listing: a file, or a table of its database named as its file
// ("<folder>/<TABLE>.dat").
struct ListedFile {
    QString path{};
    bool isTable = false;
};

class TablePass {
public:
    TablePass(Database& database, const QString& folder);

    // Every file below the folder, in the order the file system lists them, with the database's
    // two files each replaced by their tables. Opens the database when the installation has one.
    QList<ListedFile> ListFiles();

    // Upgrades each listed table (a table that fails is repaired with its indexes rebuilt and
    // upgraded once more; a second failure propagates); true when the pass finished.
    bool Run(const TUpgradeProgress& callback);

private:
    Database& m_database;
    QString m_folder;
};

} // namespace vak
