/*
 * Reads and writes a ReportLayout as XML under a VaktavleReport root. fromXml pulls elements with
 * a QXmlStreamReader: Page attributes become the page set-up, Title and Summary children become
 * text lists, and each Section becomes a section with its columns. Attributes a file leaves out
 * keep the layout's defaults, and unknown elements are skipped with their content. toXml writes
 * the same structure back and leaves out empty optional attributes. load and save wrap both in
 * file access and turn failures into a ReportError for the user.
 */
#include "platform/report/ReportLayoutFile.h"

#include "platform/report/ReportError.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vak {

namespace {

// fromXml refuses any document whose first element has another name.
const QString kRoot = QStringLiteral("VaktavleReport");

// Paths in messages use the platform's separators, e.g. backslashes on Windows.
QString shownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Gives the message for a file that is not an XML layout of ours; because it is noreturn, callers
// need no return after it.
[[noreturn]] void foreignFormat(const QString& path) {
    throw ReportError(QStringLiteral("Rapportlayoutet %1 er gemt i et format, som Vaktavlen ikke kan læse. "
                                     "Hent layoutet igen ved næste synkronisering, eller lav det på ny i "
                                     "rapportdesigneren (hold Ctrl nede, når rapporten vises).")
                          .arg(shownPath(path)));
}

// Auto, and any value outside the enum, both write auto.
QString alignText(ReportAlign align) {
    switch (align) {
    case ReportAlign::Left:
        return QStringLiteral("left");
    case ReportAlign::Center:
        return QStringLiteral("center");
    case ReportAlign::Right:
        return QStringLiteral("right");
    case ReportAlign::Auto:
        break;
    }
    return QStringLiteral("auto");
}

// Matches exactly and with case; an absent or unknown value such as Left gives the fallback, which
// is Left for texts and Auto for columns.
ReportAlign alignFrom(QStringView text, ReportAlign fallback) {
    if (text == QLatin1String("left"))
        return ReportAlign::Left;
    if (text == QLatin1String("center"))
        return ReportAlign::Center;
    if (text == QLatin1String("right"))
        return ReportAlign::Right;
    if (text == QLatin1String("auto"))
        return ReportAlign::Auto;
    return fallback;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Attribute access with defaults for what a file leaves out.
class Attributes {
public:
    explicit Attributes(const QXmlStreamAttributes& a) : m_a(a) {}
    // A present but empty attribute yields the empty string, not the fallback.
    QString text(const char* name, const QString& fallback = {}) const {
        return m_a.hasAttribute(QLatin1String(name)) ? m_a.value(QLatin1String(name)).toString() : fallback;
    }
    // An absent attribute and one that is not a number both give the fallback, so width="abc" on a
    // text keeps 50.
    double number(const char* name, double fallback) const {
        bool ok = false;
        const double value = m_a.value(QLatin1String(name)).toDouble(&ok);
        return ok ? value : fallback;
    }
    // Same rule as number: fontSize="9.5" fails toInt and gives the fallback.
    int integer(const char* name, int fallback) const {
        bool ok = false;
        const int value = m_a.value(QLatin1String(name)).toInt(&ok);
        return ok ? value : fallback;
    }
    // Only the exact text true counts as true; a present attribute holding any other value, such
    // as True or 1, is false rather than the fallback.
    bool flag(const char* name, bool fallback) const {
        if (!m_a.hasAttribute(QLatin1String(name)))
            return fallback;
        return m_a.value(QLatin1String(name)) == QLatin1String("true");
    }
    ReportAlign align(ReportAlign fallback) const { return alignFrom(m_a.value(QLatin1String("align")), fallback); }

private:
    const QXmlStreamAttributes& m_a;
};

// readElementText consumes the element's content up to its end tag, so the caller's loop continues
// at the next sibling.
ReportText readText(QXmlStreamReader& xml) {
    const Attributes a(xml.attributes());
    ReportText t;
    t.name = a.text("name");
    t.x = a.number("x", 0);
    t.y = a.number("y", 0);
    t.width = a.number("width", t.width);
    t.height = a.number("height", t.height);
    t.fontSize = a.integer("fontSize", 0);
    t.bold = a.flag("bold", false);
    t.italic = a.flag("italic", false);
    t.align = a.align(ReportAlign::Left);
    t.text = xml.readElementText();
    return t;
}

// Appends each Text child of a Title or Summary element; other children are skipped with their
// content, and the loop ends at the parent's end tag.
void readTexts(QXmlStreamReader& xml, QList<ReportText>& texts) {
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Text"))
            texts.append(readText(xml));
        else
            xml.skipCurrentElement();
    }
}

// The section's attributes are read before the loop, because readNextStartElement moves the reader
// on to the children.
ReportSection readSection(QXmlStreamReader& xml) {
    const Attributes a(xml.attributes());
    ReportSection s;
    s.dataSet = a.text("dataset", s.dataSet);
    s.caption = a.text("caption");
    s.groupField = a.text("groupField");
    s.groupText = a.text("groupText");
    s.columnTitles = a.flag("columnTitles", true);
    s.classField = a.text("classField");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("Column")) {
            const Attributes c(xml.attributes());
            ReportColumn column;
            column.field = c.text("field");
            column.caption = c.text("caption");
            column.width = c.number("width", column.width);
            column.align = c.align(ReportAlign::Auto);
            column.sum = c.flag("sum", false);
            s.columns.append(column);
        }
        // Also runs for Column, which has no children of its own; it moves the reader past the
        // column's end tag.
        xml.skipCurrentElement();
    }
    return s;
}

