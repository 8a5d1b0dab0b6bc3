/*
 * Fills a template: XlsxReader reads its sheets, and a Filler writes each sheet into an
 * XlsxWorkbook row by row, replacing "<#...>" tags with named values or dataset fields. Rows are
 * handled in template order while shift tracks how far band and listing rows have pushed the later
 * rows. If anything fails after the output file has been opened, the partial file is deleted and
 * the error passed on.
 */
#include "platform/export/XlsxTemplate.h"

#include "platform/db/DataSet.h"
#include "platform/export/XlsxReader.h"
#include "platform/export/XlsxWorkbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vak {

namespace {

const QRegularExpression& tagPattern() {
    // A tag is "<#", then one or more characters other than '<', '>' or '#', then ">"; group 1 is
    // the text inside.
    static const QRegularExpression pattern(QStringLiteral("<#([^<>#]+)>"));
    return pattern;
}

class Filler {
public:
    Filler(const XlsxTemplate::Values& values, const XlsxTemplate::DataSets& dataSets)
        : m_values(values), m_dataSets(dataSets) {}

    // Column widths are set before any cell is written, so band and listing widths set later
    // replace them.
    void fillSheet(const XlsxSheet& sheet, XlsxWorkbook& book) {
        book.addSheet(sheet.name);
        for (auto it = sheet.columnWidths.cbegin(); it != sheet.columnWidths.cend(); ++it)
            book.setColumnWidth(it.key(), it.value());
        // Cells are grouped by template row; QMap keeps both rows and, within a row, columns in
        // ascending order.
        QMap<int, QList<QPair<int, XlsxCell>>> rows;
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it)
            rows[it.key().first].append({it.key().second, it.value()});
        int shift = 0;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            // shift is the net count of rows that earlier bands and listings have added or removed
            // above this row.
            const int row = it.key() + shift;
            DataSet* band = bandOf(it.value());
            if (!band)
                writeRow(book, row, it.value(), nullptr, -1);
            else if (starColumn(it.value()) >= 0)
                shift += writeListing(book, row, it.value(), *band);
            else
                shift += writeBand(book, row, it.value(), *band) - 1;
        }
    }

