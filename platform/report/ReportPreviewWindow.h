#pragma once
// The report preview as a window of its own: the print-preview dialog with the report's pages,
// printing, page set-up, zoom and paging, and added to it: loading and saving a filled report in
// our own file form, PDF export, finding a text in the pages and an outline of the sections and
// groups. Modeless; frees itself on close.
#include "platform/report/ReportDocument.h"

#include <QPrintPreviewDialog>

class QPrintPreviewWidget;
class QDockWidget;
class QTreeWidget;

namespace vak {

class ReportPreviewWindow : public QPrintPreviewDialog {
    Q_OBJECT
public:
    ReportPreviewWindow(const ReportDocument& document, const QString& caption, QWidget* parent = nullptr);

    const ReportDocument& document() const { return m_document; }
    QAction* loadAction() const { return m_load; }
    QAction* saveAction() const { return m_save; }
    QAction* pdfAction() const { return m_pdf; }
    QAction* findAction() const { return m_find; }
    QAction* findNextAction() const { return m_findNext; }
    QAction* outlineAction() const { return m_outlineToggle; }
    QTreeWidget* outlineTree() const { return m_outline; }

    // Shows the window without waiting, at one whole page.
    void showModeless();

    // Shows another filled report in the window, from its first page.
    void setDocument(const ReportDocument& document);
    int currentPage() const;
    void setCurrentPage(int page);
    // The text found last; not found before the first search.
    ReportTextHit lastHit() const { return m_hit; }

    // Asks for a saved report and shows it; a file that cannot be read gives a message.
    void loadReport();
    // Asks for a file name and saves the report there.
    void saveReport();
    // Asks for a text and shows its next place in the report, marked.
    void findText();
    // Looks for the last text again after its last place, without asking.
    void findNext();

private:
    void createActions();
    void search(const QString& text);
    void fillOutline();
    void refresh();

    ReportDocument m_document;
    ReportTextHit m_hit;
    QString m_findText;
    QPrintPreviewWidget* m_preview = nullptr;
    QTreeWidget* m_outline = nullptr;
    QDockWidget* m_outlineDock = nullptr;
    QAction* m_load = nullptr;
    QAction* m_save = nullptr;
    QAction* m_pdf = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_outlineToggle = nullptr;
};

} // namespace vak