// Geometry and alignment are always written. fontSize is written only when above 0, and anything
// else reads back as 0. bold and italic are written only when set.
void writeText(QXmlStreamWriter& xml, const ReportText& t) {
    xml.writeStartElement(QStringLiteral("Text"));
    xml.writeAttribute(QStringLiteral("name"), t.name);
    xml.writeAttribute(QStringLiteral("x"), QString::number(t.x));
    xml.writeAttribute(QStringLiteral("y"), QString::number(t.y));
    xml.writeAttribute(QStringLiteral("width"), QString::number(t.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(t.height));
    if (t.fontSize > 0)
        xml.writeAttribute(QStringLiteral("fontSize"), QString::number(t.fontSize));
    if (t.bold)
        xml.writeAttribute(QStringLiteral("bold"), boolText(true));
    if (t.italic)
        xml.writeAttribute(QStringLiteral("italic"), boolText(true));
    xml.writeAttribute(QStringLiteral("align"), alignText(t.align));
    xml.writeCharacters(t.text);
    xml.writeEndElement();
}

// The wrapper element is written even for an empty list.
void writeTexts(QXmlStreamWriter& xml, const QString& element, const QList<ReportText>& texts) {
    xml.writeStartElement(element);
    for (const ReportText& t : texts)
        writeText(xml, t);
    xml.writeEndElement();
}

} // namespace

