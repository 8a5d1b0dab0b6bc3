/*
 * Shows a dataset as a table through DBGridModel, one column per field. The current cell follows
 * the dataset's current row, and a user move of the cell moves the dataset. An open editor is
 * committed before leaving its cell or before the dataset posts or moves, and a refusal sends the
 * cell back. Widths, check-box, image and read-only settings are keyed by upper-cased field name,
 * so they survive model resets and apply to fields that appear later. A reset counter and the
 * m_following and m_reverting flags let currentChanged tell user moves from moves the grid makes
 * itself. Frozen leading columns are drawn by an overlay and skipped by navigation.
 */
#include "platform/ui/DBGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/ui/DBGridDelegate.h"
#include "platform/ui/DBGridModel.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/GridFrozenColumns.h"
#include "platform/ui/RefusalNotice.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vak {

namespace {

// Every per-field map uses this key, so field names match regardless of case.
QString nameKey(const QString& fieldName) {
    return fieldName.toUpper();
}

QItemSelectionModel::SelectionFlags selectionFlags(bool rows) {
    // NoUpdate adds no flag, so outside row-select only the current cell is selected.
    return QItemSelectionModel::ClearAndSelect | (rows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
}

} // namespace

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_model(new DBGridModel(this)), m_delegate(new DBGridDelegate(this)) {
    markDataAware(this, DataAwareKind::Grid);
    setItemDelegate(m_delegate);
    setModel(m_model);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setEditTriggers(AnyKeyPressed | EditKeyPressed | SelectedClicked);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are one font height plus 6 px high; the row indicator is one font height plus 4 px
    // wide.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(fontMetrics().height() + 4);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The reset hooks save the selected field and the editor's focus before a reset, and restore
    // layout and position after it.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, &DBGrid::onModelAboutToReset);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DBGrid::onModelReset);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &DBGrid::onSectionResized);
}

DBGrid::~DBGrid() = default;

// ---------------------------------------------------------------- dataset and columns

void DBGrid::setDataSet(DataSet* dataSet) {
    if (DataSet* old = m_model->dataSet()) {
        // Every connection from the old dataset to the grid or its model is cut, so its signals
        // stop reaching them.
        disconnect(old, nullptr, this, nullptr);
        disconnect(old, nullptr, m_model, nullptr);
    }
    m_model->setDataSet(dataSet);
    if (dataSet) {
        connect(dataSet, &DataSet::currentRowChanged, this, &DBGrid::followDataSet);
        connect(dataSet, &DataSet::stateChanged, m_model, &DBGridModel::updateIndicator);
        // A post or move from code takes the text of an open editor along.
        connect(dataSet, &DataSet::updateRecordRequested, this, [this](bool* refused) {
            if (m_editor && m_editor->isModified() && m_editorIndex.row() == this->dataSet()->currentRow() &&
                !writeEditor())
                *refused = true;
        });
    }
    // Runs also for a null dataset, which clears the current cell.
    followDataSet();
}

DataSet* DBGrid::dataSet() const {
    return m_model->dataSet();
}
DataSetModel* DBGrid::dataSetModel() const {
    return m_model;
}
int DBGrid::dataColumnCount() const {
    return m_model->columnCount();
}
Field* DBGrid::fieldAt(int column) const {
    return m_model->fieldAt(column);
}
int DBGrid::columnOf(const Field* field) const {
    return m_model->columnOf(field);
}

int DBGrid::columnOf(const QString& fieldName) const {
    // Linear, case-insensitive search over the shown columns; -1 when no column has that name.
    for (int c = 0; c < dataColumnCount(); ++c)
        if (fieldAt(c)->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DBGrid::selectedIndex() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

Field* DBGrid::selectedField() const {
    return fieldAt(selectedIndex());
}

void DBGrid::setSelectedIndex(int column) {
    if (column < 0 || column >= dataColumnCount())
        return;
    // A frozen column is moved to the first unfrozen one, or to the last column when all are
    // frozen. E.g. with 3 frozen of 5, column 1 becomes 3. The row comes from the view, else from
    // the dataset; with no row nothing moves.
    column = std::max(column, std::min(m_frozen, dataColumnCount() - 1));
    const int row = currentIndex().isValid() ? currentIndex().row() : (dataSet() ? dataSet()->currentRow() : -1);
    if (row >= 0)
        setCurrentIndex(m_model->index(row, column));
}

void DBGrid::setSelectedField(const QString& fieldName) {
    setSelectedIndex(columnOf(fieldName));
}

int DBGrid::columnWidth(const QString& fieldName) const {
    const int column = columnOf(fieldName);
    // For a field with no column, the remembered width or -1 is returned.
    return column >= 0 ? QTableView::columnWidth(column) : m_widths.value(nameKey(fieldName), -1);
}

void DBGrid::setColumnWidth(const QString& fieldName, int width) {
    // Remembered even when the field has no column yet, so applyColumnLayout uses it once the
    // column appears.
    m_widths.insert(nameKey(fieldName), width);
    const int column = columnOf(fieldName);
    if (column >= 0)
        QTableView::setColumnWidth(column, width);
}

int DBGrid::titleWidth(const Field& field) const {
    const int column = columnOf(&field);
    if (column >= 0)
        return horizontalHeader()->sectionSizeHint(column);
    // A shown title uses the header's size hint; otherwise the label is measured in the title font
    // plus 12 px.
    return QFontMetrics(titleAppearance(field).font).horizontalAdvance(field.displayLabel()) + 12;
}

int DBGrid::defaultWidth(const Field& field) const {
    // Room for up to 50 digit widths plus 8 px, never narrower than the title. E.g. display width
    // 10 with a 7 px '0' gives 78 px.
    const int chars = std::min(field.displayWidth(), 50);
    const int text = fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars + 8;
    return std::max(text, titleWidth(field));
}

void DBGrid::applyColumnLayout() {
    // m_layingOut keeps onSectionResized from saving these computed widths as user choices.
    m_layingOut = true;
    for (int c = 0; c < dataColumnCount(); ++c) {
        const Field* f = fieldAt(c);
        const int width = m_widths.value(nameKey(f->fieldName()), -1);
        QTableView::setColumnWidth(c, width > 0 ? width : defaultWidth(*f));
    }
    m_layingOut = false;
    if (m_frozenView)
        m_frozenView->updateLayout(m_frozen);
}

void DBGrid::onSectionResized(int column, int, int newSize) {
    // Only user resizes are remembered; a frozen column's new width also has to reach the overlay.
    if (!m_layingOut) {
        if (const Field* f = fieldAt(column))
            m_widths.insert(nameKey(f->fieldName()), newSize);
    }
    if (m_frozenView && column < m_frozen)
        m_frozenView->updateLayout(m_frozen);
}

void DBGrid::setFrozenColumns(int count) {
    // A negative count means none. The overlay is made on first need and then kept; its header
    // takes the title colour, and the current column is moved out of the frozen range.
    m_frozen = std::max(0, count);
    if (m_frozen > 0 && !m_frozenView) {
        m_frozenView = new GridFrozenColumns(this);
        applyTitleColor();
    }
    if (m_frozenView)
        m_frozenView->updateLayout(m_frozen);
    if (selectedIndex() >= 0 && selectedIndex() < m_frozen)
        setSelectedIndex(m_frozen);
}

// ---------------------------------------------------------------- options and looks

void DBGrid::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    // A read-only grid closes any editor; row-select does the same, because isEditableDataSet
    // refuses both.
    if (readOnly)
        cancelEditor();
}

void DBGrid::setRowSelect(bool on) {
    m_rowSelect = on;
    if (on)
        cancelEditor();
    setSelectionBehavior(on ? SelectRows : SelectItems);
    selectCurrent();
}

void DBGrid::setAlwaysShowEditor(bool on) {
    m_alwaysShowEditor = on;
    // Unfocused, the editor opens later through focusInEvent.
    if (on && hasFocus())
        openEditor();
}

void DBGrid::setMultiSelect(bool on) {
    m_multiSelect = on;
    setSelectionMode(on ? ExtendedSelection : SingleSelection);
    if (!on)
        selectCurrent();
}

QList<int> DBGrid::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    // Rows from selectionModel()->selectedRows(), i.e. rows whose every column is selected, sorted
    // ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

namespace {

// Ctrl or Shift held with a key or a click: in a multi-select grid the selection is of rows.
bool choosesRows(const QEvent* event) {
    // Starts with no modifiers, so other event types and a null event give false.
    Qt::KeyboardModifiers modifiers;
    if (event && event->type() == QEvent::KeyPress)
        modifiers = static_cast<const QKeyEvent*>(event)->modifiers();
    else if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove))
        modifiers = static_cast<const QMouseEvent*>(event)->modifiers();
    return modifiers & (Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

QItemSelectionModel::SelectionFlags DBGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const {
    QItemSelectionModel::SelectionFlags flags = QTableView::selectionCommand(index, event);
    // Adds the Rows flag to Qt's own command, so a Ctrl or Shift click or key selects whole rows.
    if (m_multiSelect && choosesRows(event))
        flags |= QItemSelectionModel::Rows;
    return flags;
}

void DBGrid::dropCellSelection(const QEvent* event) {
    if (!m_multiSelect || !choosesRows(event))
        return;
    // The current cell's own selection is no row; rows are chosen from here on.
    QItemSelection cells;
    // Lone selected cells outside a fully selected row are dropped, so the selection then holds
    // only rows.
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        if (!selectionModel()->isRowSelected(index.row(), QModelIndex()))
            cells.select(index, index);
    selectionModel()->select(cells, QItemSelectionModel::Deselect);
}

void DBGrid::setRowIndicator(bool on) {
    m_rowIndicator = on;
    verticalHeader()->setVisible(on);
}

void DBGrid::setColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor DBGrid::color() const {
    return palette().color(QPalette::Base);
}

void DBGrid::setFixedColor(const QColor& color) {
    // The fixed colour also paints frozen cells, through cellAppearance.
    m_fixedColor = color;
    QPalette p = verticalHeader()->palette();
    p.setColor(QPalette::Button, color);
    p.setColor(QPalette::Window, color);
    verticalHeader()->setPalette(p);
    viewport()->update();
}

void DBGrid::setTitleColor(const QColor& color) {
    m_titleColor = color;
    applyTitleColor();
}

void DBGrid::applyTitleColor() {
    // An invalid colour leaves the headers alone. Both the main header and the overlay's header
    // are painted, and setFrozenColumns calls this again when it creates the overlay.
    if (!m_titleColor.isValid())
        return;
    for (QHeaderView* header : {horizontalHeader(), m_frozenView ? m_frozenView->horizontalHeader() : nullptr}) {
        if (!header)
            continue;
        QPalette p = header->palette();
        p.setColor(QPalette::Button, m_titleColor);
        p.setColor(QPalette::Window, m_titleColor);
        header->setPalette(p);
    }
}

CellAppearance DBGrid::cellAppearance(const QModelIndex& index, const QFont& font) const {
    CellAppearance look;
    look.font = font;
    const Field* f = fieldAt(index.column());
    // Numeric fields align right. The cell-style callback runs last, so it can override alignment,
    // font and background.
    look.alignment = (f && isNumericType(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    if (index.column() < m_frozen && m_fixedColor.isValid())
        look.background = m_fixedColor;
    if (f && onCellStyle)
        onCellStyle(*f, index.row(), look);
    return look;
}

CellAppearance DBGrid::titleAppearance(const Field& field) const {
    CellAppearance look;
    look.font = horizontalHeader()->font();
    // A required field's title is bold before the title callback gets its say.
    look.font.setBold(field.required());
    if (onTitleStyle)
        onTitleStyle(field, look);
    return look;
}

void DBGrid::refreshTitles() {
    m_model->updateTitles();
    if (m_frozenView)
        m_frozenView->updateLayout(m_frozen);
}

// ---------------------------------------------------------------- check-box and image cells

void DBGrid::setCheckBoxField(const QString& fieldName, const QString& checkedText, const QString& uncheckedText) {
    m_checkBoxFields.insert(nameKey(fieldName), {checkedText, uncheckedText});
    // Clearing the kind cache makes columnKind rebuild it on next use.
    m_columnKinds.clear();
    viewport()->update();
}

void DBGrid::setBooleanCheckBoxes(bool on) {
    m_booleanCheckBoxes = on;
    m_columnKinds.clear();
    viewport()->update();
}

quint8 DBGrid::columnKind(int column) const {
    const int columns = dataColumnCount();
    // The cache is rebuilt when its size differs from the column count; setting changes and model
    // resets empty it for that reason. One column can be both a check box and an image. An
    // out-of-range column gives 0.
    if (m_columnKinds.size() != columns) {
        m_columnKinds.clear();
        for (int c = 0; c < columns; ++c) {
            const Field* f = fieldAt(c);
            const QString key = nameKey(f->fieldName());
            quint8 kind = 0;
            if (m_checkBoxFields.contains(key) || (m_booleanCheckBoxes && f->dataType() == FieldType::Boolean))
                kind |= CheckBoxKind;
            if (m_imageFields.contains(key))
                kind |= ImageKind;
            m_columnKinds.append(kind);
        }
    }
    return column >= 0 && column < columns ? m_columnKinds.at(column) : 0;
}

bool DBGrid::isCheckBoxColumn(int column) const {
    return columnKind(column) & CheckBoxKind;
}

bool DBGrid::isCellChecked(int row, int column) const {
    Field* f = fieldAt(column);
    DataSet* ds = dataSet();
    if (!f || !ds)
        return false;
    const auto texts = m_checkBoxFields.constFind(nameKey(f->fieldName()));
    // Without configured texts the raw value is read as a Boolean; with them, a case-insensitive
    // text match against the checked text decides.
    if (texts == m_checkBoxFields.constEnd())
        return ds->valueAt(row, *f).toBool();
    return ds->textAt(row, *f).compare(texts->checked, Qt::CaseInsensitive) == 0;
}

void DBGrid::setImageField(const QString& fieldName, ImageFunction images) {
    m_imageFields.insert(nameKey(fieldName), std::move(images));
    m_columnKinds.clear();
    viewport()->update();
}

bool DBGrid::isImageColumn(int column) const {
    return columnKind(column) & ImageKind;
}

QList<QIcon> DBGrid::cellImages(int row, int column) const {
    Field* f = fieldAt(column);
    if (!f || !dataSet())
        return {};
    const ImageFunction images = m_imageFields.value(nameKey(f->fieldName()));
    // The image function gets the cell's display text; a field without one yields no images.
    return images ? images(dataSet()->displayTextAt(row, *f)) : QList<QIcon>();
}

bool DBGrid::toggleCheckBox(int column) {
    Field* f = fieldAt(column);
    DataSet* ds = dataSet();
    const int row = currentIndex().row();
    // Refuses on a read-only field, column or dataset, or with no current row.
    if (!f || row < 0 || !isCheckBoxColumn(column) || !isEditableDataSet() || !f->isDataField() || f->readOnly() ||
        isColumnReadOnly(column))
        return false;
    // Any pending editor text is written or refused first, so a toggle never skips a refused edit.
    if (!commitEditor())
        return false;
    // Moves the dataset into edit state, then either flips the Boolean value or writes the
    // opposite of the cell's current text state. Exceptions become a refusal and false.
    return attempt([&] {
        ds->edit();
        const auto texts = m_checkBoxFields.constFind(nameKey(f->fieldName()));
        if (texts == m_checkBoxFields.constEnd())
            f->setValue(!f->asBoolean());
        else
            f->setText(isCellChecked(row, column) ? texts->unchecked : texts->checked);
    });
}

// ---------------------------------------------------------------- refusals

void DBGrid::refuse(const QString& message, bool refocusEditor) {
    // The signal fires at once. The message is shown later only when errors are shown, and the
    // callback returns focus to the editor if the grid and editor still exist.
    emit editRefused(message);
    QPointer<DBGrid> self(this);
    showRefusalLater(this, m_showErrors ? message : QString(), [self, refocusEditor] {
        if (self && refocusEditor && self->m_editor)
            self->m_editor->setFocus();
    });
}

bool DBGrid::attempt(const std::function<void()>& action, bool refocusEditor) {
    // Only std::exception is turned into a refusal; any other exception leaves this method.
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        refuse(refusalMessage(e), refocusEditor);
        return false;
    }
}

bool DBGrid::isEditableDataSet() const {
    const DataSet* ds = dataSet();
    // Editable only for an active, modifiable dataset while the grid is neither read-only nor in
    // row-select.
    return ds && ds->isActive() && ds->canModify() && !m_readOnly && !m_rowSelect;
}

bool DBGrid::canEdit(const QModelIndex& index) const {
    // Frozen, check-box, image and read-only columns never open the text editor; check boxes
    // change by click instead.
    return index.isValid() && isEditableDataSet() && index.column() >= m_frozen && !isCheckBoxColumn(index.column()) &&
           !isImageColumn(index.column()) && !isColumnReadOnly(index.column()) &&
           (m_model->flags(index) & Qt::ItemIsEditable);
}

void DBGrid::setColumnReadOnly(const QString& fieldName, bool readOnly) {
    if (readOnly)
        m_readOnlyColumns.insert(nameKey(fieldName));
    else
        m_readOnlyColumns.remove(nameKey(fieldName));
}

bool DBGrid::isColumnReadOnly(int column) const {
    const Field* f = fieldAt(column);
    return f && m_readOnlyColumns.contains(nameKey(f->fieldName()));
}

// ---------------------------------------------------------------- mouse and focus

void DBGrid::mousePressEvent(QMouseEvent* event) {
    // The clicked index is taken before the base handler moves the current cell. The toggle below
    // happens only when the current cell actually became the clicked cell, so a refused move
    // toggles nothing.
    const QModelIndex index = indexAt(event->position().toPoint());
    dropCellSelection(event);
    QTableView::mousePressEvent(event);
    if (!m_multiSelect || !choosesRows(event))
        selectCurrent();
    m_reverted = false;
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
        isCheckBoxColumn(index.column()))
        toggleCheckBox(index.column());
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The press before a double click has already toggled; this toggles again instead of letting
    // the base handler open an editor.
    if (event->button() == Qt::LeftButton && index.isValid() && index == currentIndex() &&
        isCheckBoxColumn(index.column())) {
        toggleCheckBox(index.column());
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // Gaining focus without a current cell syncs the grid to the dataset's row.
    if (!currentIndex().isValid())
        followDataSet();
    if (m_alwaysShowEditor && !m_editor) {
        QPointer<DBGrid> self(this);
        // Opened after the event returns, and only if the grid still exists, still has focus and
        // has no editor.
        QTimer::singleShot(0, this, [self] {
            if (self && self->hasFocus() && !self->m_editor)
                self->openEditor();
        });
    }
}

// ---------------------------------------------------------------- moving

bool DBGrid::moveDataSet(int row) {
    DataSet* ds = dataSet();
    // A refused move, e.g. a failing post of the row being left, becomes a refusal and false.
    return attempt([ds, row] { ds->setCurrentRow(row); });
}

void DBGrid::revertCurrent(const QModelIndex& previous) {
    m_reverted = true;
    if (!previous.isValid()) {
        followDataSet();
        return;
    }
    // m_reverting makes currentChanged pass this move straight to the base class, without
    // committing or moving the dataset again.
    m_reverting = true;
    selectionModel()->setCurrentIndex(previous, selectionFlags(m_rowSelect));
    m_reverting = false;
}

void DBGrid::selectCurrent() {
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), selectionFlags(m_rowSelect));
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (m_reverting) {
        QTableView::currentChanged(current, previous);
        return;
    }
    // While the dataset adds or removes a row the view may move on its own: the grid follows the
    // dataset's cursor, told next, and never moves the dataset then.
    const bool following = m_following || m_model->changingRows();
    // Leaving the editor's cell: when the grid is following, the editor closes without writing.
    // Otherwise it must commit, and a refusal sends the cell back.
    if (m_editor && m_editorIndex != current) {
        if (following) {
            closeOpenEditor();
        } else if (!commitEditor()) {
            revertCurrent(previous);
            return;
        }
    }
    DataSet* ds = dataSet();
    if (!following && ds && ds->isActive() && current.isValid() && current.row() != ds->currentRow()) {
        // The reset count before the move shows whether the dataset rebuilt the model during it.
        const int resets = m_resets;
        const int target = current.row();
        if (!moveDataSet(target)) {
            revertCurrent(previous);
            return;
        }
        // The dataset may have rebuilt its view or dropped an untouched new row: follow it.
        if (resets != m_resets || ds->currentRow() != target) {
            // After a reset, current and previous no longer belong to the model, so the base class
            // is told only when no reset happened.
            if (resets == m_resets)
                QTableView::currentChanged(current, previous);
            followDataSet();
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    m_model->updateIndicator();
    noteColumnChange(current);
    // The next cell's editor opens after this change completes, and never for moves the grid makes
    // while following.
    if (m_alwaysShowEditor && hasFocus() && !following) {
        QPointer<DBGrid> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->hasFocus() && !self->m_editor)
                self->openEditor();
        });
    }
}

void DBGrid::noteColumnChange(const QModelIndex& current) {
    Field* now = current.isValid() ? fieldAt(current.column()) : nullptr;
    if (now == m_currentField)
        return;
    Field* old = m_currentField;
    m_currentField = now;
    // A field that left the dataset through a reset gets no exit signal.
    if (old && dataSet() && dataSet()->fields().contains(old))
        emit columnExit(old);
    if (now)
        emit columnEnter(now);
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Keyboard moves skip frozen columns. E.g. with 2 frozen, moving left from column 2 to column
    // 1 is sent back to column 2.
    if (next.isValid() && next.column() < m_frozen)
        next = m_model->index(next.row(), std::min(m_frozen, dataColumnCount() - 1));
    return next;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTableView::scrollTo(index, hint);
    if (m_frozenView && m_frozen > 0 && index.isValid() && index.column() >= m_frozen) {
        // The overlay may hide the target's left edge. E.g. a 120 px overlay over a cell starting
        // at 80 px scrolls back by 40 px.
        const int covered = m_frozenView->frozenWidth() - visualRect(index).left();
        if (covered > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }
}

void DBGrid::updateGeometries() {
    QTableView::updateGeometries();
    if (m_frozenView)
        m_frozenView->updateLayout(m_frozen);
}

void DBGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (m_frozenView)
        m_frozenView->updateLayout(m_frozen);
}

// ---------------------------------------------------------------- following the dataset

void DBGrid::followDataSet() {
    m_model->updateIndicator();
    DataSet* ds = dataSet();
    const QModelIndex current = currentIndex();
    const int row = ds && ds->isActive() ? ds->currentRow() : -1;
    // No row, a row the model lacks, or no columns: the current cell is cleared with m_following
    // set, so currentChanged does not move the dataset.
    if (row < 0 || row >= m_model->rowCount() || dataColumnCount() == 0) {
        if (current.isValid()) {
            m_following = true;
            selectionModel()->clearCurrentIndex();
            m_following = false;
        }
        noteColumnChange({});
        return;
    }
    // Already on the dataset's row: the current column is kept.
    if (current.isValid() && current.row() == row)
        return;
    int column = current.isValid() ? current.column() : columnOf(m_fieldBeforeReset);
    if (column < 0)
        column = 0;
    // Keeps the column, or the field selected before the reset, else column 0, then keeps it out
    // of the frozen range. E.g. 2 frozen of 5, column 0 becomes 2.
    column = std::clamp(column, std::min(m_frozen, dataColumnCount() - 1), dataColumnCount() - 1);
    m_following = true;
    selectionModel()->setCurrentIndex(m_model->index(row, column), selectionFlags(m_rowSelect));
    m_following = false;
}

void DBGrid::onModelAboutToReset() {
    m_columnKinds.clear();
    // The selected field's name and the editor's focus are saved here; followDataSet and
    // onModelReset use them after the reset.
    const Field* field = selectedField();
    if (field)
        m_fieldBeforeReset = field->fieldName();
    m_editorHadFocus = m_editor && m_editor->hasFocus();
}

void DBGrid::onModelReset() {
    // currentChanged compares this counter to spot a reset that happens during a dataset move.
    ++m_resets;
    m_columnKinds.clear();
    applyColumnLayout();
    followDataSet();
    // If the editor held focus before the reset, focus goes back to the grid.
    if (m_editorHadFocus)
        setFocus();
    m_editorHadFocus = false;
}

} // namespace vak
