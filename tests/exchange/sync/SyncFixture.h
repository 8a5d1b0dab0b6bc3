#pragma once
// A local installation with an owner and a central test database that knows the owner, allows the
// program's version and holds a small set of master data; the update server's FTP account in the
// settings. The common ground of the synchronisation and stored-query tests.
#include "exchange/sync/SyncProgress.h"
#include "tests/exchange/CentralTestDatabase.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace exchangetest {

class SyncFixture : public ::testing::Test {
protected:
    void SetUp() override;

    // Localities, their types and groups, species, code tables and observers on the server.
    void seedServerMasterData();
    // Removes every local row of the master tables the synchronisation writes.
    void emptyLocalMasterTables();
    // Every row of a local table as text, in the given order.
    QStringList localRows(const QString& table, const QString& orderBy);
    // The owner's membership of a user group on the server.
    void grantLevel(int group, int level);

    // A callback that records what the routines report.
    TSyncProgressEvent progress();
    QStringList m_log;     // kind 0
    QStringList m_status;  // kind 1, as "text@position"
    QList<int> m_maximums; // kind 2

    vaktest::ScriptedPrompts m_prompts;
    CentralTestDatabase m_server;
    LocalInstallation m_local;
};

// Master tables the synchronisation writes, with an order that lists their rows stably.
struct MasterTable {
    const char* table;
    const char* orderBy;
};
inline constexpr MasterTable MasterTables[] = {
    {"LOKALITETDATA", "LOKNR"}, {"LOKTYPE", "ID"},    {"LOKGRP", "id"},
    {"LOKGRPLINK", "id"},       {"LOKGRPTYPE", "id"}, {"LOKAL_KOMMUNE", "afdnr, kommune"},
    {"OBSERDATA", "OBSERID"},   {"ARTDATA", "ARTNR"}, {"ADF", "KODENR"},
    {"ALDER", "KODENR"},        {"DRAGT", "KODENR"},  {"METODE", "METODEID"}};

} // namespace exchangetest
