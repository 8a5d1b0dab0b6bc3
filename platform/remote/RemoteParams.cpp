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
    const qsizetype i = indexOf(name);
    if (i >= 0)
        m_values[i].second = value;
    else
        m_values.append({bareName(name), value});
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
    const QString bare = bareName(name);
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (m_values.at(i).first.compare(bare, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace vak
