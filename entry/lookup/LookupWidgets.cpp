/*
 * Builds the shared look of the lookup and browse windows. LookupIcon paints icons at double size,
 * and NewBarButton puts them on buttons. NewTypeAheadBox makes the box that displays typed text,
 * and FitGridColumns sizes grid columns from measured text widths. The centring functions place a
 * window over the main window, its owner, the active window or the screen, in that order of
 * fallback. ShowCommandError turns a failed command's exception into an error box.
 */
#include "entry/lookup/LookupWidgets.h"

#include "core/MainFormU.h"
#include "core/VakError.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/db/Field.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace vak {

namespace {

const QColor kInk(0x2f, 0x45, 0x50);
const QColor kGreen(0x2e, 0x7d, 0x32);
const QColor kRed(0xb0, 0x30, 0x30);

// Draws a lens in the upper left of the 20-unit grid with a handle toward the lower right. Callers
// shift the painter to move it.
void drawMagnifier(QPainter& p, const QColor& ring) {
    p.setPen(QPen(ring, 2.2));
    p.setBrush(QColor(0xe8, 0xf1, 0xf4));
    p.drawEllipse(QRectF(3, 3, 10, 10));
    p.setPen(QPen(kInk, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12.5, 12.5), QPointF(16.5, 16.5));
}

} // namespace

QIcon LookupIcon(LookupGlyph glyph) {
    // 40 pixels at the device pixel ratio of 2 set below give a 20-pixel logical icon, matching
    // the button's icon size.
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2.0, 2.0); // drawn on a 20-unit grid, kept sharp on dense screens
    switch (glyph) {
    case LookupGlyph::Select:
        p.setPen(QPen(kGreen, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QList<QPointF>{{3.5, 10.5}, {8.0, 15.0}, {16.5, 5.0}});
        break;
    case LookupGlyph::Close:
        p.setPen(QPen(kRed, 3.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case LookupGlyph::Search:
        drawMagnifier(p, kInk);
        break;
    case LookupGlyph::SearchNext: {
        // The magnifier is nudged 1.5 units left to make room for the arrow at the right edge, and
        // the offset is undone before the arrow is drawn.
        p.translate(-1.5, 0);
        drawMagnifier(p, kInk);
        p.translate(1.5, 0);
        QPainterPath arrow;
        arrow.moveTo(14, 2);
        arrow.lineTo(19, 5.5);
        arrow.lineTo(14, 9);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawPath(arrow);
        break;
    }
    case LookupGlyph::Map: {
        // A folded map with a pin.
        QPainterPath map;
        map.moveTo(2, 6);
        map.lineTo(7, 4);
        map.lineTo(13, 6);
        map.lineTo(18, 4);
        map.lineTo(18, 16);
        map.lineTo(13, 18);
        map.lineTo(7, 16);
        map.lineTo(2, 18);
        map.closeSubpath();
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(0xd9, 0xea, 0xc8));
        p.drawPath(map);
        p.drawLine(QPointF(7, 4), QPointF(7, 16));
        p.drawLine(QPointF(13, 6), QPointF(13, 18));
        QPainterPath pin;
        pin.moveTo(10, 15);
        pin.cubicTo(6, 10, 6.5, 5.5, 10, 5.5);
        pin.cubicTo(13.5, 5.5, 14, 10, 10, 15);
        p.setPen(QPen(QColor(0x7a, 0x12, 0x12), 1.0));
        p.setBrush(kRed);
        p.drawPath(pin);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(8.8, 7.6, 2.4, 2.4));
        break;
    }
    }
    // Painting is finished before the pixmap's ratio is set and the pixmap is wrapped in the icon.
    p.end();
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}

GradientButton* NewBarButton(QWidget* parent, LookupGlyph glyph, const QString& hint) {
    auto* button = new GradientButton(parent);
    button->setIcon(LookupIcon(glyph));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(32, 30);
    return button;
}

QLineEdit* NewTypeAheadBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setFrame(false);
    box->setEnabled(false);
    box->setFixedWidth(180);
    box->setFixedHeight(24);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    // Disabled, yet easy to read: dark text on a light face.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x1d, 0x2f, 0x38));
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf4, 0xf8, 0xf9));
    box->setPalette(palette);
    box->setTextMargins(6, 0, 6, 0);
    return box;
}

void FitGridColumns(DBGrid* grid, int rowsToMeasure) {
    DataSet* ds = grid->dataSet();
    if (!ds || !ds->isActive())
        return;
    const QFontMetrics cells(grid->font());
    QFont titleFont = grid->horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    // Only the first rowsToMeasure rows of the current view are measured, or fewer when the view
    // is shorter.
    const int rows = std::min(ds->viewCount(), rowsToMeasure);
    for (int c = 0; c < grid->dataColumnCount(); ++c) {
        const Field* f = grid->fieldAt(c);
        // A worked example: a 100-pixel title gives 118, and a 150-pixel cell text raises that to
        // 164. The clamp keeps results between 48 and 280, so a 300-pixel text gives 280 and a
        // short empty column still gets 48.
        int width = titles.horizontalAdvance(f->displayLabel()) + 18;
        for (int row = 0; row < rows; ++row)
            width = std::max(width, cells.horizontalAdvance(ds->displayTextAt(row, *f)) + 14);
        grid->setColumnWidth(f->fieldName(), std::clamp(width, 48, 280));
    }
}

void CentreOnScreen(QWidget* window) {
    // A window not yet on any screen falls back to the primary screen; with no screen at all, the
    // window is not moved.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the title bar, so the whole window is centred; only its position changes,
    // not its size.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void CentreOnWindow(QWidget* window, const QWidget* over) {
    // A missing or hidden reference window falls back to the screen.
    if (!over || !over->isVisible()) {
        CentreOnScreen(window);
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(over->frameGeometry().center());
    window->move(frame.topLeft());
}

void CentreOnMainWindow(QWidget* window) {
    const QWidget* over = MainForm;
    if (!over || !over->isVisible())
        over = window->parentWidget() ? window->parentWidget() : QApplication::activeWindow();
    // A window used as its own reference, for example when it is itself the active window, is
    // passed as null and so goes to the screen.
    CentreOnWindow(window, over == window ? nullptr : over);
}

void ShowCommandError(const std::exception& error) {
    // A SilentAbort shows nothing; every other exception is shown with ExceptionMessage in an
    // error box.
    if (dynamic_cast<const SilentAbort*>(&error))
        return;
    MessageDlg(ExceptionMessage(error), DialogType::Error, mbOK);
}

QColor LookupGridColor() {
    return QColor(0xf0, 0xf0, 0xf0);
}

QColor LookupFocusColumnColor() {
    return Qt::white;
}

} // namespace vak
