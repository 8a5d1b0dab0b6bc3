#pragma once
// The preview window of an IBA count's print: the filled report's pages in a preview control that
// fills the window, with its tool bar for printing, PDF, zoom and paging. Esc closes it.
#include "platform/ui/frmVAK.h"

namespace vak {
class ReportDocument;
class ReportPreviewControl;
} // namespace vak

class TfrmReport3Preview : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmReport3Preview(QWidget* owner = nullptr);

    void ShowReport(const vak::ReportDocument& document);

    vak::ReportPreviewControl* frxPreview1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
