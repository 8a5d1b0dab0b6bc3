/*
 * Helpers for the synchronisation: connecting, running server queries and refilling local tables
 * from server rows. ReopenAtEnd closes a table for the time of a refill and reopens it afterwards,
 * also when the refill throws.
 */
#include "exchange/SyncSupport.h"

#include "core/DataModuleU.h"
#include "exchange/WebDatabase.h"

namespace vak {

bool ConnectForSync(TVakDataModule& dataModule, bool checkLogin) {
    return ConnectWebDatabase(dataModule, checkLogin, true, wfSynchronisation, true);
}

vak::RemoteResult ServerRows(TVakDataModule& dataModule, const QString& sql) {
    return dataModule.mySQLDatabase1.connection().query(sql);
}

void PingServer(TVakDataModule& dataModule) {
    dataModule.mySQLDatabase1.connection().ping();
}

void CopyTable(TVakDataModule& dataModule, const TableCopy& copy) {
    CopyRows(dataModule, copy, ServerRows(dataModule, copy.serverSql));
}

// The refill is committed only after every row has been mapped and appended; an exception from map
// or afterRow skips the commit. beforeRows receives the total before any row is appended, and
// afterRow sees each row after its values are appended.
void CopyRows(TVakDataModule& dataModule, const TableCopy& copy, const vak::RemoteResult& rows) {
    LocalTableRefill refill(dataModule, copy.table);
    if (copy.beforeRows)
        copy.beforeRows(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i) {
        const ServerRow row(rows, i);
        const QVariantMap values = copy.map(row);
        refill.append(values);
        if (copy.afterRow)
            copy.afterRow(row, values);
    }
    refill.commit();
}

ReopenAtEnd::ReopenAtEnd(vak::LocalTable* table) : m_table(table) {
    m_table->close();
}

void ReopenAtEnd::finish() {
    // Set before reopening, so that when close or open throws here, the destructor does not try
    // again.
    m_finished = true;
    m_table->close();
    m_table->open();
}

ReopenAtEnd::~ReopenAtEnd() {
    if (m_finished)
        return;
    try {
        m_table->close();
        m_table->open();
    } catch (...) {
        // The error that ended the refill is the one to report; the table opens at its next use.
    }
}

} // namespace vak
