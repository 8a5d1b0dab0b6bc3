/*
 * Writes a stored query's spreadsheet. Write makes the output folder first, then either hands the
 * whole job to an installed filler or builds the workbook itself: the named values go on the first
 * sheet, the first result table goes below them, and each further result table gets its own sheet.
 * ParamsLine builds the parameter text, taking each value from the caller's function.
 */
#include "entry/QuerySpreadsheet.h"

#include "platform/db/DataSet.h"
#include "platform/export/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

QuerySpreadsheet::Filler& QuerySpreadsheet::filler() {
    // A function-local static, so one filler is shared by every call. It is an empty
    // std::function, which tests false, until SetFiller.
    static Filler installed;
    return installed;
}

void QuerySpreadsheet::SetFiller(Filler f) {
    filler() = std::move(f);
}

void QuerySpreadsheet::Write(const SpreadsheetJob& job) {
    QDir().mkpath(QFileInfo(job.outputFile).absolutePath());
    // The folder is created even when a filler takes over.
    if (filler()) {
        filler()(job);
        return;
    }
    XlsxWorkbook book(job.outputFile);
    book.addSheet(QStringLiteral("Vaktavle3"));
    int row = 0;
    // Example: three values fill rows 0 to 2 and leave row at 3. The first table is then written
    // from row 4, with row 3 left blank.
    for (const auto& [name, value] : job.values) {
        book.write(row, 0, name, XlsxWorkbook::Bold);
        book.write(row, 1, value, name == QLatin1String("Title") ? XlsxWorkbook::Bold : XlsxWorkbook::Plain);
        ++row;
    }
    for (int i = 0; i < job.dataSets.size(); ++i) {
        const auto& [name, dataSet] = job.dataSets.at(i);
        if (!dataSet || !dataSet->isActive())
            continue;
        // The test is on the index, so if the first data set is skipped, the second one still goes
        // to a sheet of its own.
        if (i == 0) {
            book.writeDataSet(row + 1, *dataSet);
        } else {
            book.addSheet(name);
            book.writeDataSet(0, *dataSet);
        }
    }
    book.close();
}

QString QuerySpreadsheet::ParamsLine(const QList<TStoredQueryParam>& params,
                                     const std::function<QString(const TStoredQueryParam&)>& value) {
    QString line;
    bool first = true;
    for (const TStoredQueryParam& param : params) {
        // Unlabelled parameters are skipped and do not clear first. Example: labels "A", "-", "B"
        // give " C1 v1 C2 v2     C3 v3".
        if (param.ReportTitleLabel.isEmpty())
            continue;
        if (!first && param.ReportTitleLabel != QLatin1String("-"))
            line += QStringLiteral("     ");
        first = false;
        line += QLatin1Char(' ') + param.ParamCaption + QLatin1Char(' ') + value(param);
    }
    return line;
}

} // namespace vak
