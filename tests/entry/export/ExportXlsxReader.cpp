/*
 * Opens an .xlsx file as a zip archive with libzip and rebuilds an XlsxSheet from four of its XML
 * parts: the first sheet name from xl/workbook.xml, the shared string table, the fill colour of
 * each cell format from xl/styles.xml, and the cells of xl/worksheets/sheet1.xml. The helpers turn
 * shared-string indices and style indices into ready values, so each stored cell already carries
 * its text, its kind and its fill. A required part that is absent or reads short raises
 * std::runtime_error. The archive is closed both on return and before an exception leaves
 * ReadXlsx.
 */
#include "tests/entry/export/ExportXlsxReader.h"

#include <QList>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <stdexcept>
#include <zip.h>

namespace entrytest {

namespace {

// Stats the entry for its size, then reads the whole entry into a buffer of exactly that size.
QByteArray entry(zip_t* archive, const char* name) {
    zip_stat_t st;
    if (zip_stat(archive, name, 0, &st) != 0)
        throw std::runtime_error(std::string("missing part ") + name);
    zip_file_t* file = zip_fopen(archive, name, 0);
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t read = zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    // A read shorter than the stated size counts as a broken part, not as a short value.
    if (read != zip_int64_t(st.size))
        throw std::runtime_error(std::string("short part ") + name);
    return data;
}

// Returns the shared string table in index order, so a cell's index picks its text. All <t> runs
// inside one <si> are joined, which covers formatted text split into pieces.
QStringList sharedStrings(const QByteArray& xml) {
    QStringList strings;
    QXmlStreamReader r(xml);
    QString current;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("si"))
            current.clear();
        else if (r.isStartElement() && r.name() == QLatin1String("t"))
            current += r.readElementText();
        else if (r.isEndElement() && r.name() == QLatin1String("si"))
            strings << current;
    }
    return strings;
}

// The fill colour of each cell format, by format index.
QStringList formatFills(const QByteArray& xml) {
    // Fills are collected in document order, each starting empty until an fgColor rgb sets it.
    // Each xf in cellXfs then looks up its fillId. Example: fills ["", "", "FFC0C0C0"] and an xf
    // with fillId 2 give that format "FFC0C0C0". An index out of range gives an empty text.
    QStringList fills, formats;
    QXmlStreamReader r(xml);
    bool inFills = false, inCellXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        const auto name = r.name();
        if (r.isStartElement()) {
            if (name == QLatin1String("fills"))
                inFills = true;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inFills && name == QLatin1String("fill"))
                fills << QString();
            else if (inFills && name == QLatin1String("fgColor") && !fills.isEmpty())
                fills.last() = r.attributes().value(QLatin1String("rgb")).toString();
            else if (inCellXfs && name == QLatin1String("xf"))
                formats << fills.value(r.attributes().value(QLatin1String("fillId")).toInt());
        } else if (r.isEndElement()) {
            if (name == QLatin1String("fills"))
                inFills = false;
            else if (name == QLatin1String("cellXfs"))
                inCellXfs = false;
        }
    }
    return formats;
}

} // namespace

// Takes the trailing digits of each cell reference and keeps the largest, so "AB12" counts as row
// 12. A sheet with no cells has 0 rows.
int XlsxSheet::rowCount() const {
    int rows = 0;
    static const QRegularExpression digits(QStringLiteral("\\d+$"));
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        rows = qMax(rows, digits.match(it.key()).captured().toInt());
    return rows;
}

XlsxSheet ReadXlsx(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!archive)
        throw std::runtime_error("not a zip archive: " + path.toStdString());
    XlsxSheet sheet;
    try {
        QXmlStreamReader book(entry(archive, "xl/workbook.xml"));
        // Only the first <sheet> element is read. The loop stops once a name is set.
        while (!book.atEnd() && sheet.name.isEmpty())
            if (book.readNext() == QXmlStreamReader::StartElement && book.name() == QLatin1String("sheet"))
                sheet.name = book.attributes().value(QLatin1String("name")).toString();
        // The shared string part is optional, because a workbook with no text cells need not have
        // one.
        const QStringList strings = zip_name_locate(archive, "xl/sharedStrings.xml", 0) >= 0
                                        ? sharedStrings(entry(archive, "xl/sharedStrings.xml"))
                                        : QStringList();
        const QStringList fills = formatFills(entry(archive, "xl/styles.xml"));
        QXmlStreamReader r(entry(archive, "xl/worksheets/sheet1.xml"));
        while (!r.atEnd()) {
            if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("c"))
                continue;
            const QString ref = r.attributes().value(QLatin1String("r")).toString();
            XlsxCell cell;
            // A cell without an s attribute reads as format 0 and takes that format's fill.
            cell.fill = fills.value(r.attributes().value(QLatin1String("s")).toInt());
            const QString type = r.attributes().value(QLatin1String("t")).toString();
            // Child elements are read up to the cell's closing tag. A cell with neither <v> nor
            // inline text keeps an empty value and kind, which marks it blank.
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && r.name() == QLatin1String("v")) {
                    const QString v = r.readElementText();
                    // Only t="s" makes a <v> value a text index. Every other type with a <v> is
                    // reported as "n".
                    cell.kind = type == QLatin1String("s") ? QStringLiteral("s") : QStringLiteral("n");
                    cell.value = cell.kind == QLatin1String("s") ? strings.value(v.toInt()) : v;
                } else if (r.isStartElement() && r.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
                    // A text written into the cell itself counts as a text cell like a shared one.
                    cell.kind = QStringLiteral("s");
                    cell.value = r.readElementText();
                }
            }
            // Cells are keyed by their reference. A repeated reference keeps the last cell read.
            sheet.cells.insert(ref, cell);
        }
    } catch (...) {
        zip_close(archive);
        // The archive is closed before the exception is rethrown unchanged.
        throw;
    }
    zip_close(archive);
    return sheet;
}

} // namespace entrytest
