/*
 * Saves a filled report as XML and reads it back. The root element carries the format version and
 * paper size; Outline elements hold the navigation entries, and Page elements hold one Item per
 * text, line or fill. toXml and fromXml are the pure conversions, while save and load add the file
 * handling. Every failure throws ReportError with a message naming the path. Reading is lenient
 * with values: missing or unparseable attributes take defaults and sizes are clamped, so any
 * well-formed file loads.
 */
#include "platform/report/ReportDocumentFile.h"

#include "platform/report/ReportError.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vak {

namespace {

const QString kRoot = QStringLiteral("VaktavleSavedReport");
// What a saved report may hold; values beyond come from a damaged or foreign file and are brought
// within (painting turns them into whole numbers).
constexpr double kLargestMm = 10000;
constexpr double kSmallestPaperMm = 10;
constexpr double kLargestPaperMm = 2000;
constexpr int kLargestFontSize = 1000;

QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Any other enum value falls through to "text", matching kindFrom's default.
QString kindText(ReportItem::Kind kind) {
    switch (kind) {
    case ReportItem::Line:
        return QStringLiteral("line");
    case ReportItem::Fill:
        return QStringLiteral("fill");
    case ReportItem::Text:
        break;
    }
    return QStringLiteral("text");
}

// A missing or unrecognised kind reads as Text.
ReportItem::Kind kindFrom(QStringView text) {
    if (text == QLatin1String("line"))
        return ReportItem::Line;
    if (text == QLatin1String("fill"))
        return ReportItem::Fill;
    return ReportItem::Text;
}

// A missing attribute, a non-number, or an infinite or NaN result all give the fallback; for
// example, width="abc" gives the fallback.
double number(const QXmlStreamAttributes& a, const char* name, double fallback) {
    bool ok = false;
    const double value = a.value(QLatin1String(name)).toDouble(&ok);
    return ok && qIsFinite(value) ? value : fallback;
}

// A missing length reads as 0, and other lengths are clamped to ±10000 mm, so x="1e9" becomes
// 10000.
double length(const QXmlStreamAttributes& a, const char* name) {
    return qBound(-kLargestMm, number(a, name, 0), kLargestMm);
}

// The clamp applies to the fallback too: paperWidth="5" reads as 10, and a missing width keeps the
// caller's default of 210.
double paper(const QXmlStreamAttributes& a, const char* name, double fallback) {
    return qBound(kSmallestPaperMm, number(a, name, fallback), kLargestPaperMm);
}

// No range is applied here. fontSize and the outline page are clamped by their callers, while
// align and level are taken as read.
int integer(const QXmlStreamAttributes& a, const char* name, int fallback) {
    bool ok = false;
    const int value = a.value(QLatin1String(name)).toInt(&ok);
    return ok ? value : fallback;
}

// Only the exact text "true" sets a flag, so a missing attribute or "1" is false; writeItem writes
// flags only when they are set.
bool flag(const QXmlStreamAttributes& a, const char* name) {
    return a.value(QLatin1String(name)) == QLatin1String("true");
}

void writeRect(QXmlStreamWriter& xml, const QRectF& rect) {
    xml.writeAttribute(QStringLiteral("x"), QString::number(rect.x()));
    xml.writeAttribute(QStringLiteral("y"), QString::number(rect.y()));
    xml.writeAttribute(QStringLiteral("width"), QString::number(rect.width()));
    xml.writeAttribute(QStringLiteral("height"), QString::number(rect.height()));
}

QRectF readRect(const QXmlStreamAttributes& a) {
    return {length(a, "x"), length(a, "y"), length(a, "width"), length(a, "height")};
}

// Text-only attributes are written for Text items alone, and the reader gives other kinds the
// defaults. The element's text is written for every kind.
void writeItem(QXmlStreamWriter& xml, const ReportItem& item) {
    xml.writeStartElement(QStringLiteral("Item"));
    xml.writeAttribute(QStringLiteral("kind"), kindText(item.kind));
    writeRect(xml, item.rect);
    if (item.kind == ReportItem::Text) {
        xml.writeAttribute(QStringLiteral("fontSize"), QString::number(item.fontSize));
        if (item.bold)
            xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("true"));
        if (item.italic)
            xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("true"));
        if (item.wrap)
            xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("true"));
        xml.writeAttribute(QStringLiteral("align"), QString::number(int(item.align)));
    }
    // Black is the reader's default, so it is left out; HexArgb keeps the alpha channel so
    // translucent fills round-trip.
    if (item.color != QColor(Qt::black))
        xml.writeAttribute(QStringLiteral("color"), item.color.name(QColor::HexArgb));
    xml.writeCharacters(item.text);
    xml.writeEndElement();
}

