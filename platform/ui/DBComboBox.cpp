#include "platform/ui/DBComboBox.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/RefusalNotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace vak {

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), m_link(new FieldLink(this)) {
    markDataAware(this, DataAwareKind::ComboBox);
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_link, &FieldLink::dataChanged, this, &DBComboBox::load);
    connect(m_link, &FieldLink::refused, this, &DBComboBox::refused);
    m_link->setPendingWriter([this] { return updateRecord(); });
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading && lineEdit() && lineEdit()->isModified())
            onTextEdited();
    });
}

void DBComboBox::setDataSet(DataSet* dataSet) { m_link->setDataSet(dataSet); }
DataSet* DBComboBox::dataSet() const { return m_link->dataSet(); }
void DBComboBox::setDataField(const QString& fieldName) { m_link->setFieldName(fieldName); }
QString DBComboBox::dataField() const { return m_link->fieldName(); }
Field* DBComboBox::field() const { return m_link->field(); }

void DBComboBox::setItems(const QStringList& items) {
    m_loading = true;
    clear();
    addItems(items);
    m_loading = false;
    load();
}

QStringList DBComboBox::items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void DBComboBox::load() {
    m_loading = true;
    const QString text = m_link->text();
    if (isEditable()) {
        setEditText(text);
        lineEdit()->setModified(false);
    } else {
        setCurrentIndex(findText(text, Qt::MatchFixedString));
    }
    m_dirty = false;
    m_loading = false;
}

void DBComboBox::reset() { load(); }

bool DBComboBox::write(const QString& text) {
    m_link->setQuiet(true);
    const bool written = m_link->writeText(text);
    m_link->setQuiet(false);
    load();
    return written;
}

void DBComboBox::onActivated(int index) {
    if (!m_loading)
        write(itemText(index));
}

void DBComboBox::onTextEdited() {
    if (m_dirty)
        return;
    const QString typed = currentText();
    m_link->setQuiet(true);
    const bool editing = m_link->edit();
    m_link->setQuiet(false);
    if (!editing) {
        load();
        return;
    }
    m_loading = true;
    if (currentText() != typed)
        setEditText(typed);
    m_loading = false;
    m_dirty = true;
}

bool DBComboBox::updateRecord() {
    if (!m_dirty)
        return true;
    return write(currentText());
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    const QWidget* now = QApplication::focusWidget();
    if (!now || now->window() != window() || isAncestorOf(now))
        return;
    if (!updateRecord()) {
        QPointer<DBComboBox> self(this);
        showRefusalLater(this, {}, [self] {
            if (self)
                self->setFocus();
        });
    }
}

void DBComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dirty) {
        load();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_dirty)
        updateRecord();
    QComboBox::keyPressEvent(event);
}

} // namespace vak
