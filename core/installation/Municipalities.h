#pragma once
// The municipalities the installation delivers in the KOMMUNE table: the point-count route editor
// offers them by county (KOMMUNE.AmtNr, the 14 counties numbered 15 to 80).
namespace vak {

class Database;

// Fills KOMMUNE with the municipalities when it holds no rows; returns how many rows were written.
int DeliverMunicipalities(Database& db);

} // namespace vak
