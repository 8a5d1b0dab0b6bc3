// The dictionary upgrade pass and the open-time repairs.
#include "core/DataDictU.h"
#include "core/DataModuleU.h"

void TVakDataModule::UpgradeFromDictionary() {}

void TVakDataModule::UpgradeTableFromDictionary(const TDictionaryTable&, bool) {}

// Always sets storedNumber to 0 and returns false, so callers see the stored version as not
// current.
bool TVakDataModule::IsDatabaseVersionCurrent(int& storedNumber) const {
    storedNumber = 0;
    return false;
}

void TVakDataModule::OnBeforeTableOpen(vak::DataSet&) {}

void TVakDataModule::AddEditTimeColumn(const QString&) {}
