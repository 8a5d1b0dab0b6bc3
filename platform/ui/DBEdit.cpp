/*
 * Binds a line edit to a field. load applies the field's edit mask and length limit and shows the
 * edit text while focused and the display text otherwise. The first keystroke puts the dataset in
 * edit state. updateRecord checks the mask, writes the value and reloads on success. Focus changes
 * reload only when nothing is pending, so typed text is never lost.
 */
#include "platform/ui/DBEdit.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"

namespace vak {

namespace {
const QString IncompleteMaskMessage =
    QStringLiteral("Værdien er ikke udfyldt korrekt. Tryk Esc for at fortryde ændringen.");
}

DBEdit::DBEdit(QWidget* parent) : DataAwareEditor(parent, DataAwareKind::Edit) {
    connect(m_link, &FieldLink::refused, this, &DBEdit::refused);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::onTextEdited);
}

void DBEdit::load() {
    m_loading = true;
    const Field* f = field();
    const EditMask mask(f ? f->editMask() : QString());
    // The mask is reapplied only when it has changed, since setting an input mask also rewrites
    // the line edit's text.
    if (mask.source() != m_mask.source() || mask.inputMask() != inputMask()) {
        m_mask = mask;
        setInputMask(mask.inputMask());
    }
    // A length limit comes from the field only for an unmasked text field with a positive size;
    // otherwise 32767 applies. E.g. an unmasked text field of size 20 limits input to 20
    // characters.
    setMaxLength(f && mask.isEmpty() && isTextType(f->dataType()) && f->size() > 0 ? f->size() : 32767);
    setText(hasFocus() ? m_link->text() : m_link->displayText());
    m_dirty = false;
    m_loading = false;
}

void DBEdit::onTextEdited() {
    if (m_loading || m_dirty)
        return;
    const QString typed = text();
    const int cursor = cursorPosition();
    // The callback restores the typed text and cursor in case entering edit state reloaded the
    // edit.
    startTyping([&] {
        setText(typed);
        setCursorPosition(cursor);
    });
}

bool DBEdit::updateRecord() {
    if (!m_dirty)
        return true;
    // An incomplete mask is refused before any write. Returning false keeps the focus here, or
    // stops a post or move that asked for the write.
    if (!m_mask.isEmpty() && !m_mask.isComplete(displayText())) {
        emit refused(IncompleteMaskMessage);
        showRefusalLater(this, IncompleteMaskMessage);
        return false;
    }
    // With a mask, the stored value is derived from the shown masked text; without one, the raw
    // text is written.
    const bool written = writeQuietly(m_mask.isEmpty() ? text() : m_mask.valueText(displayText()));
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
    // Switches back to the display text only when the write succeeded and nothing is left pending.
    if (writeOnFocusOut() && !m_dirty)
        load();
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
    if (!editKey(event, true))
        QLineEdit::keyPressEvent(event);
}

} // namespace vak
