/*
 * Shows a field as plain, read-only text. A FieldLink owned by the label holds the dataset and the
 * field name, and each dataChanged from the link sets the label to the link's display text.
 */
#include "platform/ui/DBText.h"

#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"

namespace vak {

DBText::DBText(QWidget* parent) : QLabel(parent), m_link(new FieldLink(this)) {
    markDataAware(this, DataAwareKind::Text);
    // Plain text format shows a value containing markup literally rather than rendering it.
    setTextFormat(Qt::PlainText);
    connect(m_link, &FieldLink::dataChanged, this, [this] { setText(m_link->displayText()); });
}

void DBText::setDataSet(DataSet* dataSet) {
    m_link->setDataSet(dataSet);
}
DataSet* DBText::dataSet() const {
    return m_link->dataSet();
}
void DBText::setDataField(const QString& fieldName) {
    m_link->setFieldName(fieldName);
}
QString DBText::dataField() const {
    return m_link->fieldName();
}
Field* DBText::field() const {
    return m_link->field();
}

} // namespace vak
