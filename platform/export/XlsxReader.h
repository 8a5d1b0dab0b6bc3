#pragma once
// Reads the cells of an .xlsx workbook: per sheet its name, column widths and the values of its
// cells (texts, numbers, booleans; formulas give their last computed value), with the bold flag of
// each cell's font. Styles beyond bold are not read.
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

namespace vak {

struct XlsxCell {
    QVariant value; // QString, double or bool
    bool bold = false;
};

struct XlsxSheet {
    QString name;
    QMap<int, double> columnWidths;        // 0-based column -> width in characters (about)
    QMap<QPair<int, int>, XlsxCell> cells; // (row, column), 0-based

    QVariant value(int row, int column) const { return cells.value({row, column}).value; }
};

class XlsxReader {
public:
    // Throws ExportError when the file cannot be opened or is no workbook.
    static QList<XlsxSheet> read(const QString& path);
    // "B3" -> (2, 1); (-1, -1) when the text is no cell reference.
    static QPair<int, int> cellPosition(const QString& reference);
};

} // namespace vak
