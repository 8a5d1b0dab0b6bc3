#pragma once
// An SQL text with named parameters (":NAME") turned into the server's placeholders ("?").
// A name starts with a letter or "_" and goes on with letters, digits and "_"; colons inside string literals,
// quoted identifiers and comments are left alone, as are "::" and ":=". The same name may stand more than
// once; every occurrence becomes its own placeholder.
#include <QString>
#include <QStringList>

namespace vak {

class NamedParameterSql {
public:
    NamedParameterSql() = default;
    explicit NamedParameterSql(const QString& sql);

    // The text with a "?" for each parameter.
    QString text() const { return m_text; }
    // The parameter names in the order of their placeholders, spelled as in the text.
    QStringList placeholderNames() const { return m_names; }
    // Each name once, in order of first occurrence (compared without regard to case).
    QStringList distinctNames() const;
    // Number of "?" that stood in the original text outside literals and comments.
    int bareQuestionMarks() const { return m_bareQuestionMarks; }

private:
    QString m_text;
    QStringList m_names;
    int m_bareQuestionMarks = 0;
};

} // namespace vak
