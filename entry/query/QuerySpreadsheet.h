#pragma once
// The spreadsheet output of a stored query: the template's named values ("Title", "Dato", "Params")
// and the result tables by name, filled into a new workbook from the query's template.
#include "entry/query/StoredQuery.h"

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
    // Fills the template into the output workbook (creating its folder); throws ExportError when the
    // template is missing or the workbook cannot be written.
    static void Write(const SpreadsheetJob& job);

    // The parameter line of titles: for each parameter with a ReportTitleLabel, " ", its caption,
    // " " and its value; five blanks go before each but the first unless its ReportTitleLabel is "-".
    static QString ParamsLine(const QList<TStoredQueryParam>& params,
                              const std::function<QString(const TStoredQueryParam&)>& value);
};

} // namespace vak
