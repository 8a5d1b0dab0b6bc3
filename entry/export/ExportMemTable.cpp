/*
 * Builds the exporter for the requested kind and works out its target file. It then runs the
 * exporter over the dataset and saves the result. ReplaceFileExtension supplies the target name
 * for either kind, so the caller's extension never reaches the disk as typed.
 */
#include "entry/export/ExportMemTable.h"

#include "core/VakError.h"
#include "entry/export/CsvExporterU.h"
#include "entry/export/ExcelExporterU.h"

#include <memory>

QString ReplaceFileExtension(const QString& path, const QString& extension) {
    // The last separator of either kind marks where the file name starts, so a dot inside a folder
    // name is not taken for an extension; e.g. "a.b/c" gives slash 3 and dot 1, and since the dot
    // lies before the slash ".csv" is appended to give "a.b/c.csv".
    const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? path.left(dot) : path) + extension;
}

void ExportMemTable(vak::DataSet& table, const QString& fileName, bool fieldNamesInFirstLine, int kind) {
    std::unique_ptr<TExporter> exporter;
    QString target;
    switch (kind) {
    case ekCsv: {
        auto csv = std::make_unique<TCsvExporter>();
        csv->FieldNamesInFirstLine = fieldNamesInFirstLine;
        exporter = std::move(csv);
        target = ReplaceFileExtension(fileName, QStringLiteral(".csv"));
        break;
    }
    case ekSpreadsheet:
        exporter = std::make_unique<TExcelExporter>();
        target = ReplaceFileExtension(fileName, QStringLiteral(".xlsx"));
        break;
    default:
        // Any kind other than 0 or 1 ends here, before an exporter is made or a file written.
        throw EVakError(QStringLiteral("Ukendt eksportformat %1").arg(kind));
    }
    exporter->SetDataSet(&table);
    exporter->Execute();
    exporter->SaveToFile(target);
}
