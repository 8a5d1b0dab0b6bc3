/*
 * Keeps a check box in step with its bound field. load turns the field into the tick, and a user
 * click writes back either a Boolean value or one of the two configured texts. A failed write
 * reloads the box so it shows the stored value again.
 */
#include "platform/ui/DBCheckBox.h"

#include "platform/db/DataSet.h"

namespace vak {

DBCheckBox::DBCheckBox(QWidget* parent) : DataAwareControl(parent, DataAwareKind::CheckBox) {
    connect(m_link, &FieldLink::refused, this, &DBCheckBox::refused);
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
}

void DBCheckBox::setValueChecked(const QString& text) {
    m_checkedText = text;
    load();
}

void DBCheckBox::setValueUnchecked(const QString& text) {
    m_uncheckedText = text;
    load();
}

void DBCheckBox::load() {
    const Field* f = field();
    bool on = false;
    // With no current row, or for a type other than Boolean, the tick comes from a
    // case-insensitive text match, so "true" ticks the box under the default "True".
    if (f && f->dataType() == FieldType::Boolean && dataSet()->currentRow() >= 0)
        on = f->asBoolean();
    else if (f)
        on = m_link->text().compare(m_checkedText, Qt::CaseInsensitive) == 0;
    setChecked(on);
}

void DBCheckBox::onClicked(bool checked) {
    const Field* f = field();
    const bool written =
        f && (f->dataType() == FieldType::Boolean ? m_link->writeValue(checked)
                                                  : m_link->writeText(checked ? m_checkedText : m_uncheckedText));
    if (!written)
        load();
}

} // namespace vak
