// The entry window's commands: lookups, search, notes, delete, undo, ditto, the field set-up
// commands and upload again.
#include "entry/entrywindow/IndtastFormMDU.h"

#include "core/datamodule/DataModuleU.h"
#include "entry/FocusKeeper.h"
#include "entry/dialogs/MemoFormU.h"
#include "entry/dialogs/VakDateDialogU.h"
#include "entry/entrywindow/EntryLookupRule.h"
#include "entry/entrywindow/EntryRowCommands.h"
#include "entry/entrywindow/IndtastSetupFormU.h"
#include "entry/lookup/LookupTarget.h"
#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DataAware.h"
#include "platform/ui/Prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <memory>

namespace {

// Anything that is neither the trip grid nor the breeding grid, a null grid included, is treated
// as the observation grid.
vak::EntryRowCommands::Grid gridKind(const TIndtastFormMD& form, const vak::DBGrid* grid) {
    if (grid == form.GridTurData)
        return vak::EntryRowCommands::Grid::Trips;
    if (grid == form.GridYngleData)
        return vak::EntryRowCommands::Grid::Breeding;
    return vak::EntryRowCommands::Grid::Observations;
}

} // namespace

// ---------------------------------------------------------------- lookups

int TIndtastFormMD::OpenLookup(vak::Field* target, const QString& keyFieldName, const QString& initialText,
                               const QString& focusFieldName, const QString& tableName) {
    // Returns 1 when the lookup picked a row and 2 otherwise, a null target included;
    // TypeAheadLookup only acts on 1.
    if (!target)
        return 2;
    vak::FocusKeeper focus;
    vak::LookupResult result;
    // The locality key gets its own lookup form. Every other key uses the general form, which may
    // also be given SQL.
    if (keyFieldName == QStringLiteral("LOKNR")) {
        auto* form = new TLookupLokForm(this);
        form->Target = vak::LookupTarget(target);
        form->KeyFieldName = keyFieldName;
        form->LookupTableName = tableName;
        form->FocusFieldName = focusFieldName;
        result = form->ShowLookup(true, initialText);
    } else {
        QString sql;
        // For the ADF field, the SQL for behaviour codes depends on whether the target belongs to
        // the breeding table.
        if (target->fieldName().compare(QStringLiteral("ADF"), Qt::CaseInsensitive) == 0)
            sql = vak::EntryLookupRule::behaviourCodeSql(target->dataSet() == VakDataModule->tblYngleData);
        auto* form = new TLookupForm(this);
        form->Target = vak::LookupTarget(target);
        form->KeyFieldName = keyFieldName;
        form->LookupTableName = tableName;
        form->FocusFieldName = focusFieldName;
        result = form->ShowLookup(true, initialText, sql);
    }
    return result.Picked ? 1 : 2;
}

// The rule comes from the field name and whether the field's table is the breeding table. A None
// rule, or editors that won't commit, ends the command before anything opens.
void TIndtastFormMD::ActLookupExecute() {
    vak::Field* focused = FocusedField();
    if (!focused || !focused->dataSet())
        return;
    const vak::EntryLookupRule rule =
        vak::EntryLookupRule::forField(focused->fieldName(), focused->dataSet() == VakDataModule->tblYngleData);
    if (rule.kind == vak::EntryLookupRule::None || !CommitEditors())
        return;
    // A date rule always writes the trip table's DATO, whichever table holds the focused field.
    if (rule.kind == vak::EntryLookupRule::Date) {
        OpenDateDialog(VakDataModule->tblTurData);
        return;
    }
    vak::DataSet* table = focused->dataSet();
    vak::Field* target = table->findField(rule.targetField);
    // The table is put into edit before the lookup opens, so a pick can write the target field. A
    // missing target or a failed edit skips the lookup.
    if (!target || !Attempt([table] { table->edit(); }))
        return;
    OpenLookup(target, rule.keyField, QString(), rule.focusField, rule.tableName);
}

void TIndtastFormMD::OpenDateDialog(vak::DataSet* trips) {
    vak::FocusKeeper focus;
    // The dialog is owned here and freed on return; only mrOk writes the chosen date.
    auto dialog = std::make_unique<TVakDateDialog>(this);
    if (dialog->ShowModal() != vak::mrOk)
        return;
    const QDate date = dialog->SelectedDate();
    Attempt([trips, date] {
        trips->edit();
        trips->fieldByName(QStringLiteral("DATO"))->setAsDate(date);
    });
}

// ---------------------------------------------------------------- search

