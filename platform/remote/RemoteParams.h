#pragma once
// Values for the named parameters of one statement. Names compare without regard to case and may
// be given with or without their leading colon. A null QVariant is sent as NULL.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>

namespace vak {

class RemoteParams {
public:
    RemoteParams() = default;
    RemoteParams(std::initializer_list<QPair<QString, QVariant>> values);

    // Sets (or replaces) the value of a parameter.
    RemoteParams& set(const QString& name, const QVariant& value);
    bool contains(const QString& name) const;
    // The value of a parameter; a null QVariant when it is not set.
    QVariant value(const QString& name) const;
    // The lookup key of a name (without its colon, case-folded), to find the same name often.
    static QString keyOf(const QString& name);
    // The value set under a key from keyOf(); null when the parameter is not set.
    const QVariant* findKey(const QString& key) const;
    void clear() {
        m_values.clear();
        m_keys.clear();
        m_index.clear();
    }

    qsizetype count() const { return m_values.size(); }
    QString name(qsizetype index) const { return m_values.at(index).first; }

private:
    qsizetype indexOf(const QString& name) const;
    qsizetype indexOfKey(const QString& key) const;

    // A statement's few values are found by a scan of their keys; many (a multi-row insert) by a hash.
    static constexpr qsizetype ScanLimit = 24;
    QList<QPair<QString, QVariant>> m_values;
    QStringList m_keys;                // case-folded names, in the order of m_values
    QHash<QString, qsizetype> m_index; // key -> position, once there are more than ScanLimit values
};

} // namespace vak
