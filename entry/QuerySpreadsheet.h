#pragma once
// The spreadsheet output of a stored query: the template's named values ("Title", "Dato", "Params")
// and the result tables by name, written to a new workbook. A template filler can be installed;
// until then the workbook holds the values above the first result table and one sheet per further
// result table.
#include "entry/StoredQuery.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace vak {

class DataSet;

struct SpreadsheetJob {
    QString templateFile;
    QString outputFile;
    QList<QPair<QString, QString>> values;
    QList<QPair<QString, DataSet*>> dataSets;
};

class QuerySpreadsheet {
public:
    using Filler = std::function<void(const SpreadsheetJob&)>;
    static void SetFiller(Filler filler);

    // Writes the workbook (creating its folder); throws ExportError when it cannot be written.
    static void Write(const SpreadsheetJob& job);

    // The parameter line of titles: for each parameter with a ReportTitleLabel, " ", its caption,
    // " " and its value; five blanks go before each but the first unless its ReportTitleLabel is "-".
    static QString ParamsLine(const QList<TStoredQueryParam>& params,
                              const std::function<QString(const TStoredQueryParam&)>& value);

private:
    static Filler& filler();
};

} // namespace vak
