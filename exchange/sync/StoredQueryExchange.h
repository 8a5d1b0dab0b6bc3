#pragma once
// The exchange of the shared stored queries with the central observation database, and of their report
// layouts with the update server.
#include "exchange/sync/SyncProgress.h"

class TVakDataModule;

// Replaces the local shared queries (QueryData rows not made by the user, with their QueryParam rows)
// by the server's that the owner's level admits, then fetches the report layouts from the update
// server into the System folder. The local rewrite happens as a whole or not at all.
void UpdateQueries(TVakDataModule& dataModule, const TSyncProgressEvent& progress);

// Replaces the server's shared queries by the local ones not made by the user: all of them
// (queryId 0) or the one with that local ID (replacing the server query of the same title). Runs in
// one server transaction; any error rolls back every change on the server and is raised again.
// False when the server refused the connection (its message has been shown).
bool UploadQueries(TVakDataModule& dataModule, int queryId, const TSyncProgressEvent& progress);

// Fetches every "*.frf" and then every "*.fr3" of the update server's report folder into the System
// folder, replacing local files of the same names.
void DownloadReportLayouts(TVakDataModule& dataModule, const TSyncProgressEvent& progress);
