#pragma once
// What uploads with an unknown outcome left, settled outside an upload that sends something: when an
// upload has nothing to send, and before a download merges.
#include "exchange/upload/UploadRecord.h"

#include <functional>
#include <memory>

class TVakDataModule;
class UploadSettlement;
namespace vak {
class Database;
class RemoteConnection;
} // namespace vak

// Whether uploads of the kind left a record, or rows an earlier version kept waiting (UploadPending).
bool UploadsLeft(vak::Database& local, UploadKind kind);

// The settlement of a kind on a connection, where it is more than the plain one (IBA counts carry files).
using UploadSettlementFactory = std::function<std::unique_ptr<UploadSettlement>(vak::RemoteConnection&)>;

// When anything is left: connects with the owner's login, settles it (see UploadSettlement) and
// closes the connection. Raises as an upload would.
void SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement = {});

// Before a download of the kind merges: settles what is left on the observation database the download
// has connected, so that the rows it replaces carry their web ids first. A record whose connection is
// still at work is left for later.
void SettleBeforeDownload(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement = {});
