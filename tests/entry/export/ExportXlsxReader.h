#pragma once
// Reads back what a test needs of an .xlsx workbook: the first sheet's name, and per cell its
// value as text, its kind ("s" text, "n" number, "" blank) and its fill colour.
#include <QMap>
#include <QString>

namespace entrytest {

struct XlsxCell {
    QString value;
    QString kind;
    QString fill; // ARGB hex of a solid fill, empty without one
};

struct XlsxSheet {
    QString name;
    QMap<QString, XlsxCell> cells; // by reference, e.g. "A1"
    XlsxCell cell(const QString& ref) const { return cells.value(ref); }
    int rowCount() const; // the highest row number holding a cell
};

// Throws std::runtime_error when the file is no readable workbook.
XlsxSheet ReadXlsx(const QString& path);

} // namespace entrytest
