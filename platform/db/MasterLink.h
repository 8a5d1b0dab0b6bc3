#pragma once
// The link of a detail dataset to its master: the detail shows the rows whose detail fields equal
// the master's current values of the master fields.
#include <QPointer>
#include <QStringList>
#include <QVariantList>

namespace vak {

class DataSet;
class Field;
struct DataRecord;

class MasterLink {
public:
    MasterLink(DataSet* detail, DataSet* master, const QStringList& masterFields, const QStringList& detailFields);
    ~MasterLink();
    MasterLink(const MasterLink&) = delete;
    MasterLink& operator=(const MasterLink&) = delete;

    DataSet* master() const { return m_master; }
    QStringList masterFields() const { return m_masterFields; }
    QStringList detailFields() const { return m_detailFields; }
    // True while the master is open; an inactive link limits nothing.
    bool isActive() const;
    // Reads the master's current values; true when they differ from the ones in use.
    bool changed();
    // Takes the values read by the last changed().
    void apply();
    // changed() and apply() in one.
    bool update();
    bool accepts(const DataRecord& record) const;
    // True while the values taken last limit the detail's rows (the master was open then).
    bool applies() const { return m_active; }
    // True when accepts() takes no row: the link is active and a master value is null.
    bool acceptsNone() const;
    // When the link is one integer data field and the master's value is not null: that field, with
    // the value in key. The detail can then find its rows by key instead of testing every row.
    const Field* integerKey(qint64& key) const;
    // The detail fields and the master values a new detail row starts with.
    QList<Field*> linkedFields() const { return m_fields; }
    QVariantList values() const { return m_values; }

private:
    void resolveFields();

    DataSet* m_detail;
    QPointer<DataSet> m_master;
    QStringList m_masterFields;
    QStringList m_detailFields;
    QList<Field*> m_fields;
    QList<Field*> m_masterFieldList;
    std::pair<quint64, quint64> m_resolvedAt{}; // the master's and detail's open serials the fields were found at
    QVariantList m_values;
    bool m_active = false;
    QVariantList m_readValues;
    bool m_readActive = false;
};

} // namespace vak
