#pragma once
// Named statement parameters; names compare without regard to case.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vak {

class Params {
public:
    Params() = default;
    Params(std::initializer_list<QPair<QString, QVariant>> values);

    // Values: QDate, QTime, QDateTime, bool, qint64/int, double, QString, QByteArray or null.
    Params& set(const QString& name, const QVariant& value);
    QVariant value(const QString& name) const; // null when missing
    bool contains(const QString& name) const;
    // The value set under `name`, or nullptr; the place `hint` is tried first (a statement's
    // parameters are mostly set in its order).
    const QVariant* lookup(const QString& name, qsizetype hint = -1) const;
    QStringList names() const; // in the order first set
    bool isEmpty() const { return m_values.isEmpty(); }
    void clear() { m_values.clear(); }

private:
    qsizetype find(const QString& name, qsizetype hint = -1) const;
    QList<QPair<QString, QVariant>> m_values;
};

} // namespace vak
