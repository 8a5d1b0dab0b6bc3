#pragma once
// The lines of one settings file in INI form, with the profile lookup rules: section and key names
// compare without regard to case, the first section and the first key of a name count, and every line
// the program does not change (comments, blank lines, unknown lines) is kept as it was.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace vak {

class IniDocument {
public:
    // Decodes UTF-8, or Windows-1252 when the bytes are not valid UTF-8.
    static IniDocument fromBytes(const QByteArray& bytes);
    // UTF-8, with the line ending (LF or CRLF) and byte-order mark the file came with.
    QByteArray toBytes() const;

    // The value of a key; nothing when the section or the key is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    // Replaces the key's value in place, or appends the key to its section, or appends the section.
    // False when the file's text stays the same.
    bool setValue(const QString& section, const QString& key, const QString& value);
    bool removeKey(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    QList<QPair<QString, QString>> entries(const QString& section) const;

private:
    enum class LineKind { Other, Section, Key };
    struct Line {
        QString text;
        LineKind kind = LineKind::Other;
        QString name;  // section or key name
        QString value; // key lines only
    };

    static Line parseLine(const QString& text, bool inSection);
    qsizetype findSection(const QString& section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString& key) const;

    QList<Line> m_lines;
    bool m_crlf = false;
    bool m_bom = false;
};

} // namespace vak
