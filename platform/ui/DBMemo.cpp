#include "platform/ui/DBMemo.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/FieldLink.h"
#include "platform/ui/RefusalNotice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace vak {

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new FieldLink(this)) {
    markDataAware(this, DataAwareKind::Memo);
    connect(m_link, &FieldLink::dataChanged, this, &DBMemo::load);
    connect(m_link, &FieldLink::refused, this, &DBMemo::refused);
    m_link->setPendingWriter([this] { return updateRecord(); });
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::setDataSet(DataSet* dataSet) { m_link->setDataSet(dataSet); }
DataSet* DBMemo::dataSet() const { return m_link->dataSet(); }
void DBMemo::setDataField(const QString& fieldName) { m_link->setFieldName(fieldName); }
QString DBMemo::dataField() const { return m_link->fieldName(); }
Field* DBMemo::field() const { return m_link->field(); }

void DBMemo::load() {
    m_loading = true;
    setPlainText(m_link->text());
    m_dirty = false;
    m_loading = false;
}

void DBMemo::reset() { load(); }

void DBMemo::onTextChanged() {
    if (m_loading || m_dirty)
        return;
    const QString typed = toPlainText();
    const int cursor = textCursor().position();
    m_link->setQuiet(true);
    const bool editing = m_link->edit();
    m_link->setQuiet(false);
    if (!editing) {
        load();
        return;
    }
    m_loading = true;
    if (toPlainText() != typed) {
        setPlainText(typed);
        QTextCursor c = textCursor();
        c.setPosition(cursor);
        setTextCursor(c);
    }
    m_loading = false;
    m_dirty = true;
}

bool DBMemo::updateRecord() {
    if (!m_dirty)
        return true;
    m_link->setQuiet(true);
    const bool written = m_link->writeText(toPlainText());
    m_link->setQuiet(false);
    if (written)
        load();
    return written;
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window())
        return;
    if (!updateRecord()) {
        QPointer<DBMemo> self(this);
        showRefusalLater(this, {}, [self] {
            if (self)
                self->setFocus();
        });
    }
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && m_dirty) {
        load();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace vak
