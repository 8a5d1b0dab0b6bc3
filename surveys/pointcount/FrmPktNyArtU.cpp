/*
 * Builds the new-species dialog: a wrapped prompt, two season check boxes, and OK and Annulér
 * buttons that set the modal result. OK is the default button; Esc clicks Annulér through a window
 * action. Closing only hides the window, so it and its check boxes remain after the dialog
 * returns.
 */
#include "surveys/pointcount/FrmPktNyArtU.h"

#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TFrmPktNyArt::TFrmPktNyArt(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("FrmPktNyArt"));
    setCaption(QStringLiteral("Ny art"));
    lblText =
        new QLabel(QStringLiteral("Skal arten automatisk medtages i fremtidige indtastninger af punkttællinger, så "
                                  "marker herunder ved hvilke tællinger arten skal benyttes."),
                   this);
    lblText->setWordWrap(true);
    // At least 48 average character widths; with 7-pixel characters that is 336 pixels, so the
    // prompt wraps over a few lines instead of one narrow column.
    lblText->setMinimumWidth(lblText->fontMetrics().averageCharWidth() * 48);
    cbYngle = new QCheckBox(QStringLiteral("Ynglesæson"), this);
    cbVinter = new QCheckBox(QStringLiteral("Vintersæson"), this);
    btnOK = new vak::GradientButton(QStringLiteral("&OK"), this);
    btnAnnuler = new vak::GradientButton(QStringLiteral("&Annulér"), this);
    connect(btnOK, &QPushButton::clicked, this, [this] { setModalResult(vak::mrOk); });
    connect(btnAnnuler, &QPushButton::clicked, this, [this] { setModalResult(vak::mrCancel); });
    vak::SetDefaultButton(this, btnOK);
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    // Esc goes through the Annulér button's click, so it sets the same Cancel result as the button
    // does.
    connect(cancel, &QAction::triggered, btnAnnuler, &QPushButton::click);
    addAction(cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAnnuler);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText);
    layout->addWidget(cbYngle);
    layout->addWidget(cbVinter);
    layout->addStretch();
    layout->addLayout(buttons);
    // A dialog frame with title, system menu and close button only.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void TFrmPktNyArt::FormClose(vak::CloseAction& action) {
    // Hide, not free.
    action = vak::CloseAction::Hide;
}
