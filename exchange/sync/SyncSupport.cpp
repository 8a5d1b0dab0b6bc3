/*
 * Connects for synchronisation, reads server rows and rewrites a local table from them. CopyTable
 * reads the rows of the statement and hands them to CopyRows. CopyRows finds each configured
 * column's server column, converts the value by its form and appends it to a LocalTableRefill,
 * which is committed once every row is in. ReopenAtEnd closes a table component when it is made
 * and opens it again either through finish() or from its destructor.
 */
#include "exchange/sync/SyncSupport.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"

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

void CopyRows(TVakDataModule& dataModule, const TableCopy& copy, const vak::RemoteResult& rows) {
    QStringList localColumns;
    for (const ColumnCopy& column : copy.columns)
        localColumns << column.local;
    LocalTableRefill refill(dataModule, copy.table, localColumns);
    if (copy.beforeRows)
        copy.beforeRows(rows.rowCount());
    // Server columns by position, looked up at the first row (an unknown one is an error then).
    QList<int> serverColumns;
    // One slot per column, reused for every row. Each of the three forms assigns its slot, so no
    // value from an earlier row is carried into the next append.
    QVariantList values(copy.columns.size());
    for (int i = 0; i < rows.rowCount(); ++i) {
        // The server columns are looked up only when there is a first row. An empty result
        // therefore never looks up a column and commits the refill with no rows appended.
        if (i == 0)
            for (const ColumnCopy& column : copy.columns)
                serverColumns << rows.columnIndex(column.server);
        const ServerRow row(rows, i);
        for (qsizetype c = 0; c < copy.columns.size(); ++c) {
            const QVariant& value = rows.row(i).at(serverColumns[c]);
            switch (copy.columns[c].form) {
            case ServerValue::AsIs:
                values[c] = value;
                break;
            case ServerValue::Text:
                values[c] = VariantToText(value);
                break;
            case ServerValue::NameOrQuestionMark:
                values[c] = NameOrQuestionMark(value);
                break;
            }
        }
        refill.append(values);
        if (copy.afterRow)
            copy.afterRow(row);
    }
    // Reached only after every row was appended; an exception from any row or callback leaves the
    // commit undone.
    refill.commit();
}

ReopenAtEnd::ReopenAtEnd(vak::LocalTable* table) : m_table(table) {
    m_table->close();
}

void ReopenAtEnd::finish() {
    // Set before the reopen, so an error from close or open here reaches the caller and the
    // destructor does not try again.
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
