/*
 * Binds a combo box to a field. load copies the field's text into the box under m_loading, so
 * signals raised by that copy are ignored. A user choice writes at once. Typed text first puts the
 * dataset in edit state and is written later by updateRecord or on focus out. Every write is
 * followed by a reload.
 */
#include "platform/ui/DBComboBox.h"

#include "platform/db/DataSet.h"

#include <QLineEdit>

namespace vak {

DBComboBox::DBComboBox(QWidget* parent) : DataAwareEditor(parent, DataAwareKind::ComboBox) {
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_link, &FieldLink::refused, this, &DBComboBox::refused);
    connect(this, &QComboBox::activated, this, &DBComboBox::onActivated);
    // Only user typing counts: load clears the line edit's modified flag and sets m_loading, so
    // text it sets never starts an edit.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!m_loading && lineEdit() && lineEdit()->isModified())
            onTextEdited();
    });
}

void DBComboBox::setItems(const QStringList& items) {
    // Repopulating can emit activated and editTextChanged; m_loading keeps those from writing or
    // starting an edit.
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
        // A text missing from the list gives findText -1, which shows no choice. MatchFixedString
        // compares without regard to case.
        setCurrentIndex(findText(text, Qt::MatchFixedString));
    }
    m_dirty = false;
    m_loading = false;
}

bool DBComboBox::write(const QString& text) {
    const bool written = writeQuietly(text);
    // Reloads even after a refusal, so the box falls back to the field's stored value.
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
    // The callback puts the typed text back if it has changed by the time it runs, so the user's
    // keystroke survives a reload.
    startTyping([&] {
        if (currentText() != typed)
            setEditText(typed);
    });
}

bool DBComboBox::updateRecord() {
    // Nothing typed since the last load means nothing to write, and that counts as success.
    if (!m_dirty)
        return true;
    return write(currentText());
}

void DBComboBox::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    writeOnFocusOut();
}

void DBComboBox::keyPressEvent(QKeyEvent* event) {
    if (!editKey(event, true))
        QComboBox::keyPressEvent(event);
}

} // namespace vak