ReportLayout ReportLayoutFile::load(const QString& path) {
    QFile file(path);
    // Checked before opening, so a missing file gets its own message instead of the open error.
    if (!file.exists())
        throw ReportError(QStringLiteral("Rapportlayoutet %1 findes ikke.").arg(shownPath(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Rapportlayoutet %1 kan ikke åbnes: %2").arg(shownPath(path), file.errorString()));
    return fromXml(file.readAll(), path);
}

ReportLayout ReportLayoutFile::fromXml(const QByteArray& data, const QString& path) {
    QXmlStreamReader xml(data);
    // The first element decides whether the file is ours; anything before it that is not XML is foreign.
    if (!xml.readNextStartElement() || xml.name() != kRoot)
        foreignFormat(path);
    const Attributes root(xml.attributes());
    // A missing or non-numeric version counts as 0 and is read; only a number above FormatVersion
    // is refused.
    if (root.integer("version", 0) > ReportLayout::FormatVersion)
        throw ReportError(QStringLiteral("Rapportlayoutet %1 er lavet af en nyere version af Vaktavlen og kan "
                                         "ikke læses.")
                              .arg(shownPath(path)));
    ReportLayout layout;
    // Each branch consumes its child completely, so this loop sees only the root's direct children
    // and ends at the root's end tag or at a parse error.
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (name == QLatin1String("Page")) {
            const Attributes a(xml.attributes());
            layout.paper = a.text("paper", layout.paper);
            // Anything but landscape, including a missing attribute, means portrait.
            layout.landscape = a.text("orientation") == QLatin1String("landscape");
            layout.margin = a.number("margin", layout.margin);
            layout.fontSize = a.integer("fontSize", layout.fontSize);
            layout.pageFooter = a.flag("footer", true);
            xml.skipCurrentElement();
        } else if (name == QLatin1String("Title")) {
            readTexts(xml, layout.title);
        } else if (name == QLatin1String("Section")) {
            layout.sections.append(readSection(xml));
        } else if (name == QLatin1String("Summary")) {
            readTexts(xml, layout.summary);
        } else {
            xml.skipCurrentElement();
        }
    }
    // readNextStartElement returns false both at the end and on a parse error, so errors are
    // checked after the loop; whatever was read before the error is then dropped.
    if (xml.hasError())
        throw ReportError(QStringLiteral("Rapportlayoutet %1 er beskadiget og kan ikke læses (linje %2: %3).")
                              .arg(shownPath(path))
                              .arg(xml.lineNumber())
                              .arg(xml.errorString()));
    return layout;
}

// Writes what fromXml reads, in the order Page, Title, each Section, Summary; auto-formatting only
// adds indentation.
QByteArray ReportLayoutFile::toXml(const ReportLayout& layout) {
    QByteArray data;
    QXmlStreamWriter xml(&data);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(kRoot);
    xml.writeAttribute(QStringLiteral("version"), QString::number(ReportLayout::FormatVersion));
    xml.writeStartElement(QStringLiteral("Page"));
    xml.writeAttribute(QStringLiteral("paper"), layout.paper);
    xml.writeAttribute(QStringLiteral("orientation"),
                       layout.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    xml.writeAttribute(QStringLiteral("margin"), QString::number(layout.margin));
    xml.writeAttribute(QStringLiteral("fontSize"), QString::number(layout.fontSize));
    xml.writeAttribute(QStringLiteral("footer"), boolText(layout.pageFooter));
    xml.writeEndElement();
    writeTexts(xml, QStringLiteral("Title"), layout.title);
    for (const ReportSection& s : layout.sections) {
        xml.writeStartElement(QStringLiteral("Section"));
        // dataset and columnTitles are always written; the other section attributes are written
        // only when non-empty, and readSection reads a missing one back as empty.
        xml.writeAttribute(QStringLiteral("dataset"), s.dataSet);
        if (!s.caption.isEmpty())
            xml.writeAttribute(QStringLiteral("caption"), s.caption);
        if (!s.groupField.isEmpty())
            xml.writeAttribute(QStringLiteral("groupField"), s.groupField);
        if (!s.groupText.isEmpty())
            xml.writeAttribute(QStringLiteral("groupText"), s.groupText);
        xml.writeAttribute(QStringLiteral("columnTitles"), boolText(s.columnTitles));
        if (!s.classField.isEmpty())
            xml.writeAttribute(QStringLiteral("classField"), s.classField);
        for (const ReportColumn& c : s.columns) {
            xml.writeStartElement(QStringLiteral("Column"));
            xml.writeAttribute(QStringLiteral("field"), c.field);
            if (!c.caption.isEmpty())
                xml.writeAttribute(QStringLiteral("caption"), c.caption);
            xml.writeAttribute(QStringLiteral("width"), QString::number(c.width));
            xml.writeAttribute(QStringLiteral("align"), alignText(c.align));
            if (c.sum)
                xml.writeAttribute(QStringLiteral("sum"), boolText(true));
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    writeTexts(xml, QStringLiteral("Summary"), layout.summary);
    xml.writeEndElement();
    xml.writeEndDocument();
    return data;
}

// The XML is built in full before writing. The first failing step among open, write and commit
// ends the chain, and the file's error text goes into the message.
void ReportLayoutFile::save(const ReportLayout& layout, const QString& path) {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(toXml(layout)) < 0 || !file.commit())
        throw ReportError(
            QStringLiteral("Rapportlayoutet %1 kan ikke gemmes: %2.").arg(shownPath(path), file.errorString()));
}

} // namespace vak
