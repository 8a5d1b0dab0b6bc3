/*
 * Scans SQL text once, left to right, copying it into m_text while replacing each :name with "?"
 * and recording the name in m_names. Quoted runs and comments are copied whole by the skip
 * helpers. Each helper returns the index just past what it covers, so colons and question marks
 * inside them are never taken as parameters. Bare "?" outside them are counted for the caller.
 */
#include "platform/remote/NamedParameterSql.h"

namespace vak {

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted run that starts at `start` (the opening quote). Doubled quotes stay
// inside; a backslash escapes the next character in '...' and "..." (the server's default).
qsizetype skipQuoted(const QString& sql, qsizetype start) {
    const QChar quote = sql.at(start);
    // Backquoted identifiers take no backslash escapes; only a doubled backquote stays inside
    // them.
    const bool backslashEscapes = quote != QLatin1Char('`');
    qsizetype i = start + 1;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (backslashEscapes && c == QLatin1Char('\\')) {
            // Stepping over two characters keeps an escaped quote from ending the run: in 'a\'b'
            // the run ends at the last quote.
            i += 2;
        } else if (c == quote) {
            // In 'it''s' the middle pair is stepped over together and the run ends at the final
            // quote.
            if (i + 1 < sql.size() && sql.at(i + 1) == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    // An unterminated run reaches the end, so the rest of the text is copied unchanged.
    return sql.size();
}

qsizetype skipLine(const QString& sql, qsizetype start) {
    const qsizetype end = sql.indexOf(QLatin1Char('\n'), start);
    // The newline is not consumed; the main loop copies it as an ordinary character.
    return end < 0 ? sql.size() : end;
}

qsizetype skipBlockComment(const QString& sql, qsizetype start) {
    const qsizetype end = sql.indexOf(QLatin1String("*/"), start + 2);
    return end < 0 ? sql.size() : end + 2;
}

} // namespace

NamedParameterSql::NamedParameterSql(const QString& sql) {
    m_text.reserve(sql.size());
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        // At the end a null QChar stands in, and every lookahead test below fails on it.
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        qsizetype end = i;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            end = skipQuoted(sql, i);
        } else if (c == QLatin1Char('#')) {
            end = skipLine(sql, i);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-') && (i + 2 >= n || sql.at(i + 2).isSpace())) {
            end = skipLine(sql, i);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = skipBlockComment(sql, i);
        } else if (c == QLatin1Char(':') && (next.isLetter() || next == QLatin1Char('_')) &&
                   (i == 0 || sql.at(i - 1) != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            m_names.append(sql.mid(i + 1, j - i - 1));
            m_text.append(QLatin1Char('?'));
            i = j;
            continue;
        } else {
            if (c == QLatin1Char('?'))
                ++m_bareQuestionMarks;
            m_text.append(c);
            ++i;
            continue;
        }
        // A skipped quoted run or comment is copied whole.
        m_text.append(QStringView(sql).mid(i, end - i));
        i = end;
    }
}

QStringList NamedParameterSql::distinctNames() const {
    QStringList result;
    for (const QString& name : m_names) {
        if (!result.contains(name, Qt::CaseInsensitive))
            result.append(name);
    }
    return result;
}

} // namespace vak
