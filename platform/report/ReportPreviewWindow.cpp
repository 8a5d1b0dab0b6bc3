#include "platform/report/ReportPreviewWindow.h"

#include "platform/report/ReportPreviewControl.h"

#include <QAction>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace vak {

ReportPreviewWindow::ReportPreviewWindow(const ReportDocument& document, const QString& caption, QWidget* parent)
    : QPrintPreviewDialog(parent), m_document(document) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setModal(false);
    resize(900, 1000);
    printer()->setPageLayout(m_document.pageLayout());
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { m_document.print(*printer); });
    if (auto* bar = findChild<QToolBar*>()) {
        bar->addSeparator();
        m_pdf = bar->addAction(QStringLiteral("PDF"));
        m_pdf->setToolTip(QStringLiteral("Gem som PDF"));
        connect(m_pdf, &QAction::triggered, this, [this] { SaveReportAsPdf(m_document, this); });
    }
}

void ReportPreviewWindow::showModeless() {
    show();
    if (auto* preview = findChild<QPrintPreviewWidget*>()) {
        preview->setViewMode(QPrintPreviewWidget::SinglePageView);
        preview->fitInView();
    }
}

} // namespace vak
