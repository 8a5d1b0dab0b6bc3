/*
 * Holds one search (dataset, field name and value) between calls. search converts the text, stores
 * all three and leaves finding the first match to the dataset's locate. searchNext reuses the
 * stored value and scans the rows after the current one itself, with the dataset's controls
 * disabled during the scan.
 */
#include "entry/entrywindow/EntrySearch.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"

namespace vak {

QVariant EntrySearch::convert(const Field& field, const QString& text) {
    switch (fieldCategory(field.dataType())) {
    // Only these categories go through textToValue. Text that does not parse throws out of convert
    // before search stores anything.
    case FieldCategory::Integer:
    case FieldCategory::Date:
    case FieldCategory::Time:
    case FieldCategory::DateTime:
        return textToValue(field.dataType(), text);
    default:
        return text;
    }
}

bool EntrySearch::search(Field& field, const QString& text) {
    const QVariant value = convert(field, text);
    m_dataSet = field.dataSet();
    m_fieldName = field.fieldName();
    m_value = value;
    return m_dataSet->locate(m_fieldName, m_value);
}

bool EntrySearch::hasSearch() const {
    if (!m_dataSet || !m_dataSet->isActive() || m_fieldName.isEmpty() || m_value.isNull() || !m_value.isValid())
        return false;
    // An empty string counts as no search, the same as a null value.
    return !(m_value.typeId() == QMetaType::QString && m_value.toString().isEmpty());
}

bool EntrySearch::searchNext() {
    if (!hasSearch())
        return false;
    DataSet& ds = *m_dataSet;
    const Field* field = ds.findField(m_fieldName);
    if (!field || ds.isEmpty())
        return false;
    ds.checkBrowseMode();
    const int start = ds.currentRow();
    QVariant key = m_value;
    try {
        // The stored value is normalized to the field's type once, before the scan. If that fails,
        // no row can match.
        key = normalizeValue(field->dataType(), m_value);
    } catch (const std::exception&) {
        return false; // no row can hold a value of another kind
    }
    bool found = false;
    // Controls are disabled for the scan and enabled again on both exits; the catch enables them
    // before rethrowing.
    ds.disableControls();
    try {
        for (int row = start + 1; row < ds.viewCount() && !found; ++row) {
            const QVariant v = ds.valueAt(row, *field);
            // A null cell never matches, and compareValues returning 0 counts as equal. With the
            // current row at 4, the scan checks rows 5 up to viewCount-1 and stops at the first
            // hit.
            found = !v.isNull() && v.isValid() && compareValues(field->dataType(), v, key, false) == 0;
            if (found)
                ds.setCurrentRow(row);
        }
    } catch (...) {
        ds.enableControls();
        throw;
    }
    ds.enableControls();
    return found;
}

} // namespace vak
