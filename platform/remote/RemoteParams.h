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
    void clear() {
        m_values.clear();
        m_index.clear();
    }

    qsizetype count() const { return m_values.size(); }
    QString name(qsizetype index) const { return m_values.at(index).first; }

private:
    qsizetype indexOf(const QString& name) const;

    QList<QPair<QString, QVariant>> m_values;
    QHash<QString, qsizetype> m_index; // case-folded name -> position in m_values
};

} // namespace vak
