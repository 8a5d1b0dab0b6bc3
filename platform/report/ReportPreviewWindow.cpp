/*
 * Extends Qt's print-preview dialog for reports. Every paint goes through paintRequested, which
 * prints m_document with the last search hit marked; search and setDocument therefore call refresh
 * to bring their changes on screen. The constructor finds the dialog's preview widget, tool bar
 * and inner main window by type, then adds actions and a docked outline to them, and skips each
 * addition whose child is missing. m_hit, m_findText and the outline are the state that search,
 * setDocument and fillOutline share.
 */
#include "platform/report/ReportPreviewWindow.h"

#include "platform/report/ReportDocumentFile.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardPaths>
#include <QToolBar>
#include <QTreeWidget>

namespace vak {

namespace {

QString documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Outline items store a zero-based page under this role, and the tree handler adds 1 for the
// preview's one-based pages.
constexpr int kPageRole = Qt::UserRole;

} // namespace

ReportPreviewWindow::ReportPreviewWindow(const ReportDocument& document, const QString& caption, QWidget* parent)
    : QPrintPreviewDialog(parent), m_document(document) {
    // The window deletes itself on close, so callers must not keep a pointer to it past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setModal(false);
    resize(900, 1000);
    printer()->setPageLayout(m_document.pageLayout());
    // A found text is painted marked; printing from the window goes through the same signal.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { m_document.marked(m_hit).print(*printer); });
    // When no preview widget is found, paging and refresh do nothing.
    m_preview = findChild<QPrintPreviewWidget*>();

    // The dialog holds its tool bar and pages in a main window; the outline docks on its left.
    m_outline = new QTreeWidget(this);
    m_outline->setObjectName(QStringLiteral("ReportOutline"));
    m_outline->setHeaderHidden(true);
    connect(m_outline, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A null current item, as after the tree is cleared, is ignored.
        if (item)
            setCurrentPage(item->data(0, kPageRole).toInt() + 1);
    });
    m_outlineDock = new QDockWidget(QStringLiteral("Oversigt"), this);
    m_outlineDock->setObjectName(QStringLiteral("ReportOutlineDock"));
    m_outlineDock->setFeatures(QDockWidget::DockWidgetClosable);
    m_outlineDock->setWidget(m_outline);
    if (auto* frame = findChild<QMainWindow*>())
        frame->addDockWidget(Qt::LeftDockWidgetArea, m_outlineDock);
    m_outlineDock->hide();
    // createActions runs before fillOutline, because fillOutline enables or disables the outline
    // toggle that createActions sets up.
    createActions();
    fillOutline();
}

void ReportPreviewWindow::createActions() {
    auto* bar = findChild<QToolBar*>();
    if (!bar)
        return;
    // Load and save go before the first existing action; on an empty bar value(0) gives null and
    // they are appended.
    QAction* first = bar->actions().value(0);
    m_load = new QAction(QStringLiteral("Åbn"), this);
    m_load->setToolTip(QStringLiteral("Åbn en gemt rapport"));
    m_load->setShortcut(QKeySequence::Open);
    connect(m_load, &QAction::triggered, this, &ReportPreviewWindow::loadReport);
    m_save = new QAction(QStringLiteral("Gem"), this);
    m_save->setToolTip(QStringLiteral("Gem rapporten"));
    m_save->setShortcut(QKeySequence::Save);
    connect(m_save, &QAction::triggered, this, &ReportPreviewWindow::saveReport);
    bar->insertActions(first, {m_load, m_save});
    bar->insertSeparator(first);

    bar->addSeparator();
    m_pdf = bar->addAction(QStringLiteral("PDF"));
    m_pdf->setToolTip(QStringLiteral("Gem som PDF"));
    connect(m_pdf, &QAction::triggered, this, [this] { SaveReportAsPdf(m_document, this); });
    bar->addSeparator();
    m_find = bar->addAction(QStringLiteral("Søg"));
    m_find->setToolTip(QStringLiteral("Find en tekst i rapporten (Ctrl+F; F3 finder den næste)"));
    m_find->setShortcut(QKeySequence::Find);
    connect(m_find, &QAction::triggered, this, &ReportPreviewWindow::findText);
    // Find-next has no button; it is added to the window so its shortcut works anywhere in it.
    m_findNext = new QAction(this);
    m_findNext->setShortcut(QKeySequence::FindNext);
    connect(m_findNext, &QAction::triggered, this, &ReportPreviewWindow::findNext);
    addAction(m_findNext);
    // The dock's own toggle action keeps its check mark in step with the dock's visibility.
    m_outlineToggle = m_outlineDock->toggleViewAction();
    m_outlineToggle->setText(QStringLiteral("Oversigt"));
    m_outlineToggle->setToolTip(QStringLiteral("Vis rapportens afsnit og grupper"));
    bar->addAction(m_outlineToggle);
}

