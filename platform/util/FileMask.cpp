/*
 * Compiles a desktop file mask once into an anchored, case-insensitive regular expression, so each
 * matches() call only runs the pattern; every character but "*" and "?" is escaped and matched
 * literally.
 */
#include "platform/util/FileMask.h"

namespace vak {

FileMask::FileMask(const QString& mask) {
    QString body = mask;
    QString tail;
    // A trailing ".*" becomes an optional dot with its rest, so "*.*" matches "readme" as well as
    // "a.txt".
    if (body.endsWith(QLatin1String(".*"))) {
        body.chop(2);
        tail = QStringLiteral("(\\..*)?");
    }
    QString pattern;
    for (const QChar c : body) {
        if (c == QLatin1Char('*'))
            pattern += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            pattern += QLatin1Char('.');
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    m_pattern.setPattern(QRegularExpression::anchoredPattern(pattern + tail));
    // DotMatchesEverything lets "*" and "?" also match a line break inside a name.
    m_pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption |
                                QRegularExpression::DotMatchesEverythingOption);
}

bool FileMask::matches(const QString& fileName) const {
    return m_pattern.match(fileName).hasMatch();
}

} // namespace vak
