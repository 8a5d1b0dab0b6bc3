#include "exchange/upload/LeftUploads.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/UploadPending.h"
#include "exchange/upload/UploadSettlement.h"

bool UploadsLeft(vak::Database& local, UploadKind kind) {
    return UploadRecord::anySaved(local, kind) || UploadPending::any(local, kind);
}

void SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement) {
    if (!UploadsLeft(dataModule.LocalDatabase, kind))
        return;
    const bool openedHere = !dataModule.mySQLDatabase1.isConnected();
    if (!ConnectWebDatabase(dataModule, true, true, wfUpload, true))
        return;
    try {
        vak::RemoteConnection& connection = dataModule.mySQLDatabase1.connection();
        if (settlement)
            settlement(connection)->run();
        else
            UploadSettlement(dataModule.LocalDatabase, connection, kind, dataModule.DatabaseSettings.Name()).run();
    } catch (...) {
        if (openedHere)
            dataModule.mySQLDatabase1.close();
        throw;
    }
    if (openedHere)
        dataModule.mySQLDatabase1.close();
}
