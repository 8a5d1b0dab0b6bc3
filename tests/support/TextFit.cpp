/*
 * Looks for text that does not fit in a window. cutTexts walks the window's visible child widgets
 * and picks one check by widget type. Each check works out the size its text needs and the room
 * the widget has, and passes both to Findings, which records one line per shortfall. Room is the
 * widget's rectangle clipped by each parent up to the window, stopping at a scroll area's viewport
 * so that scrolled contents count whole. An empty list means everything checked fits.
 */
#include "tests/support/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace vaktest {

namespace {

class Findings {
public:
    void check(const QWidget* widget, const QString& text, const QSize& need, const QSize& has) {
        // A shortfall in either direction counts. Checks that pass 0 for one direction compare
        // only the other.
        if (need.width() <= has.width() && need.height() <= has.height())
            return;
        QString shown = text.simplified();
        // Long texts are cut to 37 characters plus "...", 40 in all, so that each finding stays
        // one line.
        if (shown.size() > 40)
            shown = shown.left(37) + QStringLiteral("...");
        // For example: QLabel nameLabel "Name": needs 52x17, has 40x17.
        list << QStringLiteral("%1 %2 \"%3\": needs %4x%5, has %6x%7")
                    .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), shown)
                    .arg(need.width())
                    .arg(need.height())
                    .arg(has.width())
                    .arg(has.height());
    }

    QStringList list;
};

// The part of the widget that its parents up to the window leave in view (a scrolled view's contents
// count whole).
QSize room(const QWidget* widget) {
    // Starts from the widget's own rectangle. At each step up it is moved into the parent's
    // coordinates and clipped to the parent's rectangle.
    QRect shown = widget->rect();
    for (const QWidget* w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        // The parent is a scroll area's viewport: the widget scrolls inside it, so clipping stops
        // there.
        if (parent->parentWidget() && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
            parent->objectName() == QLatin1String("qt_scrollarea_viewport"))
            break;
        shown = shown.translated(w->pos()).intersected(parent->rect());
    }
    return shown.size().boundedTo(widget->size());
}

QSize textSize(const QWidget* widget, const QString& text) {
    // TextShowMnemonic measures "&File" without the ampersand, as labels and buttons show it.
    return widget->fontMetrics().size(Qt::TextShowMnemonic, text);
}

void checkLabel(Findings& findings, const QLabel* label) {
    if (label->text().isEmpty())
        return;
    if (label->wordWrap()) {
        // A wrapped label needs no particular width; what counts is the height its text takes at
        // the label's current width.
        findings.check(label, label->text(), QSize(0, label->heightForWidth(label->width())), room(label));
        return;
    }
    findings.check(label, label->text(), label->minimumSizeHint(), room(label));
}

void checkButton(Findings& findings, const QAbstractButton* button) {
    if (button->text().isEmpty())
        return;
    if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        // The width comes from sizeHint, which includes the indicator; the height comes from one
        // line of text.
        const QSize hint = button->sizeHint();
        findings.check(button, button->text(), QSize(hint.width(), textSize(button, button->text()).height()),
                       room(button));
        return;
    }
    // Icon-only tool buttons show no text, so there is nothing to check.
    if (auto* tool = qobject_cast<const QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    // Push and tool buttons draw their text inside a frame of a few pixels.
    QSize need = textSize(button, button->text()) + QSize(8, 0);
    // The icon's width plus a 4-pixel gap: a 60-pixel text with a 16-pixel icon needs 60 + 8 + 16
    // + 4 = 88.
    if (!button->icon().isNull())
        need.rwidth() += button->iconSize().width() + 4;
    findings.check(button, button->text(), need, room(button));
}

