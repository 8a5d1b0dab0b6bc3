#pragma once
// Exports a memory table (or any dataset) to a file: kind 0 as CSV (".csv", field names first when
// asked), kind 1 as a spreadsheet (".xlsx"). The file name's extension is replaced.
#include <QString>

namespace vak {
class DataSet;
}

enum TExportKind { ekCsv = 0, ekSpreadsheet = 1 };

void ExportMemTable(vak::DataSet& table, const QString& fileName, bool fieldNamesInFirstLine, int kind);

// The path with the extension of its last part replaced (or added when it has none).
QString ReplaceFileExtension(const QString& path, const QString& extension);
