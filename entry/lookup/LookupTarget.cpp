/*
 * Records which kind of widget or field a lookup hands its value to, and writes the value in the
 * form that kind needs. Each constructor maps a null pointer to Kind::None, for which assign does
 * nothing. Widgets are held through QPointer, so once a widget is deleted the cast in assign
 * yields null and nothing is written.
 */
#include "entry/lookup/LookupTarget.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QSpinBox>

namespace vak {

LookupTarget::LookupTarget(QLineEdit* edit) : m_kind(edit ? Kind::Edit : Kind::None), m_widget(edit) {}
LookupTarget::LookupTarget(QSpinBox* spinEdit) : m_kind(spinEdit ? Kind::SpinEdit : Kind::None), m_widget(spinEdit) {}
LookupTarget::LookupTarget(QDateTimeEdit* datePicker)
    : m_kind(datePicker ? Kind::DatePicker : Kind::None), m_widget(datePicker) {}
LookupTarget::LookupTarget(QComboBox* comboBox) : m_kind(comboBox ? Kind::ComboBox : Kind::None), m_widget(comboBox) {}
LookupTarget::LookupTarget(Field* field)
    : m_kind(field ? Kind::Field : Kind::None), m_dataSet(field ? field->dataSet() : nullptr), m_field(field) {}

Field* LookupTarget::field() const {
    // Once the field's dataset is gone this returns null, and assign skips the field.
    return m_dataSet ? m_field : nullptr;
}

void LookupTarget::assign(const Field& keyField) const {
    switch (m_kind) {
    case Kind::None:
        return;
    case Kind::Edit:
        if (auto* edit = qobject_cast<QLineEdit*>(m_widget.data()))
            edit->setText(keyField.asString());
        return;
    case Kind::SpinEdit:
        if (auto* spin = qobject_cast<QSpinBox*>(m_widget.data()))
            spin->setValue(keyField.asInteger());
        return;
    case Kind::DatePicker:
        if (auto* picker = qobject_cast<QDateTimeEdit*>(m_widget.data()))
            picker->setDateTime(keyField.asDateTime());
        return;
    case Kind::ComboBox:
        if (auto* combo = qobject_cast<QComboBox*>(m_widget.data())) {
            // Each pick appends a new item even when the same text is already listed, then selects
            // that last item.
            combo->addItem(keyField.asString());
            combo->setCurrentIndex(combo->count() - 1);
        }
        return;
    case Kind::Field:
        if (Field* target = field()) {
            // The dataset is put into edit state before the write. An exception from the write
            // propagates to the caller; TLookupForm::Select catches it and shows it.
            target->dataSet()->edit();
            target->setText(keyField.asString());
        }
        return;
    }
}

} // namespace vak