// Attributes are copied before readElementText, which moves the reader past the element's end tag.
ReportItem readItem(QXmlStreamReader& xml) {
    const QXmlStreamAttributes a = xml.attributes();
    ReportItem item;
    item.kind = kindFrom(a.value(QLatin1String("kind")));
    item.rect = readRect(a);
    // A font size of 0 becomes 1 and one of 5000 becomes 1000; a missing size keeps the default of
    // 9.
    item.fontSize = qBound(1, integer(a, "fontSize", item.fontSize), kLargestFontSize);
    item.bold = flag(a, "bold");
    item.italic = flag(a, "italic");
    item.wrap = flag(a, "wrap");
    item.align = Qt::Alignment(integer(a, "align", int(item.align)));
    // An unparseable colour leaves the item black.
    if (a.hasAttribute(QLatin1String("color"))) {
        const QColor color = QColor::fromString(a.value(QLatin1String("color")));
        if (color.isValid())
            item.color = color;
    }
    item.text = xml.readElementText();
    return item;
}

} // namespace

// The existence check comes first so that a missing file gets its own message instead of the open
// error text.
ReportDocument ReportDocumentFile::load(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw ReportError(QStringLiteral("Rapporten %1 findes ikke.").arg(shownPath(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Rapporten %1 kan ikke åbnes: %2").arg(shownPath(path), file.errorString()));
    return fromXml(file.readAll(), path);
}

ReportDocument ReportDocumentFile::fromXml(const QByteArray& data, const QString& path) {
    QXmlStreamReader xml(data);
    // The first element must be the root; empty data or any other root is refused.
    if (!xml.readNextStartElement() || xml.name() != kRoot)
        throw ReportError(QStringLiteral("Filen %1 er ikke en gemt rapport fra Vaktavlen.").arg(shownPath(path)));
    const QXmlStreamAttributes root = xml.attributes();
    // A missing version counts as 0 and is read; only versions newer than FormatVersion are
    // refused.
    if (integer(root, "version", 0) > FormatVersion)
        throw ReportError(QStringLiteral("Rapporten %1 er gemt af en nyere version af Vaktavlen og kan ikke læses.")
                              .arg(shownPath(path)));
    ReportDocument document;
    document.paperWidth = paper(root, "paperWidth", document.paperWidth);
    document.paperHeight = paper(root, "paperHeight", document.paperHeight);
    // Children may come in any order. Unknown elements are skipped whole, with their content, so
    // Outline entries may appear before or after pages.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Page")) {
            ReportPage page;
            // readNextStartElement returns false at the Page's end tag, which ends the inner loop.
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("Item"))
                    page.items.append(readItem(xml));
                else
                    xml.skipCurrentElement();
            }
            document.pages.append(page);
        } else if (xml.name() == QLatin1String("Outline")) {
            const QXmlStreamAttributes a = xml.attributes();
            ReportOutlineEntry entry;
            entry.level = integer(a, "level", 0);
            entry.page = integer(a, "page", 0);
            entry.y = length(a, "y");
            entry.text = xml.readElementText();
            document.outline.append(entry);
        } else {
            xml.skipCurrentElement();
        }
    }
    // A syntax error stops both loops. Checking afterwards discards the partly read document and
    // reports the failing line.
    if (xml.hasError())
        throw ReportError(QStringLiteral("Rapporten %1 er beskadiget og kan ikke læses (linje %2: %3).")
                              .arg(shownPath(path))
                              .arg(xml.lineNumber())
                              .arg(xml.errorString()));
    // Entries that point past the pages go to the last page.
    for (ReportOutlineEntry& entry : document.outline)
        entry.page = qBound(0, entry.page, qMax(0, document.pageCount() - 1));
    return document;
}

// The outline is written before the pages, and fromXml accepts either order. QString::number uses
// six significant digits, so 123.4567 mm is saved as 123.457.
QByteArray ReportDocumentFile::toXml(const ReportDocument& document) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(FormatVersion));
    xml.writeAttribute(QStringLiteral("paperWidth"), QString::number(document.paperWidth));
    xml.writeAttribute(QStringLiteral("paperHeight"), QString::number(document.paperHeight));
    for (const ReportOutlineEntry& entry : document.outline) {
        xml.writeStartElement(QStringLiteral("Outline"));
        xml.writeAttribute(QStringLiteral("level"), QString::number(entry.level));
        xml.writeAttribute(QStringLiteral("page"), QString::number(entry.page));
        xml.writeAttribute(QStringLiteral("y"), QString::number(entry.y));
        xml.writeCharacters(entry.text);
        xml.writeEndElement();
    }
    for (const ReportPage& page : document.pages) {
        xml.writeStartElement(QStringLiteral("Page"));
        for (const ReportItem& item : page.items)
            writeItem(xml, item);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

// Opening, writing all of the XML and committing must each succeed, in that order; the first
// failure ends the chain and throws with the file's error text.
void ReportDocumentFile::save(const ReportDocument& document, const QString& path) {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(document)) < 0 || !file.commit())
        throw ReportError(QStringLiteral("Rapporten %1 kan ikke gemmes: %2.").arg(shownPath(path), file.errorString()));
}

} // namespace vak
