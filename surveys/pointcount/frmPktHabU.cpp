/*
 * Shows and edits the habitats of one point: a bold point number and four lists filled from
 * PktHabitats::Names, with "Gem" and "Fortryd". LoadHabitats turns the point's crosses into
 * habitat codes through TPktHabitatRow and selects them in the lists, and btnGemClick turns the
 * four choices back into crosses through the same row type, keeping them in m_cells for Cells().
 * Closing hides the window instead of destroying it, so the caller can still read Cells
 * afterwards.
 */
#include "surveys/pointcount/frmPktHabU.h"

#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "surveys/pointcount/PointCountHabitats.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Until "Gem" succeeds, Cells() returns this starting value.
TfrmPktHab::TfrmPktHab(QWidget* owner) : vak::TfrmVAK(owner), m_cells(PktHabitats::Kinds) {
    setObjectName(QStringLiteral("frmPktHab"));
    setCaption(QStringLiteral("Naturtyper"));

    auto* pointLabel = new QLabel(QStringLiteral("Punkt nr:"), this);
    lblPunkt = new QLabel(this);
    QFont bold = lblPunkt->font();
    bold.setBold(true);
    lblPunkt->setFont(bold);
    auto* grid = new QGridLayout;
    grid->addWidget(pointLabel, 0, 0);
    grid->addWidget(lblPunkt, 0, 1);
    QComboBox** boxes[] = {&Habitat1, &Habitat2, &Habitat3, &Habitat4};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("Habitat%1").arg(i + 1));
        box->addItems(PktHabitats::Names());
        box->setCurrentIndex(-1);
        // The list is wide enough for the text "Bymæssig bebyggelse" plus 40 pixels for the arrow
        // and frame.
        box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("Bymæssig bebyggelse")) + 40);
        *boxes[i] = box;
        auto* label = new QLabel(QStringLiteral("&%1:").arg(i + 1), this);
        label->setBuddy(box);
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(box, i + 1, 1);
    }
    grid->setColumnStretch(1, 1);

    btnGem = new vak::GradientButton(QStringLiteral("Gem"), this);
    btnFortryd = new vak::GradientButton(QStringLiteral("Fortryd"), this);
    connect(btnGem, &QPushButton::clicked, this, [this] { btnGemClick(); });
    connect(btnFortryd, &QPushButton::clicked, this, [this] { setModalResult(vak::mrCancel); });
    vak::SetDefaultButton(this, btnGem);
    // Esc clicks "Fortryd", so both ways of cancelling end in the same Cancel result.
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, btnFortryd, &QPushButton::click);
    addAction(cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnGem);
    buttons->addWidget(btnFortryd);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

// Codes are 1-based while list indexes are 0-based; lists beyond the last code are cleared.
// Example: codes {2, 5} select index 1 in list 1 and index 4 in list 2, and leave lists 3 and 4
// empty.
void TfrmPktHab::LoadHabitats(int point, const QStringList& cells) {
    lblPunkt->setText(QString::number(point) + QLatin1Char(' '));
    TPktHabitatRow row;
    row.cells = cells;
    const QList<int> codes = row.codes();
    const QList<QComboBox*> boxes = lists();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setCurrentIndex(i < codes.size() ? codes[i] - 1 : -1);
}

// Counts the empty lists and remembers the first chosen index in list order. Example: choices 3,
// none, 7, none give first 3 and empty 2, so the user is asked about Names()[3] and, on Yes, the
// lists become 3, 3, 7, 3.
void TfrmPktHab::btnGemClick() {
    const QList<QComboBox*> boxes = lists();
    int first = -1;
    int empty = 0;
    for (QComboBox* box : boxes) {
        if (box->currentIndex() < 0)
            ++empty;
        else if (first < 0)
            first = box->currentIndex();
    }
    // With every list empty, the dialog stays open after the message.
    if (empty == boxes.size()) {
        vak::ShowMessage(QStringLiteral("Der skal angives naturtyper!"));
        return;
    }
    if (empty > 0) {
        // Answering No keeps the dialog open with the empty lists unchanged.
        if (ConfirmYesNo(QStringLiteral("Skal de de udefinerede naturtyper angives som ") +
                         PktHabitats::Names().at(first)) != vak::mrYes)
            return;
        for (QComboBox* box : boxes)
            if (box->currentIndex() < 0)
                box->setCurrentIndex(first);
    }
    TPktHabitatRow row;
    // Each list adds its index plus one, turning the choices back into the 1-based codes that
    // LoadHabitats reads.
    for (QComboBox* box : boxes)
        row.addCodes({box->currentIndex() + 1});
    m_cells = row.cells;
    setModalResult(vak::mrOk);
}

void TfrmPktHab::FormClose(vak::CloseAction& action) {
    // Hiding keeps the object and its m_cells alive after the window closes.
    action = vak::CloseAction::Hide;
}
