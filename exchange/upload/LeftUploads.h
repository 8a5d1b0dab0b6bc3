#pragma once
// What uploads with an unknown outcome left, settled outside an upload that sends something: when an
// upload has nothing to send, and when the program starts.
#include "exchange/upload/UploadRecord.h"

class TVakDataModule;
namespace vak {
class Database;
}

// Whether uploads of the kind left a record or rows waiting to be sent again.
bool UploadsLeft(vak::Database& local, UploadKind kind);

// When anything is left: connects with the owner's login, settles it (see UploadSettlement) and
// closes the connection. Raises as an upload would. IBA counts have their own (they carry files).
void SettleLeftUploads(TVakDataModule& dataModule, UploadKind kind);
