#pragma once
// A tool bar of a map's fields: the dimensions not placed ("available"), the column or the row
// levels, or the cube's measures. Dimension fields are dragged with the mouse from one bar to a
// place on another; dropping changes the map, and every bar on the map shows the new layout.
#include "platform/pivot/PivotMap.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>

namespace vak {

class PivotFieldBar;

// One field on a bar; pressing and moving the mouse drags it.
class PivotFieldChip : public QLabel {
    Q_OBJECT
public:
    PivotFieldChip(const QString& field, bool draggable, PivotFieldBar* bar);
    QString field() const { return m_field; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void endDrag();

    QString m_field;
    bool m_draggable;
    PivotFieldBar* m_bar;
    QPoint m_pressAt;
    bool m_pressed = false;
    QLabel* m_ghost = nullptr; // follows the mouse while dragging
};

class PivotFieldBar : public QFrame {
    Q_OBJECT
public:
    enum Role { Available, Columns, Rows, Measures };

    PivotFieldBar(Role role, const QString& caption, QWidget* parent = nullptr);

    Role role() const { return m_role; }
    QString caption() const;
    void setMap(PivotMap* map);
    PivotMap* map() const { return m_map; }

    QStringList fields() const;
    PivotFieldChip* chip(const QString& field) const;
    // Whether fields may be dropped here, and at which position a drop at `pos` lands.
    bool acceptsDrops() const { return m_role != Measures; }
    int dropPosition(const QPoint& pos) const;
    // Places a dimension on this bar at a position (-1: at the end).
    void dropField(const QString& field, int position);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    int layoutChips(int width, bool place) const;

    Role m_role;
    QLabel* m_caption;
    QList<PivotFieldChip*> m_chips;
    QPointer<PivotMap> m_map;
};

} // namespace vak
