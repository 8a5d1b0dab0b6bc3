#pragma once
// The grid's sheet written out: an HTML table, an .xlsx workbook, a PNG picture, printed pages.
// Failures throw PivotError.
#include <QString>

class QPrinter;

namespace vak {

class PivotSheet;
class PivotSheetPainter;

void ExportPivotHtml(const PivotSheet& sheet, const QString& path);
void ExportPivotXlsx(const PivotSheet& sheet, const QString& path);
void ExportPivotPng(const PivotSheetPainter& sheet, const QString& path);
// Prints inside the printable page less `margin` printer pixels on every side: the sheet shrinks
// to the page width when wider and runs over pages with the header rows repeated.
void PrintPivot(const PivotSheetPainter& sheet, QPrinter& printer, int margin);

} // namespace vak
