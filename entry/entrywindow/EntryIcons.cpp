/*
 * Paints the entry window's small pictures with QPainter in a 16-unit square and caches them as
 * icons. The first time icon is asked for a picture, it renders that picture twice through render,
 * at scale 1 and at scale 2. render scales the painter, so draw's coordinates, which lie between 0
 * and 16, fill either pixmap. draw sends each Picture to the shape helpers; each helper sets the
 * pen it draws with, so one case can combine two helpers, such as a disc under a mark.
 */
#include "entry/entrywindow/EntryIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace vak {

namespace {

const QColor Amber(0xD9, 0x82, 0x2B);
const QColor Green(0x3C, 0x9A, 0x4B);
const QColor Blue(0x2F, 0x6F, 0xB5);
const QColor Slate(0x48, 0x5F, 0x6A);
const QColor Paper(0xFB, 0xFB, 0xF6);

// The round background of the upload-state marks, outlined in a darker shade of its fill. Spanning
// 1.5 to 14.5 leaves room for the outline inside the 16-unit square.
void disc(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour.darker(130), 0.8));
    p.setBrush(colour);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

// Round caps and joins keep the ends and corners of the short white strokes from looking square at
// this small size.
QPen whitePen(qreal width = 1.8) {
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A vertical stem with an open chevron at its top, drawn white so it shows on the disc.
void upArrow(QPainter& p) {
    p.setPen(whitePen());
    p.drawLine(QPointF(8, 11.5), QPointF(8, 4.8));
    p.drawPolyline(QPolygonF({QPointF(5, 7.6), QPointF(8, 4.6), QPointF(11, 7.6)}));
}

// A tick as an open polyline; the brush is cleared so the shape is not filled.
void check(QPainter& p) {
    p.setPen(whitePen(2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(4.6, 8.2), QPointF(7, 10.6), QPointF(11.4, 5.6)}));
}

// Qt arc angles are in sixteenths of a degree, so this is a 270-degree arc that starts at the top
// of a circle centred on (8,8). The filled arrowhead sits at that starting point and is drawn with
// no pen, so it has no outline.
void again(QPainter& p) {
    p.setPen(whitePen(1.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(4.5, 4.5, 7, 7), 90 * 16, 270 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(8, 2.6), QPointF(11, 4.6), QPointF(8, 6.6)}));
}

// A sheet of paper with a letter on it.
void document(QPainter& p, const QString& letter, const QColor& ink) {
    // The edge from (10,1.5) to (12.5,4) cuts off the top-right corner as a folded corner. The
    // letter is centred in the area below it.
    QPainterPath sheet;
    sheet.moveTo(3.5, 1.5);
    sheet.lineTo(10, 1.5);
    sheet.lineTo(12.5, 4);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(3.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(Slate, 0.9));
    p.setBrush(Paper);
    p.drawPath(sheet);
    QFont font = p.font();
    // The pixel size is in painter units, so the letter grows with the scaled painter on the 2x
    // pixmap, just as the shapes do.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(3.5, 4, 9, 10), Qt::AlignCenter, letter);
}

void pencil(QPainter& p) {
    // Drawing is moved to the centre and rotated 45 degrees, so the body, tip and end are plain
    // rectangles and a triangle around the origin. The transform stays in place, and render's
    // painter draws nothing more after draw returns.
    p.translate(8, 8);
    p.rotate(45);
    p.setPen(QPen(Slate, 0.8));
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    p.drawRect(QRectF(-1.8, -6.5, 3.6, 9.5));
    p.setBrush(QColor(0xE8, 0xC9, 0xA0));
    p.drawPolygon(QPolygonF({QPointF(-1.8, 3), QPointF(1.8, 3), QPointF(0, 6.5)}));
    p.setBrush(QColor(0xD0, 0x6A, 0x6A));
    p.drawRect(QRectF(-1.8, -7.5, 3.6, 1.6));
}

// Two triangles meeting at (8,8) form the glass, and amber sand shows in both halves.
void hourglass(QPainter& p) {
    p.setPen(QPen(Slate, 1.0));
    p.setBrush(Paper);
    p.drawPolygon(
        QPolygonF({QPointF(4, 2), QPointF(12, 2), QPointF(8, 8), QPointF(12, 14), QPointF(4, 14), QPointF(8, 8)}));
    p.setPen(Qt::NoPen);
    p.setBrush(Amber);
    p.drawPolygon(QPolygonF({QPointF(5.6, 13.2), QPointF(10.4, 13.2), QPointF(8, 10.2)}));
    p.drawPolygon(QPolygonF({QPointF(6, 3.6), QPointF(10, 3.6), QPointF(8, 6.4)}));
}

// Three cubic curves close the outline back at its start point (8,1.5); the three small dots are
// drawn with no pen.
void egg(QPainter& p) {
    QPainterPath shape;
    shape.moveTo(8, 1.5);
    shape.cubicTo(12.5, 1.5, 14, 9, 13, 11.5);
    shape.cubicTo(12, 14.5, 4, 14.5, 3, 11.5);
    shape.cubicTo(2, 9, 3.5, 1.5, 8, 1.5);
    p.setPen(QPen(QColor(0x8A, 0x6D, 0x3B), 0.9));
    p.setBrush(QColor(0xF3, 0xE2, 0xB8));
    p.drawPath(shape);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB5, 0x8E, 0x52));
    p.drawEllipse(QRectF(6, 6, 1.6, 1.6));
    p.drawEllipse(QRectF(9, 9, 1.3, 1.3));
    p.drawEllipse(QRectF(5.5, 10, 1.2, 1.2));
}

