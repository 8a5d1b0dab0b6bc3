#include "platform/ui/DBEdit.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/RefusalNotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vak {

namespace {
const QString IncompleteMaskMessage = QStringLiteral("Invalid input value. Press Esc to abandon the change");
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), m_link(new FieldLink(this)) {
    markDataAware(this, DataAwareKind::Edit);
    // Any change from outside (another row, a value set by a command) replaces typed text.
    connect(m_link, &FieldLink::dataChanged, this, &DBEdit::load);
    connect(m_link, &FieldLink::refused, this, &DBEdit::refused);
    m_link->setPendingWriter([this] { return updateRecord(); });
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

void DBEdit::setDataSet(DataSet* dataSet) { m_link->setDataSet(dataSet); }
DataSet* DBEdit::dataSet() const { return m_link->dataSet(); }
void DBEdit::setDataField(const QString& fieldName) { m_link->setFieldName(fieldName); }
QString DBEdit::dataField() const { return m_link->fieldName(); }
Field* DBEdit::field() const { return m_link->field(); }

void DBEdit::load() {
    m_loading = true;
    const Field* f = field();
    const EditMask mask(f ? f->editMask() : QString());
    if (mask.source() != m_mask.source() || mask.inputMask() != inputMask()) {
        m_mask = mask;
        setInputMask(mask.inputMask());
    }
    setMaxLength(f && mask.isEmpty() && isTextType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
    setText(hasFocus() ? m_link->text() : m_link->displayText());
    m_dirty = false;
    m_loading = false;
}

void DBEdit::reset() { load(); }

void DBEdit::onTextEdited() {
    if (m_loading || m_dirty)
        return;
    // Starting an edit may move to a new row (an empty dataset inserts one); the typed text stays.
    const QString typed = text();
    const int cursor = cursorPosition();
    m_link->setQuiet(true);
    const bool editing = m_link->edit();
    m_link->setQuiet(false);
    if (!editing) {
        load();
        return;
    }
    m_loading = true;
    setText(typed);
    setCursorPosition(cursor);
    m_loading = false;
    m_dirty = true;
}

bool DBEdit::updateRecord() {
    if (!m_dirty)
        return true;
    if (!m_mask.isEmpty() && !m_mask.isComplete(displayText())) {
        emit refused(IncompleteMaskMessage);
        showRefusalLater(this, IncompleteMaskMessage);
        return false;
    }
    const QString value = m_mask.isEmpty() ? text() : m_mask.valueText(displayText());
    m_link->setQuiet(true);
    const bool written = m_link->writeText(value);
    m_link->setQuiet(false);
    if (written)
        load();
    return written;
}

void DBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!m_dirty)
        load();
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A message box of our own takes the focus for a moment; only a real move on is written.
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window())
        return;
    if (!updateRecord()) {
        QPointer<DBEdit> self(this);
        showRefusalLater(this, {}, [self] {
            if (self)
                self->setFocus();
        });
        return;
    }
    if (!m_dirty)
        load();
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dirty) {
        load();
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_dirty)
        updateRecord();
    QLineEdit::keyPressEvent(event);
}

} // namespace vak
