/*
 * Decides whether uploads of a kind left anything to settle, and settles it either on a connection
 * opened for the purpose or on the download's own connection. The caller's factory supplies the
 * settlement when one is given. Otherwise the plain UploadSettlement for the local database and
 * the database settings' name is used.
 */
#include "exchange/upload/LeftUploads.h"

#include "core/VakError.h"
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

QString DownloadWaitsText() {
    return QStringLiteral(
        "Den centrale database er endnu ikke færdig med at gemme en tidligere upload, hvis resultat ikke kendes. "
        "Intet er hentet. Vent et øjeblik, og prøv så igen: programmet gør den tidligere upload færdig først, så "
        "intet bliver hentet eller sendt to gange.");
}

bool SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement) {
    if (!UploadsLeft(dataModule.LocalDatabase, kind))
        return true;
    // Noted before connecting, so that only a connection opened here is closed, both when the
    // settlement ends and when it throws.
    const bool openedHere = !dataModule.mySQLDatabase1.isConnected();
    if (!ConnectWebDatabase(dataModule, true, true, wfUpload, true))
        return false;
    try {
        settlementOf(dataModule, kind, settlement, dataModule.mySQLDatabase1.connection())->run();
    } catch (...) {
        // The connection opened here is closed before the error is passed on.
        if (openedHere)
            dataModule.mySQLDatabase1.close();
        throw;
    }
    if (openedHere)
        dataModule.mySQLDatabase1.close();
    return true;
}

void SettleBeforeDownload(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement) {
    // When the download has no connection, nothing is settled here and the download goes on.
    if (!UploadsLeft(dataModule.LocalDatabase, kind) || !dataModule.mySQLDatabase1.isConnected())
        return;
    const std::unique_ptr<UploadSettlement> settling =
        settlementOf(dataModule, kind, settlement, dataModule.mySQLDatabase1.connection());
    // Run with Busy::Leave; a record it leaves unsettled is caught just below, before the download
    // changes anything.
    settling->run(UploadSettlement::Busy::Leave);
    // Merged now, the rows that record names would be doubled once it is settled.
    if (settling->leftUnsettled())
        throw EVakError(DownloadWaitsText());
}
