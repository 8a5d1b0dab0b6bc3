#pragma once
// Splits SQL text into tokens; literals, quoted names and comments stay whole and are never looked into.
#include <QList>
#include <QString>

namespace vak {

struct SqlToken {
    enum class Kind { Word, QuotedName, String, Number, Parameter, Symbol, Space, Comment };
    Kind kind;
    QString text; // exactly as written
    int pos = 0;  // offset in the statement text

    bool isWord(const char* upperWord) const; // case-insensitive keyword/identifier compare
    bool isSymbol(const char* symbol) const { return kind == Kind::Symbol && text == QLatin1String(symbol); }
    bool isTrivia() const { return kind == Kind::Space || kind == Kind::Comment; }
    // Name of a Word or QuotedName (quotes removed, doubled quotes undone); parameter name without ':'.
    QString name() const;
    // Value of a String literal (quotes removed, doubled quotes undone).
    QString stringValue() const;
};

class SqlTokenizer {
public:
    // Tokens of `sql`; throws DbError for an unterminated literal, name or comment.
    static QList<SqlToken> tokenize(const QString& sql);
    // Quotes a name for SQLite ("a""b").
    static QString quoteName(const QString& name);
    // Quotes a text literal for SQLite ('a''b').
    static QString quoteString(const QString& text);
};

} // namespace vak
