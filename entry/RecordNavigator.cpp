/*
 * A flat bar of ten buttons bound to one dataset. Each button's picture is drawn in code, and a
 * click runs the matching dataset command. The buttons are enabled again from the dataset's state
 * after every click and on each state, row or active change the dataset signals. The dataset is
 * held through a QPointer, so a freed dataset reads as none. A command that throws is reported
 * through ShowCommandError and goes no further than the bar.
 */
#include "entry/RecordNavigator.h"

#include "entry/lookup/LookupWidgets.h"
#include "platform/db/DataSet.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace vak {

namespace {

// Indexed by Button, so the order must follow the enum and the count must equal ButtonCount.
const char* const kHints[RecordNavigator::ButtonCount] = {"Første", "Forrige", "Næste", "Sidste",  "Indsæt",
                                                          "Slet",   "Ret",     "Gem",   "Fortryd", "Opdater"};

// A filled triangle with its tip at (tipX, 8) and a vertical base from y 3 to y 13 at baseX. It
// points left when tipX is smaller than baseX (First, Prior) and right otherwise (Next, Last).
QPainterPath triangle(double tipX, double baseX) {
    QPainterPath path;
    path.moveTo(tipX, 8);
    path.lineTo(baseX, 3);
    path.lineTo(baseX, 13);
    path.closeSubpath();
    return path;
}

// A 16-unit picture for each button.
QIcon buttonIcon(int which) {
    const QColor ink(0x2f, 0x45, 0x50);
    // Drawn on 32 by 32 pixels and scaled by 2, then tagged with a device pixel ratio of 2. The
    // picture therefore measures 16 logical units but stays sharp on high-density screens.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2.0, 2.0);
    p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    switch (which) {
    case RecordNavigator::First:
        p.drawLine(QPointF(4, 3), QPointF(4, 13));
        p.drawPath(triangle(5.5, 12));
        break;
    case RecordNavigator::Prior:
        p.drawPath(triangle(4.5, 11));
        break;
    case RecordNavigator::Next:
        p.drawPath(triangle(11.5, 5));
        break;
    case RecordNavigator::Last:
        p.drawPath(triangle(10.5, 4));
        p.drawLine(QPointF(12, 3), QPointF(12, 13));
        break;
    case RecordNavigator::Insert:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case RecordNavigator::Delete:
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case RecordNavigator::Edit:
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
        p.drawLine(QPointF(3, 13), QPointF(5, 13));
        break;
    case RecordNavigator::Post:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QList<QPointF>{{3, 8.5}, {6.5, 12}, {13, 4}});
        break;
    case RecordNavigator::Cancel:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case RecordNavigator::Refresh: {
        p.setBrush(Qt::NoBrush);
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60° and spans 280°,
        // leaving an 80° gap at the upper right where the arrow head is drawn.
        p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(13.5, 2.5);
        head.lineTo(13.5, 7);
        head.lineTo(9, 6);
        head.closeSubpath();
        p.setBrush(ink);
        p.drawPath(head);
        break;
    }
    default:
        break;
    }
    p.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setIcon(buttonIcon(i));
        b->setIconSize(QSize(16, 16));
        b->setToolTip(QString::fromUtf8(kHints[i]));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedSize(26, 24);
        // i is captured by value, so each button runs its own command.
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    // With no dataset yet, active is false and every button starts disabled.
    updateButtons();
}

void RecordNavigator::setDataSet(DataSet* dataSet) {
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    if (dataSet) {
        connect(dataSet, &DataSet::stateChanged, this, &RecordNavigator::updateButtons);
        connect(dataSet, &DataSet::currentRowChanged, this, &RecordNavigator::updateButtons);
        connect(dataSet, &DataSet::activeChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::click(Button which) {
    DataSet* ds = m_dataSet;
    if (!ds || !ds->isActive())
        return;
    try {
        switch (which) {
        case First:
            ds->first();
            break;
        case Prior:
            ds->prior();
            break;
        case Next:
            ds->next();
            break;
        case Last:
            ds->last();
            break;
        case Insert:
            ds->insert();
            break;
        case Delete:
            ds->deleteRecord();
            break;
        case Edit:
            ds->edit();
            break;
        case Post:
            ds->post();
            break;
        case Cancel:
            ds->cancel();
            break;
        case Refresh:
            ds->refresh();
            break;
        case ButtonCount:
            break;
        }
    } catch (const std::exception& e) {
        ShowCommandError(e);
    }
    // Runs after a failed command as well.
    updateButtons();
}

void RecordNavigator::updateButtons() {
    const DataSet* ds = m_dataSet;
    const bool active = ds && ds->isActive();
    const bool editing = active && ds->isEditing();
    // A current row of -1 means there is no row, which turns off moving, deleting and editing.
    const bool rows = active && ds->currentRow() >= 0;
    const bool writable = active && ds->canModify();
    // When rows is true, ds is known to be non-null, so the bof and eof calls are reached only
    // with a dataset.
    m_buttons[First]->setEnabled(rows && !ds->bof());
    m_buttons[Prior]->setEnabled(rows && !ds->bof());
    m_buttons[Next]->setEnabled(rows && !ds->eof());
    m_buttons[Last]->setEnabled(rows && !ds->eof());
    m_buttons[Insert]->setEnabled(writable && !editing);
    m_buttons[Delete]->setEnabled(writable && rows && !editing);
    m_buttons[Edit]->setEnabled(writable && rows && !editing);
    // Post and Cancel are on only while editing; Insert, Delete, Edit and Refresh are off then.
    m_buttons[Post]->setEnabled(editing);
    m_buttons[Cancel]->setEnabled(editing);
    m_buttons[Refresh]->setEnabled(active && !editing);
}

} // namespace vak
