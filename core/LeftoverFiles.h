#pragma once
// What a killed run of the program left behind in the program folder.
#include <QString>

// Removes the new files of replacements a killed run never finished (SafeSaveFile's "<name>.new":
// the settings file, the log and the other files the program writes whole) in the program folder and
// its Data, System and Temp folders, and the one of the splash's debug file. The IBA snapshot folder
// has rules of its own (IbaCountSnapshot::SettleAllPending, once the database is open).
void RemoveLeftoverFiles(const QString& programFolder);
