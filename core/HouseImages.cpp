/*
 * Draws the program's icons and emblem in code on transparent square pixmaps, using two fixed
 * shared colours, so no image files are needed. MainFormImages gathers the two icons into a list
 * indexed by their image numbers, and BirdPicture draws in a 100-unit space scaled to the
 * requested size.
 */
#include "core/HouseImages.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kDark(0x48, 0x5f, 0x6a);
const QColor kBar(0x76, 0x9b, 0xa3);

// Filled transparent first, so everything outside the drawn shapes stays see-through.
QPixmap canvas(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QList<QIcon> MainFormImages() {
    // ImageActiveDatabase + 1 gives 26 null icons, so index 25 exists; every entry except 23 and
    // 25 stays a null icon.
    QList<QIcon> images(ImageActiveDatabase + 1);
    images[ImageStatus] = StatusImage();
    images[ImageActiveDatabase] = ActiveDatabaseImage();
    return images;
}

QIcon ActiveDatabaseImage() {
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kDark);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QPen tick(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QList<QPointF>{{4.5, 8.5}, {7.0, 11.0}, {11.5, 5.5}});
    return QIcon(pixmap);
}

QIcon StatusImage() {
    QPixmap pixmap = canvas(16);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kDark, 1.0));
    p.setBrush(kBar);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(7, 4, 2, 2));
    p.drawRect(QRectF(7, 7, 2, 5));
    return QIcon(pixmap);
}

QPixmap BirdPicture(int size, const QColor& color) {
    QPixmap pixmap = canvas(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the path's 100-by-100 units onto the pixmap: at size 48 the factor is 0.48, so the wing
    // tip at (97, 30) lands near (46.6, 14.4).
    p.scale(size / 100.0, size / 100.0);
    // Two swept wings meeting at a small body, seen from below.
    QPainterPath bird;
    bird.moveTo(4, 40);
    bird.cubicTo(20, 26, 38, 28, 48, 50);
    bird.cubicTo(58, 28, 78, 20, 97, 30);
    bird.cubicTo(80, 32, 64, 44, 54, 62);
    bird.cubicTo(52, 68, 46, 68, 44, 62);
    bird.cubicTo(34, 46, 20, 40, 4, 40);
    bird.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(bird);
    return pixmap;
}
