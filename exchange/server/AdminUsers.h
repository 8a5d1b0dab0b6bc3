#pragma once
// The administrators: owner ids that may run the administrators' stored queries and push stored queries
// to the central server. The list is the setting SYSTEM/ADMINUSERIDS, ids separated by "," or ";".
#include <QList>

class TVakDataModule;

QList<int> AdminUserIds(const TVakDataModule& dataModule);

// The owner's user id is one of the administrators' ids.
bool IsAdminUser(TVakDataModule& dataModule);
