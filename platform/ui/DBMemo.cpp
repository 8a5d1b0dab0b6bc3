/*
 * Binds a multi-line text editor to one field through DataAwareEditor. load shows the field's text
 * and marks it clean. The first change the user makes after that calls startTyping, which puts the
 * dataset in edit state. updateRecord writes dirty text quietly and then loads it back.
 */
#include "platform/ui/DBMemo.h"

#include "platform/db/DataSet.h"

namespace vak {

DBMemo::DBMemo(QWidget* parent) : DataAwareEditor(parent, DataAwareKind::Memo) {
    connect(m_link, &FieldLink::refused, this, &DBMemo::refused);
    connect(this, &QPlainTextEdit::textChanged, this, &DBMemo::onTextChanged);
}

void DBMemo::load() {
    // While m_loading is set, the textChanged that setPlainText raises is not taken as typing.
    m_loading = true;
    setPlainText(m_link->text());
    m_dirty = false;
    m_loading = false;
}

void DBMemo::onTextChanged() {
    // Only the first change after a load starts typing; later changes find the memo already dirty.
    if (m_loading || m_dirty)
        return;
    // The text and cursor are captured before startTyping, because starting the edit may show the
    // field anew and replace both.
    const QString typed = toPlainText();
    const int cursor = textCursor().position();
    startTyping([&] {
        if (toPlainText() == typed)
            return;
        setPlainText(typed);
        QTextCursor c = textCursor();
        c.setPosition(cursor);
        setTextCursor(c);
    });
}

bool DBMemo::updateRecord() {
    if (!m_dirty)
        return true;
    const bool written = writeQuietly(toPlainText());
    if (written)
        load();
    return written;
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    writeOnFocusOut();
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    // With enterWrites false, Return still makes a new line; only Esc with dirty text is taken.
    if (!editKey(event, false))
        QPlainTextEdit::keyPressEvent(event);
}

} // namespace vak
