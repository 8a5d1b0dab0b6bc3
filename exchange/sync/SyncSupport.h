#pragma once
// Pieces the synchronisation routines share: the connection with the synchronisation's checks, server
// rows, and the refill of a local table from a server table.
#include "exchange/sync/LocalTableRefill.h"
#include "exchange/sync/SyncProgress.h"
#include "platform/remote/RemoteResult.h"

#include <functional>

class TVakDataModule;

namespace vak {

class LocalTable;

// ConnectWebDatabase for the synchronisation (version check, feature "synchronisation", raising).
bool ConnectForSync(TVakDataModule& dataModule, bool checkLogin);
// Every row of a statement on the observation database.
vak::RemoteResult ServerRows(TVakDataModule& dataModule, const QString& sql);
// A protocol ping that keeps the observation-database connection alive.
void PingServer(TVakDataModule& dataModule);

// How a local column takes its value from the server column.
enum class ServerValue {
    AsIs,
    Text,               // VariantToText: the value as text, empty for null
    NameOrQuestionMark, // the value, or "?" when it is null or empty
};

// One local column and the server column (by name) it is filled from.
struct ColumnCopy {
    QString local;
    QString server;
    ServerValue form = ServerValue::AsIs;
};

// A local table rewritten from the rows of a server statement (see LocalTableRefill). The server
// columns are looked up once; a row's values are bound by position.
struct TableCopy {
    QString table;
    QString serverSql;
    QList<ColumnCopy> columns;
    std::function<void(int rowCount)> beforeRows;   // may be empty
    std::function<void(const ServerRow&)> afterRow; // may be empty
};
void CopyTable(TVakDataModule& dataModule, const TableCopy& copy);
// The same with rows already read.
void CopyRows(TVakDataModule& dataModule, const TableCopy& copy, const vak::RemoteResult& rows);

// Closes a shared table component for a refill and opens it again: by finish() on the normal path
// (its error reaches the caller), otherwise when the scope ends.
class ReopenAtEnd {
public:
    explicit ReopenAtEnd(vak::LocalTable* table);
    ~ReopenAtEnd();
    ReopenAtEnd(const ReopenAtEnd&) = delete;
    ReopenAtEnd& operator=(const ReopenAtEnd&) = delete;

    void finish();

private:
    vak::LocalTable* m_table;
    bool m_finished = false;
};

// The word in double quotes.
inline QString Quoted(const QString& word) {
    return QLatin1Char('"') + word + QLatin1Char('"');
}

} // namespace vak
