/*
 * Wraps a libxlsxwriter workbook: addSheet chooses the sheet that write and setColumnWidth act on,
 * write turns a QVariant into the matching cell type with a cached format, and close writes the
 * file and reports any error. The workbook handle is owned here and closed exactly once, by close
 * or by the destructor.
 */
#include "platform/export/XlsxWorkbook.h"

#include "platform/db/DataSet.h"

#include <QDateTime>
#include <QDir>

#include <xlsxwriter.h>

namespace vak {

namespace {

lxw_datetime toExcel(const QDateTime& value) {
    const QDate d = value.date();
    const QTime t = value.time();
    // Only whole seconds are kept; milliseconds are dropped.
    return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), double(t.second())};
}

} // namespace

XlsxWorkbook::XlsxWorkbook(const QString& path, bool rowsInOrder) : m_path(path) {
    lxw_workbook_options options{};
    // With rowsInOrder, libxlsxwriter's constant-memory mode flushes each row as it goes, so rows
    // must then be written in ascending order.
    options.constant_memory = rowsInOrder ? LXW_TRUE : LXW_FALSE;
    m_workbook = workbook_new_opt(QDir::toNativeSeparators(path).toLocal8Bit().constData(), &options);
    if (!m_workbook)
        throw ExportError(QStringLiteral("Regnearket %1 kan ikke oprettes.").arg(QDir::toNativeSeparators(path)));
}

// Reached with a live handle only when close was never called; any error there goes unreported.
XlsxWorkbook::~XlsxWorkbook() {
    if (m_workbook)
        workbook_close(m_workbook);
}

lxw_format* XlsxWorkbook::format(Style style, bool date) {
    // Plain cells take the workbook's default format: no format of their own to look up per cell.
    if (style == Plain && !date)
        return nullptr;
    // Each style has two cached slots, one without and one with the date number format; formats
    // are created on first use and then reused.
    lxw_format*& slot = m_formats[int(style) * 2 + (date ? 1 : 0)];
    if (!slot) {
        slot = workbook_add_format(m_workbook);
        if (style != Plain)
            format_set_bold(slot);
        if (style == Header)
            format_set_bg_color(slot, 0xC0C0C0);
        if (date)
            format_set_num_format(slot, "dd-mm-yyyy");
    }
    return slot;
}

void XlsxWorkbook::addSheet(const QString& name) {
    // Excel allows sheet names of at most 31 characters, so longer names are cut.
    m_sheet = workbook_add_worksheet(m_workbook, name.left(31).toUtf8().constData());
    if (!m_sheet)
        throw ExportError(QStringLiteral("Arket %1 kan ikke tilføjes regnearket.").arg(name));
}

void XlsxWorkbook::write(int row, int column, const QVariant& value, Style style) {
    // A write before any addSheet creates a default sheet named "Ark1".
    if (!m_sheet)
        addSheet(QStringLiteral("Ark1"));
    const auto r = lxw_row_t(row);
    const auto c = lxw_col_t(column);
    // Invalid and null values become blank cells that still carry the style.
    if (!value.isValid() || value.isNull()) {
        worksheet_write_blank(m_sheet, r, c, format(style, false));
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        worksheet_write_number(m_sheet, r, c, value.toDouble(), format(style, false));
        break;
    case QMetaType::QDate: {
        // A date is written as midnight of that day, in the day-month-year format.
        lxw_datetime dt = toExcel(QDateTime(value.toDate(), QTime(0, 0)));
        worksheet_write_datetime(m_sheet, r, c, &dt, format(style, true));
        break;
    }
    case QMetaType::QDateTime: {
        lxw_datetime dt = toExcel(value.toDateTime());
        worksheet_write_datetime(m_sheet, r, c, &dt, format(style, true));
        break;
    }
    default:
        // Every other type, booleans and strings included, is written as its text.
        worksheet_write_string(m_sheet, r, c, value.toString().toUtf8().constData(), format(style, false));
        break;
    }
}

void XlsxWorkbook::setColumnWidth(int column, double characters) {
    // Ignored until a sheet exists.
    if (m_sheet)
        worksheet_set_column(m_sheet, lxw_col_t(column), lxw_col_t(column), characters, nullptr);
}

// Writes a header row at row and the records below it; for example, starting at row 0 with 3
// records it returns 4, the first free row.
int XlsxWorkbook::writeDataSet(int row, DataSet& dataSet) {
    const QList<Field*> fields = dataSet.fields();
    for (int c = 0; c < fields.size(); ++c) {
        write(row, c, fields.at(c)->fieldName(), Header);
        setColumnWidth(c, qBound(8, fields.at(c)->displayWidth() + 2, 50));
    }
    for (int r = 0; r < dataSet.viewCount(); ++r) {
        ++row;
        for (int c = 0; c < fields.size(); ++c) {
            const Field& field = *fields.at(c);
            const QVariant value = dataSet.valueAt(r, field);
            // Times are written as the dataset's display text.
            write(row, c, value.typeId() == QMetaType::QTime ? QVariant(dataSet.displayTextAt(r, field)) : value);
        }
    }
    return row + 1;
}

void XlsxWorkbook::close() {
    if (!m_workbook)
        return;
    const lxw_error error = workbook_close(m_workbook);
    // Cleared before a possible throw, so the destructor does not close the workbook a second
    // time.
    m_workbook = nullptr;
    if (error != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("Regnearket %1 kan ikke skrives: %2")
                              .arg(QDir::toNativeSeparators(m_path), QString::fromUtf8(lxw_strerror(error))));
}

} // namespace vak
