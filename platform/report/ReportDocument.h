#pragma once
// A filled report: its pages as positioned texts, lines and fills (millimetres from the paper's top
// left corner), ready to paint on screen, a printer, a PDF file or an image.
#include <QColor>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

class QImage;
class QPagedPaintDevice;
class QPainter;

namespace vak {

struct ReportItem {
    enum Kind { Text, Line, Fill };
    Kind kind = Text;
    QRectF rect; // a line runs from the top left to the bottom right corner
    QString text;
    int fontSize = 9;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool wrap = false; // several lines; otherwise one line cut with "…"
    QColor color = Qt::black;
};

// A place in the report worth going to: a section's caption (level 0) or a group's heading (level 1).
struct ReportOutlineEntry {
    QString text;
    int level = 0;
    int page = 0; // 0-based
    double y = 0; // mm from the paper's top
};

// A text item of the report: its page and its index in the page's items; none when page is -1.
struct ReportTextHit {
    int page = -1;
    int item = -1;
    bool found() const { return page >= 0; }
};

struct ReportPage {
    QList<ReportItem> items;
    // The texts of the page in the order they were placed.
    QStringList texts() const;
};

class ReportDocument {
public:
    double paperWidth = 210;
    double paperHeight = 297;
    QList<ReportPage> pages;
    QList<ReportOutlineEntry> outline; // in report order

    int pageCount() const { return int(pages.size()); }
    // Every text of every page, one per line.
    QString allText() const;
    QPageLayout pageLayout() const;

    // The first text item after `after` (pages in order, items in placing order) that holds `text` in
    // any letter case, going round to the start once; from the start when `after` is none. None for an
    // empty text or one the report does not hold.
    ReportTextHit find(const QString& text, ReportTextHit after = {}) const;
    // A copy with the hit's text marked by a fill behind it; the document itself when the hit is none.
    ReportDocument marked(ReportTextHit hit) const;

    // Paints one page; the painter's origin is the paper's corner, dotsPerMm its resolution.
    void paintPage(QPainter& painter, int page, double dotsPerMm) const;
    // Paints every page on a printer or PDF writer (full-page origin), one device page each; false
    // when the device could not be painted on.
    bool print(QPagedPaintDevice& device) const;
    // Writes the report as a PDF file; throws ReportError when the file cannot be written.
    void exportPdf(const QString& path) const;
    QImage renderPage(int page, double dpi) const;
};

// The font a report item is painted with, sized in tenths of a millimetre.
QFont reportFont(int pointSize, bool bold, bool italic);

} // namespace vak
