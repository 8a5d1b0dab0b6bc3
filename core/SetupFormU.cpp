/*
 * Manages the database set-up dialog. The databases are the keys of the DATABASE section in the
 * settings file, and each key's value is its description. Create and rename go through
 * TCreateDatabaseForm; activate and delete go through the data module. The row matching the
 * module's ActiveDatabaseName is drawn bold, while the Activate and Delete buttons follow the name
 * stored under SYSTEM/DATABASE_NAME. A second list shows locality group types with their groups
 * from the database, and the chosen entry's value is saved as SYSTEM/PRIMARY_AREA when the window
 * closes. Changes are announced to the refresh target with WM_VAK_REFRESH_DATABASES.
 */
#include "core/SetupFormU.h"

#include "core/CreateDatabaseFormU.h"
#include "core/MemQuery.h"
#include "core/VakError.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/MemTable.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/ListGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

// These are the row colours for the "all localities" row and for each group-type header. Plain
// group rows get the default QColor through addGroupRow.
const QColor TSetupForm::AllLocalitiesColor = QColor(0xA6, 0xCA, 0xF0);
const QColor TSetupForm::GroupTypeColor = QColor(0xC0, 0xDC, 0xC0);

namespace {

const QString kSystem = QStringLiteral("SYSTEM");
const QString kDatabaseSection = QStringLiteral("DATABASE");
// This item role holds each locality-group row's integer value: -1 for all localities, the type ID
// for a header row, and the group ID for a group row.
constexpr int ValueRole = Qt::UserRole;

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

// Builds a single-column list whose header sections cannot be clicked.
vak::ListGrid* makeList(QWidget* parent, const QString& objectName, const QString& title) {
    auto* list = new vak::ListGrid(parent);
    list->setObjectName(objectName);
    list->setColumns({title});
    list->header()->setSectionsClickable(false);
    list->setStyleSheet(QStringLiteral("QTreeView::item { padding: 2px 3px; }"));
    return list;
}

vak::GradientButton* makeButton(QWidget* parent, const QString& objectName, const QString& caption,
                                const QString& hint = {}) {
    auto* button = new vak::GradientButton(caption, parent);
    button->setObjectName(objectName);
    button->setMinimumWidth(96);
    button->setToolTip(hint);
    return button;
}

QLabel* makeHeading(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

// m_refreshTarget starts as the owner, and setRefreshTarget can replace it later.
TSetupForm::TSetupForm(QWidget* owner) : vak::Form(owner), m_refreshTarget(owner) {
    setObjectName(QStringLiteral("SetupForm"));
    setCaption(QStringLiteral("Database opsætning"));
    setProperty("helpContext", 8001);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LabelDatabaser = makeHeading(this, QStringLiteral("Databaser"));
    GridDatabases = makeList(this, QStringLiteral("GridDatabases"), QStringLiteral("Database"));
    LabelBeskrivelse = new QLabel(QStringLiteral("Beskrivelse"), this);
    MemoBeskrivelse = new QPlainTextEdit(this);
    MemoBeskrivelse->setObjectName(QStringLiteral("MemoBeskrivelse"));
    MemoBeskrivelse->setReadOnly(true);
    MemoBeskrivelse->setToolTip(QStringLiteral("Bemærkninger til den aktive database"));
    MemoBeskrivelse->setFixedHeight(64);
    BtnOpret =
        makeButton(this, QStringLiteral("BtnOpret"), QStringLiteral("Opret"), QStringLiteral("Opret en ny database"));
    BtnOmdoeb = makeButton(this, QStringLiteral("BtnOmdoeb"), QStringLiteral("Omdøb"),
                           QStringLiteral("Omdøb den valgte database"));
    BtnAktiver = makeButton(this, QStringLiteral("BtnAktiver"), QStringLiteral("Aktivér"));
    BtnSlet =
        makeButton(this, QStringLiteral("BtnSlet"), QStringLiteral("Slet"), QStringLiteral("Slet den valgte database"));
    LabelGrupper = makeHeading(this, QStringLiteral("Lokalitetsgruppe i lokalitetsopslaget"));
    GridGroups = makeList(this, QStringLiteral("GridGroups"), QStringLiteral("Navn"));
    PanelButtons = new vak::GradientPanel(this);
    BtnAfslut = makeButton(PanelButtons, QStringLiteral("BtnAfslut"), QStringLiteral("&Afslut"));

    // The four database buttons are stacked in grid column 1, beside the database list.
    auto* databaseButtons = new QVBoxLayout;
    databaseButtons->setSpacing(6);
    for (QWidget* b : {BtnOpret, BtnOmdoeb, BtnAktiver, BtnSlet})
        databaseButtons->addWidget(b);
    databaseButtons->addStretch();

    // Column 0 holds the database list and its description, column 1 the buttons, and column 2 the
    // group list spanning rows 1 to 3. The stretch of 3 to 4 gives the group list the larger share
    // of extra width.
    auto* body = new QGridLayout;
    body->setContentsMargins(14, 12, 14, 12);
    body->setHorizontalSpacing(10);
    body->setVerticalSpacing(6);
    body->addWidget(LabelDatabaser, 0, 0);
    body->addWidget(GridDatabases, 1, 0);
    body->addLayout(databaseButtons, 1, 1);
    body->addWidget(LabelBeskrivelse, 2, 0);
    body->addWidget(MemoBeskrivelse, 3, 0, 1, 2);
    body->addWidget(LabelGrupper, 0, 2);
    body->addWidget(GridGroups, 1, 2, 3, 1);
    body->setColumnStretch(0, 3);
    body->setColumnStretch(2, 4);
    body->setColumnMinimumWidth(1, 100);
    body->setRowStretch(1, 1);

    // The panel holds only the close button, pushed to the right by the stretch.
    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addStretch();
    buttons->addWidget(BtnAfslut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(PanelButtons);
    resize(640, 400);

    // The signals are connected before the lists are filled, so the initial selection made in
    // LoadDatabaseList already runs GridDatabasesSelect and sets the description and button
    // states.
    connect(GridDatabases, &QTreeWidget::currentItemChanged, this, &TSetupForm::GridDatabasesSelect);
    connect(BtnOpret, &QPushButton::clicked, this, &TSetupForm::BtnOpretClick);
    connect(BtnOmdoeb, &QPushButton::clicked, this, &TSetupForm::BtnOmdoebClick);
    connect(BtnAktiver, &QPushButton::clicked, this, &TSetupForm::BtnAktiverClick);
    connect(BtnSlet, &QPushButton::clicked, this, &TSetupForm::BtnSletClick);
    // Afslut only closes the window; the group choice is saved in FormClose.
    connect(BtnAfslut, &QPushButton::clicked, this, &TSetupForm::close);

    LoadDatabaseList();
    LoadLocalityGroups();
}

// The row to select is the requested name, or else SYSTEM/DATABASE_NAME, defaulting to "Data". An
// empty DATABASE section gets a "Data" entry written with the description "Default database", so
// the list never stays empty. Example: keys "Data" and "Test" with DATABASE_NAME=Test give two
// rows with Test selected.
void TSetupForm::LoadDatabaseList(const QString& requested) {
    GridDatabases->clearRows();
    const QString name = requested.isEmpty() ? VakDataModule->ReadIniString(kSystem, QStringLiteral("DATABASE_NAME"),
                                                                            QStringLiteral("Data"))
                                             : requested;
    QStringList names = VakDataModule->GetIniFile().ReadSection(kDatabaseSection);
    const bool none = names.isEmpty();
    if (none) {
        names << QStringLiteral("Data");
        VakDataModule->WriteIniString(kDatabaseSection, QStringLiteral("Data"), QStringLiteral("Default database"));
    }
    QTreeWidgetItem* selected = nullptr;
    for (const QString& database : names) {
        QTreeWidgetItem* item = GridDatabases->topLevelItem(GridDatabases->addRow({database}));
        // When the default entry was just created, that only row is selected regardless of the
        // requested name.
        if (none || database == name)
            selected = item;
    }
    // Bold marking is set before the selection changes.
    markActiveDatabase();
    // setCurrentItem reaches GridDatabasesSelect through the connected signal. When no row matches
    // the name, the method is called directly so the description and buttons still follow the new
    // list.
    if (selected)
        GridDatabases->setCurrentItem(selected);
    else
        GridDatabasesSelect();
    // After the default entry has just been written, Activate and Delete stay off, overriding what
    // GridDatabasesSelect set.
    if (none) {
        BtnAktiver->setEnabled(false);
        BtnSlet->setEnabled(false);
    }
    if (selected)
        GridDatabases->scrollToItem(selected);
}

// The comparison with ActiveDatabaseName is an exact, case-sensitive match of the row text.
void TSetupForm::markActiveDatabase() {
    for (int row = 0; row < GridDatabases->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = GridDatabases->topLevelItem(row);
        QFont font = item->font(0);
        font.setBold(item->text(0) == VakDataModule->ActiveDatabaseName);
        item->setFont(0, font);
    }
}

QString TSetupForm::SelectedDatabase() const {
    const QTreeWidgetItem* item = GridDatabases->currentItem();
    return item ? item->text(0) : QString();
}

// The description is the value stored under the selected name in the DATABASE section. Activate
// and Delete are enabled only for a row that is not the active database in the settings, and only
// while the list has at least two rows. Example: with rows Data and Test and Data active,
// selecting Test enables both; selecting Data, or a one-row list, disables both.
void TSetupForm::GridDatabasesSelect() {
    const QString name = SelectedDatabase();
    MemoBeskrivelse->setPlainText(name.isEmpty() ? QString()
                                                 : VakDataModule->ReadIniString(kDatabaseSection, name, QString()));
    const QString active =
        VakDataModule->ReadIniString(kSystem, QStringLiteral("DATABASE_NAME"), QStringLiteral("Data"));
    const bool other = !name.isEmpty() && name != active && GridDatabases->topLevelItemCount() >= 2;
    BtnAktiver->setEnabled(other);
    BtnSlet->setEnabled(other);
}

// Returns the item so the caller can style it further, as LoadLocalityGroups does to make type
// headers bold.
QTreeWidgetItem* TSetupForm::addGroupRow(const QString& name, int value, const QColor& colour) {
    const int row = GridGroups->addRow({name});
    GridGroups->setRowColors(row, colour);
    QTreeWidgetItem* item = GridGroups->topLevelItem(row);
    item->setData(0, ValueRole, value);
    return item;
}

// The rows come in this order: the fixed "<Alle lokaliteter>" row, then each group type except ID
// 3 in descending ID, each followed by its groups sorted by REFKODE. One parameterised query is
// reused, reopened once per type. A failing query shows a message and keeps the rows added so far,
// and the primary-area selection still runs.
void TSetupForm::LoadLocalityGroups() {
    GridGroups->clearRows();
    addGroupRow(QStringLiteral("<Alle lokaliteter>"), -1, AllLocalitiesColor);
    try {
        std::unique_ptr<TMemQuery> types(VakDataModule->RunMemQuery(
            QStringLiteral("SELECT * FROM LOKGRPTYPE WHERE ID <> 3 ORDER BY ID DESC"), false));
        std::unique_ptr<TMemQuery> groups(VakDataModule->NewMemQuery(nullptr, false));
        groups->SQL().append(QStringLiteral("SELECT * FROM LOKGRP WHERE GRPTYPE = :GRPTYPE ORDER BY REFKODE"));
        vak::MemTable& typeRows = *types->ResultTable();
        for (typeRows.first(); !typeRows.eof(); typeRows.next()) {
            const int type = typeRows.fieldByName(QStringLiteral("ID"))->asInteger();
            QTreeWidgetItem* header =
                addGroupRow(typeRows.fieldByName(QStringLiteral("NAVN"))->asString(), type, GroupTypeColor);
            QFont bold = header->font(0);
            bold.setBold(true);
            header->setFont(0, bold);
            groups->Params().SetInteger(QStringLiteral("GRPTYPE"), type);
            groups->Open();
            vak::MemTable& groupRows = *groups->ResultTable();
            for (groupRows.first(); !groupRows.eof(); groupRows.next())
                addGroupRow(groupRows.fieldByName(QStringLiteral("NAVN"))->asString(),
                            groupRows.fieldByName(QStringLiteral("ID"))->asInteger());
        }
    } catch (const std::exception& e) {
        showError(e);
    }
    // PRIMARY_AREA defaults to "0", and toInt gives 0 for text that is not a number.
    const int primary =
        VakDataModule->ReadIniString(kSystem, QStringLiteral("PRIMARY_AREA"), QStringLiteral("0")).toInt();
    // The first row whose value equals the setting is selected. When none matches, nothing is
    // current, and FormClose then leaves the stored setting unchanged.
    for (int row = 0; row < GridGroups->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = GridGroups->topLevelItem(row);
        if (item->data(0, ValueRole).toInt() == primary) {
            GridGroups->setCurrentItem(item);
            GridGroups->scrollToItem(item);
            break;
        }
    }
}

// Notifies the refresh target that the set of databases or the active database has changed.
void TSetupForm::refreshMainWindow() {
    vak::PostMessage(m_refreshTarget, WM_VAK_REFRESH_DATABASES);
}

// The dialog gets the same refresh target and does its own notifying. Its result is not checked:
// the list is reloaded selecting whatever name is left in EditNavn, and an empty name falls back
// to the active database. Activate is disabled afterwards in every case.
void TSetupForm::BtnOpretClick() {
    TCreateDatabaseForm dialog(this);
    dialog.setRefreshTarget(m_refreshTarget);
    dialog.ShowModal();
    LoadDatabaseList(dialog.EditNavn->text());
    BtnAktiver->setEnabled(false);
}

// EditDatabase preloads the selected name into the dialog. Afterwards the list is reloaded and the
// name left in EditNavn is selected, as in BtnOpretClick.
void TSetupForm::BtnOmdoebClick() {
    const QString name = SelectedDatabase();
    if (name.isEmpty())
        return;
    TCreateDatabaseForm dialog(this);
    dialog.setRefreshTarget(m_refreshTarget);
    dialog.EditDatabase(name);
    dialog.ShowModal();
    LoadDatabaseList(dialog.EditNavn->text());
    BtnAktiver->setEnabled(false);
}

// If activation throws, the message is shown and the bold row, buttons and refresh target stay
// unchanged. Otherwise the selected row is now the active one, so Activate and Delete are
// disabled.
void TSetupForm::BtnAktiverClick() {
    const QString name = SelectedDatabase();
    if (name.isEmpty())
        return;
    try {
        VakDataModule->SelectActiveDatabase(name);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    markActiveDatabase();
    refreshMainWindow();
    BtnAktiver->setEnabled(false);
    BtnSlet->setEnabled(false);
}

// The database is removed only after a Yes to the confirmation. Then its row item is deleted
// straight from the list instead of reloading it, and GridDatabasesSelect updates the description
// and buttons for whichever row becomes current.
void TSetupForm::BtnSletClick() {
    QTreeWidgetItem* item = GridDatabases->currentItem();
    if (!item)
        return;
    const QString name = item->text(0);
    if (vak::MessageDlg(QStringLiteral("Alle data i databasen ") + name +
                            QStringLiteral(" slettes. Handlingen kan ikke fortrydes. Vil du fortsætte?"),
                        vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes ||
        name.isEmpty())
        return;
    try {
        VakDataModule->DeleteDatabase(name);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    delete item;
    GridDatabasesSelect();
    refreshMainWindow();
}

// Focus starts on the database list.
void TSetupForm::FormShow() {
    GridDatabases->setFocus();
}

// An error while closing the two data tables is shown but does not stop the close. The current
// group row's value is saved as PRIMARY_AREA; with no current row, the old setting stays.
void TSetupForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
    try {
        VakDataModule->tblFugleData->close();
        VakDataModule->tblTurData->close();
    } catch (const std::exception& e) {
        showError(e);
    }
    if (const QTreeWidgetItem* group = GridGroups->currentItem())
        VakDataModule->WriteIniString(kSystem, QStringLiteral("PRIMARY_AREA"),
                                      QString::number(group->data(0, ValueRole).toInt()));
}
