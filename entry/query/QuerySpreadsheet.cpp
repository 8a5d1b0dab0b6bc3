/*
 * Writes a query's workbook through the template filler and builds the title line of its
 * parameters from a value function the caller supplies.
 */
#include "entry/query/QuerySpreadsheet.h"

#include "platform/export/XlsxTemplate.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

void QuerySpreadsheet::Write(const SpreadsheetJob& job) {
    QDir().mkpath(QFileInfo(job.outputFile).absolutePath());
    XlsxTemplate::fill(job.templateFile, job.outputFile, job.values, job.dataSets);
}

QString QuerySpreadsheet::ParamsLine(const QList<TStoredQueryParam>& params,
                                     const std::function<QString(const TStoredQueryParam&)>& value) {
    QString line;
    bool first = true;
    for (const TStoredQueryParam& param : params) {
        if (param.ReportTitleLabel.isEmpty())
            continue;
        // Labels "A", "-", "B" put the five blanks only before the third entry; the "-" entry
        // follows with just its single blank.
        if (!first && param.ReportTitleLabel != QLatin1String("-"))
            line += QStringLiteral("     ");
        first = false;
        line += QLatin1Char(' ') + param.ParamCaption + QLatin1Char(' ') + value(param);
    }
    return line;
}

} // namespace vak
