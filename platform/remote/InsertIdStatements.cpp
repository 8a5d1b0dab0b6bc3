/*
 * Recognises two kinds of statement with regular expressions. parsePlainInsert takes the optional
 * schema, the table and the column list from the head of an INSERT, and rejects any text
 * containing ON DUPLICATE KEY or LAST_INSERT_ID(. isLastInsertIdQuery matches only a bare SELECT
 * LAST_INSERT_ID() with an optional alias and semicolon.
 */
#include "platform/remote/InsertIdStatements.h"

#include <QRegularExpression>

namespace vak {

namespace {

// A backtick-quoted name loses its outer quotes, and each doubled backtick inside becomes one, so
// `a``b` gives a`b; a bare name is only trimmed.
QString unquoted(QString name) {
    name = name.trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('`')) && name.endsWith(QLatin1Char('`')))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

} // namespace

std::optional<PlainInsert> parsePlainInsert(const QString& sql) {
    // A name is either backtick-quoted with doubled backticks inside, or a run of letters, digits,
    // _ and $.
    static const QString name = QStringLiteral("(?:`(?:[^`]|``)+`|[A-Za-z0-9_$]+)");
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+(?:(?:LOW_PRIORITY|DELAYED|HIGH_PRIORITY|IGNORE)\\s+)*(?:INTO\\s+)?"
                       "(?:(%1)\\s*\\.\\s*)?(%1)\\s*\\(([^()]*)\\)\\s*VALUES?\\s*\\(")
            .arg(name),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression excluded(QStringLiteral("\\bON\\s+DUPLICATE\\s+KEY\\b|\\bLAST_INSERT_ID\\s*\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = insert.match(sql);
    // The exclusion is searched across the whole text, so a LAST_INSERT_ID( inside the values also
    // makes the result empty.
    if (!match.hasMatch() || excluded.match(sql).hasMatch())
        return std::nullopt;
    // Group 1 is empty when no schema precedes the table, which leaves schema empty.
    PlainInsert result{unquoted(match.captured(1)), unquoted(match.captured(2)), {}};
    // The column list is split at commas and each part unquoted: "(`id`, name)" gives id and name.
    for (const QString& column : match.captured(3).split(QLatin1Char(',')))
        result.columns << unquoted(column);
    return result;
}

bool isLastInsertIdQuery(const QString& sql) {
    static const QRegularExpression query(
        QStringLiteral(
            "^\\s*SELECT\\s+LAST_INSERT_ID\\s*\\(\\s*\\)(?:\\s+(?:AS\\s+)?(?:`(?:[^`]|``)+`|[A-Za-z0-9_$]+))?"
            "\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return query.match(sql).hasMatch();
}

} // namespace vak
