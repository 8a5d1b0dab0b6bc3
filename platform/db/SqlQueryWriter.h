#pragma once
// Writes the SQLite text of a SELECT / INSERT / UPDATE / DELETE token stream: parameters numbered,
// dialect functions and literals rewritten, TOP moved to LIMIT, quoted table paths resolved.
#include "platform/db/SqlTokenStream.h"
#include "platform/db/SqlTranslation.h"

#include <QHash>
#include <QSet>
#include <functional>

namespace vak {

class SqlQueryWriter {
public:
    using Resolver = std::function<TableRef(const QString&)>;

    SqlQueryWriter(const SqlTokenStream& s, Translation& out, Resolver resolver);

    void remove(int index) { m_removed.insert(index); }
    void insertBefore(int index, const QString& text) { m_before[index] += text; }
    void insertAfter(int index, const QString& text) { m_after[index] += text; }
    // SQLite text of tokens [from, to); the stream's trailing trivia when `to` is the end.
    QString write(int from, int to);
    QString writeAll() { return write(0, m_s.size()); }

    // The number of a parameter (1-based), registering it with its hint on first use.
    int parameterNumber(int tokenIndex);
    // The SQLite form of a table name token (resolved path / memory table, or as written).
    QString tableText(int tokenIndex) const;

    static bool isKeyword(const SqlToken& t);

private:
    QString writeToken(int& i);
    QString writeFunction(int nameIndex, int open, int close);
    QString writeExtract(int from, int to);
    QString writeSubstring(int from, int to);
    QString writeTrim(int from, int to);
    QString writeCast(int from, int to);
    QString writeArgs(int from, int to);
    ParamHint hintFor(int index) const;
    bool colRefEndingAt(int k, ParamHint& hint) const;
    bool colRefStartingAt(int k, ParamHint& hint) const;
    void markConcatenations();

    const SqlTokenStream& m_s;
    Translation& m_out;
    Resolver m_resolver;
    QSet<int> m_removed;
    QSet<int> m_concat; // "+" tokens that concatenate text
    QHash<int, QString> m_before;
    QHash<int, QString> m_after;
};

} // namespace vak
