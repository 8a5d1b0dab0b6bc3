/*
 * Reads an .xlsx package through libzip. sheetParts finds each sheet's part from workbook.xml and
 * its relationships, and read then parses the shared strings and style table once and hands both
 * to readSheet for every sheet. Each XML part is scanned with a streaming reader that matches
 * element names only. Missing parts read as empty data, so a workbook without shared strings or
 * styles still loads; only a missing sheet list makes read throw.
 */
#include "platform/export/XlsxReader.h"

#include "platform/export/XlsxWorkbook.h"

#include <QDir>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace vak {

namespace {

// zip_discard closes the archive without writing anything back, which is all a read-only archive
// needs.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

class Package {
public:
    explicit Package(const QString& path) : m_path(path) {
        int error = 0;
        // libzip wants a path in the local file-system encoding, which QFile::encodeName provides.
        m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
        if (!m_zip)
            throw ExportError(QStringLiteral("Regnearket %1 kan ikke åbnes.").arg(QDir::toNativeSeparators(path)));
    }

    // The part's bytes; empty when the workbook has no such part.
    QByteArray part(const QString& name) const {
        zip_stat_t stat;
        const QByteArray entry = name.toUtf8();
        // A missing entry gives empty data rather than an error, so optional parts such as
        // sharedStrings.xml may be absent.
        if (zip_stat(m_zip.get(), entry.constData(), 0, &stat) != 0)
            return {};
        // The entry is opened by the index that zip_stat found, and zip_fclose runs on every exit
        // path.
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(m_zip.get(), stat.index, 0), zip_fclose);
        if (!file)
            return {};
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        // Anything less than the full uncompressed size is treated as unreadable and throws.
        if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
            throw ExportError(QStringLiteral("Regnearket %1 kan ikke læses.").arg(QDir::toNativeSeparators(m_path)));
        return data;
    }

private:
    QString m_path;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
};

// The text of the element the reader stands on, with the texts of all its <t> descendants.
QString collectText(QXmlStreamReader& xml) {
    QString text;
    // The start element's name marks where to stop, so the scan cannot run past the element it
    // began in.
    const QString endName = xml.name().toString();
    while (!xml.atEnd()) {
        xml.readNext();
        // readElementText with IncludeChildElements also takes in text nested inside a <t>
        // element.
        if (xml.isStartElement() && xml.name() == QLatin1String("t"))
            text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else if (xml.isEndElement() && xml.name() == endName)
            break;
    }
    return text;
}

QStringList sharedStrings(const QByteArray& data) {
    QStringList strings;
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        // Each <si> element is one shared string; its position in the list is the index that cells
        // of type "s" refer to.
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings << collectText(xml);
    }
    return strings;
}

// Per cell format (cellXfs entry): whether its font is bold.
QList<bool> boldFormats(const QByteArray& data) {
    QList<bool> boldFonts;
    QList<bool> formats;
    QXmlStreamReader xml(data);
    QString section;
    // section records which top-level list the reader is inside, so <xf> elements under
    // cellStyleXfs are not counted as cell formats.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("fonts") || name == QLatin1String("cellXfs") ||
                name == QLatin1String("cellStyleXfs"))
                section = name.toString();
            else if (section == QLatin1String("fonts") && name == QLatin1String("font"))
                boldFonts << false;
            else if (section == QLatin1String("fonts") && name == QLatin1String("b") && !boldFonts.isEmpty())
                boldFonts.last() = xml.attributes().value(QLatin1String("val")) != QLatin1String("0");
            else if (section == QLatin1String("cellXfs") && name == QLatin1String("xf"))
                formats << boldFonts.value(xml.attributes().value(QLatin1String("fontId")).toInt(), false);
        } else if (xml.isEndElement() && xml.name().toString() == section) {
            section.clear();
        }
    }
    return formats;
}

