/*
 * Dialog that either creates a named database or, once EditDatabase has been called, renames one
 * and changes its description. The constructor builds two labelled edit fields above a gradient
 * button panel and wires both buttons. Pressing Udfør checks the name, calls the data module, and
 * posts WM_VAK_REFRESH_DATABASES to the refresh target, which is the owner unless setRefreshTarget
 * replaced it. A database's description is stored as a string under the database's name in the
 * DATABASE section, read with ReadIniString and written with WriteIniString. EditDatabase must be
 * called before the dialog is used, or Udfør creates a new database instead of renaming.
 */
#include "core/CreateDatabaseFormU.h"

#include "core/NamedDatabaseSettings.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString kDatabaseSection = QStringLiteral("DATABASE");
} // namespace

// The refresh target starts as the owner, which may be null. Because it is held in a QPointer, it
// becomes null if that window is destroyed before Udfør is pressed.
TCreateDatabaseForm::TCreateDatabaseForm(QWidget* owner) : vak::Form(owner), m_refreshTarget(owner) {
    setObjectName(QStringLiteral("CreateDatabaseForm"));
    setCaption(QStringLiteral("Opret ny database"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // F1 (the application's key filter) shows the topic of the database set-up.
    setProperty("helpContext", 8001);

    LabelNavn = new QLabel(QStringLiteral("Navn"), this);
    EditNavn = new QLineEdit(this);
    EditNavn->setObjectName(QStringLiteral("EditNavn"));
    // Only the length is limited while typing. The characters themselves are checked by
    // IsValidDatabaseName when Udfør is pressed.
    EditNavn->setMaxLength(50);
    LabelNavn->setBuddy(EditNavn);
    LabelBeskrivelse = new QLabel(QStringLiteral("Beskrivelse:"), this);
    EditBeskrivelse = new QLineEdit(this);
    EditBeskrivelse->setObjectName(QStringLiteral("EditBeskrivelse"));
    LabelBeskrivelse->setBuddy(EditBeskrivelse);

    PanelButtons = new vak::GradientPanel(this);
    BtnUdfoer = new vak::GradientButton(QStringLiteral("Udfør"), PanelButtons);
    BtnUdfoer->setObjectName(QStringLiteral("BtnUdfoer"));
    vak::SetDefaultButton(this, BtnUdfoer);
    BtnAnnuller = new vak::GradientButton(QStringLiteral("Annuller"), PanelButtons);
    BtnAnnuller->setObjectName(QStringLiteral("BtnAnnuller"));
    for (vak::GradientButton* b : {BtnUdfoer, BtnAnnuller})
        b->setMinimumWidth(90);

    auto* fields = new QGridLayout;
    fields->setContentsMargins(16, 16, 16, 12);
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(8);
    fields->addWidget(LabelNavn, 0, 0);
    fields->addWidget(EditNavn, 0, 1);
    fields->addWidget(LabelBeskrivelse, 1, 0);
    fields->addWidget(EditBeskrivelse, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addStretch();
    buttons->addWidget(BtnUdfoer);
    buttons->addWidget(BtnAnnuller);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addWidget(PanelButtons);
    resize(400, 150);

    connect(BtnUdfoer, &QPushButton::clicked, this, &TCreateDatabaseForm::BtnUdfoerClick);
    connect(BtnAnnuller, &QPushButton::clicked, this, &TCreateDatabaseForm::BtnAnnullerClick);
}

// Remembers the old name and description so that BtnUdfoerClick can tell whether anything changed.
// The description is read from the DATABASE section, and QString() is passed as the value to use
// when no entry exists.
void TCreateDatabaseForm::EditDatabase(const QString& name) {
    m_renameMode = true;
    setCaption(QStringLiteral("Ret database"));
    m_oldName = name;
    m_oldDescription = VakDataModule->ReadIniString(kDatabaseSection, name, QString());
    EditNavn->setText(name);
    EditBeskrivelse->setText(m_oldDescription);
}

void TCreateDatabaseForm::BtnUdfoerClick() {
    const QString name = EditNavn->text();
    // An empty name does nothing and leaves the dialog open without a message.
    if (name.isEmpty())
        return;
    if (!IsValidDatabaseName(name)) {
        vak::ShowMessage(QStringLiteral("Der er benyttet ugyldige tegn i database-navnet!"));
        return;
    }
    const QString description = EditBeskrivelse->text();
    try {
        if (m_renameMode) {
            // The name is compared without regard to case. Renaming "Tur" to "TUR" with an
            // unchanged description therefore makes no call, while the same case change together
            // with a new description does call RenameDatabase.
            if (name.compare(m_oldName, Qt::CaseInsensitive) != 0 || description != m_oldDescription)
                VakDataModule->RenameDatabase(m_oldName, name, description);
        } else {
            // The description is written once the database exists, so that a refused name leaves the
            // description of a database of that name alone.
            VakDataModule->CreateDatabase(name);
            VakDataModule->WriteIniString(kDatabaseSection, name, description);
        }
        // Reached only when the data module calls above returned without throwing. It is also
        // reached when a rename had nothing to change.
        vak::PostMessage(m_refreshTarget, WM_VAK_REFRESH_DATABASES);
    } catch (const std::exception& e) {
        vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
    }
    setModalResult(vak::mrOk);
    close();
}

void TCreateDatabaseForm::BtnAnnullerClick() {
    setModalResult(vak::mrCancel);
    close();
}

// Escape goes through the Annuller button, so it ends the dialog with mrCancel exactly like a
// click. Every other key is passed on to vak::Form.
void TCreateDatabaseForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        BtnAnnuller->click();
        return;
    default:
        vak::Form::keyPressEvent(event);
    }
}
