/*
 * Gives one column of a DataSet a typed face. Reads and writes of its value, its position and its
 * old value all go through the owning data set, and property setters tell the data set so it can
 * react. The typed getters convert the current value with normalizeValue, turning null into zero,
 * false or an invalid date. Text in and out uses valueToText and textToValue, Boolean display
 * values of the form "first;second", and the optional onGetText and onSetText hooks.
 */
#include "platform/db/Field.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/FieldValue.h"

namespace vak {

namespace {

// The value converted to the asked type; null gives that type's empty value.
QVariant asType(FieldType target, const QVariant& value) {
    // A null value skips conversion, so each getter picks its own empty result.
    if (!value.isValid())
        return {};
    return normalizeValue(target, value);
}

} // namespace

Field::Field(DataSet* dataSet, const QString& name, FieldType type, FieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind) {}

DataSet* Field::lookupDataSet() const {
    return m_lookupDataSet;
}

int Field::index() const {
    return m_dataSet->fieldIndex(this);
}

void Field::setIndex(int position) {
    m_dataSet->moveField(this, position);
}

void Field::setRequired(bool required) {
    // Unchanged settings return early, so the data set is not notified needlessly.
    if (m_required == required)
        return;
    m_required = required;
    m_dataSet->fieldPropertiesChanged();
}

void Field::setDisplayLabel(const QString& label) {
    // Unlike the other setters, this one notifies even when the label is unchanged.
    m_displayLabel = label;
    m_dataSet->fieldPropertiesChanged();
}

void Field::setVisible(bool visible) {
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_dataSet->fieldPropertiesChanged();
}

int Field::displayWidth() const {
    // A width set explicitly wins. Otherwise text takes its size, so a size of 30 gives 30, while
    // memo or unsized text gives 10.
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (fieldCategory(m_type)) {
    case FieldCategory::Text:
        return isMemoType(m_type) || m_size <= 0 ? 10 : m_size;
    case FieldCategory::Boolean:
        return 5;
    case FieldCategory::DateTime:
        return 18;
    default:
        return 10;
    }
}

QVariant Field::value() const {
    return m_dataSet->fieldValue(*this);
}

void Field::setValue(const QVariant& value) {
    // The third argument asks the data set to validate; setValueNoValidate passes false instead.
    m_dataSet->setFieldValue(*this, value, true);
}

void Field::setValueNoValidate(const QVariant& value) {
    m_dataSet->setFieldValue(*this, value, false);
}

QVariant Field::oldValue() const {
    return m_dataSet->oldFieldValue(*this);
}

QString Field::asString() const {
    return formatValue(value());
}

void Field::setAsString(const QString& text) {
    // With display values "Yes;No", the text " yes " is trimmed and matched without regard to
    // case, giving true. An empty part never matches, and text matching neither part falls through
    // to ordinary parsing.
    if (m_type == FieldType::Boolean && !m_displayValues.isEmpty()) {
        const QStringList parts = m_displayValues.split(QLatin1Char(';'));
        const QString t = text.trimmed();
        if (!parts.value(0).isEmpty() && t.compare(parts.value(0), Qt::CaseInsensitive) == 0)
            return setValue(true);
        if (!parts.value(1).isEmpty() && t.compare(parts.value(1), Qt::CaseInsensitive) == 0)
            return setValue(false);
    }
    setValue(textToValue(m_type, text));
}

int Field::asInteger() const {
    const QVariant v = asType(FieldType::Integer, value());
    // A null value reads as 0; a larger number is narrowed to int.
    return v.isValid() ? int(v.toLongLong()) : 0;
}

qint64 Field::asLargeInt() const {
    const QVariant v = asType(FieldType::LargeInt, value());
    return v.isValid() ? v.toLongLong() : 0;
}

double Field::asFloat() const {
    const QVariant v = asType(FieldType::Float, value());
    return v.isValid() ? v.toDouble() : 0.0;
}

bool Field::asBoolean() const {
    const QVariant v = asType(FieldType::Boolean, value());
    // Null reads as false.
    return v.isValid() && v.toBool();
}

QDate Field::asDate() const {
    return asType(FieldType::Date, value()).toDate();
}

QTime Field::asTime() const {
    return asType(FieldType::Time, value()).toTime();
}

QDateTime Field::asDateTime() const {
    return asType(FieldType::DateTime, value()).toDateTime();
}

QString Field::displayText() const {
    // The hook's second argument is true for display text and false for editing text.
    if (onGetText)
        return onGetText(*this, true);
    return asString();
}

QString Field::text() const {
    if (onGetText)
        return onGetText(*this, false);
    return asString();
}

void Field::setText(const QString& text) {
    // A set hook replaces parsing entirely; the hook must set the value itself.
    if (onSetText)
        onSetText(*this, text);
    else
        setAsString(text);
}

QString Field::formatValue(const QVariant& value) const {
    // For a Boolean with display values, true shows the first part and false the second. A missing
    // second part shows as empty, and null falls through to valueToText.
    if (m_type == FieldType::Boolean && value.isValid() && !m_displayValues.isEmpty()) {
        const QStringList parts = m_displayValues.split(QLatin1Char(';'));
        return asType(FieldType::Boolean, value).toBool() ? parts.value(0) : parts.value(1);
    }
    return valueToText(m_type, value);
}

} // namespace vak
