/*
 * Bars of field chips that let the user rearrange a pivot map with the mouse. A chip that is
 * pressed and moved shows a ghost label inside the top-level window. On release, the bar under the
 * pointer gets the field if it accepts drops and shows the same map. The bar asks the map to place
 * the dimension, and the map's changed signal makes every connected bar rebuild its chips in
 * refresh. Chip layout is done by hand in layoutChips, which serves both to measure
 * (heightForWidth) and to place the chips.
 */
#include "platform/pivot/PivotFieldBar.h"

#include "platform/pivot/PivotCube.h"

#include <QApplication>
#include <QMouseEvent>

namespace vak {

namespace {

constexpr int Gap = 4;

// Climbs from the deepest widget under the point through its parents, so a drop on a chip or a
// caption still finds the bar that holds it.
PivotFieldBar* barAt(QWidget* window, const QPoint& globalPos) {
    for (QWidget* w = window->childAt(window->mapFromGlobal(globalPos)); w; w = w->parentWidget())
        if (auto* bar = qobject_cast<PivotFieldBar*>(w))
            return bar;
    return nullptr;
}

} // namespace

// Draggable chips and fixed chips get different background colours, and only draggable chips show
// the open-hand cursor.
PivotFieldChip::PivotFieldChip(const QString& field, bool draggable, PivotFieldBar* bar)
    : QLabel(field, bar), m_field(field), m_draggable(draggable), m_bar(bar) {
    setObjectName(field);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setMargin(2);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, draggable ? QColor(0xEC, 0xEC, 0xE4) : QColor(0xF4, 0xEE, 0xD4));
    setPalette(p);
    if (draggable)
        setCursor(Qt::OpenHandCursor);
}

// Only a left press on a draggable chip arms a drag; every press is still passed on to QLabel.
void PivotFieldChip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_draggable) {
        m_pressed = true;
        m_pressAt = event->globalPosition().toPoint();
    }
    QLabel::mousePressEvent(event);
}

void PivotFieldChip::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    const QPoint at = event->globalPosition().toPoint();
    // The ghost appears only after the pointer has moved startDragDistance (a Manhattan distance)
    // from the press point; from then on it follows every move.
    if (!m_ghost && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance())
        return;
    QWidget* top = window();
    if (!m_ghost) {
        // The ghost belongs to the top-level window so it can float over other bars, and it
        // ignores mouse events.
        m_ghost = new QLabel(m_field, top);
        m_ghost->setFrameStyle(QFrame::Box);
        m_ghost->setAutoFillBackground(true);
        m_ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_ghost->adjustSize();
        m_ghost->show();
    }
    // The ghost sits 8 px right of and below the pointer.
    m_ghost->move(top->mapFromGlobal(at) + QPoint(8, 8));
    m_ghost->raise();
}

