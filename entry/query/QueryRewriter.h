#pragma once
// The rewriting passes that turn a stored SQL text into runnable SQL: optional segments between
// "#", "//" comments, bracketed parameter names, the table words of the active named database and the
// "{xx:" code prefixes. Values typed by the user never enter the text except as validated integers;
// texts, dates and check marks become bound parameters.
#include "entry/query/StoredQuery.h"

#include <QList>
#include <QStringList>
#include <QVariant>

class TQueryParamValues;

namespace vak {

// A value to bind under a generated parameter name.
struct GeneratedParam {
    QString name;
    QVariant value;
};

class QueryRewriter {
public:
    // Removes "#...#" segments naming a parameter whose control is empty; every "#" goes.
    static void RemoveOptionalSegments(QStringList& lines, const TQueryParamValues& values);
    // Cuts each line before its first "//".
    static void RemoveComments(QStringList& lines);
    // Replaces "[NAME]" of a parameter: an integer by its number; a text by one bound value per
    // comma-separated item; a date or check mark by one bound value. Names that are no parameter
    // with a control, and a "[" without "]", stay as they are. `generated` receives the bindings,
    // named with `prefix` and a running number.
    static void SubstituteParameters(QStringList& lines, const QList<TStoredQueryParam>& params,
                                     const TQueryParamValues& values, QList<GeneratedParam>& generated,
                                     const QString& prefix = QStringLiteral("VAKIN"));
    // Replaces the table words turdata, fugledata, dataentry, yngledata and ynglepar (any letter
    // case, also inside longer words) by the quoted names; kinds 1 to 5 at indexes 0 to 4.
    static QString ReplaceTableWords(const QString& text, const QStringList& quotedNames);
};

// The text of the lines without the "{xx:" code prefixes and without any "}".
QString StripMarkers(const QStringList& lines);
QString StripMarkers(const QString& text);

} // namespace vak
