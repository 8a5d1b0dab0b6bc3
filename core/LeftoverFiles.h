#pragma once
// What a killed run of the program left behind in the program folder.
#include <QString>

// Removes the new files of replacements a killed run never finished (SafeSaveFile's "*.new": the
// settings file, the log and the other files the program writes whole) in the program folder and its
// Data, System and Temp folders, and those of the splash's debug file; a new file that a running
// writer holds (another program on the folder) stays. The IBA snapshot folder has rules of its own
// (IbaCountSnapshot::SettleAllPending, once the database is open), and so does the local database's
// super-journal (removed when the database opens).
void RemoveLeftoverFiles(const QString& programFolder);