private:
    // Names are matched case-insensitively, null datasets are skipped, and the first match wins.
    DataSet* dataSet(const QString& name) const {
        for (const auto& [setName, set] : m_dataSets)
            if (set && setName.compare(name, Qt::CaseInsensitive) == 0)
                return set;
        return nullptr;
    }

    // The dataset whose field tags the row holds; null when it holds none.
    DataSet* bandOf(const QList<QPair<int, XlsxCell>>& cells) const {
        // Only text cells are checked; the first tag whose part before its first dot names a known
        // dataset decides the band.
        for (const auto& [column, cell] : cells) {
            if (cell.value.typeId() != QMetaType::QString)
                continue;
            auto matches = tagPattern().globalMatch(cell.value.toString());
            while (matches.hasNext()) {
                const QString tag = matches.next().captured(1);
                const int dot = tag.indexOf(QLatin1Char('.'));
                // A dot at position 0 means there is no dataset part, so such a tag cannot make a
                // band.
                if (DataSet* set = dot > 0 ? dataSet(tag.left(dot)) : nullptr)
                    return set;
            }
        }
        return nullptr;
    }

    static bool isStar(const XlsxCell& cell) {
        const QString text = cell.value.toString().trimmed();
        return cell.value.typeId() == QMetaType::QString && text.startsWith(QLatin1String("<#")) &&
               text.endsWith(QLatin1String(".*>"));
    }

    static int starColumn(const QList<QPair<int, XlsxCell>>& cells) {
        for (const auto& [column, cell] : cells)
            if (isStar(cell))
                return column;
        return -1;
    }

    // The value of one tag: a named value, or a field of the band's current record.
    QVariant tagValue(const QString& tag, DataSet* band, int record, bool* known) const {
        *known = true;
        const int dot = tag.indexOf(QLatin1Char('.'));
        // Field tags count only for the row's own band; a tag for another dataset falls through to
        // the named values.
        if (band && dot > 0 && dataSet(tag.left(dot)) == band) {
            const QString fieldName = tag.mid(dot + 1);
            const Field* field = band->findField(fieldName);
            // A band tag naming a field the dataset lacks stops the whole fill with an
            // ExportError.
            if (!field)
                throw ExportError(QStringLiteral("Feltet %1 findes ikke i %2.").arg(fieldName, tag.left(dot)));
            const QVariant value = band->valueAt(record, *field);
            // Times are written as the dataset's display text.
            return value.typeId() == QMetaType::QTime ? QVariant(band->displayTextAt(record, *field)) : value;
        }
        // Named values are matched against the whole tag text, case-insensitively; the first match
        // wins.
        for (const auto& [name, value] : m_values)
            if (name.compare(tag, Qt::CaseInsensitive) == 0)
                return value;
        *known = false;
        return {};
    }

    // The cell's value with its tags replaced; a cell of one known tag keeps the value's type.
    QVariant resolve(const XlsxCell& cell, DataSet* band, int record) const {
        // Numbers and booleans in the template pass through unchanged.
        if (cell.value.typeId() != QMetaType::QString)
            return cell.value;
        const QString text = cell.value.toString();
        const QRegularExpressionMatch whole = tagPattern().match(text);
        bool known = false;
        // Only when the whole text is one known tag does the cell take that value's own type.
        if (whole.hasMatch() && whole.capturedStart() == 0 && whole.capturedLength() == text.size()) {
            const QVariant value = tagValue(whole.captured(1), band, record, &known);
            if (known)
                return value;
        }
        QString out;
        qsizetype from = 0;
        auto matches = tagPattern().globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            // Tags inside longer text become text: "Total <#Sum> kr" with Sum "12" gives "Total 12
            // kr", while an unknown tag stays literally in the text.
            const QVariant value = tagValue(m.captured(1), band, record, &known);
            out += text.mid(from, m.capturedStart() - from);
            out += known ? value.toString() : m.captured(0);
            from = m.capturedEnd();
        }
        return out + text.mid(from);
    }

    void writeRow(XlsxWorkbook& book, int row, const QList<QPair<int, XlsxCell>>& cells, DataSet* band,
                  int record) const {
        for (const auto& [column, cell] : cells)
            book.write(row, column, resolve(cell, band, record), cell.bold ? XlsxWorkbook::Bold : XlsxWorkbook::Plain);
    }

    // One row per record; returns the rows written.
    int writeBand(XlsxWorkbook& book, int row, const QList<QPair<int, XlsxCell>>& cells, DataSet& band) const {
        // Every record writes the same template cells, one row further down each time.
        const int records = band.viewCount();
        for (int r = 0; r < records; ++r)
            writeRow(book, row + r, cells, &band, r);
        return records;
    }

    // Field names, then the records below them; returns the rows added below the template row.
    int writeListing(XlsxWorkbook& book, int row, const QList<QPair<int, XlsxCell>>& cells, DataSet& band) const {
        QList<QPair<int, XlsxCell>> others;
        for (const auto& pair : cells)
            if (!isStar(pair.second))
                others.append(pair);
        // The row's other cells are resolved without a band, so their field tags become named
        // values or stay as written.
        writeRow(book, row, others, nullptr, -1);
        const int first = starColumn(cells);
        const QList<Field*> fields = band.fields();
        for (int c = 0; c < fields.size(); ++c) {
            book.write(row, first + c, fields.at(c)->fieldName(), XlsxWorkbook::Header);
            // Column widths follow each field's display width plus 2, held between 8 and 50
            // characters.
            book.setColumnWidth(first + c, qBound(8, fields.at(c)->displayWidth() + 2, 50));
        }
        // Records start on the row below the field names, so n records add n rows below the
        // template row.
        for (int r = 0; r < band.viewCount(); ++r) {
            for (int c = 0; c < fields.size(); ++c) {
                const Field& field = *fields.at(c);
                const QVariant value = band.valueAt(r, field);
                book.write(row + 1 + r, first + c,
                           value.typeId() == QMetaType::QTime ? QVariant(band.displayTextAt(r, field)) : value);
            }
        }
        return band.viewCount();
    }

    // Held by reference: the Values and DataSets passed to fill must outlive the Filler.
    const XlsxTemplate::Values& m_values;
    const XlsxTemplate::DataSets& m_dataSets;
};

} // namespace

void XlsxTemplate::fill(const QString& templateFile, const QString& outputFile, const Values& values,
                        const DataSets& dataSets) {
    // Checked before reading, so a missing template gets its own message.
    if (!QFileInfo::exists(templateFile))
        throw ExportError(QStringLiteral("Skabelonen %1 findes ikke.").arg(QDir::toNativeSeparators(templateFile)));
    // The template is read before the output is created, so a bad template leaves no output file
    // behind.
    const QList<XlsxSheet> sheets = XlsxReader::read(templateFile);
    try {
        // If anything throws inside the try, the book's destructor closes it before the catch
        // runs, so the file is complete on disk when it is removed.
        XlsxWorkbook book(outputFile);
        Filler filler(values, dataSets);
        for (const XlsxSheet& sheet : sheets)
            filler.fillSheet(sheet, book);
        // An explicit close reports write errors as an ExportError, which the destructor's close
        // would not.
        book.close();
    } catch (...) {
        QFile::remove(outputFile); // no half-written workbook
        throw;
    }
}

} // namespace vak