// With right set, the point faces right; otherwise it faces left. left is the x of the triangle's
// left edge and the triangle is 6 wide, so left = 5 spans 5 to 11, around the centre at 8.
void triangle(QPainter& p, bool right, qreal left) {
    p.setPen(Qt::NoPen);
    p.setBrush(Slate);
    if (right)
        p.drawPolygon(QPolygonF({QPointF(left, 3.5), QPointF(left + 6, 8), QPointF(left, 12.5)}));
    else
        p.drawPolygon(QPolygonF({QPointF(left + 6, 3.5), QPointF(left, 8), QPointF(left + 6, 12.5)}));
}

void bar(QPainter& p, qreal x) {
    p.setPen(Qt::NoPen);
    p.setBrush(Slate);
    p.drawRect(QRectF(x, 3.5, 1.8, 9));
}

void draw(QPainter& p, EntryIcons::Picture picture) {
    switch (picture) {
    case EntryIcons::NotUploaded:
        disc(p, Amber);
        upArrow(p);
        break;
    case EntryIcons::Uploaded:
        disc(p, Green);
        check(p);
        break;
    case EntryIcons::UploadAgain:
        disc(p, Blue);
        again(p);
        break;
    case EntryIcons::EnteredHere:
        pencil(p);
        break;
    case EntryIcons::InterfaceZero:
        p.setPen(QPen(Slate, 1.0));
        p.setBrush(QColor(0xC9, 0xD3, 0xD6));
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 2, 2);
        break;
    case EntryIcons::TextImport:
        document(p, QStringLiteral("T"), Blue);
        break;
    case EntryIcons::OldVersionImport:
        document(p, QStringLiteral("V"), Green.darker(120));
        break;
    case EntryIcons::AwaitingApproval:
        hourglass(p);
        break;
    case EntryIcons::BreedingMarker:
        egg(p);
        break;
    // The same tick shape as the Uploaded mark, but drawn green on a paper square instead of white
    // on a disc. FlagOff is the empty square with a lighter border.
    case EntryIcons::FlagOn: {
        p.setPen(QPen(Slate, 0.9));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        QPen pen(Green.darker(110), 2.0);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(4.8, 8.2), QPointF(7, 10.4), QPointF(11.2, 5.4)}));
        break;
    }
    case EntryIcons::FlagOff:
        p.setPen(QPen(Slate.lighter(160), 0.9));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        break;
    case EntryIcons::NavFirst:
        // The bar sits on the outer side of the triangle: First has the bar at 3 to 4.8 and the
        // triangle at 5.5 to 11.5, and Last mirrors this with the bar at 11.2.
        bar(p, 3);
        triangle(p, false, 5.5);
        break;
    case EntryIcons::NavPrior:
        triangle(p, false, 5);
        break;
    case EntryIcons::NavNext:
        triangle(p, true, 5);
        break;
    case EntryIcons::NavLast:
        triangle(p, true, 4.5);
        bar(p, 11.2);
        break;
    case EntryIcons::NavInsert:
        p.setPen(QPen(Slate, 2.2));
        p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        break;
    case EntryIcons::NavDelete:
        p.setPen(QPen(Slate, 2.2));
        p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        break;
    case EntryIcons::NavPost: {
        QPen pen(Green.darker(110), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(3.5, 8.5), QPointF(6.5, 11.5), QPointF(12.5, 4.5)}));
        break;
    }
    case EntryIcons::NavCancel: {
        QPen pen(QColor(0xB0, 0x3A, 0x2E), 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 11.5));
        p.drawLine(QPointF(11.5, 4.5), QPointF(4.5, 11.5));
        break;
    }
    // PictureCount is not a picture, so it leaves the pixmap fully transparent.
    case EntryIcons::PictureCount:
        break;
    }
}

QPixmap render(EntryIcons::Picture picture, int scale) {
    // The pixmap is Size times scale pixels on each side, for example 32 by 32 at scale 2. The
    // transparent fill keeps every unpainted part see-through.
    QPixmap pixmap(EntryIcons::Size * scale, EntryIcons::Size * scale);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p, picture);
    return pixmap;
}

} // namespace

QIcon EntryIcons::icon(Picture picture) {
    // Kept for the whole run (pictures must not outlive the application object's clean-up order).
    static auto* icons = new std::array<QIcon, PictureCount>;
    // picture indexes the array directly, so only the values from 0 to PictureCount-1 name a slot.
    QIcon& icon = (*icons)[size_t(picture)];
    // A null icon means the picture has not been drawn yet. Adding both renders gives the icon a
    // pixmap for each scale, and later calls return the cached one.
    if (icon.isNull()) {
        icon.addPixmap(render(picture, 1));
        icon.addPixmap(render(picture, 2));
    }
    return icon;
}

} // namespace vak
