/*
 * An embeddable preview. A QPrintPreviewWidget asks for paint, and the kept ReportDocument is
 * drawn onto a high-resolution printer; the tool bar routes print, PDF, zoom and paging to that
 * widget. showReport copies the document, takes the printer's page layout from it and repaints.
 * The page label is refreshed on each preview change and on each page jump.
 */
#include "platform/report/ReportPreviewControl.h"

#include "platform/ui/Prompts.h"

#include <QDir>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace vak {

// A chosen name such as rapport becomes rapport.pdf, while Rapport.PDF is kept because the check
// ignores case.
bool SaveReportAsPdf(const ReportDocument& document, QWidget*) {
    QString path = Prompts::instance().saveFileName(QStringLiteral("Gem som PDF"),
                                                    QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                                    QStringLiteral("PDF-filer (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QLatin1String(".pdf");
    document.exportPdf(path);
    return true;
}

ReportPreviewControl::ReportPreviewControl(QWidget* parent)
    : QWidget(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    m_toolBar = new QToolBar(this);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setZoomMode(QPrintPreviewWidget::FitInView);
    m_pageLabel = new QLabel(this);

    m_toolBar->addAction(QStringLiteral("Udskriv"), this, &ReportPreviewControl::print);
    m_toolBar->addAction(QStringLiteral("PDF"), this, &ReportPreviewControl::exportPdf);
    m_toolBar->addSeparator();
    m_toolBar->addAction(QStringLiteral("Hel side"), this, &ReportPreviewControl::fitWholePage);
    m_toolBar->addAction(QStringLiteral("Sidebredde"), m_preview, &QPrintPreviewWidget::fitToWidth);
    m_toolBar->addAction(QStringLiteral("+"), m_preview, [this] { m_preview->zoomIn(); });
    m_toolBar->addAction(QStringLiteral("-"), m_preview, [this] { m_preview->zoomOut(); });
    m_toolBar->addSeparator();
    // The paging buttons go through setCurrentPage, which clamps, so < on page 1 and > on the last
    // page stay where they are.
    m_toolBar->addAction(QStringLiteral("|<"), this, [this] { setCurrentPage(1); });
    m_toolBar->addAction(QStringLiteral("<"), this, [this] { setCurrentPage(currentPage() - 1); });
    m_toolBar->addWidget(m_pageLabel);
    m_toolBar->addAction(QStringLiteral(">"), this, [this] { setCurrentPage(currentPage() + 1); });
    m_toolBar->addAction(QStringLiteral(">|"), this, [this] { setCurrentPage(pageCount()); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_preview, 1);

    // The preview calls this for each repaint, so the pages show m_document as it is at that
    // moment.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { m_document.print(*printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewControl::updatePageLabel);
}

ReportPreviewControl::~ReportPreviewControl() = default;

void ReportPreviewControl::showReport(const ReportDocument& document) {
    m_document = document;
    // The page layout is set before updatePreview; otherwise the pages would be laid out on the
    // printer's previous paper.
    m_printer->setPageLayout(m_document.pageLayout());
    m_preview->updatePreview();
    fitWholePage();
    setCurrentPage(1);
}

void ReportPreviewControl::setToolBarVisible(bool visible) {
    m_toolBar->setVisible(visible);
}

void ReportPreviewControl::fitWholePage() {
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->fitInView();
}

int ReportPreviewControl::currentPage() const {
    return m_preview->currentPage();
}

void ReportPreviewControl::setCurrentPage(int page) {
    // Clamps to 1..pageCount, and the upper bound stays 1 for an empty document; for example, 7 on
    // a 5-page report goes to 5.
    m_preview->setCurrentPage(qBound(1, page, qMax(1, pageCount())));
    updatePageLabel();
}

void ReportPreviewControl::updatePageLabel() {
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(currentPage()).arg(pageCount()));
}

void ReportPreviewControl::exportPdf() {
    SaveReportAsPdf(m_document, this);
}

// Prints on the preview's own printer, so the printer and settings chosen in the dialog are kept
// for later prints.
void ReportPreviewControl::print() {
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() == QDialog::Accepted)
        m_document.print(*m_printer);
}

} // namespace vak
