/*
 * Holds an INI file as its lines in order, each keeping its original text next to a parsed kind,
 * name and value, so writing back reproduces untouched lines exactly. fromBytes strips a
 * byte-order mark, decodes, notes the line ending and parses each line, recognising key lines only
 * after the first section header. Lookups compare names case-insensitively and stop at the first
 * matching section and at the first matching key inside it; a section's range ends at the next
 * header. Changes replace, insert or remove Line entries, and toBytes joins their texts with the
 * remembered line ending.
 */
#include "platform/settings/IniDocument.h"

#include "platform/settings/Windows1252.h"

#include <QSet>

namespace vak {

namespace {

// The UTF-8 byte-order mark; fromBytes strips it and toBytes writes it back when the file had it.
const QByteArray kBom("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line break inside a name or value would split the line and let the text after it read as a
// section or key of its own, so it is written as a blank.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Names are trimmed and kept on one line both for lookups and for names written into new lines.
QString cleanName(const QString& name) {
    return oneLine(name).trimmed();
}

} // namespace

IniDocument IniDocument::fromBytes(const QByteArray& bytes) {
    IniDocument doc;
    QByteArrayView body(bytes);
    if (body.startsWith(kBom)) {
        doc.m_bom = true;
        body = body.sliced(kBom.size());
    }
    const QString text = decodeSettingsText(body);
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    // Only the first line break decides the ending, so a file with mixed endings is written back
    // entirely in that one; text without any break is written with LF.
    doc.m_crlf = firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r');

    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing line break leaves an empty last element. Dropping it stops toBytes, which appends
    // an ending after every line, from growing the file: "a=1\n" parses to one line and is written
    // as "a=1\n" again.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    doc.m_lines.reserve(lines.size());
    bool inSection = false;
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        doc.m_lines.append(parseLine(line, inSection));
        // Once the first section header is seen, later lines may be keys; lines before it always
        // stay Other.
        inSection = inSection || doc.m_lines.constLast().kind == LineKind::Section;
    }
    return doc;
}

QByteArray IniDocument::toBytes() const {
    const QString eol = m_crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    for (const Line& line : m_lines)
        text += line.text + eol;
    QByteArray bytes = m_bom ? kBom : QByteArray();
    bytes += text.toUtf8();
    return bytes;
}

IniDocument::Line IniDocument::parseLine(const QString& text, bool inSection) {
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    // The name runs from "[" to the first "]", or to the line end when there is none; text after
    // "]" is ignored, so "[ Main ] ;x" names Main.
    if (t.startsWith(QLatin1Char('['))) {
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        line.kind = LineKind::Section;
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return line;
    }
    // Comment lines and lines before any section stay Other. eq > 0 means a line starting with "="
    // is not a key, and the value is everything after the first "=".
    if (!inSection || t.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        line.kind = LineKind::Key;
        line.name = t.left(eq).trimmed();
        line.value = t.mid(eq + 1).trimmed();
    }
    return line;
}

// Returns the first match, so a later section of the same name is never reached by name.
qsizetype IniDocument::findSection(const QString& section) const {
    const QString name = cleanName(section);
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == LineKind::Section && sameName(m_lines[i].name, name))
            return i;
    return -1;
}

// Index of the next section header, or the line count when the section is last.
qsizetype IniDocument::sectionEnd(qsizetype header) const {
    qsizetype i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

qsizetype IniDocument::findKey(qsizetype header, const QString& key) const {
    const QString name = cleanName(key);
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].kind == LineKind::Key && sameName(m_lines[i].name, name))
            return i;
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const qsizetype header = findSection(section);
    if (header < 0)
        return std::nullopt;
    const qsizetype at = findKey(header, key);
    if (at < 0)
        return std::nullopt;
    return m_lines[at].value;
}

bool IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    const QString keyName = cleanName(key);
    const QString text = oneLine(value);
    qsizetype header = findSection(section);
    if (header < 0) {
        // A missing section is appended at the end of the file, and the key then goes directly
        // after its header.
        m_lines.append(parseLine(QLatin1Char('[') + cleanName(section) + QLatin1Char(']'), false));
        header = m_lines.size() - 1;
    }
    const qsizetype at = findKey(header, keyName);
    if (at >= 0) {
        // The rebuilt line keeps the stored spelling of the name but not the original spacing.
        // "Port = 80" set to "80" becomes "Port=80", whose text differs, so the line is rewritten
        // and true is returned; only an identical text returns false.
        Line line = parseLine(m_lines[at].name + QLatin1Char('=') + text, true);
        if (line.text == m_lines[at].text)
            return false;
        m_lines[at] = line;
        return true;
    }
    // After the section's last key, so comments that lead into the next section stay with it.
    qsizetype insertAt = header + 1;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i)
        if (m_lines[i].kind == LineKind::Key)
            insertAt = i + 1;
    m_lines.insert(insertAt, parseLine(keyName + QLatin1Char('=') + text, true));
    return true;
}

bool IniDocument::removeKey(const QString& section, const QString& key) {
    const qsizetype header = findSection(section);
    const qsizetype at = header < 0 ? -1 : findKey(header, key);
    if (at < 0)
        return false;
    // Only the first matching key is removed, so a later duplicate of the same name becomes the
    // one value finds.
    m_lines.removeAt(at);
    return true;
}

bool IniDocument::removeSection(const QString& section) {
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    // Removes the header together with every line up to the next header, including its comments
    // and blank lines; a later section of the same name remains.
    m_lines.remove(header, sectionEnd(header) - header);
    return true;
}

bool IniDocument::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

QStringList IniDocument::sections() const {
    QStringList result;
    QSet<QString> seen;
    for (const Line& line : m_lines)
        if (line.kind == LineKind::Section && !seen.contains(line.name.toCaseFolded())) {
            seen.insert(line.name.toCaseFolded());
            result.append(line.name);
        }
    return result;
}

QStringList IniDocument::keys(const QString& section) const {
    QStringList result;
    for (const auto& entry : entries(section))
        result.append(entry.first);
    return result;
}

QList<QPair<QString, QString>> IniDocument::entries(const QString& section) const {
    QList<QPair<QString, QString>> result;
    const qsizetype header = findSection(section);
    if (header < 0)
        return result;
    QSet<QString> seen;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Line& line = m_lines[i];
        // Duplicate keys are skipped after the first, which matches the one that value returns;
        // keys takes its names from here.
        if (line.kind == LineKind::Key && !seen.contains(line.name.toCaseFolded())) {
            seen.insert(line.name.toCaseFolded());
            result.append({line.name, line.value});
        }
    }
    return result;
}

} // namespace vak
