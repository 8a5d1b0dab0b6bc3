#pragma once
// Counting and downloading breeding-pair assessments of localities (the server's YNGLEPAR) into the
// active local database's assessment table. The count runs on the server with the download window's
// criteria; the download reads every assessment and takes, on the client, those within the ranges that
// one of the owner's chosen sources and rights allows. A row downloaded before (same server id) is
// replaced. Rows are written one by one without a transaction: after a failure the rows written before
// stay.
#include "exchange/download/DownloadCriteria.h"
#include "exchange/download/MergeProgressEvent.h"

#include <QDate>
#include <QString>

class TVakDataModule;

// Assessments within the ranges (years of the period) that the criteria give; 0 when the connection
// answered false. Leaves the observation database connected.
int CountDownloadBreedingPairs(TVakDataModule& dataModule, int Lok1, int Lok2, const TDownloadCriteria& Criteria,
                               const QString& Art1, const QString& Art2, const QDate& Date1, const QDate& Date2);

// Runs on the connection the count opened. A failing local write raises its error with "  ID:" and
// the server id appended.
void DownloadBreedingPairs(TVakDataModule& dataModule, int Lok1, int Lok2, const TMergeProgressEvent& Progress,
                           const TDownloadCriteria& Criteria, const QString& Art1, const QString& Art2,
                           const QDate& Date1, const QDate& Date2);
