#pragma once
// A new .xlsx workbook written cell by cell: texts, numbers and dates, a bold or grey-backed style,
// column widths, and the rows of a dataset. The file is complete once close() has run.
#include <QString>
#include <QVariant>

#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vak {

class DataSet;

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

class XlsxWorkbook {
public:
    enum Style { Plain, Bold, Header };

    // rowsInOrder: the rows are written from the top, each row once and its cells from the left (a
    // cell above the row being written is then ignored); the workbook holds one row in memory and
    // writes the texts into the cells.
    explicit XlsxWorkbook(const QString& path, bool rowsInOrder = false);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // Adds a sheet (names are cut to 31 characters) and makes it the one written to.
    void addSheet(const QString& name);
    // Cells are 0-based; integers and floats become numbers, dates and date-times dates, null an
    // empty cell, everything else text.
    void write(int row, int column, const QVariant& value, Style style = Plain);
    void setColumnWidth(int column, double characters);
    // Field names in `row` (header style), then one row per record the dataset shows; the cursor
    // does not move. Returns the row after the last one written.
    int writeDataSet(int row, DataSet& dataSet);
    // Writes the file; throws ExportError when it cannot be written.
    void close();

private:
    lxw_format* format(Style style, bool date);

    QString m_path;
    lxw_workbook* m_workbook = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    lxw_format* m_formats[6] = {};
};

} // namespace vak
