#include "platform/ui/DBCheckBox.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"

namespace vak {

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), m_link(new FieldLink(this)) {
    markDataAware(this, DataAwareKind::CheckBox);
    connect(m_link, &FieldLink::dataChanged, this, &DBCheckBox::load);
    connect(m_link, &FieldLink::refused, this, &DBCheckBox::refused);
    connect(this, &QCheckBox::clicked, this, &DBCheckBox::onClicked);
}

void DBCheckBox::setDataSet(DataSet* dataSet) { m_link->setDataSet(dataSet); }
DataSet* DBCheckBox::dataSet() const { return m_link->dataSet(); }
void DBCheckBox::setDataField(const QString& fieldName) { m_link->setFieldName(fieldName); }
QString DBCheckBox::dataField() const { return m_link->fieldName(); }
Field* DBCheckBox::field() const { return m_link->field(); }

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
    if (f && f->dataType() == FieldType::Boolean && dataSet()->currentRow() >= 0)
        on = f->asBoolean();
    else if (f)
        on = m_link->text().compare(m_checkedText, Qt::CaseInsensitive) == 0;
    setChecked(on);
}

void DBCheckBox::onClicked(bool checked) {
    const Field* f = field();
    const bool written = f && (f->dataType() == FieldType::Boolean
                                   ? m_link->writeValue(checked)
                                   : m_link->writeText(checked ? m_checkedText : m_uncheckedText));
    if (!written)
        load();
}

} // namespace vak
