#pragma once
// The report preview as a window of its own: the print-preview dialog with the report's pages,
// printing, page set-up, zoom and paging, and an added PDF export. Modeless; frees itself on close.
#include "platform/report/ReportDocument.h"

#include <QPrintPreviewDialog>

namespace vak {

class ReportPreviewWindow : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(const ReportDocument& document, const QString& caption, QWidget* parent = nullptr);

    const ReportDocument& document() const { return m_document; }
    QAction* pdfAction() const { return m_pdf; }

    // Shows the window without waiting, at one whole page.
    void showModeless();

private:
    ReportDocument m_document;
    QAction* m_pdf = nullptr;
};

} // namespace vak