void checkHeader(Findings& findings, const QHeaderView* header) {
    const QAbstractItemModel* model = header->model();
    if (!model)
        return;
    const bool horizontal = header->orientation() == Qt::Horizontal;
    // Logical indexes, so each text is the model's own section text, whatever its visual position.
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const QString text = model->headerData(logical, header->orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        const QSize has = horizontal ? QSize(header->sectionSize(logical), header->height())
                                     : QSize(header->width(), header->sectionSize(logical));
        // Flags 0 measure the text as it stands, with any '&' counted as a character.
        const QSize words = header->fontMetrics().size(0, text);
        // Along the header the need is the section's size hint; across it, one line of text.
        const QSize need = horizontal ? QSize(header->sectionSizeHint(logical), words.height())
                                      : QSize(words.width(), header->sectionSizeHint(logical));
        findings.check(header, text, need, has);
    }
}

// The cells of the rows in view, each column against the widest text it shows.
void checkCells(Findings& findings, const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    // An empty model shows no cells to check.
    if (!model || model->rowCount() == 0)
        return;
    for (int column = 0; column < model->columnCount(); ++column) {
        int has = 0;
        if (auto* tree = qobject_cast<const QTreeView*>(view)) {
            if (tree->isColumnHidden(column))
                continue;
            has = tree->columnWidth(column);
        } else if (auto* table = qobject_cast<const QTableView*>(view)) {
            if (table->isColumnHidden(column))
                continue;
            has = table->columnWidth(column);
        }
        // has stays 0 for views that are neither trees nor tables, and for zero-width columns;
        // those columns are skipped. Only widths are compared.
        const int width = has > 0 ? view->sizeHintForColumn(column) : 0;
        if (has > 0)
            findings.check(view, QStringLiteral("column %1").arg(column), QSize(width, 0), QSize(has, 0));
    }
}

void checkTabs(Findings& findings, const QTabBar* tabs) {
    // North and South tabs run their text along the bar, so it is measured against the tab's
    // width. Side tabs are measured against its height.
    const bool across = tabs->shape() == QTabBar::RoundedNorth || tabs->shape() == QTabBar::RoundedSouth ||
                        tabs->shape() == QTabBar::TriangularNorth || tabs->shape() == QTabBar::TriangularSouth;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        const QString text = tabs->tabText(i);
        // A tab in view with room for its text; tabs on the side run their text downwards.
        const QRect tab = tabs->tabRect(i).intersected(tabs->rect());
        const int room = across ? tab.width() : tab.height();
        // The text's width plus 8 pixels. Heights are not compared.
        const int need = textSize(tabs, text).width() + 8;
        findings.check(tabs, text, QSize(need, 0), QSize(room, 0));
    }
}

} // namespace

QStringList cutTexts(const QWidget* window) {
    Findings findings;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Widgets hidden within the window, and child widgets that are windows of their own, are
        // left out.
        if (!widget->isVisibleTo(window) || widget->isWindow())
            continue;
        // Only the first matching branch runs, so the order matters. QHeaderView is itself an item
        // view and must come before the QAbstractItemView branch.
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            checkLabel(findings, label);
        } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            checkButton(findings, button);
        } else if (auto* box = qobject_cast<const QGroupBox*>(widget)) {
            // A group box title needs 16 pixels beyond its text width.
            if (!box->title().isEmpty())
                findings.check(box, box->title(), textSize(box, box->title()) + QSize(16, 0), room(box));
        } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            // Read-only boxes show a text of the program's, which must be whole.
            if (edit->isReadOnly() && edit->echoMode() == QLineEdit::Normal && !edit->text().isEmpty())
                findings.check(edit, edit->text(), textSize(edit, edit->text()) + QSize(edit->hasFrame() ? 8 : 4, 0),
                               room(edit));
        } else if (auto* header = qobject_cast<const QHeaderView*>(widget)) {
            checkHeader(findings, header);
        } else if (auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            checkTabs(findings, tabs);
        } else if (auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
            // Item views other than tables and trees reach checkCells but have no columns checked.
            checkCells(findings, view);
        } else if (widget->metaObject() == &QWidget::staticMetaObject && widget->layout() == nullptr &&
                   widget->minimumSizeHint().isValid()) {
            // A plain control that paints its own text says in its minimum size what it needs.
            findings.check(widget, QString(), widget->minimumSizeHint(), room(widget));
        }
    }
    // One line per shortfall, in the order findChildren returned the widgets.
    return findings.list;
}

} // namespace vaktest
