/*
 * Writes the default spreadsheet template under the program folder, and only when the file does
 * not exist yet. It returns the relative path it wrote, or an empty string when the file was
 * already there. The single sheet holds placeholders in zero-based rows 0, 1, 2 and 4, leaving a
 * blank row between the heading lines and the result listing.
 */
#include "core/installation/SpreadsheetTemplate.h"

#include "platform/export/XlsxWorkbook.h"

#include <QDir>
#include <QFileInfo>

namespace vak {

QString WriteInstalledSpreadsheetTemplate(const QString& programFolder) {
    const QString file = QStringLiteral("Excel/Templates/Default.xlsx");
    const QString path = QDir(programFolder).filePath(file);
    if (QFileInfo::exists(path))
        return {};
    QDir().mkpath(QFileInfo(path).absolutePath());
    XlsxWorkbook book(path);
    book.addSheet(QStringLiteral("Vaktavle3"));
    book.write(0, 0, QStringLiteral("<#Title>"), XlsxWorkbook::Bold);
    book.write(1, 0, QStringLiteral("<#Dato>"));
    book.write(2, 0, QStringLiteral("<#Params>"));
    book.write(4, 0, QStringLiteral("<#MemResult1.*>"));
    book.close();
    return file;
}

} // namespace vak
