#pragma once
// The preview window of the older report engine: the report's pages with their tool bar and the
// button "Afslut" (also Esc) that closes the window.
#include "platform/ui/Form.h"

namespace vak {
class GradientButton;
class GradientPanel;
class ReportDocument;
class ReportPreviewControl;
} // namespace vak

class TfrmReportPreview : public vak::Form {
    Q_OBJECT
public:
    explicit TfrmReportPreview(QWidget* owner = nullptr);

    vak::ReportPreviewControl* frPreview1;
    vak::GradientPanel* Panel1;
    vak::GradientButton* BtnClose;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
