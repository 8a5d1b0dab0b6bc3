/*
 * Rewrites the lines of a stored query part in place, one pass per method, and strips code markers
 * from the joined text. Each line pass walks from the last line to the first, edits a copy and
 * writes it back, so the line count never changes. SubstituteParameters appends to the caller's
 * list and names each value from the list's size at that moment, so calls sharing one list keep
 * numbering on.
 */
#include "entry/query/QueryRewriter.h"

#include "entry/query/QueryParamValues.h"

namespace vak {

namespace {

const QChar kHash = QLatin1Char('#');

// The parameter a segment names: after its first ":" (or from its start), up to the first blank or
// ")"; empty when neither follows.
QString segmentParamName(const QString& segment) {
    // Example: segment "AND Dato >= :FRA )" gives rest "FRA )", blank at 3 and paren at 4, so end
    // is 3 and the name is "FRA"; when only one of the two is found, qMax picks it because the
    // other is -1.
    const qsizetype colon = segment.indexOf(QLatin1Char(':'));
    const QString rest = colon >= 0 ? segment.mid(colon + 1) : segment;
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    const qsizetype paren = rest.indexOf(QLatin1Char(')'));
    qsizetype end = -1;
    if (blank >= 0 && paren >= 0)
        end = qMin(blank, paren);
    else
        end = qMax(blank, paren);
    return end < 0 ? QString() : rest.left(end);
}

} // namespace

void QueryRewriter::RemoveOptionalSegments(QStringList& lines, const TQueryParamValues& values) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines.at(i);
        const qsizetype first = line.indexOf(kHash);
        if (first < 0)
            continue;
        // Only the first two "#" of a line form a segment; any others are just removed below.
        // Example: with the control FRA empty, "WHERE 1=1 #AND Dato >= :FRA )#" becomes "WHERE 1=1
        // ".
        const qsizetype second = line.indexOf(kHash, first + 1);
        if (second > first) {
            const QString name = segmentParamName(line.mid(first + 1, second - first - 1));
            // A segment whose name has no control, or whose control holds text, keeps its content.
            if (values.HasControl(name) && values.ControlText(name).isEmpty())
                line.remove(first, second - first + 1);
        }
        line.remove(kHash);
        lines[i] = line;
    }
}

void QueryRewriter::RemoveComments(QStringList& lines) {
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const qsizetype comment = lines.at(i).indexOf(QLatin1String("//"));
        if (comment >= 0)
            lines[i].truncate(comment);
    }
}

void QueryRewriter::SubstituteParameters(QStringList& lines, const QList<TStoredQueryParam>& params,
                                         const TQueryParamValues& values, QList<GeneratedParam>& generated,
                                         const QString& prefix) {
    // Names number from the list's current size, so with prefix "VAKIN0_" and an empty list the
    // first value is VAKIN0_1 and the text gets ":VAKIN0_1".
    auto bind = [&](const QVariant& value) {
        const QString name = prefix + QString::number(generated.size() + 1);
        generated.append({name, value});
        return QLatin1Char(':') + name;
    };
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines.at(i);
        qsizetype from = 0;
        while (true) {
            const qsizetype open = line.indexOf(QLatin1Char('['), from);
            if (open < 0)
                break;
            const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
            if (close < 0)
                break;
            const QString name = line.mid(open + 1, close - open - 1);
            const TStoredQueryParam* param = FindQueryParam(params, name);
            const int kind = param ? values.ControlKind(name) : 0;
            QString replacement;
            switch (kind) {
            case pdtInteger:
                // A spin edit's number: an integer, safe to stand in the text.
                replacement = QString::number(values.IntegerValue(name));
                break;
            case pdtString: {
                QStringList items;
                // Items are not trimmed: "a,b" becomes ":VAKIN0_1,:VAKIN0_2"; an empty control
                // still binds one empty string, since splitting an empty text gives one item.
                for (const QString& item : values.ControlText(name).split(QLatin1Char(',')))
                    items << bind(item);
                replacement = items.join(QLatin1Char(','));
                break;
            }
            case pdtDate:
                replacement = bind(values.DateValue(name));
                break;
            case pdtBoolean:
            case pdtRadio:
                replacement = bind(values.Checked(name));
                break;
            default:
                // No parameter with a control: the text stays; the scan goes on after it.
                from = close + 1;
                continue;
            }
            line.replace(open, close - open + 1, replacement);
            from = open + replacement.size();
        }
        lines[i] = line;
    }
}

QString QueryRewriter::ReplaceTableWords(const QString& text, const QStringList& quotedNames) {
    static const QString words[] = {QStringLiteral("turdata"), QStringLiteral("fugledata"), QStringLiteral("dataentry"),
                                    QStringLiteral("yngledata"), QStringLiteral("ynglepar")};
    QString result;
    result.reserve(text.size() + 64);
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (int kind = 0; kind < 5 && kind < quotedNames.size(); ++kind) {
            // At each position the words are tried in order and the first match wins, e.g. "FROM
            // Turdata t" becomes quotedNames[0] followed by " t"; only as many words are sought as
            // there are names.
            if (QStringView(text).mid(i).startsWith(words[kind], Qt::CaseInsensitive)) {
                result += quotedNames.at(kind);
                i += words[kind].size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            result += text.at(i++);
    }
    return result;
}

QString StripMarkers(const QStringList& lines) {
    return StripMarkers(lines.join(QLatin1Char('\n')));
}

QString StripMarkers(const QString& input) {
    QString text = input;
    while (true) {
        qsizetype at = -1;
        for (qsizetype i = text.indexOf(QLatin1Char('{')); i >= 0; i = text.indexOf(QLatin1Char('{'), i + 1)) {
            if (i + 3 < text.size() && text.at(i + 3) == QLatin1Char(':')) {
                at = i;
                break;
            }
        }
        if (at < 0)
            break;
        // Removes every occurrence of the first three characters, e.g. "{AB", and leaves the ":"
        // in place, so "{AB:Navn}" ends as ":Navn" once the "}" are gone; each round deletes at
        // least the one found, so the loop ends.
        text.remove(text.mid(at, 3));
    }
    // Every "}" goes, also one with no "{" before it.
    text.remove(QLatin1Char('}'));
    return text;
}

} // namespace vak
