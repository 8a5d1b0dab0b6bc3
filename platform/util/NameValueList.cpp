/*
 * Finds a value among "Name=Value" lines by comparing each line's text before its first "=" with
 * name, ignoring case.
 */
#include "platform/util/NameValueList.h"

namespace vak {

QString valueOfName(const QStringList& lines, const QString& name) {
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

} // namespace vak
