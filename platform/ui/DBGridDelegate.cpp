/*
 * Paints each grid cell and makes the line edits that edit them, leaving every decision about
 * looks and writing to the grid. Painting asks the grid for the cell's appearance and fills the
 * background. It then offers the cell to the grid's paint hook and otherwise draws a check box,
 * pictures or text, followed by a focus frame on the current cell. A new editor is set up from its
 * field and reported through editorCreated; destroyEditor reports its end before it is deleted.
 * The mask source is stored on the editor itself, so the static editorValue and editorComplete
 * need nothing but the editor.
 */
#include "platform/ui/DBGridDelegate.h"

#include "platform/db/DataSet.h"
#include "platform/db/FieldValue.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/EditMask.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace vak {

namespace {
// Dynamic property on the editor holding the edit mask's source; an empty value means the editor
// is unmasked.
const char* const MaskProperty = "vakEditMask";
}

DBGridDelegate::DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

void DBGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& opt, const QModelIndex& index) const {
    // The model gives the display text only; font, colours and alignment come from the grid, so
    // the other roles are not asked for.
    const QString text = index.data(Qt::DisplayRole).toString();
    const int column = index.column();
    // The option's font is the starting font, and the cell-style hook may change it.
    const CellAppearance look = m_grid->cellAppearance(index, opt.font);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // Background: the selection colour, the cell's own or the grid's.
    const bool selected = opt.state & QStyle::State_Selected;
    const bool active = opt.state & QStyle::State_Active;
    QBrush fill = look.background.isValid() ? QBrush(look.background) : opt.palette.base();
    // Selection wins over any background the cell-style hook set, in the inactive highlight when
    // the view is not active.
    if (selected)
        fill = opt.palette.brush(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    painter->fillRect(opt.rect, fill);

    GridCellPaint cell;
    cell.painter = painter;
    cell.rect = opt.rect;
    cell.field = m_grid->fieldAt(column);
    cell.row = index.row();
    cell.column = column;
    cell.text = text;
    cell.selected = selected;
    cell.current = index == m_grid->currentIndex();
    bool drawn = false;
    // Only cells with a field reach the hook. The painter is saved and restored so a hook's pen,
    // font or clip does not leak into the grid's own drawing or the focus frame.
    if (m_grid->onDrawCell && cell.field) {
        painter->save();
        drawn = m_grid->onDrawCell(cell);
        painter->restore();
    }

    if (!drawn) {
        // Check box comes before image, so a field set up as both paints as a check box.
        if (m_grid->isCheckBoxColumn(column)) {
            paintCheckBox(painter, opt, m_grid->isCellChecked(index.row(), column));
        } else if (m_grid->isImageColumn(column)) {
            // Icon side is the cell height less 2, at most 16: a 20 px row gives 16, a 14 px row
            // gives 12. Icons start 2 px in and step side + 1, and a null icon still takes its
            // slot.
            const int side = std::min(opt.rect.height() - 2, 16);
            int left = opt.rect.left() + 2;
            for (const QIcon& icon : m_grid->cellImages(index.row(), column)) {
                if (!icon.isNull())
                    icon.paint(painter, QRect(left, opt.rect.top() + (opt.rect.height() - side) / 2, side, side));
                left += side + 1;
            }
        } else {
            painter->save();
            // Clipped so long text stays inside its cell; the text is inset 2 px on the left and 3
            // px on the right.
            painter->setClipRect(opt.rect);
            painter->setFont(look.font);
            QColor pen = look.textColor.isValid() ? look.textColor : opt.palette.color(QPalette::Text);
            if (selected)
                pen = opt.palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::HighlightedText);
            painter->setPen(pen);
            painter->drawText(opt.rect.adjusted(2, 0, -3, 0), int(look.alignment), text);
            painter->restore();
        }
    }

    // Focus frame is drawn after any hook, only on an unselected current cell that has the focus,
    // on the fill colour so the style can contrast with it.
    if (cell.current && (opt.state & QStyle::State_HasFocus) && !selected) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = opt.rect.adjusted(0, 0, -1, -1);
        focus.backgroundColor = fill.color();
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
}

// Indicator size comes from the style and is centred in the cell: an 80x20 cell with a 13x13
// indicator places it 33 px in and 3 px down.
void DBGridDelegate::paintCheckBox(QPainter* painter, const QStyleOptionViewItem& option, bool checked) const {
    QStyleOptionButton box;
    box.state = QStyle::State_Enabled | (checked ? QStyle::State_On : QStyle::State_Off);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, widget);
    box.rect = QRect(option.rect.left() + (option.rect.width() - indicator.width()) / 2,
                     option.rect.top() + (option.rect.height() - indicator.height()) / 2, indicator.width(),
                     indicator.height());
    box.palette = option.palette;
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

// A column without a field gets no editor. A mask takes precedence over a length limit, which
// applies only to non-memo text fields with a positive size.
QWidget* DBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
    const Field* field = m_grid->fieldAt(index.column());
    if (!field)
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const EditMask mask(field->editMask());
    if (!mask.isEmpty()) {
        editor->setInputMask(mask.inputMask());
        editor->setProperty(MaskProperty, mask.source());
    } else if (isTextType(field->dataType()) && !isMemoType(field->dataType()) && field->size() > 0) {
        editor->setMaxLength(field->size());
    }
    if (isNumericType(field->dataType()))
        editor->setAlignment(Qt::AlignRight);
    // Grid learns of the editor before Qt shows it, so its keys and focus are tracked from the
    // start.
    m_grid->editorCreated(editor, index);
    return editor;
}

// Qt calls this when the editor opens and again when the model's data changes; a modified editor
// keeps what was typed.
void DBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Typed text is never overwritten by a refresh of the row.
    if (!line || line->isModified())
        return;
    line->setText(index.data(Qt::EditRole).toString());
}

void DBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    // Writes the mask's value text, not the displayed text with its literals.
    model->setData(index, editorValue(editor), Qt::EditRole);
}

void DBGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
    // Grid drops its reference first, while the editor still exists.
    m_grid->editorDestroyed();
    QStyledItemDelegate::destroyEditor(editor, index);
}

QString DBGridDelegate::editorValue(const QWidget* editor) {
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    if (!line)
        return {};
    const QString mask = line->property(MaskProperty).toString();
    return mask.isEmpty() ? line->text() : EditMask(mask).valueText(line->displayText());
}

bool DBGridDelegate::editorComplete(const QWidget* editor) {
    const auto* line = qobject_cast<const QLineEdit*>(editor);
    const QString mask = line ? line->property(MaskProperty).toString() : QString();
    // Non-line-edit editors and unmasked ones always count as complete.
    return mask.isEmpty() || EditMask(mask).isComplete(line->displayText());
}

// Base delegate's own handling, which commits and closes on Tab, Enter, Esc and focus loss, is
// bypassed for these events. A key the grid does not consume goes on to the line edit, and
// FocusOut still reaches it.
bool DBGridDelegate::eventFilter(QObject* object, QEvent* event) {
    // Keys and focus of the cell editor are the grid's: it decides when a value is written.
    switch (event->type()) {
    case QEvent::KeyPress:
        return m_grid->editorKey(static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut:
        m_grid->editorFocusLost();
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::FocusIn:
        return false;
    default:
        return QStyledItemDelegate::eventFilter(object, event);
    }
}

} // namespace vak
