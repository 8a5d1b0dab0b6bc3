// The data grid's cell editor and keys: when typed text is written, Esc, Tab between tab stops,
// and appending rows past the end.
#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DBGridDelegate.h"
#include "platform/ui/DBGridModel.h"

#include <QApplication>
#include <QKeyEvent>

namespace vak {

namespace {

// Shown when a masked editor still has required positions open; the editor keeps the focus.
const QString IncompleteMaskMessage =
    QStringLiteral("Værdien er ikke udfyldt korrekt. Tryk Esc for at fortryde ændringen.");

// Shift does not count, so Shift+Tab and Shift+letters are plain.
bool isPlain(const QKeyEvent* e) {
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isTabKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
}

// Backtab, and Tab with Shift, count as backward.
bool isForwardTab(const QKeyEvent* e) {
    return e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier);
}

bool typesText(const QKeyEvent* e) {
    return isPlain(e) && !e->text().isEmpty() && e->text().at(0).isPrint();
}

} // namespace

// ---------------------------------------------------------------- the cell editor

void DBGrid::editorCreated(QLineEdit* editor, const QModelIndex& index) {
    // Refusal flag starts clear, so a fresh editor can close. textEdited fires for user edits
    // only, which is what puts the dataset in edit state.
    m_editor = editor;
    m_editorIndex = index;
    m_editorRefused = false;
    connect(editor, &QLineEdit::textEdited, this, &DBGrid::editorTextEdited);
}

void DBGrid::editorDestroyed() {
    m_editor = nullptr;
    m_editorIndex = QPersistentModelIndex();
    m_editorRefused = false;
}

QLineEdit* DBGrid::cellEditor() const {
    return m_editor;
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Only one editor at a time: a request for the open editor's own cell answers true, any other
    // false.
    if (m_editor)
        return index == m_editorIndex;
    if (!canEdit(index))
        return false;
    return QTableView::edit(index, trigger, event);
}

bool DBGrid::openEditor(const QString& typed) {
    const QModelIndex current = currentIndex();
    // Goes through the edit override above, so read-only and frozen checks apply; an already open
    // editor is reused.
    if (!m_editor && canEdit(current))
        edit(current);
    if (!m_editor)
        return false;
    m_editor->setFocus();
    if (!typed.isEmpty()) {
        m_editor->selectAll();
        m_editor->insert(typed);
        // Called directly so the dataset enters edit state for the typed text.
        editorTextEdited();
    }
    return true;
}

void DBGrid::editorTextEdited() {
    DataSet* ds = dataSet();
    // Only the first edit of a row calls edit(). A refusal closes the editor so text is not left
    // on a row that cannot change.
    if (!ds || ds->isEditing())
        return;
    if (!attempt([ds] { ds->edit(); }))
        cancelEditor();
}

// Writes the editor's text through its field; the editor stays open.
bool DBGrid::writeEditor() {
    // Unmodified editor writes nothing, so a cell that was only looked at never puts the dataset
    // in edit state.
    if (!m_editor || !m_editor->isModified())
        return true;
    DataSet* ds = dataSet();
    Field* field = fieldAt(m_editorIndex.column());
    if (!ds || !field)
        return true;
    // Refused before the dataset is touched. The refusal flag makes the closeEditor override keep
    // the editor open.
    if (!DBGridDelegate::editorComplete(m_editor)) {
        m_editorRefused = true;
        refuse(IncompleteMaskMessage, true);
        return false;
    }
    const QString text = DBGridDelegate::editorValue(m_editor);
    // Row comes from the persistent index, so the dataset is moved back to the editor's row, put
    // in edit state and only then given the text. A failure at any step gives false.
    const int row = m_editorIndex.row();
    m_editorRefused = !attempt(
        [&] {
            if (ds->currentRow() != row)
                ds->setCurrentRow(row);
            ds->edit();
            field->setText(text);
        },
        true);
    // Clearing modified stops commitData or a focus loss from writing the same text again. The
    // editor may be gone after the dataset action.
    if (!m_editorRefused && m_editor)
        m_editor->setModified(false);
    return !m_editorRefused;
}

