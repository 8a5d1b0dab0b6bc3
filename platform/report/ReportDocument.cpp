/*
 * Turns a filled report's pages into paint. Items stored in millimetres are scaled to tenths of a
 * millimetre, and the painter then scales those to the device's resolution. paintPage is the one
 * drawing path: print runs it over a paged device, exportPdf wraps print with a PDF writer, and
 * renderPage draws one page on a white image. find searches the texts in reading order, and marked
 * highlights a hit by returning a copy with one extra fill.
 */
#include "platform/report/ReportDocument.h"

#include "platform/report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace vak {

namespace {

// Painting works in tenths of a millimetre.
constexpr double kUnitsPerMm = 10.0;
// Beyond these a size is no report's; they keep the conversions to whole numbers in range.
constexpr int kLargestFont = 1000;          // points
constexpr double kLargestUnits = 1.0e7;     // a kilometre
constexpr double kLargestImageSide = 32000; // pixels

// Scales each coordinate by ten; for example, a rectangle 25 mm wide becomes 250 units wide.
QRectF toUnits(const QRectF& mm) {
    return {mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm, mm.height() * kUnitsPerMm};
}

} // namespace

QFont reportFont(int pointSize, bool bold, bool italic) {
    QFont font(QStringLiteral("DejaVu Sans"));
    // The size is set in pixels, which are tenths of a millimetre because paintPage scales the
    // painter. For 9 points this gives round(9 × 0.3528 × 10) = 32 units; the point size is
    // clamped to ±1000 first and the result is raised to at least 1.
    font.setStyleHint(QFont::SansSerif);
    // One point is 0.3528 mm.
    font.setPixelSize(qMax(1, qRound(qBound(-kLargestFont, pointSize, kLargestFont) * 0.3528 * kUnitsPerMm)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QStringList ReportPage::texts() const {
    QStringList result;
    for (const ReportItem& item : items)
        if (item.kind == ReportItem::Text)
            result << item.text;
    return result;
}

ReportTextHit ReportDocument::find(const QString& text, ReportTextHit after) const {
    if (text.isEmpty())
        return {};
    // Every item once, starting after `after` and going round.
    QList<ReportTextHit> order;
    // Lists every (page, item) pair in reading order so that the search can wrap round by taking
    // indices modulo the count.
    for (int p = 0; p < pageCount(); ++p)
        for (int i = 0; i < pages.at(p).items.size(); ++i)
            order.append({p, i});
    // If `after` matches no pair, including the none value, start stays 0 and the search begins at
    // the first item; if `after` is the last item, start equals the size and the modulo wraps it
    // to 0.
    qsizetype start = 0;
    for (qsizetype k = 0; k < order.size(); ++k)
        if (order.at(k).page == after.page && order.at(k).item == after.item)
            start = k + 1;
    // Visits each item at most once and checks `after` itself last, so a lone match is found
    // again.
    for (qsizetype n = 0; n < order.size(); ++n) {
        const ReportTextHit hit = order.at((start + n) % order.size());
        const ReportItem& item = pages.at(hit.page).items.at(hit.item);
        if (item.kind == ReportItem::Text && item.text.contains(text, Qt::CaseInsensitive))
            return hit;
    }
    return {};
}

ReportDocument ReportDocument::marked(ReportTextHit hit) const {
    // A hit outside the pages or items returns an unchanged copy rather than indexing out of
    // range.
    if (!hit.found() || hit.page >= pageCount() || hit.item < 0 || hit.item >= pages.at(hit.page).items.size())
        return *this;
    ReportDocument copy = *this;
    ReportItem mark;
    mark.kind = ReportItem::Fill;
    mark.rect = pages.at(hit.page).items.at(hit.item).rect;
    mark.color = QColor(255, 235, 59);
    // Inserting at the hit's index puts the fill before the text in painting order, so it is drawn
    // behind it; in the copy the text moves to index item + 1.
    copy.pages[hit.page].items.insert(hit.item, mark);
    return copy;
}

QString ReportDocument::allText() const {
    QStringList lines;
    for (const ReportPage& page : pages)
        lines << page.texts();
    return lines.join(QLatin1Char('\n'));
}

QPageLayout ReportDocument::pageLayout() const {
    // Orientation is read from the sizes: a 297 × 210 paper becomes a 210 × 297 page size turned
    // landscape, with zero margins so the origin is the paper corner.
    const bool landscape = paperWidth > paperHeight;
    const QSizeF portrait = landscape ? QSizeF(paperHeight, paperWidth) : QSizeF(paperWidth, paperHeight);
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportDocument::paintPage(QPainter& painter, int page, double dotsPerMm) const {
    if (page < 0 || page >= pageCount())
        return;
    // Saving and restoring keeps this scale, pen and font from leaking into the caller's painter.
    painter.save();
    // After this scale one unit is a tenth of a millimetre; at 300 dpi dotsPerMm is about 11.81,
    // so one unit is about 1.18 device pixels.
    painter.scale(dotsPerMm / kUnitsPerMm, dotsPerMm / kUnitsPerMm);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ReportItem& item : pages.at(page).items) {
        const QRectF r = toUnits(item.rect);
        switch (item.kind) {
        case ReportItem::Fill:
            painter.fillRect(r, item.color);
            break;
        case ReportItem::Line:
            painter.setPen(QPen(item.color, 2.0));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ReportItem::Text: {
            painter.setPen(item.color);
            painter.setFont(reportFont(item.fontSize, item.bold, item.italic));
            if (item.wrap) {
                painter.drawText(r, int(item.align) | Qt::TextWordWrap, item.text);
            } else {
                // Single-line text is cut to the rectangle's width with a trailing ellipsis; the
                // width is clamped before the int cast so that a huge or negative rectangle stays
                // in range.
                const int width = int(qBound(0.0, r.width(), kLargestUnits));
                const QString shown = painter.fontMetrics().elidedText(item.text, Qt::ElideRight, width);
                painter.drawText(r, int(item.align) | Qt::TextSingleLine, shown);
            }
            break;
        }
        }
    }
    painter.restore();
}

bool ReportDocument::print(QPagedPaintDevice& device) const {
    // Full-page mode puts the printer's origin at the paper corner instead of the printable area,
    // matching paintPage's coordinates.
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true);
    device.setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Logical dpi divided by 25.4 mm per inch gives device dots per millimetre.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    for (int page = 0; page < pageCount(); ++page) {
        // A new page is started only between pages, so N pages give N device pages; an empty
        // document begins and ends painting with nothing drawn.
        if (page > 0)
            device.newPage();
        paintPage(painter, page, dotsPerMm);
    }
    return painter.end();
}

void ReportDocument::exportPdf(const QString& path) const {
    QPdfWriter writer(path);
    // The resolution set here is what print reads back through logicalDpiX.
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Vaktavlen 3"));
    if (!print(writer))
        throw ReportError(QStringLiteral("PDF-filen %1 kan ikke skrives.").arg(QDir::toNativeSeparators(path)));
}

QImage ReportDocument::renderPage(int page, double dpi) const {
    const double dotsPerMm = dpi / 25.4;
    // Each side is paper size times dots per mm, clamped to 1..32000 pixels; 210 mm at 96 dpi
    // gives round(793.7) = 794. An invalid page index leaves the image white.
    QImage image(qRound(qBound(1.0, paperWidth * dotsPerMm, kLargestImageSide)),
                 qRound(qBound(1.0, paperHeight * dotsPerMm, kLargestImageSide)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, dotsPerMm);
    return image;
}

} // namespace vak
