/*
 * Translates the program's mask syntax into a Qt input mask and records, for each shown character,
 * whether it is a literal or an input position and whether input there is required. The
 * constructor fills both. valueText and isComplete then read a line edit's displayText against
 * that list index for index, since Qt shows one character per mask position. A mask with no input
 * position gives an empty input mask, and valueText then returns the text unchanged.
 */
#include "platform/ui/EditMask.h"

namespace vak {

namespace {

// Characters that Qt's input masks give a meaning; as literals they need a backslash.
bool isQtMaskSyntax(QChar c) {
    static const QString syntax = QStringLiteral("AaNnXx90Dd#HhBb<>![]{}\\;");
    return syntax.contains(c);
}

// Qt's mask character for one of ours; a null QChar when ours is no input position.
QChar qtInputChar(QChar c, bool* required) {
    struct Map {
        char ours;
        char qt;
        bool required;
    };
    // Each entry maps our character to the Qt mask character with the same meaning. For example,
    // '0' becomes Qt's required digit '9', and '9' becomes Qt's optional digit '0'.
    static const Map map[] = {{'0', '9', true},  {'9', '0', false}, {'#', '#', false},
                              {'L', 'A', true},  {'l', 'a', false}, {'A', 'N', true},
                              {'a', 'n', false}, {'C', 'X', true},  {'c', 'x', false}};
    for (const Map& m : map) {
        if (c == QLatin1Char(m.ours)) {
            *required = m.required;
            return QLatin1Char(m.qt);
        }
    }
    return {};
}

} // namespace

EditMask::EditMask(const QString& mask) : m_source(mask) {
    // The mask part ends at the first ";" not taken literally.
    qsizetype end = 0;
    // A backslash skips the character after it, so an escaped ';' stays in the mask part. A
    // trailing backslash can step one past the end, which the min below corrects.
    while (end < mask.size() && mask[end] != QLatin1Char(';'))
        end += mask[end] == QLatin1Char('\\') ? 2 : 1;
    end = std::min(end, mask.size());
    if (end < mask.size()) {
        const QStringList rest = mask.mid(end + 1).split(QLatin1Char(';'));
        // Only a flag of exactly "0" drops literals; a missing or empty flag keeps them. For
        // example, "00/00;0;_" gives end 5, save-literals false and blank '_'.
        m_saveLiterals = rest.value(0).trimmed() != QLatin1String("0");
        if (rest.size() > 1 && !rest[1].isEmpty())
            m_blank = rest[1][0];
    }

    QString qt;
    const auto addLiteral = [&](QChar c) {
        if (isQtMaskSyntax(c))
            qt += QLatin1Char('\\');
        qt += c;
        m_positions.append({true, false});
    };
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = mask[i];
        bool required = false;
        if (c == QLatin1Char('\\')) {
            if (i + 1 < end)
                addLiteral(mask[++i]);
        } else if (c == QLatin1Char('!')) {
            // '!', '<' and '>' take no shown position, so they add nothing to m_positions.
            m_leadingBlanks = true;
        } else if (c == QLatin1Char('<') && i + 1 < end && mask[i + 1] == QLatin1Char('>')) {
            qt += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>')) {
            qt += c;
        } else if (c == QLatin1Char('/')) {
            addLiteral(QLatin1Char('-'));
        } else if (c == QLatin1Char('_')) {
            addLiteral(QLatin1Char(' '));
        } else if (const QChar q = qtInputChar(c, &required); !q.isNull()) {
            qt += q;
            m_positions.append({false, required});
        } else {
            addLiteral(c);
        }
    }
    // For example, "00/00;0;_" becomes "99-99;_", with positions required, required, literal,
    // required, required.
    if (!m_positions.isEmpty())
        m_inputMask = qt + QLatin1Char(';') + m_blank;
}

bool EditMask::isTyped(const QString& displayText, int i) const {
    return i < displayText.size() && !m_positions[i].literal && displayText[i] != m_blank &&
           displayText[i] != QLatin1Char(' ');
}

QString EditMask::valueText(const QString& displayText) const {
    if (isEmpty())
        return displayText;
    QString out;
    bool typed = false;
    for (int i = 0; i < m_positions.size(); ++i) {
        typed = typed || isTyped(displayText, i);
        if (m_positions[i].literal) {
            if (m_saveLiterals && i < displayText.size())
                out += displayText[i];
        } else {
            out += isTyped(displayText, i) ? displayText[i] : QLatin1Char(' ');
        }
    }
    // With that mask, "12-3_" drops the literal, turns the blank into a space and trims "123 " to
    // "123".
    return typed ? out.trimmed() : QString();
}

bool EditMask::isComplete(const QString& displayText) const {
    bool typed = false;
    bool missing = false;
    for (int i = 0; i < m_positions.size(); ++i) {
        typed = typed || isTyped(displayText, i);
        missing = missing || (m_positions[i].required && !isTyped(displayText, i));
    }
    // Empty text counts as complete, so an optional masked value can be left blank.
    return !typed || !missing;
}

} // namespace vak
