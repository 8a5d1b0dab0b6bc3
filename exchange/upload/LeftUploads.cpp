#include "exchange/upload/LeftUploads.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/server/WebDatabase.h"
#include "exchange/upload/UploadPending.h"
#include "exchange/upload/UploadSettlement.h"

bool UploadsLeft(vak::Database& local, UploadKind kind) {
    return UploadRecord::anySaved(local, kind) || UploadPending::any(local, kind);
}

namespace {

std::unique_ptr<UploadSettlement> settlementOf(TVakDataModule& dataModule, UploadKind kind,
                                               const UploadSettlementFactory& settlement,
                                               vak::RemoteConnection& connection) {
    if (settlement)
        return settlement(connection);
    return std::make_unique<UploadSettlement>(dataModule.LocalDatabase, connection, kind,
                                              dataModule.DatabaseSettings.Name());
}

} // namespace

void SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement) {
    if (!UploadsLeft(dataModule.LocalDatabase, kind))
        return;
    const bool openedHere = !dataModule.mySQLDatabase1.isConnected();
    if (!ConnectWebDatabase(dataModule, true, true, wfUpload, true))
        return;
    try {
        settlementOf(dataModule, kind, settlement, dataModule.mySQLDatabase1.connection())->run();
    } catch (...) {
        if (openedHere)
            dataModule.mySQLDatabase1.close();
        throw;
    }
    if (openedHere)
        dataModule.mySQLDatabase1.close();
}

void SettleBeforeDownload(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement) {
    if (!UploadsLeft(dataModule.LocalDatabase, kind) || !dataModule.mySQLDatabase1.isConnected())
        return;
    settlementOf(dataModule, kind, settlement, dataModule.mySQLDatabase1.connection())
        ->run(UploadSettlement::Busy::Leave);
}
