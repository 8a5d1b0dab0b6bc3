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
    const QString key = bare.toCaseFolded();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        m_values[*it].second = value;
    } else {
        m_index.insert(key, m_values.size());
        m_values.append({bare, value});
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

qsizetype RemoteParams::indexOf(const QString& name) const {
    return m_index.value(bareName(name).toCaseFolded(), -1);
}

} // namespace vak
