#pragma once
// The rows the IBA exchange window offers: the local counts and assessments to upload, and the
// server's counts and assessments that a search found.
#include <QList>
#include <QStringList>

class TVakDataModule;
namespace vak {
class DataSet;
}

struct IbaExchangeRow {
    bool ticked = true;
    QStringList texts; // the grid's visible columns after the tick
    int id = 0;        // the local id (upload) or the server id (download)
    qint64 webId = 0;  // upload: the row's web id (0 not uploaded, below 0 to be deleted on the server)
};

// Every local count (date, " " + site name), ticked when never uploaded.
QList<IbaExchangeRow> LocalIbaCountRows(TVakDataModule& dataModule);
// Every local assessment (year, species name, " " + site name), ticked when never uploaded.
QList<IbaExchangeRow> LocalIbaAssessmentRows(TVakDataModule& dataModule);
// The counts a search found (Dato, Navn), all ticked.
QList<IbaExchangeRow> FoundIbaCountRows(vak::DataSet& found);
// The assessments a search found (ypyear, artnavn, IbaLok), all ticked.
QList<IbaExchangeRow> FoundIbaAssessmentRows(vak::DataSet& found);
