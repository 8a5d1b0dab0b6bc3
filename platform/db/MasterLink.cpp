/*
 * Ties a detail dataset's rows to the current row of a master dataset, comparing the detail's link
 * fields with the master's field values. The constructor registers the detail with the master, and
 * the destructor removes it. changed() reads the master's values into a pending copy without using
 * them, apply() puts that copy in use, and update() does both. accepts(), acceptsNone(),
 * integerKey() and linkedFields() answer from the values in use. The detail link fields are found
 * again whenever the open serials of either dataset change, or on every read when they come from
 * the detail's index.
 */
#include "platform/db/MasterLink.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValue.h"

#include <algorithm>

namespace vak {

MasterLink::MasterLink(DataSet* detail, DataSet* master, const QStringList& masterFields,
                       const QStringList& detailFields)
    : m_detail(detail), m_master(master), m_masterFields(masterFields), m_detailFields(detailFields) {
    // The master keeps a plain list of its details, so each link adds one entry here and the
    // destructor takes one away.
    master->m_details.push_back(detail);
}

MasterLink::~MasterLink() {
    // m_master is a QPointer and is null once the master is destroyed, so a link that outlives its
    // master leaves nothing to unregister.
    if (m_master) {
        auto& details = m_master->m_details;
        details.erase(std::remove(details.begin(), details.end(), m_detail), details.end());
    }
}

bool MasterLink::isActive() const {
    return m_master && m_master->isActive() && !m_masterFields.isEmpty();
}

void MasterLink::resolveFields() {
    // Named detail fields are looked up as a semicolon list. Without names, the leading fields of
    // the detail's current index are used, one per master field. For example, two master fields
    // and an index on A;B;C give A and B.
    if (!m_detailFields.isEmpty())
        m_fields = m_detail->fieldList(m_detailFields.join(QLatin1Char(';')));
    else
        m_fields = m_detail->indexFields().mid(0, m_masterFields.size());
    // This also catches an index with fewer fields than there are master fields, because mid()
    // then returns a shorter list.
    if (m_fields.size() != m_masterFields.size())
        throw DataSetError(QStringLiteral("Detaljefelterne passer ikke til hovedfelterne %1.")
                               .arg(m_masterFields.join(QLatin1Char(';'))));
}

bool MasterLink::changed() {
    m_readActive = isActive() && m_detail->isActive();
    m_readValues.clear();
    if (m_readActive) {
        // Named fields stay while both datasets stay open (fields change only while closed); fields
        // taken from the detail's order are found each time.
        const std::pair<quint64, quint64> opened{m_master->m_openSerial, m_detail->m_openSerial};
        if (m_detailFields.isEmpty() || m_resolvedAt != opened) {
            // The cache mark is cleared before resolving, so if resolveFields() throws, the next
            // call tries again instead of using half-found fields.
            m_resolvedAt = {};
            resolveFields();
            m_masterFieldList.clear();
            for (const QString& name : std::as_const(m_masterFields))
                m_masterFieldList.append(m_master->fieldByName(name));
            if (!m_detailFields.isEmpty())
                m_resolvedAt = opened;
        }
        for (int i = 0; i < m_masterFields.size(); ++i)
            m_readValues.append(normalizeValue(m_fields[i]->dataType(), m_masterFieldList[i]->value()));
    }
    // A change counts as different when the link turns on or off, when the number of values
    // changes, or when a value goes from null to non-null or back, as well as when a value itself
    // changes.
    bool differs = m_readActive != m_active || m_readValues.size() != m_values.size();
    for (int i = 0; !differs && i < m_readValues.size(); ++i)
        differs = m_readValues[i].isValid() != m_values[i].isValid() ||
                  compareValues(m_fields[i]->dataType(), m_readValues[i], m_values[i], false) != 0;
    return differs;
}

void MasterLink::apply() {
    m_active = m_readActive;
    m_values = m_readValues;
}

bool MasterLink::update() {
    const bool differs = changed();
    apply();
    return differs;
}

bool MasterLink::accepts(const DataRecord& record) const {
    if (!m_active)
        return true;
    for (int i = 0; i < m_fields.size(); ++i) {
        // A null master value matches no detail row, not even one whose field is also null.
        if (!m_values[i].isValid())
            return false;
        if (compareValues(m_fields[i]->dataType(), m_detail->valueOf(record, *m_fields[i]), m_values[i], false) != 0)
            return false;
    }
    return true;
}

bool MasterLink::acceptsNone() const {
    return m_active && std::any_of(m_values.begin(), m_values.end(), [](const QVariant& v) { return !v.isValid(); });
}

const Field* MasterLink::integerKey(qint64& key) const {
    // A key is given only for a link of one integer data field with a non-null master value. Other
    // links leave key unchanged and return null.
    if (!m_active || m_fields.size() != 1 || !m_fields[0]->isDataField() ||
        fieldCategory(m_fields[0]->dataType()) != FieldCategory::Integer || isNullVariant(m_values[0]))
        return nullptr;
    key = m_values[0].toLongLong();
    return m_fields[0];
}

} // namespace vak
