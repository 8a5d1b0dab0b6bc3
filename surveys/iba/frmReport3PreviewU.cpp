/*
 * Shows a report document in a preview control that fills the window without margins, with the
 * control's tool bar turned on. Escape with no modifier closes the window; every other key goes to
 * the base class.
 */
#include "surveys/iba/frmReport3PreviewU.h"

#include "platform/report/ReportPreviewControl.h"

#include <QKeyEvent>
#include <QVBoxLayout>

TfrmReport3Preview::TfrmReport3Preview(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("frmReport3Preview"));
    setCaption(QStringLiteral("Vaktavle3"));
    frxPreview1 = new vak::ReportPreviewControl(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frxPreview1);
    resize(1000, 760);
}

void TfrmReport3Preview::ShowReport(const vak::ReportDocument& document) {
    frxPreview1->setToolBarVisible(true);
    frxPreview1->showReport(document);
}

void TfrmReport3Preview::keyPressEvent(QKeyEvent* event) {
    // Only a bare Esc closes; Esc with Shift or Ctrl goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    vak::TfrmVAK::keyPressEvent(event);
}