void TIndtastFormMD::ActSearchExecute() {
    vak::Field* field = FocusedField();
    // Lookup fields cannot be searched. The prompt starts with the field's current text, and
    // cancelling it stops the search.
    if (!field || field->kind() == vak::FieldKind::Lookup || !CommitEditors())
        return;
    QString text = field->text();
    if (!vak::Prompts::instance().inputQuery(QGuiApplication::applicationDisplayName(),
                                             QStringLiteral("Indtast søgeværdi:"), text))
        return;
    // searchNext takes no arguments, so m_search keeps the field and text given here for F3 to
    // continue.
    Attempt([this, field, text] { m_search.search(*field, text); });
}

void TIndtastFormMD::ActSearchNextExecute() {
    if (CommitEditors())
        Attempt([this] { m_search.searchNext(); });
}

// ---------------------------------------------------------------- notes

void TIndtastFormMD::ActNotesExecute() {
    OpenNotes(CurrentTable());
}

// Needs an active table that has a NOTER field. The memo dialog works on a copy, and the row is
// edited and written only when EditText returns true.
void TIndtastFormMD::OpenNotes(vak::DataSet* table) {
    if (!table || !table->isActive() || !CommitEditors())
        return;
    vak::Field* notes = table->findField(QStringLiteral("NOTER"));
    if (!notes)
        return;
    QString after;
    if (!TMemoForm::EditText(this, notes->asString(), after))
        return;
    Attempt([table, notes, after] {
        table->edit();
        notes->setAsString(after);
    });
}

// ---------------------------------------------------------------- moving between the grids

void TIndtastFormMD::ActSwitchGridExecute() {
    // From the trip grid F7 goes to the observations; from anywhere else, the breeding grid
    // included, it goes to the trips.
    if (FocusedGrid() == GridTurData)
        ShowObservations();
    else
        ShowTrips();
}

void TIndtastFormMD::ActSetupExecute() {
    vak::DataSet* table = CurrentTable();
    if (!table || !CommitEditors())
        return;
    // Unless the trip grid has focus, the preselected field name is taken from the observation
    // grid, even when the current table is another one.
    const vak::DBGrid* grid = FocusedGrid() == GridTurData ? GridTurData : GridFugleData;
    const vak::Field* selected = grid->selectedField();
    vak::FocusKeeper focus;
    auto setup = std::make_unique<TIndtastSetupForm>(this);
    setup->LoadFieldList(table, selected ? selected->fieldName() : QString());
    setup->ShowModal();
}

// ---------------------------------------------------------------- delete and undo

void TIndtastFormMD::ActDeleteExecute() {
    vak::DataSet* table = CurrentTable();
    if (!table || !table->isActive())
        return;
    // The grid's pending cell text is dropped before the delete, so it is not posted into the row
    // being removed.
    if (vak::DBGrid* grid = GridOf(table))
        grid->cancelEditor();
    // Only an observation asks for confirmation; a trip or breeding row is deleted without a
    // question.
    if (table == VakDataModule->tblFugleData &&
        vak::MessageDlg(QStringLiteral("Slet denne observation"), vak::DialogType::Confirmation, vak::mbYesNo) !=
            vak::mrYes)
        return;
    Attempt([table] {
        table->edit();
        table->deleteRecord();
    });
}

void TIndtastFormMD::ActUndoFieldExecute() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // In a grid, the editor's own text is undone first. When the row is in edit and a data field
    // is selected, the field gets its old value back, and then the editor is closed.
    if (vak::DBGrid* grid = GridOf(focus)) {
        if (QLineEdit* editor = grid->cellEditor())
            editor->undo();
        vak::DataSet* table = grid->dataSet();
        vak::Field* field = grid->selectedField();
        if (table && table->isActive() && table->isEditing() && field && field->isDataField()) {
            const QVariant old = field->oldValue();
            // Nothing to check in a value the row had; an empty one of a new row is not checked.
            Attempt([field, old] { old.isNull() ? field->setValueNoValidate(old) : field->setValue(old); });
        }
        grid->cancelEditor();
        return;
    }
    // Outside a grid, a data-aware control around the focus is reset first; a plain line or text
    // editor with the focus only undoes its own typing.
    QWidget* control = vak::dataAwareControl(focus);
    if (auto* e = qobject_cast<vak::DBEdit*>(control))
        e->reset();
    else if (auto* c = qobject_cast<vak::DBComboBox*>(control))
        c->reset();
    else if (auto* m = qobject_cast<vak::DBMemo*>(control))
        m->reset();
    else if (auto* line = qobject_cast<QLineEdit*>(focus))
        line->undo();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(focus))
        text->undo();
}

// Editors in all three grids are cancelled before the table's cancel, so no cell text is posted
// back while the row's changes are dropped.
void TIndtastFormMD::ActUndoRecordExecute() {
    vak::DataSet* table = CurrentTable();
    if (!table || !table->isActive() || !table->isEditing())
        return;
    if (vak::MessageDlg(QStringLiteral("Fortryd ændringer i aktuelle record?"), vak::DialogType::Confirmation,
                        vak::mbYesNo) != vak::mrYes)
        return;
    for (vak::DBGrid* grid : {GridTurData, GridFugleData, GridYngleData})
        grid->cancelEditor();
    Attempt([table] { table->cancel(); });
}

