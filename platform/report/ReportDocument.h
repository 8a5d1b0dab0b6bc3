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

    int pageCount() const { return int(pages.size()); }
    // Every text of every page, one per line.
    QString allText() const;
    QPageLayout pageLayout() const;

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
