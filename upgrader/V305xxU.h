#pragma once
// The step for 3.0.3.72 to 3.1.0.03: species categories, the locality search index, breeding-record
// and breeding-pair tables per database with the breeding numbers moved out of the observations,
// and the unsuffixed tables of the old single database renamed to a named database.
#include "upgrader/Upgrade.h"

class TVer305xx : public TUpgrade {
public:
    TVer305xx(QObject* owner, bool last, vak::Database& database, int detectedVersion, const QString& folder);
    void Start(const TUpgradeProgress& callback) override;

    void AddIBAYnglTables();
    void AddYngleData();
    void AddYnglePar();
    void AddYngleMetode();
    void AddDatabaseTabel();

    void UpgradeArtdata();
    void UpgradeLokIndex();
    void ConvertYngleData();
    void RenameDefaultTables();

    // The part of an observation table's name after "FUGLEDATA" ("_Data"; empty for the bare table).
    static QString DatabaseSuffix(const QString& observationTable);

private:
    // Moves the breeding numbers of one observation table; false when a row could not be moved.
    bool convertTable(const QString& observationTable, bool& headerLogged);
};