// ---------------------------------------------------------------- copy and ditto

void TIndtastFormMD::ActCopyExecute() {
    // A combo box copies its current text, and a grid copies the selected field's display text
    // rather than its raw value.
    QWidget* focus = QApplication::focusWidget();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        line->copy();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        text->copy();
    } else if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        QGuiApplication::clipboard()->setText(combo->currentText());
    } else if (vak::DBGrid* grid = GridOf(focus)) {
        if (const vak::Field* field = grid->selectedField())
            QGuiApplication::clipboard()->setText(field->displayText());
    }
}

void TIndtastFormMD::ActDittoExecute() {
    vak::DBGrid* grid = FocusedGrid();
    vak::Field* field = grid ? grid->selectedField() : nullptr;
    if (!field)
        return;
    // Half-typed cell text is dropped so it cannot overwrite the value dittoField writes.
    grid->cancelEditor();
    Attempt([field] { vak::EntryRowCommands::dittoField(*VakDataModule, *field); });
}

void TIndtastFormMD::ActDittoRecordExecute() {
    vak::DBGrid* grid = FocusedGrid();
    if (!grid || !grid->dataSet() || !grid->dataSet()->isActive())
        return;
    grid->cancelEditor();
    // The grid kind tells dittoRow which of the three tables' rules apply to the copied row.
    const auto kind = gridKind(*this, grid);
    vak::DataSet* table = grid->dataSet();
    Attempt([table, kind] { vak::EntryRowCommands::dittoRow(*VakDataModule, *table, kind); });
}

// ---------------------------------------------------------------- field set-up

void TIndtastFormMD::ActSetDefaultExecute() {
    vak::Field* field = FocusedField();
    if (!field || !CommitEditors())
        return;
    // makeValueDefault returns the text of its outcome, and that text is shown as the message.
    vak::ShowMessage(vak::EntryRowCommands::makeValueDefault(*field));
}

void TIndtastFormMD::mnuMaskeClick() {
    vak::DBGrid* grid = FocusedGrid();
    vak::Field* field = grid ? grid->selectedField() : nullptr;
    if (!field)
        return;
    // The edit mask on the field changes only when the prompt is accepted.
    QString mask = field->editMask();
    if (vak::Prompts::instance().inputQuery(QGuiApplication::applicationDisplayName(), QStringLiteral("Definer maske"),
                                            mask))
        field->setEditMask(mask);
}

void TIndtastFormMD::mnuStandardClick() {
    vak::DBGrid* grid = FocusedGrid();
    vak::Field* field = grid ? grid->selectedField() : nullptr;
    // The cell editor is committed first, so the comparison below sees the field's current text.
    if (!field || !grid->commitEditor())
        return;
    QString value = field->defaultExpression();
    if (!vak::Prompts::instance().inputQuery(QStringLiteral("Default Værdi"),
                                             QStringLiteral("Indtast ny standard værdi"), value))
        return;
    // The new default is kept even when empty. It is also written into the current row when it is
    // non-empty, differs from the field's text and the field is a data field.
    field->setDefaultExpression(value);
    if (value.isEmpty() || value == field->text() || !field->isDataField())
        return;
    vak::DataSet* table = field->dataSet();
    Attempt([table, field, value] {
        table->edit();
        field->setText(value);
    });
}

void TIndtastFormMD::mnuObligatoriskClick() {
    vak::DBGrid* grid = FocusedGrid();
    vak::Field* field = grid ? grid->selectedField() : nullptr;
    if (!field)
        return;
    // The key toggles as the menu item does; the item shows the field's flag when the menu opens.
    if (sender() != mnuObligatorisk)
        mnuObligatorisk->setChecked(!field->required());
    // The required flag always follows the menu item's checked state, and the grid's titles are
    // then refreshed.
    field->setRequired(mnuObligatorisk->isChecked());
    grid->refreshTitles();
}

void TIndtastFormMD::ActShowControlTypeExecute() {
    const QWidget* focus = QApplication::focusWidget();
    // With no focused widget, an empty message is shown.
    vak::ShowMessage(focus ? QString::fromLatin1(focus->metaObject()->className()) : QString());
}

// ---------------------------------------------------------------- upload again

void TIndtastFormMD::mnuUploadIgenClick() {
    vak::DataSet* observations = VakDataModule->tblFugleData;
    // Applies only while the observation table is current and the observation grid's editor
    // commits.
    if (CurrentTable() != observations || !GridFugleData->commitEditor())
        return;
    Attempt([observations] { vak::EntryRowCommands::toggleUploadAgain(*observations); });
}