void DBGrid::closeOpenEditor() {
    if (!m_editor)
        return;
    QLineEdit* editor = m_editor;
    // Flag is cleared first, or the closeEditor override would keep a refused editor open. The
    // base call with NoHint closes without writing.
    m_editorRefused = false;
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DBGrid::commitEditor() {
    if (!writeEditor())
        return false;
    closeOpenEditor();
    return true;
}

void DBGrid::cancelEditor() {
    closeOpenEditor();
}

void DBGrid::commitData(QWidget* editor) {
    // Qt's commit path goes through the field checks; other editors are ignored.
    if (editor == m_editor)
        writeEditor();
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // A refused text stays in its editor to be put right or given up with Esc.
    if (editor == m_editor && m_editorRefused)
        return;
    QTableView::closeEditor(editor, hint);
}

void DBGrid::editorFocusLost() {
    // Runs after focus has moved. A refused commit here leaves the editor open with its text.
    const QWidget* now = QApplication::focusWidget();
    // Focus inside the grid, or to another window (a message box), leaves the editor as it is.
    if (!m_editor || !now || now->window() != window() || now == this || isAncestorOf(now))
        return;
    commitEditor();
}

bool DBGrid::editorKey(QKeyEvent* event) {
    // m_keyForwarded: keyPressEvent already showed this key to the hook before a new editor
    // received it.
    if (!m_keyForwarded && onKeyDown && onKeyDown(*event))
        return true;
    if (!m_editor)
        return false;
    const int key = event->key();
    if (isTabKey(event) && isPlain(event)) {
        tabKey(isForwardTab(event));
        return true;
    }
    if (!isPlain(event))
        return false;
    switch (key) {
    // Esc with changes restores the model's text and clears any refusal, closing unless
    // always-show. Without changes it cancels the row in always-show mode, otherwise it only
    // closes.
    case Qt::Key_Escape:
        if (m_editor->isModified()) {
            m_editor->setText(m_model->data(m_editorIndex, Qt::EditRole).toString());
            m_editorRefused = false;
            if (!m_alwaysShowEditor)
                closeOpenEditor();
        } else if (m_alwaysShowEditor) {
            cancelRow();
        } else {
            closeOpenEditor();
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Always-show reopens on the same cell after a successful commit.
        if (commitEditor() && m_alwaysShowEditor)
            openEditor();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // Arrows move cells only at the text's edge with nothing selected: Left at position 0
        // moves, Left mid-text stays in the editor. The display text's length counts mask
        // literals.
        const bool atEdge = !m_editor->hasSelectedText() &&
                            (key == Qt::Key_Left ? m_editor->cursorPosition() == 0
                                                 : m_editor->cursorPosition() >= m_editor->displayText().size());
        if (!atEdge)
            return false;
        [[fallthrough]];
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // A refused value keeps the cursor where it is. gridKey may take the key (Down on the last
        // row appends); otherwise the base view moves the current cell.
        if (commitEditor() && !gridKey(event)) {
            QTableView::keyPressEvent(event);
            if (m_alwaysShowEditor)
                openEditor();
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- keys

bool DBGrid::event(QEvent* event) {
    // Tab and Shift+Tab are the grid's keys, not focus moves.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab and Shift+Tab never reach QWidget's focus chain here; Ctrl or Alt with Tab still do.
        if (isTabKey(key) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    }
    return QTableView::event(event);
}

bool DBGrid::focusNextPrevChild(bool next) {
    // QWidget's version moves focus; QAbstractItemView's would move the current cell instead.
    return QWidget::focusNextPrevChild(next);
}

void DBGrid::keyboardSearch(const QString&) {}

void DBGrid::keyPressEvent(QKeyEvent* event) {
    // Keys an open editor let through have been offered to the hook already.
    const bool fromEditor = m_editor && m_editor->hasFocus();
    if (!fromEditor && onKeyDown && onKeyDown(*event)) {
        event->accept();
        return;
    }
    if (gridKey(event)) {
        event->accept();
        return;
    }
    if (isTabKey(event)) {
        QWidget::focusNextPrevChild(isForwardTab(event));
        return;
    }
    // Flag covers keys the base view hands to a newly opened editor. After the base call, a move
    // taken back during this key is re-selected.
    m_keyForwarded = true;
    dropCellSelection(event);
    QTableView::keyPressEvent(event);
    m_keyForwarded = false;
    if (m_reverted)
        selectCurrent();
    m_reverted = false;
}

bool DBGrid::gridKey(QKeyEvent* event) {
    DataSet* ds = dataSet();
    const int key = event->key();
    // With tabMovesColumns off this gives false, and keyPressEvent moves the focus.
    if (isTabKey(event) && m_tabMovesColumns && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        tabKey(isForwardTab(event));
        return true;
    }
    if (!isPlain(event))
        return false;
    switch (key) {
    case Qt::Key_Escape:
        // Esc is consumed only while an active dataset is editing.
        return ds && ds->isActive() && ds->isEditing() && (cancelRow(), true);
    case Qt::Key_Down:
        // Returns false when not appending, so the base view moves down as usual.
        return isLastRow() && appendRow();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (isCheckBoxColumn(selectedIndex()))
            return toggleCheckBox(selectedIndex()), true;
        // Its false lets the base view handle Enter.
        return openEditor();
    case Qt::Key_Space:
        return isCheckBoxColumn(selectedIndex()) && (toggleCheckBox(selectedIndex()), true);
    case Qt::Key_Insert:
        // Consumed on an editable dataset even when the insert is refused.
        return isEditableDataSet() && (attempt([ds] { ds->insert(); }), true);
    default:
        // Typing into an empty grid starts a new row to type into.
        if (typesText(event) && m_model->rowCount() == 0)
            appendRow();
        return false;
    }
}

void DBGrid::tabKey(bool forward) {
    // A refused value keeps the current cell.
    if (!commitEditor())
        return;
    const QModelIndex current = currentIndex();
    // With no current cell, forward Tab in an empty grid appends; otherwise focus leaves the grid.
    if (!current.isValid()) {
        if (!(forward && m_model->rowCount() == 0 && appendRow()))
            QWidget::focusNextPrevChild(forward);
        return;
    }
    // Past the row's end the next row's first stop follows, or a new row on the last row. Example:
    // stops 1 and 3, cell (2,3), Tab goes to (3,1).
    const int next = nextTabStop(current.column(), forward);
    if (next >= 0) {
        setCurrentIndex(m_model->index(current.row(), next));
    } else if (forward) {
        const int first = nextTabStop(-1, true);
        if (isLastRow()) {
            if (!m_appendAllowed || !isEditableDataSet()) {
                QWidget::focusNextPrevChild(true);
                return;
            }
            if (!appendRow())
                return;
            if (first >= 0)
                setSelectedIndex(first);
        } else {
            setCurrentIndex(m_model->index(current.row() + 1, first >= 0 ? first : current.column()));
        }
    } else {
        if (current.row() == 0) {
            QWidget::focusNextPrevChild(false);
            return;
        }
        // Searching down from one past the last column finds the last tab stop.
        const int last = nextTabStop(dataColumnCount(), false);
        setCurrentIndex(m_model->index(current.row() - 1, last >= 0 ? last : current.column()));
    }
    if (m_reverted)
        selectCurrent();
    m_reverted = false;
    if (m_alwaysShowEditor)
        openEditor();
}

bool DBGrid::isTabStopColumn(int column) const {
    const Field* f = fieldAt(column);
    // Needs a field and a column outside the frozen ones; then the hook decides, if set.
    return f && column >= m_frozen && (!tabStop || tabStop(*f));
}

int DBGrid::nextTabStop(int column, bool forward) const {
    // Start column is excluded, so -1 forward finds the first stop.
    for (int c = column + (forward ? 1 : -1); c >= 0 && c < dataColumnCount(); c += forward ? 1 : -1)
        if (isTabStopColumn(c))
            return c;
    return -1;
}

bool DBGrid::isLastRow() const {
    // An empty grid counts as on its last row, so Down or Tab there appends.
    return m_model->rowCount() == 0 || currentIndex().row() == m_model->rowCount() - 1;
}

bool DBGrid::appendRow() {
    DataSet* ds = dataSet();
    if (!m_appendAllowed || !isEditableDataSet())
        return false;
    // A refused value reports true, consuming the key so the cursor stays.
    if (!commitEditor())
        return true;
    // A new row nobody has typed into yet is where a further row would start.
    if (ds->state() == DataSetState::Insert && !ds->modified() && isLastRow())
        return true;
    return attempt([ds] { ds->append(); });
}

bool DBGrid::cancelRow() {
    DataSet* ds = dataSet();
    // Editor is closed unwritten before the cancel, so no edit is written into the cancelled row.
    closeOpenEditor();
    return ds && attempt([ds] { ds->cancel(); });
}

} // namespace vak
