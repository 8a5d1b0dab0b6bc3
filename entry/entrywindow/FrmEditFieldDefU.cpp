/*
 * Builds a fixed-size dialog that edits four properties of one entry field: its default
 * expression, its required flag (shown as AutoStop), its tab-stop flag and its visibility.
 * LoadFieldProperties must run first: it keeps the field pointer and fills the controls.
 * SaveFieldProperties, run by OK, writes the controls back into that same field. OK and Fortryd
 * set the modal result and close the form themselves only when it is not shown modally, and Escape
 * takes the Fortryd path.
 */
#include "entry/entrywindow/FrmEditFieldDefU.h"

#include "core/datamodule/EntryFieldSetup.h"
#include "entry/lookup/LookupWidgets.h"
#include "platform/db/Field.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Every control is created with the form as parent, and the layout's SetFixedSize matches the
// fixed-size window flag.
TFrmEditFieldDef::TFrmEditFieldDef(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("FrmEditFieldDef"));
    setCaption(QStringLiteral("Ret feltegenskaber for"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    EditStandard = new QLineEdit(this);
    EditStandard->setObjectName(QStringLiteral("EditStandard"));
    EditStandard->setMinimumWidth(220);
    CheckSynligt = new QCheckBox(QStringLiteral("Synligt"), this);
    CheckSynligt->setObjectName(QStringLiteral("CheckSynligt"));
    CheckAutoStop = new QCheckBox(QStringLiteral("AutoStop"), this);
    CheckAutoStop->setObjectName(QStringLiteral("CheckAutoStop"));
    CheckTabStop = new QCheckBox(QStringLiteral("TabStop"), this);
    CheckTabStop->setObjectName(QStringLiteral("CheckTabStop"));
    BtnOK = new vak::GradientButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    vak::SetDefaultButton(this, BtnOK);
    BtnFortryd = new vak::GradientButton(QStringLiteral("Fortryd"), this);
    BtnFortryd->setObjectName(QStringLiteral("BtnFortryd"));

    auto* standard = new QLabel(QStringLiteral("Standard"), this);
    standard->setBuddy(EditStandard);
    auto* fields = new QFormLayout;
    fields->addRow(standard, EditStandard);
    auto* checks = new QVBoxLayout;
    checks->addWidget(CheckSynligt);
    checks->addWidget(CheckAutoStop);
    checks->addWidget(CheckTabStop);
    fields->addRow(QString(), checks);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnFortryd);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addLayout(fields);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The field is saved before mrOk is set, so a caller of ShowModal that sees mrOk finds the
    // field already changed.
    connect(BtnOK, &QPushButton::clicked, this, [this] {
        SaveFieldProperties();
        setModalResult(vak::mrOk);
        if (!isShowingModal())
            Close();
    });
    connect(BtnFortryd, &QPushButton::clicked, this, [this] {
        setModalResult(vak::mrCancel);
        if (!isShowingModal())
            Close();
    });
}

// A null field is stored too, which makes a later save do nothing; the controls then keep whatever
// they held. Each call appends the display name to the current caption again.
void TFrmEditFieldDef::LoadFieldProperties(vak::Field* field) {
    m_field = field;
    if (!field)
        return;
    EditStandard->setText(field->defaultExpression());
    CheckAutoStop->setChecked(field->required());
    // The tab stop is not a field property of its own but the FieldFlagTabStop bit of the field's
    // flags.
    CheckTabStop->setChecked(FieldHasFlags(*field, FieldFlagTabStop));
    CheckSynligt->setChecked(field->visible());
    setCaption(Caption() + QLatin1Char(' ') + field->displayName());
}

// The controls map back in the same pairs as in LoadFieldProperties: AutoStop to required, TabStop
// to the flag bit.
void TFrmEditFieldDef::SaveFieldProperties() {
    if (!m_field)
        return;
    m_field->setDefaultExpression(EditStandard->text());
    m_field->setRequired(CheckAutoStop->isChecked());
    SetFieldFlags(*m_field, FieldFlagTabStop, CheckTabStop->isChecked());
    m_field->setVisible(CheckSynligt->isChecked());
}

void TFrmEditFieldDef::FormShow() {
    vak::CentreOnMainWindow(this);
    EditStandard->setFocus();
}

// Escape clicks Fortryd, so it sets mrCancel and closes exactly as the button does; every other
// key goes to the base form.
void TFrmEditFieldDef::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        BtnFortryd->click();
        return;
    }
    vak::Form::keyPressEvent(event);
}
