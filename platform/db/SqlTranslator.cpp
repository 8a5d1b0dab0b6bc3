/*
 * Turns statement text into Translation records: the text is tokenized, split at ";" and each
 * statement is routed by its first token, either to query translation or to SqlDdlParser. For
 * SELECT, INSERT, UPDATE and DELETE, a SqlQueryWriter over the original tokens collects edits:
 * COLLATE DANISH after ORDER BY terms, TOP moved to LIMIT, SELECT INTO removed, and a row-id
 * column added. Once every edit is queued, writeAll produces the SQLite text. Every table name
 * goes through resolveTableName, which compares a path's folder with the two folders given at
 * construction. Insert-parameter hints are filled after writeAll because they look names up in
 * t.params and overwrite entries of t.hints, so both lists must already hold the statement's
 * parameters.
 */
#include "platform/db/SqlTranslator.h"

#include "platform/db/DbError.h"
#include "platform/db/SqlDdlParser.h"
#include "platform/db/SqlQueryWriter.h"
#include "platform/db/SqlTokenStream.h"

#include <QDir>

namespace vak {

namespace {

[[noreturn]] void unsupported(const QString& construct) {
    throw DbError(DbErrorCode::Unsupported, QStringLiteral("SQL-konstruktionen understøttes ikke: %1").arg(construct));
}

// Backslashes become slashes, cleanPath collapses "." and doubled separators, and any trailing
// slash left is chopped except a lone "/". This way folders compare equal however they were typed,
// e.g. "C:\Data\.\" gives "C:/Data".
QString normalFolder(const QString& folder) {
    QString f = QDir::cleanPath(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

// The match ignores case and removes only one ending, so "Kunde.DAT" gives "Kunde" and "a.dat.dat"
// gives "a.dat".
QString withoutDatExtension(const QString& name) {
    if (name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive))
        return name.left(name.size() - 4);
    return name;
}

// parseFromList stops a table list at these words and never takes one as an alias, so in "FROM t
// WHERE" the WHERE is not read as an alias of t.
bool isClauseWord(const SqlToken& t) {
    for (const char* w : {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT", "LIMIT", "TOP", "INTO",
                          "WINDOW", "SET", "VALUES"})
        if (t.isWord(w))
            return true;
    return false;
}

// A run of these words, as in LEFT OUTER JOIN, separates two FROM items; parseFromList skips the
// whole run.
bool isJoinWord(const SqlToken& t) {
    for (const char* w : {"JOIN", "LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL", "NATURAL"})
        if (t.isWord(w))
            return true;
    return false;
}

bool isCompoundWord(const SqlToken& t) {
    return t.isWord("UNION") || t.isWord("EXCEPT") || t.isWord("INTERSECT");
}

// nameTables treats one of these followed by "(" as an aggregate call, and such a call anywhere
// keeps a SELECT from being live.
bool isAggregate(const SqlToken& t) {
    for (const char* w : {"COUNT", "SUM", "AVG", "MIN", "MAX", "LIST", "GROUP_CONCAT", "TOTAL"})
        if (t.isWord(w))
            return true;
    return false;
}

// A table list after FROM (or the single table of UPDATE / INSERT / DELETE).
struct FromList {
    struct Item {
        int tokenIndex = -1; // the table name token; -1 for a sub-query
        QString alias;
    };
    QList<Item> items;
    // Set when a join word separated items at the list's own depth; nameTables then refuses a live
    // result.
    bool hasJoin = false;
};

FromList parseFromList(const SqlTokenStream& s, int start) {
    FromList list;
    // Items are read at the depth of the first token; a shallower token (the ")" closing an
    // enclosing sub-query) ends the list, as does a clause word at this depth or a token that is
    // neither a name nor "(". After each item and optional alias, the rest up to the next comma,
    // join word or clause word is skipped, which passes over ON and USING. Example: "a x LEFT JOIN
    // b ON a.k = b.k WHERE" gives a (alias x) and b, with hasJoin set.
    const int d = s.depth(start);
    int k = start;
    while (k < s.size() && s.depth(k) >= d) {
        if (s.depth(k) == d && isClauseWord(s.at(k)))
            break;
        FromList::Item item;
        if (s.isSymbol(k, "(")) {
            // A sub-query is skipped whole through its matching ")" and keeps tokenIndex -1, so it
            // is listed but never resolved as a table.
            k = s.closing(k) + 1;
        } else if (s.isName(k)) {
            item.tokenIndex = k++;
        } else {
            break;
        }
        if (s.isWord(k, "AS") && s.isName(k + 1)) {
            item.alias = s.at(k + 1).name();
            k += 2;
        } else if (s.isName(k) && !SqlQueryWriter::isKeyword(s.at(k)) && !isJoinWord(s.at(k)) &&
                   !isClauseWord(s.at(k))) {
            item.alias = s.at(k).name();
            ++k;
        }
        list.items.append(item);
        while (k < s.size() && s.depth(k) >= d) {
            if (s.depth(k) == d && (s.isSymbol(k, ",") || isJoinWord(s.at(k)) || isClauseWord(s.at(k))))
                break;
            ++k;
        }
        if (s.isSymbol(k, ",") && s.depth(k) == d) {
            ++k;
            continue;
        }
        if (k < s.size() && s.depth(k) == d && isJoinWord(s.at(k))) {
            list.hasJoin = true;
            // The whole join-word run is consumed here; the next loop pass reads the joined
            // table's name.
            while (k < s.size() && isJoinWord(s.at(k)))
                ++k;
            continue;
        }
        // The end of the tokens, a clause word or a shallower token ends the list.
        break;
    }
    return list;
}

// True when the FROM at `i` belongs to EXTRACT / SUBSTRING / TRIM rather than to a SELECT.
bool isFunctionFrom(const SqlTokenStream& s, int i) {
    // A FROM at depth 0 can't be inside a function call. Otherwise the backward walk finds the "("
    // one level up that opens the current group and checks the word before it, e.g. EXTRACT(YEAR
    // FROM d).
    const int d = s.depth(i);
    if (d == 0)
        return false;
    for (int k = i - 1; k >= 0; --k) {
        if (s.depth(k) == d - 1 && s.isSymbol(k, "(")) {
            const SqlToken& fn = s.at(k - 1);
            return fn.isWord("EXTRACT") || fn.isWord("SUBSTRING") || fn.isWord("TRIM");
        }
    }
    return false;
}

} // namespace

// Both folders are normalized once, so resolveTableName compares them in the same form it gives
// path names; an empty folder matches nothing.
SqlTranslator::SqlTranslator(const QString& dataFolder, const QString& systemFolder)
    : m_dataFolder(normalFolder(dataFolder)), m_systemFolder(normalFolder(systemFolder)) {}

bool SqlTranslator::isPathName(const QString& name) {
    // These are the same signs resolveTableName reacts to: a folder separator or a ".dat" ending.
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
           name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive);
}

TableRef SqlTranslator::resolveTableName(const QString& raw) const {
    // Backslashes become slashes first, so "MEMORY\x" matches the prefix below and path folders
    // split at the last separator. The data folder is tried before the system folder. Example:
    // "C:\App\Data\Kunde.dat" with data folder "C:/App/Data" gives Data, "Kunde". A path in any
    // other folder throws NoSuchTable.
    const QString name = QString(raw.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1String("MEMORY/"), Qt::CaseInsensitive))
        return TableRef{DbLocation::Memory, withoutDatExtension(name.mid(7))};
    const int slash = int(name.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return TableRef{DbLocation::Unresolved, withoutDatExtension(name)};
    const QString folder = normalFolder(name.left(slash));
    const QString table = withoutDatExtension(name.mid(slash + 1));
    if (!m_dataFolder.isEmpty() && folder.compare(m_dataFolder, Qt::CaseInsensitive) == 0)
        return TableRef{DbLocation::Data, table};
    if (!m_systemFolder.isEmpty() && folder.compare(m_systemFolder, Qt::CaseInsensitive) == 0)
        return TableRef{DbLocation::System, table};
    throw DbError(
        DbErrorCode::NoSuchTable,
        QStringLiteral("Mappen %1 til tabellen %2 er ikke en databasemappe fra dette program.").arg(folder, table));
}

QStringList SqlTranslator::parameterNames(const QString& sql) {
    // Only the first spelling of a name is kept, in order of first appearance: ":a, :B, :A" gives
    // a, B. Tokenizing throws on unterminated text.
    QStringList names;
    for (const SqlToken& t : SqlTokenizer::tokenize(sql)) {
        if (t.kind != SqlToken::Kind::Parameter)
            continue;
        const QString name = t.name();
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QList<Translation> SqlTranslator::translate(const QString& sql) const {
    QList<Translation> result;
    // Statements are translated in turn; a DbError from any one of them propagates, and nothing is
    // returned for the others.
    for (const SqlTokenStream& statement : SqlTokenStream::splitStatements(SqlTokenizer::tokenize(sql)))
        result.append(translateStatement(statement));
    return result;
}

QString SqlTranslator::translateCondition(const QString& condition, Translation& into) const {
    // Only the writer's own rewriting applies: no ORDER BY collation, TOP handling or table
    // naming, which need a whole statement.
    const SqlTokenStream s(SqlTokenizer::tokenize(condition));
    SqlQueryWriter writer(s, into, [this](const QString& n) { return resolveTableName(n); });
    return writer.writeAll();
}

Translation SqlTranslator::translateStatement(const SqlTokenStream& s) const {
    const SqlToken& first = s.at(0);
    // A leading "(" covers a parenthesized or compound query. The DDL words go to SqlDdlParser
    // with the same table resolver, and any other first word raises Unsupported, which never
    // returns.
    if (first.isWord("SELECT") || first.isSymbol("("))
        return translateQuery(s, Translation::Kind::Select);
    if (first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE"))
        return translateQuery(s, Translation::Kind::Modify);
    if (first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER") || first.isWord("REPAIR") ||
        first.isWord("UPGRADE") || first.isWord("EMPTY")) {
        SqlDdlParser parser(s, [this](const QString& n) { return resolveTableName(n); });
        return parser.parse();
    }
    unsupported(QStringLiteral("statement %1").arg(first.text));
}

namespace {

// ORDER BY follows the Danish order for text (numbers and the ISO date texts keep their order).
void collateOrderBy(const SqlTokenStream& s, SqlQueryWriter& writer) {
    // The terms of each ORDER BY, at any depth, run until LIMIT, TOP or a compound word at its
    // depth, or until the depth drops. A term that already has COLLATE is left as it is; otherwise
    // the collation goes before a trailing ASC/DESC or at the term's end. Example: "ORDER BY navn
    // DESC, nr" becomes "ORDER BY navn COLLATE DANISH DESC, nr COLLATE DANISH". Because TOP ends
    // the term list, a trailing "TOP n" gets no collation.
    const int n = s.size();
    for (int i = 0; i + 1 < n; ++i) {
        if (!s.isWord(i, "ORDER") || !s.isWord(i + 1, "BY"))
            continue;
        const int d = s.depth(i);
        int end = i + 2;
        while (end < n && s.depth(end) >= d &&
               !(s.depth(end) == d && (s.isWord(end, "LIMIT") || s.isWord(end, "TOP") || isCompoundWord(s.at(end)))))
            ++end;
        for (const auto& term : s.splitAtCommas(i + 2, end)) {
            if (term.first >= term.second || s.findWord(term.first, term.second, "COLLATE") >= 0)
                continue;
            const int last = term.second - 1;
            const bool direction = s.depth(last) == d && (s.isWord(last, "ASC") || s.isWord(last, "DESC"));
            writer.insertBefore(direction ? last : term.second, QStringLiteral(" COLLATE DANISH"));
        }
    }
}

// TOP n of every SELECT (after SELECT or at its end) becomes LIMIT n at the end of that SELECT.
void moveTopToLimit(const SqlTokenStream& s, SqlQueryWriter& writer) {
    // A SELECT's extent ends at a compound word at its depth or where the depth drops, so each
    // branch of a UNION gets its own LIMIT. Within it, TOP at that depth must occur once, be
    // followed by a Number and not be combined with LIMIT. TOP and its number are removed, and "
    // LIMIT n" goes before the extent's end: "SELECT TOP 5 a FROM t ORDER BY a" becomes "SELECT a
    // FROM t ORDER BY a LIMIT 5".
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        if (!s.isWord(i, "SELECT"))
            continue;
        const int d = s.depth(i);
        int end = i + 1;
        while (end < n && s.depth(end) >= d && !(s.depth(end) == d && isCompoundWord(s.at(end))))
            ++end;
        int top = -1;
        for (int k = i + 1; k < end; ++k) {
            if (s.depth(k) != d || !s.isWord(k, "TOP"))
                continue;
            if (top >= 0)
                unsupported(QStringLiteral("TOP given twice"));
            if (s.at(k + 1).kind != SqlToken::Kind::Number)
                unsupported(QStringLiteral("TOP without a number"));
            top = k;
        }
        if (top < 0)
            continue;
        if (s.findWord(i + 1, end, "LIMIT") >= 0)
            unsupported(QStringLiteral("TOP together with LIMIT"));
        writer.remove(top);
        writer.remove(top + 1);
        writer.insertBefore(end, QStringLiteral(" LIMIT ") + s.at(top + 1).text);
    }
}

// Tables the statement names; the table it modifies or selects into; whether its rows are live.
void nameTables(const SqlTokenStream& s, Translation& t, SqlQueryWriter& writer,
                const SqlQueryWriter::Resolver& resolveTableName) {
    // Every FROM except one inside EXTRACT, SUBSTRING or TRIM adds its items, so the tables of
    // sub-queries are listed as well. singleTable is decided only by the first FROM, and only when
    // it is at depth 0: exactly one named table and no join.
    const int n = s.size();
    const Translation::Kind kind = t.kind;
    QList<FromList::Item> items;
    bool singleTable = false;
    for (int i = 0; i < n; ++i) {
        if (!s.isWord(i, "FROM") || isFunctionFrom(s, i))
            continue;
        const FromList list = parseFromList(s, i + 1);
        if (i == s.findWord(0, n, "FROM") && s.depth(i) == 0)
            singleTable = list.items.size() == 1 && !list.hasJoin && list.items[0].tokenIndex >= 0;
        items += list.items;
    }
    if (s.isWord(0, "UPDATE") || (s.isWord(0, "INSERT") && s.isWord(1, "INTO"))) {
        // The table name follows UPDATE at index 1, or INSERT INTO at index 2. Only that first
        // item is put in front, so tables[0] and target are the modified table; DELETE gets its
        // table from its FROM.
        const int k = s.isWord(0, "UPDATE") ? 1 : 2;
        if (!s.isName(k))
            unsupported(QStringLiteral("%1 without a table name").arg(s.at(0).text.toUpper()));
        const FromList list = parseFromList(s, k);
        if (!list.items.isEmpty())
            items.prepend(list.items[0]);
    }
    for (const FromList::Item& item : items)
        if (item.tokenIndex >= 0)
            t.tables.append(StatementTable{resolveTableName(s.at(item.tokenIndex).name()), item.alias});
    if (kind == Translation::Kind::Modify && !t.tables.isEmpty())
        t.target = t.tables.first().ref;

    if (kind == Translation::Kind::Select && s.isWord(0, "SELECT")) {
        // SELECT ... INTO <table> FROM ...: the result goes into a (memory) table.
        const int from = s.findWord(0, n, "FROM");
        // Only an INTO before the first FROM counts. INTO and the name are removed from the SQL
        // text, and the destination is kept in target.
        const int into = s.findWord(0, from < 0 ? n : from, "INTO");
        if (into >= 0) {
            if (!s.isName(into + 1))
                unsupported(QStringLiteral("INTO without a table name"));
            t.kind = Translation::Kind::SelectInto;
            t.target = resolveTableName(s.at(into + 1).name());
            writer.remove(into);
            writer.remove(into + 1);
        }
        // Live needs a plain Select (not SelectInto) over one table, with no DISTINCT, no GROUP,
        // HAVING or compound word at depth 0, and no aggregate call at any depth.
        bool live = t.kind == Translation::Kind::Select && singleTable && !s.isWord(1, "DISTINCT");
        for (int i = 0; live && i < n; ++i) {
            if ((s.depth(i) == 0 && (s.isWord(i, "GROUP") || s.isWord(i, "HAVING") || isCompoundWord(s.at(i)))) ||
                (isAggregate(s.at(i)) && s.isSymbol(i + 1, "(")))
                live = false;
        }
        if (live) {
            const FromList::Item& item = items.first();
            // The row id is qualified by the quoted alias when there is one, else by the writer's
            // text for the table. "SELECT a FROM t x" becomes "SELECT "x".rowid AS "vak$rowid", a
            // FROM t x", so column 0 is the row id.
            const QString qualifier =
                item.alias.isEmpty() ? writer.tableText(item.tokenIndex) : SqlTokenizer::quoteName(item.alias);
            writer.insertAfter(0, QStringLiteral(" %1.rowid AS \"%2\",").arg(qualifier, QLatin1String(RowIdColumn)));
            t.live = true;
        }
    }
}

// INSERT INTO t [(columns)] VALUES (...): each parameter is stored in its column's form.
void hintInsertParameters(const SqlTokenStream& s, Translation& t) {
    if (s.isWord(0, "INSERT") && !t.tables.isEmpty()) {
        // Index 3 is the token after INSERT INTO name. A column entry that is more than one token
        // gets an empty name, which means no hint.
        int k = 3;
        QStringList columns;
        if (s.isSymbol(k, "(")) {
            const int close = s.closing(k);
            for (const auto& range : s.splitAtCommas(k + 1, close))
                columns << (range.second - range.first == 1 ? s.at(range.first).name() : QString());
            k = close + 1;
        }
        // Only the first VALUES row is read. Each value that is a single parameter token gets the
        // table's name as qualifier and either its column or, without a column list, its position.
        // Example: "INSERT INTO t (a, b) VALUES (:x, 5)" hints x at column a; "VALUES (5, :x)"
        // gives position 1. columns.value gives an empty name past the list's end.
        if (s.isWord(k, "VALUES") && s.isSymbol(k + 1, "(")) {
            const int close = s.closing(k + 1);
            const auto values = s.splitAtCommas(k + 2, close);
            for (int v = 0; v < values.size(); ++v) {
                if (values[v].second - values[v].first != 1 || s.at(values[v].first).kind != SqlToken::Kind::Parameter)
                    continue;
                int p = -1;
                for (int i = 0; i < t.params.size(); ++i)
                    if (t.params[i].compare(s.at(values[v].first).name(), Qt::CaseInsensitive) == 0)
                        p = i;
                if (p < 0)
                    continue;
                ParamHint hint;
                hint.qualifier = t.tables.first().ref.name;
                if (columns.isEmpty())
                    hint.position = v;
                else
                    hint.column = columns.value(v);
                t.hints[p] = hint;
            }
        }
    }
}

} // namespace

Translation SqlTranslator::translateQuery(const SqlTokenStream& s, Translation::Kind kind) const {
    Translation t;
    t.kind = kind;
    auto resolver = [this](const QString& n) { return resolveTableName(n); };
    // Every edit is queued on the writer before writeAll. nameTables may also change t.kind to
    // SelectInto and fill tables and target.
    SqlQueryWriter writer(s, t, resolver);
    collateOrderBy(s, writer);
    moveTopToLimit(s, writer);
    nameTables(s, t, writer, resolver);
    t.sql = writer.writeAll();
    hintInsertParameters(s, t);
    return t;
}

} // namespace vak
