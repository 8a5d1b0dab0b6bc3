// The entry window's keys: the window's own commands, Tab in the grids, type-ahead into the
// lookups and the padding of species numbers when a column is left.
#include "entry/entrywindow/IndtastFormMDU.h"

#include "core/GridUtilsU.h"
#include "core/datamodule/DataModuleU.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "entry/entrywindow/EntryRowCommands.h"
#include "entry/entrywindow/SpeciesNumberPadding.h"
#include "platform/db/DataSet.h"
#include "platform/ui/DBGrid.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTabWidget>

namespace {

// The letters that open a lookup when typed in a lookup column (w and W do not).
const QString TypeAheadLetters = QStringLiteral("abcdefghijklmnopqrstuvxyzæøåABCDEFGHIJKLMNOPQRSTUVXYZÆØÅ");

// Only Ctrl, Alt and Shift are kept, so other modifier bits, such as the keypad flag, do not stop
// a key from matching.
Qt::KeyboardModifiers commandModifiers(const QKeyEvent& event) {
    return event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
}

} // namespace

// Returns true when a command took the key. Modifiers must match exactly, so Ctrl+Shift+F does not
// search. Ctrl+Alt+S sets a default anywhere, while Ctrl+S, Ctrl+M and Ctrl+O act only with a grid
// focused.
bool TIndtastFormMD::FormKeyDown(QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = commandModifiers(event);
    const bool plain = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool alt = mods == Qt::AltModifier;
    const bool ctrlAlt = mods == (Qt::ControlModifier | Qt::AltModifier);
    const bool inGrid = FocusedGrid() != nullptr;

    // Runs the command and reports the key as used, so each case is one return.
    auto run = [](auto&& command) {
        command();
        return true;
    };
    switch (event.key()) {
    case Qt::Key_F12:
        if (plain || ctrl)
            return run([this] { ActLookupExecute(); });
        break;
    case Qt::Key_F:
        if (ctrl)
            return run([this] { ActSearchExecute(); });
        break;
    case Qt::Key_F3:
        if (plain)
            return run([this] { ActSearchNextExecute(); });
        break;
    case Qt::Key_F4:
        if (plain)
            return run([this] { ActNotesExecute(); });
        break;
    case Qt::Key_F7:
        if (plain)
            return run([this] { ActSwitchGridExecute(); });
        break;
    case Qt::Key_F9:
        if (plain)
            return run([this] { ActSetupExecute(); });
        break;
    case Qt::Key_Delete:
        if (ctrl)
            return run([this] { ActDeleteExecute(); });
        break;
    case Qt::Key_Escape:
        if (plain)
            return run([this] { ActUndoFieldExecute(); });
        break;
    case Qt::Key_Backspace:
        if (alt)
            return run([this] { ActUndoRecordExecute(); });
        break;
    case Qt::Key_C:
        if (ctrl)
            return run([this] { ActCopyExecute(); });
        break;
    case Qt::Key_D:
        if (ctrl)
            return run([this] { ActDittoExecute(); });
        if (ctrlAlt)
            return run([this] { ActDittoRecordExecute(); });
        break;
    case Qt::Key_S:
        if (ctrlAlt)
            return run([this] { ActSetDefaultExecute(); });
        if (ctrl && inGrid)
            return run([this] { mnuStandardClick(); });
        break;
    case Qt::Key_M:
        if (ctrl && inGrid)
            return run([this] { mnuMaskeClick(); });
        break;
    case Qt::Key_O:
        if (ctrl && inGrid)
            return run([this] { mnuObligatoriskClick(); });
        if (alt)
            return run([this] { PageControlBottom->setCurrentWidget(TabObservationer); });
        break;
    case Qt::Key_Y:
        if (alt)
            return run([this] { PageControlBottom->setCurrentWidget(TabYnglepar); });
        break;
    case Qt::Key_H:
        if (ctrlAlt)
            return run([this] { ActShowControlTypeExecute(); });
        break;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
        if (plain) {
            // The next or previous observation, wherever the focus is; the key goes on to the control.
            vak::DataSet* observations = GridFugleData->dataSet();
            const bool down = event.key() == Qt::Key_PageDown;
            if (observations->isActive() && GridFugleData->commitEditor())
                Attempt([observations, down] { down ? observations->next() : observations->prior(); });
        }
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------- grid keys

bool TIndtastFormMD::GridKeyDown(vak::DBGrid* grid, QKeyEvent& event) {
    // A refused value keeps the cell (its message is shown once).
    if (!m_padding.value(grid)->keyPressed(event))
        return true;

    // A Tab with Ctrl, Alt or Shift is not handled here and falls through to the type-ahead test.
    if (event.key() == Qt::Key_Tab &&
        !(event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
        if (grid == GridTurData) {
            // The trip's last column goes on to its observations instead of a new trip; a last tab
            // stop elsewhere appends a trip as in the other grids.
            if (grid->selectedIndex() == grid->dataColumnCount() - 1) {
                ShowObservations();
                return true;
            }
        }
        int key = event.key();
        // Any other Tab is left to HandleGridKey, whose messages go to the status bar.
        return HandleGridKey(grid, key, event.modifiers(), true,
                             [this](const QString& text) { ShowStatusMessage(text); });
    }

    const QString text = event.text();
    // Only a single letter from the list, typed without Ctrl or Alt, opens a lookup; Shift is
    // allowed, so capitals work too.
    if (!(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && text.size() == 1 &&
        TypeAheadLetters.contains(text))
        return TypeAheadLookup(grid, text);
    return false;
}

// LOKNAVN in the trip grid opens the locality lookup keyed by LOKNR, and ARTNAVN in the other
// grids opens the species lookup keyed by ARTNR. The typed letter is the lookup's initial text.
// Any other column leaves result at 0.
bool TIndtastFormMD::TypeAheadLookup(vak::DBGrid* grid, const QString& letter) {
    const vak::Field* selected = grid->selectedField();
    if (!selected)
        return false;
    const QString name = selected->fieldName().toUpper();
    vak::DataSet* table = grid->dataSet();
    int result = 0;
    if (grid == GridTurData && name == QStringLiteral("LOKNAVN"))
        result = OpenLookup(table->findField(QStringLiteral("LOKNR")), QStringLiteral("LOKNR"), letter,
                            QStringLiteral("LOKNAVN"), QStringLiteral("LOKALITETDATA"));
    else if (grid != GridTurData && name == QStringLiteral("ARTNAVN"))
        result = OpenLookup(table->findField(QStringLiteral("ARTNR")), QStringLiteral("ARTNR"), letter,
                            QStringLiteral("ARTNAVN"), QStringLiteral("ARTDATA"));
    // Without a pick the key is not used and goes on to the grid. After a pick the selection moves
    // one column right, e.g. from column 4 to 5.
    if (result != 1)
        return false;
    grid->setSelectedIndex(grid->selectedIndex() + 1);
    return true;
}

void TIndtastFormMD::GridDoubleClick(vak::DBGrid* grid) {
    const vak::Field* field = grid->selectedField();
    if (!field)
        return;
    // A double-click on NOTER opens the notes of that grid's table; on any other column it runs
    // the lookup command.
    if (field->fieldName().compare(QStringLiteral("NOTER"), Qt::CaseInsensitive) == 0)
        OpenNotes(grid->dataSet());
    else
        ActLookupExecute();
}

void TIndtastFormMD::PopupGridShow(vak::DBGrid* grid, const QPoint& position) {
    // The grid takes the focus before the menu's items are set from its selected field.
    grid->setFocus();
    const vak::Field* field = grid->selectedField();
    mnuObligatorisk->setChecked(field && field->required());
    const TVakDataModule& dm = *VakDataModule;
    vak::DataSet* current = CurrentTable();
    // Upload again follows uploadAgainAllowed for observations and is off for trips; for any other
    // table its state is left as it was.
    if (current == dm.tblFugleData)
        mnuUploadIgen->setEnabled(vak::EntryRowCommands::uploadAgainAllowed(*current));
    else if (current == dm.tblTurData)
        mnuUploadIgen->setEnabled(false);
    // The click position is in viewport coordinates and is mapped to the screen for the popup.
    PopupGrid->popup(grid->viewport()->mapToGlobal(position));
}
