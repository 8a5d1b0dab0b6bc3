#pragma once
// Merges trips with their observations (and breeding records) from a source result into the active
// local database: the server's joined result of a download, or a table read from an exported file.
// Each trip is found locally by its natural key and updated, added, or (overwrite) replaced; each
// observation and breeding record is found by its key and updated or added; the source's ids become
// the rows' web ids. The field checks and save rules are off (MergeMode) while it writes, except the
// species-number check.
//
// Trips and observations are one local transaction, breeding records a second one. A failure rolls
// back the transaction it happened in and leaves the local tables as they were before it.
#include "exchange/download/MergeProgressEvent.h"

class TVakDataModule;
namespace vak {
class DataSet;
}

// The source is read from its first row to its end; an empty source merges nothing (not even the
// breeding source). A failure is shown in an error box, everything is rolled back, and the merge
// ends with vak::SilentAbort. The breeding source, when given, is merged afterwards by
// MergeBreedingRecords.
void MergeTrips(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress, bool overWrite,
                vak::DataSet* breedingSource = nullptr);

// Breeding records with their trips' columns. A failure rolls back this merge only and raises
// EVakError with the row's date; trips and observations merged before stay.
void MergeBreedingRecords(TVakDataModule& dataModule, vak::DataSet& source, const TMergeProgressEvent& progress,
                          bool overWrite);
