/*
 * Builds the migrating-bird list: a read-only grid bound to no data set, above a row of four
 * buttons, one per action. Only Afslut is connected, to Close. The other three actions are
 * disabled, and each button copies its action's enabled state once, when it is created.
 */
#include "surveys/iba/frmIBA_TraekU.h"

#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmIBA_Traek::TfrmIBA_Traek(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("frmIBA_Traek"));
    setCaption(QStringLiteral("IBA - Trækfugle"));
    resize(560, 400);

    XDBGrid1 = new vak::DBGrid(this);
    XDBGrid1->setObjectName(QStringLiteral("XDBGrid1"));
    XDBGrid1->setReadOnly(true);

    // Create, open and delete have nothing to work on yet: the list keeps no data.
    Action1 = new QAction(QStringLiteral("&Opret"), this);
    Action2 = new QAction(QStringLiteral("&Åben"), this);
    Action3 = new QAction(QStringLiteral("&Slet"), this);
    Action4 = new QAction(QStringLiteral("&Afslut"), this);
    for (QAction* a : {Action1, Action2, Action3})
        a->setEnabled(false);
    connect(Action4, &QAction::triggered, this, [this] { Close(); });

    auto* buttons = new QHBoxLayout;
    for (QAction* a : {Action1, Action2, Action3, Action4}) {
        auto* button = new vak::GradientButton(a->text(), this);
        // The state is copied once; only clicked-to-trigger is connected, so a later change to the
        // action's enabled state does not reach its button.
        button->setEnabled(a->isEnabled());
        connect(button, &QPushButton::clicked, a, &QAction::trigger);
        // The stretch before Afslut pushes it to the right end of the row.
        if (a == Action4)
            buttons->addStretch(1);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(XDBGrid1, 1);
    layout->addLayout(buttons);
}
