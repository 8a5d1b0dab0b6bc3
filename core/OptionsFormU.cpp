/*
 * Builds the options dialog in code, loads its two settings when it is constructed and writes them
 * back on save. The windows group and the lookup group map to SETUP keys that FormCreate reads and
 * btnGemClick writes. The database group is laid out, but every control in it is disabled. Gem and
 * Annullér each set a modal result and close the window, while the reset button acts at once.
 */
#include "core/OptionsFormU.h"

#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// SETUP is the section, and the other three are the keys this dialog reads or writes.
const QString kSetup = QStringLiteral("SETUP");
const QString kRestoreForms = QStringLiteral("RESTOREFORMS");
const QString kFormRestore = QStringLiteral("FORMRESTORE");
const QString kSortingArt = QStringLiteral("SORTING_ART");

vak::GradientButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption) {
    auto* button = new vak::GradientButton(caption, parent);
    button->setObjectName(objectName);
    button->setMinimumWidth(90);
    return button;
}

// Returns the widget it was given, so creating, naming and assigning fit in one expression.
template <class W> W* named(W* widget, const QString& objectName) {
    widget->setObjectName(objectName);
    return widget;
}

} // namespace

TfrmOptions::TfrmOptions(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("frmOptions"));
    setCaption(QStringLiteral("Indstillinger og vedligehold"));
    // A dialog frame with only a title and a close button, without minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = named(new QGroupBox(QStringLiteral(" Vinduer "), this), QStringLiteral("GroupBox1"));
    cbRestoreForms = named(new QCheckBox(QStringLiteral("Husk vinduers størrelse og position"), GroupBox1),
                           QStringLiteral("cbRestoreForms"));
    btnResetForms = makeButton(GroupBox1, QStringLiteral("btnResetForms"), QStringLiteral("&Nulstil alle"));
    auto* windows = new QHBoxLayout(GroupBox1);
    windows->addWidget(cbRestoreForms, 1);
    windows->addWidget(btnResetForms);

    GroupBox2 = named(new QGroupBox(QStringLiteral(" Opslag (F12) "), this), QStringLiteral("GroupBox2"));
    // Both radio buttons have GroupBox2 as parent, so Qt's auto-exclusivity unchecks one when the
    // other is checked.
    rbSortAlphabetic = named(new QRadioButton(QStringLiteral("Arter sorteres alfabetisk efter artsnavn"), GroupBox2),
                             QStringLiteral("rbSortAlphabetic"));
    rbSortSystematic = named(new QRadioButton(QStringLiteral("Arter sorteres systematisk"), GroupBox2),
                             QStringLiteral("rbSortSystematic"));
    // Systematic is the default; FormCreate switches to alphabetic only when the stored value is
    // 1.
    rbSortSystematic->setChecked(true);
    auto* lookup = new QVBoxLayout(GroupBox2);
    lookup->addWidget(rbSortAlphabetic);
    lookup->addWidget(rbSortSystematic);

    GroupBox3 = named(new QGroupBox(QStringLiteral(" Database "), this), QStringLiteral("GroupBox3"));
    cbRemoveOrphans = named(new QCheckBox(QStringLiteral("Fjern herreløse observationer"), GroupBox3),
                            QStringLiteral("cbRemoveOrphans"));
    cbRebuildIndexes =
        named(new QCheckBox(QStringLiteral("Opdatér indekser"), GroupBox3), QStringLiteral("cbRebuildIndexes"));
    cbUpgradeTables = named(new QCheckBox(QStringLiteral("Opgrader tabeller med gammelt format"), GroupBox3),
                            QStringLiteral("cbUpgradeTables"));
    btnStart = makeButton(GroupBox3, QStringLiteral("btnStart"), QStringLiteral("Start"));
    auto* database = new QGridLayout(GroupBox3);
    database->addWidget(cbRemoveOrphans, 0, 0);
    database->addWidget(cbRebuildIndexes, 1, 0);
    database->addWidget(cbUpgradeTables, 2, 0);
    // Start sits in the last row, aligned right and bottom, while column 0 takes all the spare
    // width.
    database->addWidget(btnStart, 2, 1, Qt::AlignRight | Qt::AlignBottom);
    database->setColumnStretch(0, 1);
    // All four database controls are disabled, so nothing in that group can be started.
    for (QWidget* w : {static_cast<QWidget*>(cbRemoveOrphans), static_cast<QWidget*>(cbRebuildIndexes),
                       static_cast<QWidget*>(cbUpgradeTables), static_cast<QWidget*>(btnStart)})
        w->setEnabled(false);

    PanelButtons = new vak::GradientPanel(this);
    PanelButtons->setObjectName(QStringLiteral("PanelButtons"));
    btnGem = makeButton(PanelButtons, QStringLiteral("btnGem"), QStringLiteral("&Gem"));
    btnAnnuller = makeButton(PanelButtons, QStringLiteral("btnAnnuller"), QStringLiteral("&Annullér"));
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addStretch();
    buttons->addWidget(btnGem);
    buttons->addWidget(btnAnnuller);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(10);
    body->addWidget(GroupBox1);
    body->addWidget(GroupBox2);
    body->addWidget(GroupBox3);
    body->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(PanelButtons);
    resize(440, 380);

    // Enter saves (the default button), Esc cancels.
    vak::SetDefaultButton(this, btnGem);
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, this, &TfrmOptions::btnAnnullerClick);
    addAction(cancel);

    connect(btnGem, &QPushButton::clicked, this, &TfrmOptions::btnGemClick);
    connect(btnAnnuller, &QPushButton::clicked, this, &TfrmOptions::btnAnnullerClick);
    connect(btnResetForms, &QPushButton::clicked, this, &TfrmOptions::btnResetFormsClick);

    // Runs last, so every widget that FormCreate fills already exists.
    FormCreate();
}

void TfrmOptions::FormCreate() {
    QVariant restore;
    // Defaults to true when the key is missing.
    ReadSetting(kSetup, kRestoreForms, restore, true, vak::varBoolean);
    cbRestoreForms->setChecked(restore.toBool());
    QVariant sorting;
    ReadSetting(kSetup, kSortingArt, sorting, 0, vak::varInteger);
    // Any value other than 1, including the default 0, leaves the systematic button checked.
    if (sorting.toInt() == 1)
        rbSortAlphabetic->setChecked(true);
}

void TfrmOptions::btnGemClick() {
    WriteSetting(kSetup, kRestoreForms, cbRestoreForms->isChecked(), vak::varBoolean);
    // The box also governs whether windows restore and save their positions.
    WriteSetting(kSetup, kFormRestore, cbRestoreForms->isChecked(), vak::varBoolean);
    // Stores 1 for alphabetic and 0 for systematic, the values FormCreate reads back.
    WriteSetting(kSetup, kSortingArt, rbSortAlphabetic->isChecked() ? 1 : 0, vak::varInteger);
    // The result is set before closing, so it is in place when the window closes; Annullér and Esc
    // set mrCancel instead.
    setModalResult(vak::mrOk);
    close();
}

void TfrmOptions::btnAnnullerClick() {
    setModalResult(vak::mrCancel);
    close();
}

void TfrmOptions::btnResetFormsClick() {
    // Acts at once and is not undone by Annullér, since nothing here waits for Gem.
    DeleteSavedPositions();
}
