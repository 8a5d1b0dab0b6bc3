/*
 * Parses a filter text into a tree of nodes and tests dataset records against it. tokenize splits
 * the text into tokens. The recursive-descent Parser then builds the tree, with OR binding looser
 * than AND and NOT. It resolves field names against the dataset at parse time and converts
 * literals to the stored form of the field they meet. Node::eval walks the tree once per record,
 * and a comparison or IN with an invalid operand is false, except in IS NULL tests. A blank filter
 * parses to no tree and matches every record.
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValue.h"

#include <vector>

namespace vak {

namespace {

enum class Tok { End, Name, Text, Number, Op, LParen, RParen, Comma, Minus };

struct Token {
    Tok kind = Tok::End;
    QString text;
};

// Scans left to right, one token per loop pass. It always appends an End token, so the parser can
// peek after the last real token.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    int i = 0;
    const int n = int(s.size());
    auto fail = [&](const QString& why) {
        throw DataSetError(QStringLiteral("Filteret '%1' kan ikke bruges: %2.").arg(s, why));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            out.push_back({Tok::LParen, {}});
            ++i;
        } else if (c == QLatin1Char(')')) {
            out.push_back({Tok::RParen, {}});
            ++i;
        } else if (c == QLatin1Char(',')) {
            out.push_back({Tok::Comma, {}});
            ++i;
        } else if (c == QLatin1Char('-')) {
            out.push_back({Tok::Minus, {}});
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < n) {
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                fail(QStringLiteral("en tekst slutter ikke"));
            out.push_back({Tok::Text, text});
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            const int start = i;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.')))
                ++i;
            out.push_back({Tok::Number, s.mid(start, i - start)});
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = s.indexOf(QLatin1Char(']'), i);
            if (close < 0)
                fail(QStringLiteral("et feltnavn slutter ikke"));
            out.push_back({Tok::Name, s.mid(i + 1, close - i - 1)});
            i = int(close) + 1;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = i;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_')))
                ++i;
            out.push_back({Tok::Name, s.mid(start, i - start)});
        } else if (QStringLiteral("=<>!").contains(c)) {
            QString op(c);
            if (i + 1 < n && (s[i + 1] == QLatin1Char('=') || s[i + 1] == QLatin1Char('>')) && c != QLatin1Char('='))
                op += s[++i];
            ++i;
            if (op == QLatin1String("!="))
                op = QStringLiteral("<>");
            if (op == QLatin1String("!") || op == QLatin1String(">>"))
                fail(QStringLiteral("ukendt operator"));
            out.push_back({Tok::Op, op});
        } else {
            fail(QStringLiteral("uventet tegn '%1'").arg(c));
        }
    }
    out.push_back({Tok::End, {}});
    return out;
}

// Holds a resolved field when field is non-null, otherwise a literal. A NULL literal is an invalid
// QVariant.
struct Operand {
    const Field* field = nullptr;
    QVariant literal;
};

} // namespace

// Which members matter depends on kind. And, Or and Not use children; Compare uses left, op and
// right; In uses left and list; IsNull uses left and negate.
struct FilterExpression::Node {
    enum Kind { And, Or, Not, Compare, In, IsNull } kind = Compare;
    std::vector<std::unique_ptr<Node>> children;
    QString op; // comparison operator
    Operand left, right;
    std::vector<QVariant> list; // IN values
    bool negate = false;        // IS NOT NULL
    bool prefix = false;        // text literal ending in "*"

    bool eval(const DataSet& ds, const DataRecord& rec, bool ci) const;
};

namespace {

// A recursive-descent parser with one token of lookahead; m_pos always indexes the next unread
// token.
class Parser {
public:
    Parser(const QString& text, const DataSet& ds) : m_text(text), m_ds(ds), m_tokens(tokenize(text)) {}

    std::unique_ptr<FilterExpression::Node> parseAll() {
        auto node = parseOr();
        if (peek().kind != Tok::End)
            fail(QStringLiteral("uventet tekst til sidst"));
        return node;
    }

private:
    using Node = FilterExpression::Node;

    [[noreturn]] void fail(const QString& why) const {
        throw DataSetError(QStringLiteral("Filteret '%1' kan ikke bruges: %2.").arg(m_text, why));
    }
    const Token& peek() const { return m_tokens[m_pos]; }
    Token take() { return m_tokens[m_pos++]; }
    bool isWord(const char* word) const {
        return peek().kind == Tok::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // OR binds loosest, so a OR b AND c groups as a OR (b AND c). A lone operand returns without a
    // wrapper node, and a chain of ORs becomes one flat node.
    std::unique_ptr<Node> parseOr() {
        auto first = parseAnd();
        if (!isWord("OR"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::Or;
        node->children.push_back(std::move(first));
        while (isWord("OR")) {
            take();
            node->children.push_back(parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd() {
        auto first = parseNot();
        if (!isWord("AND"))
            return first;
        auto node = std::make_unique<Node>();
        node->kind = Node::And;
        node->children.push_back(std::move(first));
        while (isWord("AND")) {
            take();
            node->children.push_back(parseNot());
        }
        return node;
    }

    // NOT applies only to the next NOT, parenthesised group or comparison, so NOT a = 1 AND b = 2
    // negates just the first comparison.
    std::unique_ptr<Node> parseNot() {
        if (isWord("NOT")) {
            take();
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->children.push_back(parseNot());
            return node;
        }
        if (peek().kind == Tok::LParen) {
            take();
            auto inner = parseOr();
            if (take().kind != Tok::RParen)
                fail(QStringLiteral("der mangler ')'"));
            return inner;
        }
        return parseComparison();
    }

    // TRUE, FALSE and NULL are recognised before any field lookup, so an unbracketed word like
    // these is always a literal. Other names must resolve in the dataset now, so a filter that
    // names an unknown field fails at parse time rather than per record.
    Operand parseOperand() {
        Token t = take();
        Operand o;
        switch (t.kind) {
        case Tok::Text:
            o.literal = t.text;
            return o;
        case Tok::Number:
            o.literal = parseNumber(t.text, false);
            return o;
        case Tok::Minus:
            if (peek().kind != Tok::Number)
                fail(QStringLiteral("efter '-' skal der stå et tal"));
            o.literal = parseNumber(take().text, true);
            return o;
        case Tok::Name:
            if (t.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
                o.literal = true;
            } else if (t.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
                o.literal = false;
            } else if (t.text.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
                o.literal = QVariant();
            } else {
                o.field = m_ds.findField(t.text);
                if (!o.field)
                    fail(QStringLiteral("ukendt felt '%1'").arg(t.text));
            }
            return o;
        default:
            fail(QStringLiteral("der mangler et felt eller en værdi"));
        }
    }

    QVariant parseNumber(const QString& text, bool negative) {
        bool ok = false;
        if (!text.contains(QLatin1Char('.'))) {
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return negative ? -v : v;
        }
        const double d = text.toDouble(&ok);
        if (!ok)
            fail(QStringLiteral("'%1' er ikke et tal").arg(text));
        return negative ? -d : d;
    }

    // Runs once at parse time. normalizeValue may throw DataSetError here, for example for 'abc'
    // against an Integer field.
    static QVariant literalFor(const Field* field, const QVariant& literal) {
        return field ? normalizeValue(field->dataType(), literal) : literal;
    }

    std::unique_ptr<Node> parseComparison() {
        auto node = std::make_unique<Node>();
        node->left = parseOperand();
        // IS [NOT] NULL needs nothing beyond the left operand.
        if (isWord("IS")) {
            take();
            node->kind = Node::IsNull;
            if (isWord("NOT")) {
                take();
                node->negate = true;
            }
            if (!isWord("NULL"))
                fail(QStringLiteral("efter IS skal der stå NULL"));
            take();
            return node;
        }
        // IN takes at least one value, because parseOperand refuses an immediate ')'. Each value
        // is converted to the left field's type when the left side is a field.
        if (isWord("IN")) {
            take();
            node->kind = Node::In;
            if (take().kind != Tok::LParen)
                fail(QStringLiteral("efter IN skal der stå '('"));
            for (;;) {
                Operand v = parseOperand();
                if (v.field)
                    fail(QStringLiteral("IN tager kun værdier"));
                node->list.push_back(literalFor(node->left.field, v.literal));
                const Token t = take();
                if (t.kind == Tok::RParen)
                    break;
                if (t.kind != Tok::Comma)
                    fail(QStringLiteral("her ventes ',' eller ')'"));
            }
            return node;
        }
        if (peek().kind != Tok::Op)
            fail(QStringLiteral("der mangler en sammenligning"));
        node->kind = Node::Compare;
        node->op = take().text;
        node->right = parseOperand();
        // A field compared with NULL tests for null.
        if (!node->right.field && !node->right.literal.isValid() &&
            (node->op == QLatin1String("=") || node->op == QLatin1String("<>"))) {
            node->kind = Node::IsNull;
            node->negate = node->op == QLatin1String("<>");
            return node;
        }
        // A literal on the left with a field on the right is swapped so the field comes first, and
        // the operator is mirrored: 5 < Age becomes Age > 5.
        if (node->right.field && !node->left.field)
            std::swap(node->left, node->right), node->op = mirrored(node->op);
        // Only field-against-literal comparisons convert the literal. Field against field, and
        // literal against literal, keep their values and go through compareVariants in eval.
        if (node->left.field && !node->right.field) {
            QVariant lit = node->right.literal;
            // A trailing '*' on a text literal, with '=' against a text field, turns the test into
            // a prefix match: Name = 'Han*' matches 'Hansen'. With any other operator the '*' is
            // an ordinary character.
            if (node->op == QLatin1String("=") && isTextType(node->left.field->dataType()) &&
                lit.typeId() == QMetaType::QString && lit.toString().endsWith(QLatin1Char('*'))) {
                node->prefix = true;
                lit = lit.toString().chopped(1);
            }
            node->right.literal = literalFor(node->left.field, lit);
        }
        return node;
    }

    // '=' and '<>' read the same both ways and are returned unchanged.
    static QString mirrored(const QString& op) {
        if (op == QLatin1String("<"))
            return QStringLiteral(">");
        if (op == QLatin1String(">"))
            return QStringLiteral("<");
        if (op == QLatin1String("<="))
            return QStringLiteral(">=");
        if (op == QLatin1String(">="))
            return QStringLiteral("<=");
        return op;
    }

    QString m_text;
    const DataSet& m_ds;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
};

} // namespace

bool FilterExpression::Node::eval(const DataSet& ds, const DataRecord& rec, bool ci) const {
    // Field operands are read from the given record through the dataset, so one tree serves every
    // record.
    auto read = [&](const Operand& o) { return o.field ? ds.valueOf(rec, *o.field) : o.literal; };
    switch (kind) {
    // And and Or evaluate their children in order and stop at the first one that decides the
    // result.
    case And:
        for (const auto& c : children)
            if (!c->eval(ds, rec, ci))
                return false;
        return true;
    case Or:
        for (const auto& c : children)
            if (c->eval(ds, rec, ci))
                return true;
        return false;
    case Not:
        return !children.front()->eval(ds, rec, ci);
    case IsNull:
        // True when the value's validity equals negate: a null value passes IS NULL, and a present
        // value passes IS NOT NULL.
        return read(left).isValid() == negate;
    case In: {
        const QVariant v = read(left);
        // A null left side is in no list, even a list that contains NULL.
        if (!v.isValid())
            return false;
        for (const QVariant& item : list) {
            const int c =
                left.field ? compareValues(left.field->dataType(), v, item, ci) : compareVariants(v, item, ci);
            if (c == 0)
                return true;
        }
        return false;
    }
    case Compare: {
        const QVariant a = read(left);
        const QVariant b = read(right);
        if (!a.isValid() || !b.isValid())
            return false;
        int c;
        // Compares only as many leading characters of the value as the key has, so an empty key
        // matches every non-null value.
        if (prefix) {
            const QString key = b.toString();
            c = compareText(a.toString().left(key.size()), key, ci);
        } else if (left.field && !right.field) {
            c = compareValues(left.field->dataType(), a, b, ci);
        } else {
            c = compareVariants(a, b, ci);
        }
        if (op == QLatin1String("="))
            return c == 0;
        if (op == QLatin1String("<>"))
            return c != 0;
        if (op == QLatin1String("<"))
            return c < 0;
        if (op == QLatin1String(">"))
            return c > 0;
        if (op == QLatin1String("<="))
            return c <= 0;
        return c >= 0;
    }
    }
    return false;
}

FilterExpression::~FilterExpression() = default;

// Parsing throws DataSetError on any syntax error, unknown field or literal that does not convert.
std::shared_ptr<FilterExpression> FilterExpression::parse(const QString& text, const DataSet& dataSet) {
    std::shared_ptr<FilterExpression> result(new FilterExpression());
    if (!text.trimmed().isEmpty())
        result->m_root = Parser(text, dataSet).parseAll();
    return result;
}

// caseInsensitive reaches every text comparison in the tree.
bool FilterExpression::matches(const DataSet& dataSet, const DataRecord& record, bool caseInsensitive) const {
    return !m_root || m_root->eval(dataSet, record, caseInsensitive);
}

} // namespace vak