// Part names of the sheets, by sheet name, in workbook order.
QList<QPair<QString, QString>> sheetParts(const Package& package) {
    QMap<QString, QString> targets;
    QXmlStreamReader rels(package.part(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship")) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            // Relative targets are relative to the xl folder, so "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml"; absolute targets lose their leading slash.
            target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
            targets.insert(rels.attributes().value(QLatin1String("Id")).toString(), target);
        }
    }
    QList<QPair<QString, QString>> sheets;
    QXmlStreamReader xml(package.part(QStringLiteral("xl/workbook.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            QString id;
            // The relationship id is matched by its local name "id", whatever namespace prefix the
            // workbook uses.
            for (const QXmlStreamAttribute& a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    id = a.value().toString();
            // A sheet whose id has no relationship gets an empty part name, reads as empty data
            // and so yields a sheet with no cells.
            sheets.append({xml.attributes().value(QLatin1String("name")).toString(), targets.value(id)});
        }
    }
    return sheets;
}

void readSheet(const QByteArray& data, const QStringList& strings, const QList<bool>& bold, XlsxSheet& sheet) {
    QXmlStreamReader xml(data);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("col")) {
            const QXmlStreamAttributes a = xml.attributes();
            const int first = a.value(QLatin1String("min")).toInt();
            const int last = a.value(QLatin1String("max")).toInt();
            // Stored widths include the cell padding of five pixels of a seven-pixel digit.
            const double width = qMax(0.0, a.value(QLatin1String("width")).toDouble() - 5.0 / 7.0);
            // A <col> range writes at most 256 widths, and min/max are 1-based while the map is
            // 0-based.
            for (int c = first; c <= last && c - first < 256; ++c)
                sheet.columnWidths.insert(c - 1, width);
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes a = xml.attributes();
            const QPair<int, int> at = XlsxReader::cellPosition(a.value(QLatin1String("r")).toString());
            const QString type = a.value(QLatin1String("t")).toString();
            XlsxCell cell;
            // The s attribute indexes the cell formats; a cell without one reads as index 0.
            cell.bold = bold.value(a.value(QLatin1String("s")).toInt(), false);
            QString raw;
            bool hasValue = false;
            // Reads the cell's children up to its own end tag, taking the <v> value or the inline
            // <is> text, whichever comes last.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && xml.name() == QLatin1String("v")) {
                    raw = xml.readElementText();
                    hasValue = true;
                } else if (xml.isStartElement() && xml.name() == QLatin1String("is")) {
                    raw = collectText(xml);
                    hasValue = true;
                } else if (xml.isEndElement() && xml.name() == QLatin1String("c")) {
                    break;
                }
            }
            // Cells with an unreadable reference, without a value, or holding an error are left
            // out of the sheet.
            if (at.first < 0 || !hasValue || type == QLatin1String("e"))
                continue;
            // Type "s" looks up the shared string; an index outside the list gives an empty
            // string.
            if (type == QLatin1String("s"))
                cell.value = strings.value(raw.toInt());
            else if (type == QLatin1String("inlineStr") || type == QLatin1String("str"))
                cell.value = raw;
            else if (type == QLatin1String("b"))
                cell.value = raw == QLatin1String("1");
            else
                cell.value = raw.toDouble();
            sheet.cells.insert(at, cell);
        }
    }
}

} // namespace

QPair<int, int> XlsxReader::cellPosition(const QString& reference) {
    int column = 0;
    int i = 0;
    // Reads at most three letters; each letter is a base-26 digit from 1 to 26, so "AB12" gives
    // column 1*26+2=28 and row 12, returned 0-based as (11, 27).
    while (i < reference.size() && reference.at(i).isLetter() && i < 3) {
        column = column * 26 + (reference.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
    }
    bool ok = false;
    const int row = reference.mid(i).toInt(&ok);
    // A reference with no letters, no number after them, or a row below 1 is rejected.
    if (i == 0 || !ok || row < 1)
        return {-1, -1};
    return {row - 1, column - 1};
}

QList<XlsxSheet> XlsxReader::read(const QString& path) {
    // The package stays open while read runs, since every part is read from it.
    const Package package(path);
    const QList<QPair<QString, QString>> parts = sheetParts(package);
    // A package with no sheets in its workbook part, or no workbook part at all, is not treated as
    // a workbook.
    if (parts.isEmpty())
        throw ExportError(QStringLiteral("%1 er ikke et regneark.").arg(QDir::toNativeSeparators(path)));
    const QStringList strings = sharedStrings(package.part(QStringLiteral("xl/sharedStrings.xml")));
    const QList<bool> bold = boldFormats(package.part(QStringLiteral("xl/styles.xml")));
    QList<XlsxSheet> sheets;
    for (const auto& [name, part] : parts) {
        XlsxSheet sheet;
        sheet.name = name;
        readSheet(package.part(part), strings, bold, sheet);
        sheets.append(sheet);
    }
    return sheets;
}

} // namespace vak
