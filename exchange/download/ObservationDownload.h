#pragma once
// Counting and downloading trips with their observations and breeding records from the central
// observation database: the owner's own and those the download window's choices and the owner's rights
// give, within ranges of locality numbers, dates and species numbers. Only trips at localities that
// belong to a county group are found. The download merges the rows into the active local database.
// Both leave the observation database connected; the caller closes it.
#include "exchange/download/DownloadCriteria.h"
#include "exchange/download/MergeProgressEvent.h"

#include <QDate>
#include <QString>

class TVakDataModule;

// Observation rows the download would fetch; 0 when the connection answered false.
int CountDownloadObservations(TVakDataModule& dataModule, int Lok1, int Lok2, const QDate& Date1, const QDate& Date2,
                              const QString& Art1, const QString& Art2, const TDownloadCriteria& Criteria);

// Fetches and merges (MergeTrips). A merge failure has been shown and ends in vak::SilentAbort.
void DownloadObservations(TVakDataModule& dataModule, int Lok1, int Lok2, const QDate& Date1, const QDate& Date2,
                          const QString& Art1, const QString& Art2, const TDownloadCriteria& Criteria,
                          const TMergeProgressEvent& Progress);
