#pragma once
// What uploads with an unknown outcome left, settled by the upload or download of its kind before it
// lists or selects anything, on that operation's own connection: a window that lists rows to send
// settles first (SettleLeftUploads), an upload engine when it starts, a download before it lists or
// merges (SettleBeforeDownload). The program's start settles nothing with the servers.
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

// When anything is left: connects with the owner's login (unless the observation database is
// connected already), settles it (see UploadSettlement) and closes the connection it opened. Raises
// as an upload would; false when the connection was refused without an error (the connect routine
// told the user).
bool SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement = {});

// Before a download of the kind lists or merges: settles what is left on the observation database the
// download has connected, so that the rows it replaces carry their web ids first. A record whose
// connection is still at work on the server stops the download before it changes anything: EVakError
// with DownloadWaitsText().
void SettleBeforeDownload(TVakDataModule& dataModule, UploadKind kind, const UploadSettlementFactory& settlement = {});

// Why a download stopped: an earlier upload is still being finished on the server.
QString DownloadWaitsText();
