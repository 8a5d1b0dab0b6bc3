/*
 * Provides a widget whose tool buttons sit in a flow layout that wraps them onto new lines. The
 * widget keeps its fixed height equal to what those lines need at its current width. insertButton
 * and resizeEvent both call fitHeight, which asks the layout to measure without placing.
 * setGeometry places the items through the same arrange routine, so measured and placed heights
 * agree.
 */
#include "entry/entrywindow/WrappingToolBar.h"

#include <QLayout>
#include <QToolButton>

#include <algorithm>

namespace vak {

namespace {

// Lays its items out from left to right, starting a new line where the next one does not fit.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent) : QLayout(parent) {
        // Margins of 2 pixels around the bar and 1 pixel between items and between lines.
        setContentsMargins(2, 2, 2, 2);
        setSpacing(1);
    }
    ~FlowLayout() override {
        // Deletes only the QWidgetItem wrappers; the buttons themselves are children of the bar
        // widget.
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    void insertWidgetAt(int position, QWidget* widget) {
        addChildWidget(widget);
        // An out-of-range position, such as -1 or one past the count, appends.
        m_items.insert(position < 0 || position > m_items.size() ? m_items.size() : position, new QWidgetItem(widget));
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    // The bar sets its own height from its width (see resizeEvent), so that the window's minimum
    // size does not count the lines of a bar squeezed to its narrowest.
    int heightFor(int width) const { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // The largest single item plus margins, so the bar may shrink until each button has a line of
    // its own.
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : m_items)
            size = size.expandedTo(item->minimumSize());
        const QMargins m = contentsMargins();
        return size + QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Places the items in the rectangle when asked; the height they take either way.
    int arrange(const QRect& rect, bool place) const {
        const QMargins m = contentsMargins();
        const QRect area = rect.marginsRemoved(m);
        int x = area.x();
        int y = area.y();
        int lineHeight = 0;
        for (QLayoutItem* item : m_items) {
            if (item->isEmpty())
                continue;
            const QSize size = item->sizeHint();
            // A break happens only when the line already holds an item (lineHeight > 0), so an
            // item wider than the area still gets placed. E.g. rect width 104 gives area x 2 and
            // width 100. The first 60-wide item sits at x 2 and moves x to 63. The second would
            // end at 123, beyond 102, so it starts the next line.
            if (lineHeight > 0 && x + size.width() > area.x() + area.width()) {
                x = area.x();
                y += lineHeight + spacing();
                lineHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(QPoint(x, y), size));
            x += size.width() + spacing();
            lineHeight = std::max(lineHeight, size.height());
        }
        // The height is measured from the rect's top and includes both margins. E.g. two 20-pixel
        // lines with top margin 2 end with y = 2+20+1 = 23, giving 23+20+2 = 45.
        return y + lineHeight - rect.y() + m.bottom();
    }

    QList<QLayoutItem*> m_items;
};

} // namespace

WrappingToolBar::WrappingToolBar(QWidget* parent) : QWidget(parent) {
    new FlowLayout(this);
    // A fixed vertical policy, because the height comes from fitHeight rather than from the
    // layout's hints.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WrappingToolBar::insertButton(int position, QToolButton* button) {
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The cast relies on the constructor having installed a FlowLayout as this widget's layout.
    static_cast<FlowLayout*>(layout())->insertWidgetAt(position, button);
    fitHeight();
}

int WrappingToolBar::buttonCount() const {
    return layout()->count();
}

void WrappingToolBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void WrappingToolBar::fitHeight() {
    const int height = static_cast<const FlowLayout*>(layout())->heightFor(width());
    // setFixedHeight causes another resize event; the comparison ends that round once the height
    // fits the width.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace vak
