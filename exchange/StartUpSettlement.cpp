#include "exchange/StartUpSettlement.h"

#include "core/datamodule/DataModuleU.h"
#include "exchange/iba/IbaExchange.h"
#include "exchange/upload/LeftUploads.h"
#include "platform/remote/RemoteConnection.h"

namespace {

// A server out of reach holds the start up this long at most.
constexpr int StartConnectTimeoutSeconds = 5;

template <typename Work> void quietly(Work work) {
    try {
        work();
    } catch (const std::exception&) {
        // Settled by the next upload of the kind.
    }
}

} // namespace

void SettleUploadsAtStart(TVakDataModule& dataModule) {
    quietly([&] { SettleIbaSnapshotNames(dataModule); });
    bool any = false;
    for (const UploadKind kind : {UploadKind::Trips, UploadKind::Assessments, UploadKind::PointCounts,
                                  UploadKind::IbaCounts, UploadKind::IbaAssessments})
        quietly([&] { any = any || UploadsLeft(dataModule.LocalDatabase, kind); });
    // Without an owner nothing can log in (and nothing was uploaded under this one).
    if (!any || dataModule.GetUserId() <= 0)
        return;
    vak::RemoteConnection& connection = dataModule.mySQLDatabase1.connection();
    const vak::RemoteConnectOptions options = connection.options();
    vak::RemoteConnectOptions quick = options;
    quick.connectTimeoutSeconds = StartConnectTimeoutSeconds;
    connection.setOptions(quick);
    for (const UploadKind kind :
         {UploadKind::Trips, UploadKind::Assessments, UploadKind::PointCounts, UploadKind::IbaAssessments})
        quietly([&] { SettleLeftUploads(dataModule, kind); });
    quietly([&] { SettleIbaCountUploads(dataModule); });
    connection.setOptions(options);
    dataModule.mySQLDatabase1.close();
}
