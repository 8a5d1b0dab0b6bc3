/*
 * Builds scratch program folders for tests and reads back what the program wrote there. The
 * constructor can create a full installation stamped with InstalledVersion. Every helper opens the
 * folder's settings file, log or database afresh on each call, so nothing is kept between calls
 * except the folder. dataModule gives a module running as the installed version with its database
 * closed, and connectedDataModule opens that module's local database. rows reads through a
 * Database connection of its own, apart from any data module.
 */
#include "tests/core/ProgramFolderFixture.h"

#include "core/installation/InstallationDatabase.h"
#include "platform/db/Database.h"
#include "platform/settings/IniFile.h"

namespace coretest {

ProgramFolder::ProgramFolder(bool install) {
    if (install)
        vak::InstallationDatabase(path(), InstalledVersion).create();
}

std::unique_ptr<TVakDataModule> ProgramFolder::dataModule() const {
    auto dm = std::make_unique<TVakDataModule>(programFile());
    // The display text has a zero-padded last part, while the number is the shared
    // InstalledVersionNumber constant.
    dm->ProgramVersion = QStringLiteral("3.1.3.07");
    dm->ProgramVersionNumber = InstalledVersionNumber;
    return dm;
}

std::unique_ptr<TVakDataModule> ProgramFolder::connectedDataModule() const {
    auto dm = dataModule();
    // Data and System are the two files in the folder that the local database is opened on; rows
    // uses the same pair.
    dm->LocalDatabase.open(file(QStringLiteral("Data")), file(QStringLiteral("System")));
    return dm;
}

QString ProgramFolder::readSetting(const QString& section, const QString& key, const QString& defaultValue) const {
    return vak::IniFile(file(QStringLiteral("Vaktavle3.ini"))).ReadString(section, key, defaultValue);
}

void ProgramFolder::writeSetting(const QString& section, const QString& key, const QString& value) const {
    vak::IniFile(file(QStringLiteral("Vaktavle3.ini"))).WriteString(section, key, value);
}

QStringList ProgramFolder::logTexts(const QString& event) const {
    QStringList texts;
    // The event name is the log's INI section: keys are dropped and only the values are kept, in
    // the order ReadSectionValues returns them.
    for (const auto& [key, value] : vak::IniFile(file(QStringLiteral("Vaktavle3.log"))).ReadSectionValues(event))
        texts << value;
    return texts;
}

QStringList ProgramFolder::rows(const QString& sql) const {
    vak::Database db;
    db.open(file(QStringLiteral("Data")), file(QStringLiteral("System")));
    QStringList result;
    // Each call opens a fresh connection on the folder's files, separate from any data module's.
    for (const auto& r : db.query(sql).rows) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

} // namespace coretest
