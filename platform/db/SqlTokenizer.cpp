/*
 * Splits SQL text into tokens and keeps spaces and comments as tokens of their own, each with its
 * text and start offset, so the text can be rebuilt. Bracketed names are the one exception,
 * rewritten in double quotes. The main loop picks a kind from the current character and the next
 * one. A quote or block comment that never ends throws a Syntax DbError with a 1-based position.
 * name and stringValue undo quoting, while quoteName and quoteString apply it.
 */
#include "platform/db/SqlTokenizer.h"

#include "platform/db/DbError.h"

namespace vak {

bool SqlToken::isWord(const char* upperWord) const {
    // Only a Word token matches, ignoring case, so a quoted name never matches a keyword.
    return kind == Kind::Word && text.compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

QString SqlToken::name() const {
    switch (kind) {
    case Kind::QuotedName: {
        // Drops the first and last characters, then undoes the doubled quotes of that quote style.
        // Example: "a""b" gives a"b.
        QString inner = text.mid(1, text.size() - 2);
        if (text.startsWith(QLatin1Char('"')))
            inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        else if (text.startsWith(QLatin1Char('`')))
            inner.replace(QStringLiteral("``"), QStringLiteral("`"));
        return inner;
    }
    case Kind::Parameter:
        // Drops the leading ":".
        return text.mid(1);
    default:
        return text;
    }
}

QString SqlToken::stringValue() const {
    // This assumes a single-quoted String token. Example: 'it''s' gives it's.
    QString inner = text.mid(1, text.size() - 2);
    inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return inner;
}

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isWordChar(QChar c) {
    // Digits and "$" are allowed after the first character but cannot start a word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

[[noreturn]] void unterminated(const char* what, int pos) {
    throw DbError(DbErrorCode::Syntax,
                  QStringLiteral("%1 ved position %2 slutter ikke.").arg(QString::fromUtf8(what)).arg(pos + 1));
}

// End of a quoted run starting at `start` with `quote`, doubled quotes inside; -1 when unterminated.
int quotedEnd(const QString& s, int start, QChar quote) {
    // Returns the index one past the closing quote. Example: 'a''b' starting at 0 skips the pair
    // at 2 and 3, finds the lone quote at 5 and returns 6.
    int i = start + 1;
    while (i < s.size()) {
        if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

} // namespace

QList<SqlToken> SqlTokenizer::tokenize(const QString& s) {
    QList<SqlToken> tokens;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](SqlToken::Kind kind, int start, int end) {
        tokens.append(SqlToken{kind, s.mid(start, end - start), start});
        i = end;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            int j = i + 1;
            while (j < n && s[j].isSpace())
                ++j;
            push(SqlToken::Kind::Space, i, j);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment stops before the newline, which then becomes a Space token, or it
            // runs to the end of the text.
            int j = int(s.indexOf(QLatin1Char('\n'), i));
            push(SqlToken::Kind::Comment, i, j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int j = int(s.indexOf(QStringLiteral("*/"), i + 2));
            if (j < 0)
                unterminated("Kommentaren", i);
            push(SqlToken::Kind::Comment, i, j + 2);
        } else if (c == QLatin1Char('\'')) {
            const int j = quotedEnd(s, i, c);
            if (j < 0)
                unterminated("Teksten", i);
            push(SqlToken::Kind::String, i, j);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const int j = quotedEnd(s, i, c);
            if (j < 0)
                unterminated("Navnet i anførselstegn", i);
            push(SqlToken::Kind::QuotedName, i, j);
        } else if (c == QLatin1Char('[')) {
            // A bracketed name has no escape, so the first "]" ends it.
            const int j = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (j < 0)
                unterminated("Navnet i klammer", i);
            // A bracketed name is a quoted name; normalise to double quotes.
            QString inner = s.mid(i + 1, j - i - 1);
            // Inner double quotes are doubled so that name() gets the original back. Example:
            // [a"b] becomes "a""b".
            inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            tokens.append(SqlToken{SqlToken::Kind::QuotedName, QLatin1Char('"') + inner + QLatin1Char('"'), i});
            i = j + 1;
        } else if (c == QLatin1Char(':') && i + 1 < n && (isWordStart(next) || next.isDigit())) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            push(SqlToken::Kind::Parameter, i, j);
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            push(SqlToken::Kind::Number, i, j);
        } else if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            push(SqlToken::Kind::Word, i, j);
        } else {
            // Two-character operators are checked first; any other character becomes a
            // one-character Symbol.
            static const char* twoChar[] = {"<>", "<=", ">=", "!=", "||", "==", nullptr};
            int len = 1;
            for (const char** op = twoChar; *op; ++op)
                if (s.mid(i, 2) == QLatin1String(*op))
                    len = 2;
            push(SqlToken::Kind::Symbol, i, i + len);
        }
    }
    return tokens;
}

QString SqlTokenizer::quoteName(const QString& name) {
    QString inner = name;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    // Inner double quotes are doubled, the reverse of name().
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString SqlTokenizer::quoteString(const QString& text) {
    QString inner = text;
    inner.replace(QStringLiteral("'"), QStringLiteral("''"));
    // Inner single quotes are doubled, the reverse of stringValue().
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace vak
