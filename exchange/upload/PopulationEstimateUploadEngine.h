#pragma once
// Carries breeding-pair assessments to the central observation database in one server and one local
// transaction: new ones are inserted (their server id written back), known ones updated with every
// value the editor changes, and those deleted locally (a negated web id) are deleted on the server and
// then locally. A row that a unique key of the server refuses is logged and keeps its local state; the
// others still go. Within one run a server row is matched to at most one local row, and a natural key
// never matches a row the run itself inserted. A run first settles what an earlier run with an unknown
// outcome left (see UploadSettlement): rows that reached the server then get their web ids and are not
// sent again, unless they changed since and are part of this selection: they go as updates of the
// server rows that run made. Rows a record of another server names wait for it (held()).
#include "exchange/upload/HeldUploads.h"
#include "exchange/upload/UploadProgress.h"
#include "exchange/upload/UploadRecord.h"
#include "platform/remote/RemoteParams.h"

#include <QSet>

class TVakDataModule;
namespace vak {
class DataSet;
class Field;
class RemoteConnection;
} // namespace vak

class PopulationEstimateUploadEngine {
public:
    enum class Outcome { Uploaded, NotConnected };

    PopulationEstimateUploadEngine(TVakDataModule& dataModule, UploadProgress progress = {});

    // The rows: every column of the active database's assessment table. Raises on failure, with both
    // transactions rolled back.
    Outcome run(vak::DataSet& rows);
    // Rows of the last run that wait for another server.
    const HeldUploads& held() const { return m_heldRows; }

private:
    // True when the row was sent (or was already on the server); false for a deletion and for a row a
    // unique key of the server refused, which is logged and left as it is.
    bool uploadRow(vak::DataSet& rows, UploadRecord& record);
    // The value of a field that must have one; a conversion error when it has none.
    QVariant required(vak::DataSet& rows, const char* field) const;

    TVakDataModule& m_dm;
    UploadProgress m_progress;
    vak::RemoteConnection* m_server = nullptr;
    QSet<qint64> m_claimed;
    UploadRows m_recovered;
    UploadRows m_held;
    HeldUploads m_heldRows;
};
