#pragma once
// The significant tokens of one statement, each with the spaces and comments written before it, and
// parenthesis helpers; the translator's view of a statement.
#include "platform/db/SqlTokenizer.h"

#include <QVector>

namespace vak {

class SqlTokenStream {
public:
    explicit SqlTokenStream(const QList<SqlToken>& tokens);

    // Statements of a text, split at ";" outside parentheses (empty statements dropped).
    static QList<SqlTokenStream> splitStatements(const QList<SqlToken>& tokens);

    int size() const { return int(m_tokens.size()); }
    bool isEmpty() const { return m_tokens.isEmpty(); }
    const SqlToken& at(int i) const; // an empty Symbol token past the end
    const QString& lead(int i) const { return m_leads[i]; }
    const QString& trailing() const { return m_trailing; }
    // Parentheses open before token i; -1 outside the tokens (a look-ahead past the end).
    int depth(int i) const { return i >= 0 && i < m_depths.size() ? m_depths[i] : -1; }

    bool isWord(int i, const char* upperWord) const { return at(i).isWord(upperWord); }
    bool isSymbol(int i, const char* symbol) const { return at(i).isSymbol(symbol); }
    bool isName(int i) const; // a Word or QuotedName
    // Index of the ")" matching the "(" at `open`; throws when unbalanced.
    int closing(int open) const;
    // First index in [from, to) holding the word at the depth of `from`; -1 when none.
    int findWord(int from, int to, const char* upperWord) const;
    // Ranges in [from, to) split at commas of the depth of `from`.
    QList<QPair<int, int>> splitAtCommas(int from, int to) const;
    // The original text of tokens [from, to) (leads inside the range included).
    QString text(int from, int to) const;

private:
    QList<SqlToken> m_tokens;
    QVector<QString> m_leads;
    QVector<int> m_depths;
    QString m_trailing;
};

} // namespace vak
