/*
 * Colours each text block on its own by running a fixed list of pattern rules over it. Rules run
 * in list order and a later rule's format overwrites an earlier one where they overlap, so a "//"
 * comment wins over key words, strings and parameters on its line. No state passes from one block
 * to the next.
 */
#include "entry/query/SqlHighlighter.h"

#include <QRegularExpression>

namespace vak {

namespace {

struct Rule {
    QRegularExpression pattern;
    QTextCharFormat format;
};

QTextCharFormat coloured(const QColor& color, bool bold = false, bool italic = false) {
    QTextCharFormat f;
    f.setForeground(color);
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

const QList<Rule>& rules() {
    // Built once on first call; the string pattern's optional closing quote lets an unclosed
    // string colour to the end of its line, and "\{..:" matches the marker with any two
    // characters.
    static const QList<Rule> list = {
        {QRegularExpression(
             QStringLiteral(
                 "\\b(SELECT|FROM|WHERE|AND|OR|NOT|IN|IS|NULL|AS|ON|JOIN|LEFT|RIGHT|INNER|OUTER|GROUP|BY|ORDER|HAVING|"
                 "DISTINCT|TOP|INTO|UNION|ALL|INSERT|UPDATE|DELETE|SET|VALUES|CREATE|DROP|TABLE|IF|EXISTS|BETWEEN|LIKE|"
                 "CASE|WHEN|THEN|ELSE|END|ASC|DESC|COUNT|SUM|MIN|MAX|AVG|EXTRACT|CAST|TRUE|FALSE)\\b"),
             QRegularExpression::CaseInsensitiveOption),
         coloured(QColor(0x00, 0x00, 0x80), true)},
        {QRegularExpression(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*")), coloured(QColor(0x80, 0x00, 0x80), true)},
        {QRegularExpression(QStringLiteral("\\[[^\\]]*\\]|\\{..:|\\}")), coloured(QColor(0xA0, 0x50, 0x00), true)},
        {QRegularExpression(QStringLiteral("#")), coloured(QColor(0xC0, 0x00, 0x00), true)},
        {QRegularExpression(QStringLiteral("'[^']*'?")), coloured(QColor(0x00, 0x70, 0x00))},
        {QRegularExpression(QStringLiteral("//.*$")), coloured(QColor(0x70, 0x70, 0x70), false, true)},
    };
    return list;
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void SqlHighlighter::highlightBlock(const QString& text) {
    for (const Rule& rule : rules()) {
        auto matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), rule.format);
        }
    }
}

} // namespace vak