void PivotFieldChip::mouseReleaseEvent(QMouseEvent* event) {
    // This is read before endDrag deletes the ghost. A click without movement never made a ghost,
    // so it drops nothing.
    const bool dragged = m_ghost != nullptr;
    endDrag();
    if (!dragged || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    PivotFieldBar* target = barAt(window(), at);
    // A drop on a bar that shows a different map, or on a measures bar, is ignored.
    if (!target || !target->acceptsDrops() || target->map() != m_bar->map())
        return;
    // The bars rebuild their chips, this one included; old chips go from the event loop.
    target->dropField(m_field, target->dropPosition(target->mapFromGlobal(at)));
}

void PivotFieldChip::endDrag() {
    m_pressed = false;
    delete m_ghost;
    m_ghost = nullptr;
}

PivotFieldBar::PivotFieldBar(Role role, const QString& caption, QWidget* parent)
    : QFrame(parent), m_role(role), m_caption(new QLabel(caption, this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString PivotFieldBar::caption() const {
    return m_caption->text();
}

// The bar drops its connections to the old map, so it follows only the map it was last given.
void PivotFieldBar::setMap(PivotMap* map) {
    if (m_map)
        disconnect(m_map, nullptr, this, nullptr);
    m_map = map;
    if (m_map)
        connect(m_map, &PivotMap::changed, this, &PivotFieldBar::refresh);
    refresh();
}

QStringList PivotFieldBar::fields() const {
    QStringList names;
    for (const PivotFieldChip* c : m_chips)
        names << c->field();
    return names;
}

PivotFieldChip* PivotFieldBar::chip(const QString& field) const {
    for (PivotFieldChip* c : m_chips)
        if (c->field() == field)
            return c;
    return nullptr;
}

// The Available bar lists the cube's dimensions that are on no axis, in the cube's order; the
// Measures bar lists the measure fields. Without a map or an active cube the list is empty. When
// the names match the current chips, the chips are left untouched.
void PivotFieldBar::refresh() {
    QStringList names;
    if (m_map && m_map->cube()) {
        switch (m_role) {
        case Available:
            for (const QString& d : m_map->cube()->dimensionNames())
                if (m_map->axisOf(d) == PivotAxis::None)
                    names << d;
            break;
        case Columns:
            names = m_map->columns();
            break;
        case Rows:
            names = m_map->rows();
            break;
        case Measures:
            for (const PivotMeasure& m : m_map->cube()->measures())
                names << m.fieldName;
            break;
        }
    }
    if (names == fields())
        return;
    for (PivotFieldChip* c : m_chips) {
        c->hide(); // a chip may be handling the mouse release that brought us here
        c->deleteLater();
    }
    m_chips.clear();
    for (const QString& name : names) {
        // Measure chips are created fixed, because measures cannot be moved onto an axis.
        auto* c = new PivotFieldChip(name, m_role != Measures, this);
        c->show();
        m_chips << c;
    }
    layoutChips(width(), true);
    updateGeometry();
}

// Example: a chip spans x 10–50 and the next spans x 60–100 on the same line. A point at x 70
// inside that line lies before the second chip's middle (80), so the result is 1. A point past
// every chip gives -1, which means the end.
int PivotFieldBar::dropPosition(const QPoint& pos) const {
    // Before the first chip whose middle lies after the point, on the point's line or a later one.
    for (int i = 0; i < m_chips.size(); ++i) {
        const QRect g = m_chips.at(i)->geometry();
        if (pos.y() < g.top() || (pos.y() <= g.bottom() && pos.x() < g.center().x()))
            return i;
    }
    return -1;
}

// A Rows bar maps to the Rows axis and a Columns bar to the Columns axis; the Available bar maps
// to None, which takes the dimension off both axes.
void PivotFieldBar::dropField(const QString& field, int position) {
    if (!m_map || !acceptsDrops())
        return;
    const PivotAxis axis = m_role == Rows ? PivotAxis::Rows : m_role == Columns ? PivotAxis::Columns : PivotAxis::None;
    m_map->placeDimension(field, axis, position);
}

// The caption opens the first line and chips flow after it. Every wrapped line is indented past
// the caption. A line wraps only when a chip would overflow the right edge and the line already
// holds a chip, so an oversized chip still gets a line of its own. Example: frame 1, Gap 4 and a
// caption 60 wide give left 5 and a chip start at 73. The return value is the total height.
int PivotFieldBar::layoutChips(int width, bool place) const {
    const int left = frameWidth() + Gap;
    int x = left;
    int y = frameWidth() + Gap;
    int lineHeight = m_caption->sizeHint().height();
    const QSize captionSize = m_caption->sizeHint();
    if (place)
        m_caption->setGeometry(QRect(QPoint(x, y), captionSize));
    x += captionSize.width() + 2 * Gap;
    for (PivotFieldChip* c : m_chips) {
        const QSize s = c->sizeHint();
        if (x + s.width() > width - frameWidth() && x > left + captionSize.width() + 2 * Gap) {
            x = left + captionSize.width() + 2 * Gap;
            y += lineHeight + Gap;
            lineHeight = 0;
        }
        if (place)
            c->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + Gap;
        lineHeight = qMax(lineHeight, s.height());
    }
    return y + lineHeight + Gap + frameWidth();
}

int PivotFieldBar::heightForWidth(int width) const {
    return layoutChips(width, false);
}

QSize PivotFieldBar::sizeHint() const {
    return QSize(300, heightForWidth(300));
}

// The minimum width fits the caption plus gaps. The height uses the current width, or 300 before
// the bar has been sized.
QSize PivotFieldBar::minimumSizeHint() const {
    return QSize(m_caption->sizeHint().width() + 4 * Gap, heightForWidth(width() > 0 ? width() : 300));
}

void PivotFieldBar::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutChips(width(), true);
}

} // namespace vak
