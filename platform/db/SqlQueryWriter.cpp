/*
 * Turns one statement's token stream into SQLite text. The constructor first marks which "+"
 * symbols join text, so those edits exist before anything is written. write then walks the tokens
 * in order, applies the edits recorded by remove, insertBefore and insertAfter, and lets
 * writeToken rewrite each token. A non-keyword word followed by "(" is handed whole to
 * writeFunction, which calls write again for its arguments. Parameters are numbered in order of
 * first appearance, and parameterNumber records in the shared Translation a hint naming the column
 * each one is compared with.
 */
#include "platform/db/SqlQueryWriter.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlTranslator.h"

namespace vak {

namespace {

// Every refused construct ends translation by throwing a DbError with the Unsupported code and the
// construct's description.
[[noreturn]] void unsupported(const QString& construct) {
    throw DbError(DbErrorCode::Unsupported, QStringLiteral("SQL-konstruktionen understøttes ikke: %1").arg(construct));
}

// The list ends with a null entry, which is where isKeyword stops its scan. Words in this list are
// never treated as function names or column references, and they end a concatenation chain.
const char* const keywords[] = {
    "ALL",      "AND",   "AS",     "ASC",       "BETWEEN", "BY",     "CASE",  "CROSS", "DELETE", "DESC",
    "DISTINCT", "ELSE",  "END",    "ESCAPE",    "EXCEPT",  "EXISTS", "FROM",  "FULL",  "GROUP",  "HAVING",
    "IN",       "INNER", "INSERT", "INTERSECT", "INTO",    "IS",     "JOIN",  "LEFT",  "LIKE",   "LIMIT",
    "NATURAL",  "NOT",   "NULL",   "ON",        "OR",      "ORDER",  "OUTER", "RIGHT", "SELECT", "SET",
    "THEN",     "TOP",   "UNION",  "UPDATE",    "USING",   "VALUES", "WHEN",  "WHERE", nullptr};

// Only Symbol tokens qualify, so a word or a quoted name never counts. The tokenizer emits "!="
// and "==" as two-character symbols, which is why they can match here.
bool isComparison(const SqlToken& t) {
    if (t.kind != SqlToken::Kind::Symbol)
        return false;
    return t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("<") ||
           t.text == QLatin1String(">") || t.text == QLatin1String("<=") || t.text == QLatin1String(">=") ||
           t.text == QLatin1String("!=") || t.text == QLatin1String("==");
}

// "+" is left out on purpose, because it is the operator being classified; any of these beside a
// concatenating "+" makes the chain refused.
bool isArithmetic(const SqlToken& t) {
    return t.kind == SqlToken::Kind::Symbol && (t.text == QLatin1String("-") || t.text == QLatin1String("*") ||
                                                t.text == QLatin1String("/") || t.text == QLatin1String("%"));
}

// strftime formats of EXTRACT parts that map one to one.
QString extractFormat(const QString& part) {
    // The part is uppercased so that "month" and "MONTH" match alike.
    const QString p = part.toUpper();
    if (p == QLatin1String("YEAR"))
        return QStringLiteral("%Y");
    if (p == QLatin1String("MONTH"))
        return QStringLiteral("%m");
    if (p == QLatin1String("DAY"))
        return QStringLiteral("%d");
    if (p == QLatin1String("HOUR"))
        return QStringLiteral("%H");
    if (p == QLatin1String("MINUTE"))
        return QStringLiteral("%M");
    if (p == QLatin1String("SECOND"))
        return QStringLiteral("%S");
    if (p == QLatin1String("WEEK"))
        return QStringLiteral("%W");
    if (p == QLatin1String("DAYOFYEAR"))
        return QStringLiteral("%j");
    // An empty result tells writeExtract to try its computed parts, DAYOFWEEK and QUARTER, or else
    // to refuse.
    return {};
}

} // namespace

// Only Word tokens are tested, so a quoted "SELECT" is a name and not a keyword; the match ignores
// case through isWord.
bool SqlQueryWriter::isKeyword(const SqlToken& t) {
    if (t.kind != SqlToken::Kind::Word)
        return false;
    for (const char* const* k = keywords; *k; ++k)
        if (t.isWord(*k))
            return true;
    return false;
}

SqlQueryWriter::SqlQueryWriter(const SqlTokenStream& s, Translation& out, Resolver resolver)
    : m_s(s), m_out(out), m_resolver(std::move(resolver)) {
    // The marking must run before any write, because writeToken reads m_concat. A mixed chain
    // throws here, so building the writer can itself fail.
    markConcatenations();
}

// "+" next to a text literal concatenates; so does every "+" of the same operand chain. A chain that
// also holds other arithmetic would change meaning under SQLite's precedence of "||", so it is refused.
void SqlQueryWriter::markConcatenations() {
    // At the chain's own depth, a comma, ";", comparison, parenthesis or keyword ends the operand
    // chain. A "(" or ")" is a boundary, so a chain never reaches into a nested group.
    auto isBoundary = [&](int i) {
        const SqlToken& t = m_s.at(i);
        if (t.kind == SqlToken::Kind::Symbol)
            return t.text == QLatin1String(",") || t.text == QLatin1String(";") || isComparison(t) ||
                   t.text == QLatin1String("(") || t.text == QLatin1String(")");
        return isKeyword(t);
    };
    for (int i = 0; i < m_s.size(); ++i) {
        // Skips "+" tokens already marked by an earlier chain, so each chain is scanned once.
        if (!m_s.isSymbol(i, "+") || m_concat.contains(i))
            continue;
        // Only a "+" that touches a String literal starts a chain. At the ends of the stream, at()
        // returns an empty Symbol, so i - 1 and i + 1 need no bounds check.
        if (m_s.at(i - 1).kind != SqlToken::Kind::String && m_s.at(i + 1).kind != SqlToken::Kind::String)
            continue;
        // Example: in SELECT 'Nr ' + code + ', ' + name FROM t, the left walk stops at SELECT and
        // the right walk stops at FROM. All three "+" are marked and written as "||". In 'a' + b *
        // 2, the "*" makes the whole chain refused.
        const int d = m_s.depth(i);
        int from = i;
        while (from > 0) {
            const int k = from - 1;
            if (m_s.depth(k) < d || (m_s.depth(k) == d && isBoundary(k)))
                break;
            from = k;
        }
        int to = i;
        while (to + 1 < m_s.size()) {
            const int k = to + 1;
            if (m_s.depth(k) < d || (m_s.depth(k) == d && isBoundary(k)))
                break;
            to = k;
        }
        for (int k = from; k <= to; ++k) {
            if (m_s.depth(k) != d)
                continue;
            if (m_s.isSymbol(k, "+"))
                m_concat.insert(k);
            else if (isArithmetic(m_s.at(k)))
                unsupported(QStringLiteral("text concatenation with \"+\" mixed with arithmetic in \"%1\"")
                                .arg(m_s.text(from, to + 1)));
        }
    }
}

// writeToken can consume several tokens at once, such as a whole call or a typed literal. The
// after-text is therefore keyed by the token where each step started.
QString SqlQueryWriter::write(int from, int to) {
    QString r;
    for (int i = from; i < to;) {
        // A removed token gives only its before-text; its own text, its lead and its after-text
        // are all dropped.
        if (m_removed.contains(i)) {
            r += m_before.value(i);
            ++i;
            continue;
        }
        const int start = i;
        // The lead of the first token in the range is left out, so a range fits straight after
        // text the caller has already written.
        r += m_before.value(i) + (i == from ? QString() : m_s.lead(i));
        r += writeToken(i);
        r += m_after.value(start);
    }
    // When the range reaches the end, text inserted before index size() and the stream's trailing
    // spaces and comments are appended.
    if (to >= m_s.size()) {
        r += m_before.value(m_s.size());
        r += m_s.trailing();
    }
    return r;
}

QString SqlQueryWriter::tableText(int i) const {
    const SqlToken& t = m_s.at(i);
    // Only a quoted name that SqlTranslator counts as a path is resolved. An unresolved one loses
    // any schema prefix and keeps just its quoted name.
    if (t.kind == SqlToken::Kind::QuotedName && SqlTranslator::isPathName(t.name())) {
        const TableRef ref = m_resolver(t.name());
        if (ref.location == DbLocation::Unresolved)
            return SqlTokenizer::quoteName(ref.name);
        return ref.schema() + QLatin1Char('.') + SqlTokenizer::quoteName(ref.name);
    }
    return t.text;
}

QString SqlQueryWriter::writeToken(int& i) {
    const SqlToken& t = m_s.at(i);
    switch (t.kind) {
    case SqlToken::Kind::Parameter:
        // Repeated uses of a name get the same number. Example: :a, :b, :A are written ?1, ?2, ?1.
        return QStringLiteral("?%1").arg(parameterNumber(i++));
    case SqlToken::Kind::QuotedName:
        // SQLite would read a double-quoted token as an identifier, so after LIKE or ESCAPE it is
        // turned into a string literal. Example: LIKE "A%" becomes LIKE 'A%'.
        if (m_s.isWord(i - 1, "LIKE") || (m_s.isWord(i - 1, "ESCAPE"))) {
            ++i;
            return SqlTokenizer::quoteString(t.name()); // a double-quoted pattern is a text
        }
        return tableText(i++);
    case SqlToken::Kind::Symbol:
        ++i;
        if (m_concat.contains(i - 1))
            return QStringLiteral("||");
        return t.text;
    case SqlToken::Kind::Word: {
        // A word after "." is the column of a qualifier, so it is never taken as a call or
        // rewritten.
        const bool qualified = m_s.isSymbol(i - 1, ".");
        // A keyword followed by "(", such as IN or VALUES, is still written token by token.
        // closing throws when the ")" is missing.
        if (!qualified && !isKeyword(t) && m_s.isSymbol(i + 1, "(")) {
            const int open = i + 1;
            const int close = m_s.closing(open);
            const QString text = writeFunction(i, open, close);
            i = close + 1;
            return text;
        }
        ++i;
        // A word before "." is a qualifier, so a table or alias named like TRUE or DATE stays as
        // written.
        if (qualified || m_s.isSymbol(i, "."))
            return t.text;
        if (t.isWord("TRUE"))
            return QStringLiteral("1");
        if (t.isWord("FALSE"))
            return QStringLiteral("0");
        // CURRENT_TIME is written as hours and minutes, the same form that CAST(... AS TIME)
        // produces.
        if (t.isWord("CURRENT_DATE"))
            return QStringLiteral("date('now','localtime')");
        if (t.isWord("CURRENT_TIME"))
            return QStringLiteral("strftime('%H:%M','now','localtime')");
        if (t.isWord("CURRENT_TIMESTAMP"))
            return QStringLiteral("datetime('now','localtime')");
        // The keyword and the string's lead are dropped, and only the string token is kept.
        if ((t.isWord("DATE") || t.isWord("TIME") || t.isWord("TIMESTAMP")) &&
            m_s.at(i).kind == SqlToken::Kind::String) {
            // A typed literal: the text is already in the stored form.
            return m_s.at(i++).text;
        }
        return t.text;
    }
    default:
        // Strings, numbers and any other kind pass through unchanged.
        return m_s.at(i++).text;
    }
}

QString SqlQueryWriter::writeArgs(int from, int to) {
    return write(from, to);
}

QString SqlQueryWriter::writeFunction(int nameIndex, int open, int close) {
    const SqlToken& name = m_s.at(nameIndex);
    // The range from..to holds only the arguments, without the enclosing parentheses.
    const int from = open + 1;
    const int to = close;
    if (name.isWord("EXTRACT"))
        return writeExtract(from, to);
    if (name.isWord("SUBSTRING"))
        return writeSubstring(from, to);
    if (name.isWord("TRIM"))
        return writeTrim(from, to);
    if (name.isWord("CAST"))
        return writeCast(from, to);
    // SQLite's instr takes the searched text first, so POSITION(a IN b) becomes instr(b, a).
    // Without IN, the arguments pass through in their given order.
    if (name.isWord("POSITION")) {
        const int in = m_s.findWord(from, to, "IN");
        if (in < 0)
            return QStringLiteral("instr(") + writeArgs(from, to) + QLatin1Char(')');
        return QStringLiteral("instr(") + write(in + 1, to) + QStringLiteral(", ") + write(from, in) + QLatin1Char(')');
    }
    if (name.isWord("IF") || name.isWord("IIF")) {
        // The arguments are counted at the top level of the call, so IF() counts zero and is
        // refused.
        if (m_s.splitAtCommas(from, to).size() != 3)
            unsupported(QStringLiteral("IF without three arguments"));
        return QStringLiteral("iif(") + writeArgs(from, to) + QLatin1Char(')');
    }
    QString fn = name.text;
    if (name.isWord("UCASE"))
        fn = QStringLiteral("upper");
    else if (name.isWord("LCASE"))
        fn = QStringLiteral("lower");
    // Writing from the "(" through the ")" keeps nested rewrites inside the arguments. The lead
    // before "(" is added here because write leaves out the lead of its first token.
    return fn + m_s.lead(open) + write(open, close + 1);
}

QString SqlQueryWriter::writeExtract(int from, int to) {
    const int fromWord = m_s.findWord(from, to, "FROM");
    // The part must be a single word directly followed by FROM at the same depth. Example:
    // EXTRACT(MONTH FROM d) becomes CAST(strftime('%m', d) AS INTEGER).
    if (fromWord != from + 1 || m_s.at(from).kind != SqlToken::Kind::Word)
        unsupported(QStringLiteral("EXTRACT without \"<part> FROM\""));
    const QString part = m_s.at(from).text.toUpper();
    const QString value = write(fromWord + 1, to);
    const QString format = extractFormat(part);
    if (!format.isEmpty())
        return QStringLiteral("CAST(strftime('%1', %2) AS INTEGER)").arg(format, value);
    // strftime's %w gives 0 for Sunday, so adding 1 numbers the days Sunday = 1 through Saturday =
    // 7.
    if (part == QLatin1String("DAYOFWEEK")) // 1 = Sunday
        return QStringLiteral("(CAST(strftime('%w', %1) AS INTEGER) + 1)").arg(value);
    // Integer division puts months into quarters: month 4 gives (4 + 2) / 3 = 2, and month 12
    // gives 14 / 3 = 4.
    if (part == QLatin1String("QUARTER"))
        return QStringLiteral("((CAST(strftime('%m', %1) AS INTEGER) + 2) / 3)").arg(value);
    unsupported(QStringLiteral("EXTRACT(%1 FROM ...)").arg(part));
}

// SUBSTRING(s FROM a FOR b) becomes substr(s, a, b). Without FROM, the comma form is passed to
// substr as it is.
QString SqlQueryWriter::writeSubstring(int from, int to) {
    const int fromWord = m_s.findWord(from, to, "FROM");
    if (fromWord < 0)
        return QStringLiteral("substr(") + writeArgs(from, to) + QLatin1Char(')');
    const int forWord = m_s.findWord(fromWord, to, "FOR");
    QString r = QStringLiteral("substr(") + write(from, fromWord) + QStringLiteral(", ");
    if (forWord < 0)
        return r + write(fromWord + 1, to) + QLatin1Char(')');
    return r + write(fromWord + 1, forWord) + QStringLiteral(", ") + write(forWord + 1, to) + QLatin1Char(')');
}

// TRIM(TRAILING '0' FROM s) becomes rtrim(s, '0'), and BOTH keeps plain trim.
QString SqlQueryWriter::writeTrim(int from, int to) {
    const int fromWord = m_s.findWord(from, to, "FROM");
    if (fromWord < 0)
        return QStringLiteral("trim(") + writeArgs(from, to) + QLatin1Char(')');
    QString fn = QStringLiteral("trim");
    int charsFrom = from;
    if (m_s.isWord(from, "LEADING")) {
        fn = QStringLiteral("ltrim");
        ++charsFrom;
    } else if (m_s.isWord(from, "TRAILING")) {
        fn = QStringLiteral("rtrim");
        ++charsFrom;
    } else if (m_s.isWord(from, "BOTH")) {
        ++charsFrom;
    }
    const QString value = write(fromWord + 1, to);
    // No characters sit between the side word and FROM. Example: TRIM(LEADING FROM x) becomes
    // ltrim(x).
    if (charsFrom >= fromWord)
        return fn + QLatin1Char('(') + value + QLatin1Char(')');
    return fn + QLatin1Char('(') + value + QStringLiteral(", ") + write(charsFrom, fromWord) + QLatin1Char(')');
}

QString SqlQueryWriter::writeCast(int from, int to) {
    int as = -1;
    // The last AS at the argument's own depth wins, so an AS inside a nested group is ignored.
    for (int i = from; i < to; ++i)
        if (m_s.depth(i) == m_s.depth(from) && m_s.isWord(i, "AS"))
            as = i;
    if (as < 0 || !m_s.isName(as + 1))
        unsupported(QStringLiteral("CAST without \"AS <type>\""));
    const QString value = write(from, as);
    // Only the word after AS is read, so a size such as VARCHAR(20) is dropped and the result is
    // CAST(x AS TEXT).
    const QString type = m_s.at(as + 1).text.toUpper();
    auto is = [&](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (type == QLatin1String(w))
                return true;
        return false;
    };
    if (is({"INTEGER", "INT", "SMALLINT", "WORD", "LARGEINT", "BIGINT", "AUTOINC"}))
        return QStringLiteral("CAST(%1 AS INTEGER)").arg(value);
    if (is({"FLOAT", "DOUBLE", "REAL", "MONEY", "NUMERIC", "DECIMAL", "BCD"}))
        return QStringLiteral("CAST(%1 AS REAL)").arg(value);
    if (is({"CHAR", "CHARACTER", "VARCHAR", "MEMO", "TEXT", "STRING"}))
        return QStringLiteral("CAST(%1 AS TEXT)").arg(value);
    // The comparison turns any non-zero value into 1 and zero into 0.
    if (is({"BOOLEAN", "BOOL"}))
        return QStringLiteral("(CAST(%1 AS INTEGER) <> 0)").arg(value);
    if (type == QLatin1String("DATE"))
        return QStringLiteral("date(%1)").arg(value);
    if (type == QLatin1String("TIME"))
        return QStringLiteral("strftime('%H:%M', %1)").arg(value);
    if (is({"TIMESTAMP", "DATETIME"}))
        return QStringLiteral("datetime(%1)").arg(value);
    unsupported(QStringLiteral("CAST(... AS %1)").arg(type));
}

// params and hints are parallel lists, and the returned number is the 1-based position in them.
int SqlQueryWriter::parameterNumber(int tokenIndex) {
    const QString name = m_s.at(tokenIndex).name();
    for (int i = 0; i < m_out.params.size(); ++i) {
        if (m_out.params[i].compare(name, Qt::CaseInsensitive) == 0) {
            // An earlier use that found no column gets the hint of this later use, if that one has
            // a better hint.
            if (m_out.hints[i].column.isEmpty() && m_out.hints[i].position < 0)
                m_out.hints[i] = hintFor(tokenIndex);
            return i + 1;
        }
    }
    m_out.params.append(name);
    m_out.hints.append(hintFor(tokenIndex));
    return int(m_out.params.size());
}

// A name counts as a column only when it is not a keyword and not a call. Example: for t.id = :p,
// the qualifier is t and the column is id.
bool SqlQueryWriter::colRefEndingAt(int k, ParamHint& hint) const {
    if (!m_s.isName(k) || isKeyword(m_s.at(k)) || m_s.isSymbol(k + 1, "("))
        return false;
    hint.column = m_s.at(k).name();
    if (m_s.isSymbol(k - 1, ".") && m_s.isName(k - 2))
        hint.qualifier = m_s.at(k - 2).name();
    return true;
}

// This is the mirror case, where the parameter comes first, as in :p = t.id.
bool SqlQueryWriter::colRefStartingAt(int k, ParamHint& hint) const {
    if (!m_s.isName(k) || isKeyword(m_s.at(k)) || m_s.isSymbol(k + 1, "("))
        return false;
    if (m_s.isSymbol(k + 1, ".") && m_s.isName(k + 2)) {
        hint.qualifier = m_s.at(k).name();
        hint.column = m_s.at(k + 2).name();
        return true;
    }
    hint.column = m_s.at(k).name();
    return true;
}

ParamHint SqlQueryWriter::hintFor(int i) const {
    ParamHint hint;
    // The patterns are tried in order: col op :p, col BETWEEN :p, col BETWEEN x AND :p, :p op col,
    // and col IN (..., :p).
    if (isComparison(m_s.at(i - 1)) && colRefEndingAt(i - 2, hint))
        return hint;
    if (m_s.isWord(i - 1, "BETWEEN") && colRefEndingAt(i - 2, hint))
        return hint;
    // The upper bound of BETWEEN is matched only when the lower bound is a single token.
    if (m_s.isWord(i - 1, "AND") && m_s.isWord(i - 3, "BETWEEN") && colRefEndingAt(i - 4, hint))
        return hint;
    if (isComparison(m_s.at(i + 1)) && colRefStartingAt(i + 2, hint))
        return hint;
    if (m_s.isSymbol(i - 1, "(") || m_s.isSymbol(i - 1, ",")) {
        // col IN (:a, :b)
        int k = i - 1;
        // The walk steps back two tokens per comma, so it assumes one-token list items. For IN
        // (:a, :b, :c) it goes from :c to the comma before :b, then to "(". A longer item misses
        // the "(" and gives no hint.
        while (k > 0 && m_s.isSymbol(k, ",") && m_s.depth(k) == m_s.depth(i))
            k -= 2;
        if (m_s.isSymbol(k, "(") && m_s.isWord(k - 1, "IN") && colRefEndingAt(k - 2, hint))
            return hint;
    }
    return {};
}

} // namespace vak
