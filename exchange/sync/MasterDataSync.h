#pragma once
// The synchronisation of the local master data from the central observation database: localities with
// their types, groups, group links, group types and municipality links; observers; species and the four
// code tables; locality groups. Each routine connects by itself, reports through the callback (which
// may be empty) and raises the errors of the server and the local database. Every local table is
// rewritten as a whole or, when its refill fails, left as it was.
#include "exchange/sync/SyncProgress.h"

class TVakDataModule;

// Localities, locality types, groups, group links, group types and municipality links; then the
// locality memory table and its file are built anew.
void UpdateLocalities(TVakDataModule& dataModule, const TSyncProgressEvent& progress);

// The observers (server ids above 1). Works without a registered owner.
void UpdateObservers(TVakDataModule& dataModule, const TSyncProgressEvent& progress);

// The species (merged: see SpeciesSync.cpp) and the code tables ADF, ALDER, DRAGT and METODE.
// sixLetterShortcuts / shortShortcuts: take the server's shortcut1 / shortcut2 as the shortcut.
void UpdateSpeciesAndCodes(TVakDataModule& dataModule, bool sixLetterShortcuts, bool shortShortcuts,
                           const TSyncProgressEvent& progress);

// Locality groups, group links and group types (the memory table stays as it is).
void UpdateLocalityGroups(TVakDataModule& dataModule, const TSyncProgressEvent& progress);

// Builds the locality memory table and its file anew from the local tables.
void RebuildLocalityMemTable(TVakDataModule& dataModule);
