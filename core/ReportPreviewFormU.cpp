/*
 * A preview window whose report control fills everything above a fixed-height bottom panel; the
 * panel's button and a bare Esc both close it.
 */
#include "core/ReportPreviewFormU.h"

#include "platform/report/ReportPreviewControl.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

TfrmReportPreview::TfrmReportPreview(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("frmReportPreview"));
    setCaption(QStringLiteral("Vaktavle3"));
    resize(900, 1000);
    frPreview1 = new vak::ReportPreviewControl(this);
    Panel1 = new vak::GradientPanel(this);
    Panel1->setFixedHeight(40);
    BtnClose = new vak::GradientButton(QStringLiteral("Afslut"), Panel1);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(6, 5, 6, 5);
    bottom->addStretch(1);
    bottom->addWidget(BtnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frPreview1, 1);
    layout->addWidget(Panel1);
    connect(BtnClose, &QPushButton::clicked, this, [this] { Close(); });
}

void TfrmReportPreview::keyPressEvent(QKeyEvent* event) {
    // Only Esc without modifiers closes the window; with a modifier, or for any other key, the
    // event goes on to the base form.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Close();
        return;
    }
    vak::Form::keyPressEvent(event);
}
