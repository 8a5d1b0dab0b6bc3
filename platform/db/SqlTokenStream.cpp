/*
 * Sets spaces and comments aside, keeping each run of them as the lead of the next significant
 * token, so a statement can be rewritten without losing its layout. Each token also gets a depth,
 * the number of parentheses open around it. Most searches look only at one depth, which skips
 * nested groups.
 */
#include "platform/db/SqlTokenStream.h"

#include "platform/db/DbError.h"

namespace vak {

SqlTokenStream::SqlTokenStream(const QList<SqlToken>& tokens) {
    QString lead;
    int depth = 0;
    for (const SqlToken& t : tokens) {
        if (t.isTrivia()) {
            lead += t.text;
            continue;
        }
        // The ")" is counted down before it is recorded and the "(" is counted up after, so a pair
        // shares the depth of its surroundings. Example: f(a) gives f 0, ( 0, a 1, ) 0, and
        // closing relies on this.
        if (t.isSymbol(")"))
            --depth;
        m_tokens.append(t);
        m_leads.append(lead);
        m_depths.append(depth);
        lead.clear();
        if (t.isSymbol("("))
            ++depth;
    }
    // Spaces and comments after the last significant token belong to no token.
    m_trailing = lead;
}

QList<SqlTokenStream> SqlTokenStream::splitStatements(const QList<SqlToken>& tokens) {
    QList<SqlTokenStream> result;
    QList<SqlToken> current;
    int depth = 0;
    auto flush = [&] {
        SqlTokenStream s(current);
        if (!s.isEmpty())
            result.append(s);
        current.clear();
    };
    for (const SqlToken& t : tokens) {
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        // A ";" inside parentheses stays in the statement. Empty pieces, such as those from ";;",
        // are dropped by flush.
        if (depth <= 0 && t.isSymbol(";")) {
            flush();
            continue;
        }
        current.append(t);
    }
    flush();
    return result;
}

const SqlToken& SqlTokenStream::at(int i) const {
    // An out-of-range index gets an empty Symbol at position -1, so callers can look one token
    // back or ahead without checks.
    static const SqlToken none{SqlToken::Kind::Symbol, QString(), -1};
    return i >= 0 && i < m_tokens.size() ? m_tokens[i] : none;
}

bool SqlTokenStream::isName(int i) const {
    const SqlToken& t = at(i);
    return t.kind == SqlToken::Kind::Word || t.kind == SqlToken::Kind::QuotedName;
}

int SqlTokenStream::closing(int open) const {
    const int d = m_depths.value(open);
    for (int i = open + 1; i < size(); ++i)
        if (m_depths[i] == d && m_tokens[i].isSymbol(")"))
            return i;
    throw DbError(DbErrorCode::Syntax, QStringLiteral("Der mangler \")\" efter position %1.").arg(at(open).pos + 1));
}

int SqlTokenStream::findWord(int from, int to, const char* upperWord) const {
    const int d = m_depths.value(from);
    // Deeper tokens are skipped, but the search does not stop when the depth drops below that of
    // from.
    for (int i = from; i < to && i < size(); ++i)
        if (m_depths[i] == d && m_tokens[i].isWord(upperWord))
            return i;
    return -1;
}

QList<QPair<int, int>> SqlTokenStream::splitAtCommas(int from, int to) const {
    QList<QPair<int, int>> ranges;
    // An empty range gives no ranges at all, so f() counts zero arguments.
    if (from >= to)
        return ranges;
    const int d = m_depths.value(from);
    int start = from;
    for (int i = from; i < to; ++i) {
        if (m_depths[i] == d && m_tokens[i].isSymbol(",")) {
            ranges.append({start, i});
            start = i + 1;
        }
    }
    ranges.append({start, to});
    return ranges;
}

QString SqlTokenStream::text(int from, int to) const {
    QString r;
    for (int i = from; i < to && i < size(); ++i)
        r += (i == from ? QString() : m_leads[i]) + m_tokens[i].text;
    return r;
}

} // namespace vak
