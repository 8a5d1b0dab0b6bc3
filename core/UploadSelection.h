#pragma once
// What the owner may upload: the active database's trips with their observations or breeding records
// in a period and ranges of locality and species numbers, and the trips' primary observers. Shared by
// the upload window and the export window.
#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class TIntlist;
class TVakDataModule;
namespace vak {
class LocalQuery;
}

// Progress of the local selection queries, in percent.
using TQueryProgressEvent = std::function<void(int percent)>;

// One display line per selected observation and breeding record. ObserverIds: the trips' observers
// to accept (null: all). A result set whose kind is not selected is made but not opened; an opened one
// is left on its first row. Closes the data module's trip and observation tables.
QStringList SelectUploadData(TVakDataModule& dataModule, int FirstLokNr, int LastLokNr, const QDate& FirstDate,
                             const QDate& LastDate, const QString& FirstArtNr, const QString& LastArtNr,
                             const TIntlist* ObserverIds, bool SkipUploaded, bool OwnerRowsOnly,
                             bool SelectObservations, bool SelectBreedingRecords, const TQueryProgressEvent& Progress,
                             std::unique_ptr<vak::LocalQuery>& ObservationResult,
                             std::unique_ptr<vak::LocalQuery>& BreedingResult);

// The active database's breeding-pair assessments with species and locality names (every column of
// the table, "artnavn" and "loknavn"); with SkipUploaded only those not uploaded or deleted locally.
std::unique_ptr<vak::LocalQuery> SelectUploadAssessments(TVakDataModule& dataModule, bool SkipUploaded);

// The localities among the numbers that the central database has closed (its LOKALITETER rows with
// vis = 1), asked through the query helper on the observation database.
QStringList ClosedLocalities(TVakDataModule& dataModule, const TIntlist& LokNumbers);

// One entry per distinct primary observer of the active database's trips: "<code> <first> <last>"
// with the observer id.
QList<QPair<QString, int>> ListUploadObservers(TVakDataModule& dataModule);
