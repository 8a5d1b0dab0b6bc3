#pragma once
// A report preview to place inside a window: the pages of a filled report with a tool bar for
// printing, PDF, zoom and paging.
#include "platform/report/ReportDocument.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;

namespace vak {

class ReportPreviewControl : public QWidget {
    Q_OBJECT
public:
    explicit ReportPreviewControl(QWidget* parent = nullptr);
    ~ReportPreviewControl() override;

    // Shows the document (a copy is kept) at one whole page.
    void showReport(const ReportDocument& document);
    const ReportDocument& document() const { return m_document; }

    void setToolBarVisible(bool visible);
    void fitWholePage();
    int currentPage() const;
    int pageCount() const { return m_document.pageCount(); }
    void setCurrentPage(int page);

    // Asks for a file name and writes the document there as PDF.
    void exportPdf();
    // Asks for a printer and prints.
    void print();

    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    QToolBar* toolBar() const { return m_toolBar; }

private:
    void updatePageLabel();

    ReportDocument m_document;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* m_preview;
    QToolBar* m_toolBar;
    QLabel* m_pageLabel;
};

// Asks for a PDF file name through the prompt service and writes the document; false when cancelled.
bool SaveReportAsPdf(const ReportDocument& document, QWidget* parent);

} // namespace vak
