#pragma once
// A scratch installation of an older program version: our database format with the table layouts
// the older program left behind, its settings file and a program file carrying its version record.
#include "platform/db/Database.h"
#include "tests/support/TestSupport.h"
#include "upgrader/Upgrade.h"

#include <QList>
#include <QPair>
#include <QString>

namespace upgradetest {

// Writes a small program file whose version record holds the FileVersion (no record when empty).
void WriteProgramFile(const QString& path, const QString& fileVersion);

class OldInstallation {
public:
    explicit OldInstallation(const QString& programVersion = QStringLiteral("3.0.3.65"));

    QString folder() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.file(relative); }
    QString dataTable(const QString& table) const;   // quoted path of a Data table
    QString systemTable(const QString& table) const; // quoted path of a System table

    // The installation's database (opened on first use; the steps reopen it themselves).
    vak::Database& db();
    void exec(const QString& sql, const vak::Params& params = {});
    vak::TableDef tableDef(const QString& table);       // a Data table
    vak::TableDef systemTableDef(const QString& table); // a System table
    bool hasTable(const QString& table);                // a Data table
    QStringList dataTables(const QString& mask = QStringLiteral("*"));
    int rowCount(const QString& table);

    void setIni(const QString& section, const QString& key, const QString& value) const;
    QString ini(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    bool iniHas(const QString& section, const QString& key) const;

    // Older layouts.
    void addOwnerTable();                              // SYSTEM with a 30-character BY
    void addOldTripTable(const QString& table);        // without fulllist
    void addOldObservationTable(const QString& table); // without tid2, with OBS_STATUS
    void addOldDataEntryTable(const QString& table);
    void addOldSpeciesTable();                            // KATEGORI as text, no SUART, old indexes
    void addLocalityTable();                              // without the NSEARCH index
    void addOldBreedingRecordTable(const QString& table); // without YHEMMELIG

    // An installation of 3.0.3.x: the old single database (unsuffixed tables) and the named
    // database "Tur", the owner, species and locality tables.
    void makeVersion303Layout();
    // An installation of 3.1.0.x: breeding-record tables of two databases without YHEMMELIG.
    void makeVersion310Layout();

    // One trip and observations in a trip/observation table pair.
    void addTrip(const QString& tripTable, int turid, const QString& date, int loknr, const QString& observer);
    void addObservation(const QString& table, int obsnr, int turid, const QString& artnr, int antal, const QString& adf,
                        int yngleMin, int yngleMax);

private:
    vaktest::ScratchDir m_dir;
    vak::Database m_db;
};

// Records progress lines (text and kind).
class ProgressRecorder {
public:
    TUpgradeProgress callback();
    QList<QPair<QString, int>> lines;
    QStringList texts() const;
};

// Records the logs a step shows.
class LogRecorder {
public:
    TLogViewer viewer();
    QStringList shown;       // log file names, in order
    QStringList lastContent; // lines of the last log shown
};

} // namespace upgradetest
