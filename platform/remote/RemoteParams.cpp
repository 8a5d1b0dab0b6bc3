/*
 * Stores parameter values in insertion order, beside a parallel list of case-folded keys without
 * the colon. set, value, contains and findKey all resolve a name through that same key, so ":Id"
 * and "ID" are one parameter. Lookups scan the keys until there are more than ScanLimit values.
 * From then on, a hash from key to position answers them; it is built once and then extended with
 * each new value.
 */
#include "platform/remote/RemoteParams.h"

namespace vak {

namespace {

QString bareName(const QString& name) {
    return name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
}

} // namespace

RemoteParams::RemoteParams(std::initializer_list<QPair<QString, QVariant>> values) {
    for (const auto& [name, value] : values)
        set(name, value);
}

RemoteParams& RemoteParams::set(const QString& name, const QVariant& value) {
    const QString bare = bareName(name);
    // The stored name keeps the caller's case but loses the colon; only the lookup key is
    // case-folded.
    QString key = bare.toCaseFolded();
    const qsizetype i = indexOfKey(key);
    if (i >= 0) {
        m_values[i].second = value;
        return *this;
    }
    m_values.append({bare, value});
    m_keys.append(std::move(key));
    if (m_values.size() > ScanLimit) {
        // The hash stays empty until the count first passes ScanLimit: on the 25th value all keys
        // are indexed at once, and later values add only their own entry.
        if (m_index.isEmpty()) {
            m_index.reserve(m_keys.size() * 2);
            for (qsizetype k = 0; k < m_keys.size(); ++k)
                m_index.insert(m_keys.at(k), k);
        } else {
            m_index.insert(m_keys.last(), m_keys.size() - 1);
        }
    }
    return *this;
}

bool RemoteParams::contains(const QString& name) const {
    return indexOf(name) >= 0;
}

QVariant RemoteParams::value(const QString& name) const {
    const qsizetype i = indexOf(name);
    return i >= 0 ? m_values.at(i).second : QVariant();
}

QString RemoteParams::keyOf(const QString& name) {
    return bareName(name).toCaseFolded();
}

const QVariant* RemoteParams::findKey(const QString& key) const {
    const qsizetype i = indexOfKey(key);
    return i >= 0 ? &m_values.at(i).second : nullptr;
}

qsizetype RemoteParams::indexOf(const QString& name) const {
    return indexOfKey(keyOf(name));
}

qsizetype RemoteParams::indexOfKey(const QString& key) const {
    if (!m_index.isEmpty())
        return m_index.value(key, -1);
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        if (m_keys.at(i) == key)
            return i;
    return -1;
}

} // namespace vak
