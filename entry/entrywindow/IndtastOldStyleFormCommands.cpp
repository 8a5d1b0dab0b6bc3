// The flat entry window's keys and commands: lookups, ditto, species-number padding, defaults, the
// required flag, the entry set-up, notes and the transfer.
#include "entry/entrywindow/IndtastOldStyleFormU.h"

#include "core/GridUtilsU.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/FocusKeeper.h"
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/EntryLookupRule.h"
#include "entry/entrywindow/EntryRowCommands.h"
#include "entry/entrywindow/IndtastSetupFormU.h"
#include "entry/entrywindow/SpeciesNumberPadding.h"
#include "entry/lookup/OpenLookupForm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>

#include <memory>

namespace {

// Compares without case, so a field named "noter" matches too.
bool isNotes(const vak::Field& field) {
    return field.fieldName().compare(QStringLiteral("NOTER"), Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- keys

bool TIndtastOldStyleForm::GridKeyDown(QKeyEvent& event) {
    // Only Ctrl, Alt and Shift are kept, so keypad or Meta flags do not matter. Each test is an
    // exact combination: Ctrl+Shift+D matches none of them and is not ditto.
    const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const bool plain = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlAlt = mods == (Qt::ControlModifier | Qt::AltModifier);
    // A command that runs always consumes the key.
    auto run = [](auto&& command) {
        command();
        return true;
    };
    switch (event.key()) {
    case Qt::Key_F12:
        if (plain)
            return run([this] { ActOpslagExecute(); });
        break;
    // Ctrl+F9 starts the transfer; F9 alone opens the set-up.
    case Qt::Key_F9:
        if (ctrl)
            return run([this] { mnuOverfoerClick(); });
        if (plain)
            return run([this] { mnuOpsaetningClick(); });
        break;
    case Qt::Key_D:
        if (ctrl)
            return run([this] { ActDittoExecute(); });
        break;
    // Ctrl+Alt+S makes the current value the default; Ctrl+S asks for a new default.
    case Qt::Key_S:
        if (ctrlAlt)
            return run([this] { mnuAktuelStandardClick(); });
        if (ctrl)
            return run([this] { mnuNyStandardClick(); });
        break;
    case Qt::Key_A:
        if (ctrl)
            return run([this] { mnuAutoStopClick(true); });
        break;
    case Qt::Key_T:
        if (ctrl)
            return true; // the TabStop item does nothing
        break;
    default:
        break;
    }

    // A refused value keeps the cell (its message is shown once).
    if (!m_padding->keyPressed(event))
        return true;
    // Tab without Ctrl or Alt is passed to HandleGridKey with a status callback; every other key
    // is left to the grid.
    if (event.key() == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        int key = event.key();
        return HandleGridKey(GridDataEntry, key, event.modifiers(), true,
                             [this](const QString& text) { ShowStatusMessage(text); });
    }
    return false;
}

void TIndtastOldStyleForm::GridDblClick() {
    const vak::Field* field = GridDataEntry->selectedField();
    if (!field)
        return;
    // A double-click on the notes column opens the notes editor; on any other column it opens the
    // lookup.
    if (isNotes(*field))
        OpenNotes();
    else
        ActOpslagExecute();
}

void TIndtastOldStyleForm::PopupMenu1Popup(const QPoint& position) {
    // The grid takes focus first, and the check mark is synced to the selected field's required
    // flag. Position is in viewport coordinates, so it is mapped from the viewport.
    GridDataEntry->setFocus();
    const vak::Field* field = GridDataEntry->selectedField();
    mnuAutoStop->setChecked(field && field->required());
    PopupMenu1->popup(GridDataEntry->viewport()->mapToGlobal(position));
}

// ---------------------------------------------------------------- lookups

void TIndtastOldStyleForm::ActOpslagExecute() {
    vak::Field* selected = GridDataEntry->selectedField();
    // Typed cell text is written first; a refused value or no selection ends the command.
    if (!selected || !GridDataEntry->commitEditor())
        return;
    const QString name = selected->fieldName().toUpper();
    // The rule is chosen from the upper-cased field name, so case in the field name does not
    // matter.
    const vak::EntryLookupRule rule = vak::EntryLookupRule::forField(name, false);
    if (rule.kind == vak::EntryLookupRule::Date) {
        OpenDateDialog();
        return;
    }
    // Methods have no lookup here.
    if (rule.kind != vak::EntryLookupRule::Table || name == QStringLiteral("METODENAVN"))
        return;
    // The rule's target field can differ from the selected one. The row is put into edit before
    // the lookup opens so a picked value can be written, and FocusKeeper spans the modal lookup.
    vak::DataSet* entry = GridDataEntry->dataSet();
    vak::Field* target = entry->findField(rule.targetField);
    if (!target || !Attempt([entry] { entry->edit(); }))
        return;
    vak::FocusKeeper focus;
    OpenLookupForm(vak::LookupTarget(target), rule.tableName, rule.keyField);
}

void TIndtastOldStyleForm::OpenDateDialog() {
    vak::FocusKeeper focus;
    auto dialog = std::make_unique<TVakDateDialog>(this);
    // Only OK writes DATO; the dialog is freed when the method returns on either path.
    if (dialog->ShowModal() != vak::mrOk)
        return;
    const QDate date = dialog->SelectedDate();
    vak::DataSet* entry = GridDataEntry->dataSet();
    Attempt([entry, date] {
        entry->edit();
        entry->fieldByName(QStringLiteral("DATO"))->setAsDate(date);
    });
}

// ---------------------------------------------------------------- ditto and notes

void TIndtastOldStyleForm::ActDittoExecute() {
    vak::Field* field = GridDataEntry->selectedField();
    if (!field)
        return;
    // Uncommitted cell text is dropped before copying, so the copied value is not overwritten by
    // it.
    GridDataEntry->cancelEditor();
    Attempt([field] { vak::EntryRowCommands::dittoField(*VakDataModule, *field); });
}

void TIndtastOldStyleForm::OpenNotes() {
    vak::DataSet* entry = GridDataEntry->dataSet();
    // Typed cell text is committed before the notes of the current row are read.
    if (!entry || !entry->isActive() || !GridDataEntry->commitEditor())
        return;
    vak::Field* notes = entry->findField(QStringLiteral("NOTER"));
    if (!notes)
        return;
    QString after;
    // When the editor is cancelled, the row stays as it was.
    if (!TMemoForm::EditText(this, notes->asString(), after))
        return;
    Attempt([entry, notes, after] {
        entry->edit();
        notes->setAsString(after);
    });
}

// ---------------------------------------------------------------- defaults, required flag, set-up

void TIndtastOldStyleForm::mnuNyStandardClick() {
    vak::Field* field = GridDataEntry->selectedField();
    if (!field || !GridDataEntry->commitEditor())
        return;
    QString value = field->text();
    if (!vak::Prompts::instance().inputQuery(QStringLiteral("Default Værdi"),
                                             QStringLiteral("Indtast ny standard værdi"), value))
        return;
    // The confirmed text becomes the default expression, even when it is empty. The current row
    // changes only when the value is not empty and differs from the field's text.
    field->setDefaultExpression(value);
    if (value.isEmpty() || value == field->text())
        return;
    vak::DataSet* entry = field->dataSet();
    Attempt([entry, field, value] {
        entry->edit();
        field->setText(value);
    });
}

void TIndtastOldStyleForm::mnuAktuelStandardClick() {
    vak::Field* field = GridDataEntry->selectedField();
    if (!field || !GridDataEntry->commitEditor())
        return;
    // Shows the message that makeValueDefault returns for the selected field.
    vak::ShowMessage(vak::EntryRowCommands::makeValueDefault(*field));
}

void TIndtastOldStyleForm::mnuAutoStopClick(bool fromKey) {
    vak::Field* field = GridDataEntry->selectedField();
    if (!field)
        return;
    // The key toggles the selected field's flag; the menu item shows it when the menu opens.
    if (fromKey)
        mnuAutoStop->setChecked(!field->required());
    field->setRequired(mnuAutoStop->isChecked());
    GridDataEntry->refreshTitles();
}

void TIndtastOldStyleForm::mnuOpsaetningClick() {
    if (!GridDataEntry->commitEditor())
        return;
    const vak::Field* selected = GridDataEntry->selectedField();
    {
        vak::FocusKeeper focus;
        auto setup = std::make_unique<TIndtastSetupForm>(this);
        setup->LoadFieldList(VakDataModule->tblDataEntry, selected ? selected->fieldName() : QString());
        setup->ShowModal();
    }
    SyncToggleButtons();
}

// ---------------------------------------------------------------- transfer

void TIndtastOldStyleForm::mnuOverfoerClick() {
    if (!GridDataEntry->commitEditor())
        return;
    if (vak::MessageDlg(
            QStringLiteral("Alle data overføres til standard formatet, og fjernes fra dette vindue. Fortsæt?"),
            vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes)
        return;
    // The window closes only when Transfer reports success; otherwise it stays open with its data.
    if (Transfer())
        Close();
}