void ReportPreviewWindow::showModeless() {
    show();
    if (m_preview) {
        m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_preview->fitInView();
    }
}

void ReportPreviewWindow::setDocument(const ReportDocument& document) {
    m_document = document;
    // The old hit belongs to the old document, so it is cleared before the repaint.
    m_hit = {};
    printer()->setPageLayout(m_document.pageLayout());
    fillOutline();
    refresh();
    setCurrentPage(1);
}

int ReportPreviewWindow::currentPage() const {
    return m_preview ? m_preview->currentPage() : 0;
}

void ReportPreviewWindow::setCurrentPage(int page) {
    if (!m_preview)
        return;
    // Clamped to 1..pageCount, with the upper bound at least 1 for an empty report.
    m_preview->setCurrentPage(qBound(1, page, qMax(1, m_document.pageCount())));
    // The dialog's page number and paging buttons follow this signal only.
    emit m_preview->previewChanged();
}

void ReportPreviewWindow::refresh() {
    if (m_preview)
        m_preview->updatePreview();
}

void ReportPreviewWindow::loadReport() {
    const QString path = Prompts::instance().openFileName(QStringLiteral("Åbn rapport"), documentsFolder(),
                                                          ReportDocumentFile::Filter());
    if (path.isEmpty())
        return;
    try {
        setDocument(ReportDocumentFile::load(path));
    } catch (const ReportError& e) {
        MessageDlg(e.message(), DialogType::Error, mbOK);
    }
}

void ReportPreviewWindow::saveReport() {
    QString path = Prompts::instance().saveFileName(QStringLiteral("Gem rapport"), documentsFolder(),
                                                    ReportDocumentFile::Filter());
    if (path.isEmpty())
        return;
    // For example, rapport becomes rapport.vrp, while RAPPORT.VRP is kept.
    if (!path.endsWith(ReportDocumentFile::Extension(), Qt::CaseInsensitive))
        path += ReportDocumentFile::Extension();
    try {
        ReportDocumentFile::save(m_document, path);
    } catch (const ReportError& e) {
        MessageDlg(e.message(), DialogType::Error, mbOK);
    }
}

void ReportPreviewWindow::findText() {
    QString text = m_findText;
    if (!Prompts::instance().inputQuery(QStringLiteral("Søg i rapporten"), QStringLiteral("Find teksten:"), text))
        return;
    if (text != m_findText)
        m_hit = {}; // a new text is looked for from the start
    search(text);
}

void ReportPreviewWindow::findNext() {
    // With nothing searched yet, find-next asks for a text first.
    if (m_findText.isEmpty()) {
        findText();
        return;
    }
    search(m_findText);
}

void ReportPreviewWindow::search(const QString& text) {
    m_findText = text;
    // The text is remembered even when blank, so a later find-next with a blank text just returns.
    if (text.trimmed().isEmpty())
        return;
    // When nothing further is found, m_hit is kept, so the next find-next searches from the same
    // place again.
    const ReportTextHit hit = m_document.find(text, m_hit);
    if (!hit.found()) {
        MessageDlg(QStringLiteral("Teksten \"%1\" findes ikke i rapporten.").arg(text), DialogType::Information, mbOK);
        return;
    }
    m_hit = hit;
    refresh();
    // hit.page is zero-based and the preview is one-based.
    setCurrentPage(hit.page + 1);
}

// Builds a two-level tree: level 0 entries become top items, and each later entry with a higher
// level hangs under the last top item; a deeper entry that comes before any top item becomes a top
// item itself.
void ReportPreviewWindow::fillOutline() {
    m_outline->clear();
    QTreeWidgetItem* parent = nullptr;
    for (const ReportOutlineEntry& entry : m_document.outline) {
        auto* item = entry.level > 0 && parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_outline);
        item->setText(0, entry.text);
        item->setToolTip(0, QStringLiteral("Side %1").arg(entry.page + 1));
        item->setData(0, kPageRole, entry.page);
        if (entry.level == 0)
            parent = item;
    }
    m_outline->expandAll();
    // With no outline the dock is hidden and its toggle disabled, so an empty panel cannot be
    // shown.
    if (m_document.outline.isEmpty())
        m_outlineDock->hide();
    if (m_outlineToggle)
        m_outlineToggle->setEnabled(!m_document.outline.isEmpty());
}

} // namespace vak
