#pragma once
// The spreadsheet template the installation delivers: "Excel/Templates/Default.xlsx" with the query's
// title, date and parameter line above a listing of the main result.
#include <QString>

namespace vak {

// Writes the template when it is missing; returns the file made ("Excel/Templates/Default.xlsx") or
// an empty text.
QString WriteInstalledSpreadsheetTemplate(const QString& programFolder);

} // namespace vak
