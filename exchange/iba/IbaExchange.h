#pragma once
// The IBA exchange: local IBA counts (with their birds and snapshot files) and IBA breeding-pair
// assessments go to the central observation database, and the server's counts and assessments of
// the owner's caretaker sites are listed and fetched. Every routine connects and logs in first
// (ConnectIbaDatabase); a refused connection returns false with nothing done (the connect routine
// told the user). The connections are closed again when a routine ends.
//
// Uploads: each count or assessment goes in an UploadTransaction of its own (the server's committed
// first); a count's snapshot file is put on the FTP server ("web/iba_bin") before the commit and
// renamed locally to the new server id with it. An error ends the upload with that count rolled back
// on both sides; what went before stays uploaded. An upload first finishes what an earlier one with
// an unknown outcome left (see UploadRecord), so no count or assessment is sent twice.
// Downloads: all local writes in one transaction; the fetched snapshot files come into place only
// once it has committed.
#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

class TIntlist;
class TVakDataModule;
namespace vak {
class DataSet;
class MemTable;
} // namespace vak

// Progress of the IBA exchange: a text, a kind and a number.
using TIbaProgressEvent = std::function<void(const QString& text, int kind, int number)>;

enum TIbaProgressKind : int {
    ipkItemDone = 0,         // one count or assessment done (the first bar steps)
    ipkObservationDone = 1,  // one observation done (the second bar steps)
    ipkItemCount = 2,        // number: the first bar's maximum
    ipkObservationCount = 3, // number: the second bar's maximum
    ipkStatus = 4,           // a status text alone
    ipkFinished = 5,         // the run is finished; the text is its closing message
};

// The local counts of the ids. A site the owner is not caretaker of stops the upload before anything
// is sent (an error box names the first such site); counts marked for deletion (negative webtid) are
// deleted on the server and locally. An upload first settles what an earlier one with an unknown
// outcome left, also when no id is given.
bool UploadIbaCounts(TVakDataModule& dataModule, const TIntlist& ids, const TIbaProgressEvent& progress);

// The server's counts at the owner's caretaker sites dated first..last, with the site's name
// ("navn"), copied with their structure into result when one is given. What count uploads with an
// unknown outcome left is settled first; one whose connection is still at work stops the search
// (EVakError with DownloadWaitsText()).
bool ListIbaCounts(TVakDataModule& dataModule, vak::MemTable* result, const QDate& first, const QDate& last);

// The server counts of the ids among the rows of list (as ListIbaCounts filled it), with their birds
// and snapshot files. A local copy of the same server count, or an uploaded local count of the same
// site and date, is replaced; for a count never uploaded of the same site and date the user is asked
// whether to replace it (No keeps both).
bool DownloadIbaCounts(TVakDataModule& dataModule, const TIntlist& ids, vak::DataSet& list,
                       const TIbaProgressEvent& progress);

// The local assessments of the ids; as UploadIbaCounts.
bool UploadIbaBreedingPairs(TVakDataModule& dataModule, TIntlist ids, const TIbaProgressEvent& progress);

// The server's assessments of the year at the owner's caretaker sites, with the site's name
// ("IbaLok") and the species name ("artnavn"), into result when one is given; settles first as
// ListIbaCounts does.
bool ListIbaBreedingPairs(TVakDataModule& dataModule, int year, vak::MemTable* result);

// The server assessments of the ids. A local copy of the same server row, or an uploaded local
// assessment with the same key, is replaced; for one never uploaded with the same key the user is
// asked (No keeps the local one and skips the server's).
bool DownloadIbaBreedingPairs(TVakDataModule& dataModule, const TIntlist& ids, const TIbaProgressEvent& progress);

// What IBA count uploads with an unknown outcome left, settled as at the start of an upload when
// anything is left (connecting with the owner's login); false when the connection was refused
// without an error.
bool SettleIbaCountUploads(TVakDataModule& dataModule);
// What uploads of IBA counts and of IBA assessments left, settled before the exchange window lists
// the local rows to send; false when the connection was refused without an error.
bool SettleIbaUploads(TVakDataModule& dataModule);
// Counts whose snapshot took its new name in an upload whose local commit never came get that
// upload's web id: the file is renamed only once the server has committed. Works locally only; true
// when a count got its web id.
bool SettleIbaSnapshotNames(TVakDataModule& dataModule);

// Sets fieldName of the row of the local table whose first field is id.
void UpdateLocalField(TVakDataModule& dataModule, const QString& tableName, int id, const QVariant& value,
                      const QString& fieldName);
// The name of the first field of a local table.
QString GetFirstFieldName(TVakDataModule& dataModule, const QString& tableName);
// Deletes the local count and its birds (in one transaction).
void DeleteLocalIbaCount(TVakDataModule& dataModule, int id);
// The data module's IBA tables (counts, their birds, assessments) read their rows again where they
// are open and not being edited, so that the lists show what an exchange wrote beneath them.
void RefreshIbaTables(TVakDataModule& dataModule);
