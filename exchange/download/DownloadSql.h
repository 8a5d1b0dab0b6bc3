#pragma once
// What the downloads of observations and breeding-pair assessments send to the central database
// beside their fixed conditions: the rights probe, the WHERE fragment that the download window's
// choices and the owner's user levels make, its parameters, and the owner's caretaker localities.
#include "exchange/download/DownloadCriteria.h"

#include <QList>
#include <QString>

#include <memory>

class TUserLevels;
class TVakDataModule;
namespace vak {
class RemoteQuery;
}

// Connects to the observation database for a download (login and version gate), checks that the
// owner has an observer row there (EVakError otherwise) and reads the owner's user levels; null when
// the connection answered false.
std::unique_ptr<TUserLevels> StartDownload(TVakDataModule& dataModule);

// The WHERE fragment (empty when nothing restricts). It names the parameters OBSER and OBSER2 (the
// owner's user id) and AMT (the county group id). forObservations picks the observation table's
// secret-row filter, otherwise the breeding records' one.
QString BuildDownloadCriteria(TVakDataModule& dataModule, const TUserLevels& levels, const TDownloadCriteria& criteria,
                              bool forObservations);

// The locality numbers of the owner's caretaker IBA sites (of one site when the id is above 0).
QList<qint64> CaretakerLocalityNumbers(TVakDataModule& dataModule, int ibaGroupId);
// The same joined by ","; empty when there are none.
QString GetCaretakerLocalityText(TVakDataModule& dataModule, int ibaGroupId);

// The choices that bind the fragment's parameters for one kind of data.
struct DownloadBinding {
    bool own = false;
    bool rarsy = false;
    bool county = false;
};
DownloadBinding ObservationBinding(const TDownloadCriteria& criteria);
DownloadBinding AssessmentBinding(const TDownloadCriteria& criteria);

// Binds OBSER, OBSER2 and AMT where the query names them: the owner's id for a set own or Rarsy box;
// for a set county box the county group id when the owner may choose one ((3,3) or (2,4)), else 0.
// A parameter that no set box binds is null, so its alternative finds nothing.
void BindDownloadParams(vak::RemoteQuery& query, int ownerId, const TUserLevels& levels,
                        const TDownloadCriteria& criteria, DownloadBinding binding);
