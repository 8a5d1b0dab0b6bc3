/*
 * Turns a pivot sheet into an HTML file, an .xlsx workbook, a PNG image or printed pages. The HTML
 * and xlsx writers walk the sheet's cells row by row and skip cells that lie under another cell's
 * span. The PNG and print paths leave the drawing to a PivotSheetPainter, which knows the pixel
 * size of every row and column. Every failure reaches the caller as a PivotError: write failures
 * name the path with the platform's native separators, and workbook errors are rewrapped. Printing
 * repeats the header band on each page and fills the rest of the page with body rows.
 */
#include "platform/pivot/PivotExport.h"

#include "platform/export/XlsxWorkbook.h"
#include "platform/pivot/PivotError.h"
#include "platform/pivot/PivotSheet.h"
#include "platform/pivot/PivotSheetPainter.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace vak {

namespace {

QString nativePath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// A covered cell is skipped because the spanning cell's rowspan or colspan already takes its
// place. Value and Total cells become right-aligned td cells, Blank cells become plain td cells,
// and every other kind becomes a th aligned left and top. Cell text is HTML-escaped.
void ExportPivotHtml(const PivotSheet& sheet, const QString& path) {
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n"
                                  "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
    for (int r = 0; r < sheet.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < sheet.columnCount(); ++c) {
            const PivotCell& cell = sheet.cell(r, c);
            if (cell.covered)
                continue;
            const bool number = cell.kind == PivotCell::Value || cell.kind == PivotCell::Total;
            const QString tag = number || cell.kind == PivotCell::Blank ? QStringLiteral("td") : QStringLiteral("th");
            html += QLatin1Char('<') + tag;
            if (cell.rowSpan > 1)
                html += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan);
            if (cell.columnSpan > 1)
                html += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan);
            if (number)
                html += QStringLiteral(" align=\"right\"");
            else if (tag == QLatin1String("th"))
                html += QStringLiteral(" align=\"left\" valign=\"top\"");
            html += QLatin1Char('>') + cell.text.toHtmlEscaped() + QStringLiteral("</") + tag + QLatin1Char('>');
        }
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    // The failure of open, write or commit all raise the same error, and commit runs only after
    // the whole text has been written.
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(html.toUtf8()) < 0 || !file.commit())
        throw PivotError(QStringLiteral("Filen %1 kan ikke skrives.").arg(nativePath(path)));
}

// Covered and Blank cells write nothing, so a span leaves empty cells behind it. Value cells are
// written plain, Total cells bold, and every other kind with the header style. A cell's value is
// written when it is set, so numbers stay numbers, and its text is written otherwise. ExportError
// is turned into PivotError so callers catch one type.
void ExportPivotXlsx(const PivotSheet& sheet, const QString& path) {
    try {
        XlsxWorkbook book(path);
        book.addSheet(QStringLiteral("Pivot"));
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(); ++c) {
                const PivotCell& cell = sheet.cell(r, c);
                if (cell.covered || cell.kind == PivotCell::Blank)
                    continue;
                const bool header = cell.kind != PivotCell::Value && cell.kind != PivotCell::Total;
                const XlsxWorkbook::Style style = cell.kind == PivotCell::Value ? XlsxWorkbook::Plain
                                                  : header                      ? XlsxWorkbook::Header
                                                                                : XlsxWorkbook::Bold;
                book.write(r, c, cell.value.isNull() ? QVariant(cell.text) : cell.value, style);
            }
        for (int c = 0; c < sheet.columnCount(); ++c)
            book.setColumnWidth(c, c < sheet.headerColumnCount() ? 20 : 12);
        book.close();
    } catch (const ExportError& e) {
        throw PivotError(e.message());
    }
}

void ExportPivotPng(const PivotSheetPainter& sheet, const QString& path) {
    // The image is at least 1×1, so an empty sheet still yields an image with a size.
    QImage image(qMax(1, sheet.width()), qMax(1, sheet.height()), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        sheet.paintAll(painter);
    }
    if (!image.save(path, "PNG"))
        throw PivotError(QStringLiteral("Filen %1 kan ikke skrives.").arg(nativePath(path)));
}

// Worked example: at 600 dpi the scale is 600/96 = 6.25. A sheet 1000 px wide on a page 4800 px
// wide would need 6250 px, so the scale drops to 4.8. The page height is then converted back into
// sheet pixels for the row fitting.
void PrintPivot(const PivotSheetPainter& sheet, QPrinter& printer, int margin) {
    const PivotSheet& cells = sheet.sheet();
    QPainter painter;
    if (!painter.begin(&printer))
        throw PivotError(QStringLiteral("Der kan ikke udskrives på %1.").arg(printer.printerName()));
    // The painter's origin is the printable area's corner.
    const QSize printable = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const QRect page = QRect(QPoint(0, 0), printable).adjusted(margin, margin, -margin, -margin);
    // Screen pixels to printer pixels, shrunk further when the sheet is wider than the page.
    double scale = printer.resolution() / 96.0;
    if (sheet.width() * scale > page.width())
        scale = page.width() / double(qMax(1, sheet.width()));
    const int pageHeight = int(page.height() / scale);
    // The header count is clamped to the row count. With no header rows, the header band has
    // height 0 and the body starts at the top of the page.
    const int headers = qMin(cells.headerRowCount(), cells.rowCount());
    const int headerHeight = headers ? sheet.rowsHeight(0, headers - 1) : 0;

    // The do-while prints at least one page, even when the sheet has no body rows.
    int row = headers;
    bool firstPage = true;
    do {
        if (!firstPage)
            printer.newPage();
        firstPage = false;
        // Each page saves and restores the painter, so its translate and scale start from the
        // printable corner and do not build up from page to page.
        painter.save();
        painter.translate(page.topLeft());
        painter.scale(scale, scale);
        sheet.paintRows(painter, 0, headers - 1, 0);
        int y = headerHeight;
        const int first = row;
        // At least one row per page, so a row taller than the page cannot stop the printing.
        while (row < cells.rowCount() && (row == first || y + sheet.rowHeight(row) <= pageHeight)) {
            y += sheet.rowHeight(row);
            ++row;
        }
        // Body rows are drawn below the header band, which paintRows received at offset 0 above.
        sheet.paintRows(painter, first, row - 1, headerHeight);
        painter.restore();
    } while (row < cells.rowCount());
    painter.end();
}

} // namespace vak
