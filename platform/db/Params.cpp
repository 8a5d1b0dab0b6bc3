/*
 * Keeps named values in a list of pairs in the order they were first set. Every access goes
 * through find, which tries the hinted slot first and then scans the list without regard to case,
 * so names differing only in case refer to one entry.
 */
#include "platform/db/Params.h"

namespace vak {

Params::Params(std::initializer_list<QPair<QString, QVariant>> values) {
    for (const auto& v : values)
        set(v.first, v.second);
}

qsizetype Params::find(const QString& name, qsizetype hint) const {
    // Names are mostly set as the statement writes them: an exact match is tried before the
    // case-insensitive one.
    if (hint >= 0 && hint < m_values.size()) {
        const QString& atHint = m_values[hint].first;
        if (atHint == name || atHint.compare(name, Qt::CaseInsensitive) == 0)
            return hint;
    }
    for (qsizetype i = 0; i < m_values.size(); ++i)
        if (m_values[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

Params& Params::set(const QString& name, const QVariant& value) {
    // A name matching an existing entry in any case overwrites its value and keeps its first
    // spelling: set("Id", 1) then set("ID", 2) leaves one entry "Id" holding 2, and names() still
    // returns "Id".
    const qsizetype i = find(name);
    if (i < 0)
        m_values.append({name, value});
    else
        m_values[i].second = value;
    return *this;
}

QVariant Params::value(const QString& name) const {
    const qsizetype i = find(name);
    return i < 0 ? QVariant() : m_values[i].second;
}

bool Params::contains(const QString& name) const {
    return find(name) >= 0;
}

const QVariant* Params::lookup(const QString& name, qsizetype hint) const {
    const qsizetype i = find(name, hint);
    return i < 0 ? nullptr : &m_values[i].second;
}

QStringList Params::names() const {
    QStringList result;
    for (const auto& v : m_values)
        result << v.first;
    return result;
}

} // namespace vak
