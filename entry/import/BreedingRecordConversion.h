#pragma once
// Moves breeding numbers kept inside observations (YNGLEMIN, YNGLEMAX with a breeding code) into
// breeding records of the same named database, and cleans the observations.
#include <QString>
#include <QStringList>

class TVakDataModule;

// Works on the observation table of the named database `name`, or on every observation table when
// `name` is empty, in the database the program has open. Returns the lines for the rows that could not
// be converted (empty when every row was), for the user to treat by hand. A table that cannot be read
// ends the routine with the engine's error.
QStringList TransferBreedingPairs(TVakDataModule& dataModule, const QString& name);
