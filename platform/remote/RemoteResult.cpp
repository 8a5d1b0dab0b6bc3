/*
 * Holds a server result's column descriptions and rows, and finds columns by name regardless of
 * case. An unknown name gives -1 from indexOf, or a RemoteError with code 0 from columnIndex.
 */
#include "platform/remote/RemoteResult.h"

#include "platform/remote/RemoteError.h"

#include <QSet>

namespace vak {

RemoteResult::RemoteResult(QList<RemoteColumn> columns, QList<QVariantList> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

QStringList RemoteResult::columnNames() const {
    QStringList names;
    for (const RemoteColumn& c : m_columns)
        names.append(c.name);
    return names;
}

int RemoteResult::indexOf(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int RemoteResult::columnIndex(const QString& name) const {
    const int i = indexOf(name);
    if (i < 0)
        throw RemoteError(0, QStringLiteral("Kolonnen %1 findes ikke i resultatet.").arg(name));
    return i;
}

QList<QVariantList> RemoteResult::takeRows() {
    // std::exchange moves the rows out and leaves an empty list, so rowCount becomes 0 while the
    // columns stay.
    return std::exchange(m_rows, {});
}

QStringList RemoteResult::uniqueNames(const QStringList& names) {
    QStringList result;
    QSet<QString> taken;
    for (const QString& name : names) {
        QString unique = name;
        // Taken names are recorded in lower case, so names that differ only in case clash: "ID",
        // "id", "ID" become "ID", "id_1", "ID_2".
        for (int n = 1; taken.contains(unique.toLower()); ++n)
            unique = name + QLatin1Char('_') + QString::number(n);
        taken.insert(unique.toLower());
        result.append(unique);
    }
    return result;
}

} // namespace vak
