#pragma once
// The flat entry window: one grid over the active database's one-line entry table, in which every
// row holds an observation together with its trip's date, times, locality and observer. A row of
// toggle buttons shows and hides columns; lookups, ditto and per-field defaults speed the typing;
// the transfer turns all rows into ordinary trips and observations.
#include "platform/ui/Form.h"

#include <QList>

#include <functional>

class QAction;
class QKeyEvent;
class QMenu;
class QTimer;
class QToolButton;

namespace vak {
class DataSet;
class DBGrid;
class Field;
class SpeciesNumberPadding;
class WrappingToolBar;
} // namespace vak

class TIndtastOldStyleForm : public vak::Form {
    Q_OBJECT
public:
    explicit TIndtastOldStyleForm(QWidget* owner = nullptr);
    ~TIndtastOldStyleForm() override;

    // Shows the text in the main window's status item; the timer empties it a second later.
    void ShowStatusMessage(const QString& text);

    // --- commands
    void ActOpslagExecute();             // F12: lookup for the selected field
    void ActDittoExecute();              // Ctrl+D
    void mnuOverfoerClick();             // Ctrl+F9: transfer all rows
    void mnuOpsaetningClick();           // F9: entry set-up
    void mnuAktuelStandardClick();       // Ctrl+Alt+S: current value as default
    void mnuNyStandardClick();           // Ctrl+S: new default
    void mnuAutoStopClick(bool fromKey); // Ctrl+A: required flag of the selected field
    void OpenNotes();

    // The toggle button of a field; null for a field without one.
    QToolButton* ToggleButton(const QString& fieldName) const;

    // --- components
    vak::WrappingToolBar* ToolBar1;
    QList<QToolButton*> ToggleButtons; // in field order
    vak::DBGrid* GridDataEntry;
    QMenu* PopupMenu1;
    QAction* mnuOverfoer;
    QAction* mnuOpsaetning;
    QAction* mnuAktuelStandard;
    QAction* mnuNyStandard;
    QAction* mnuAutoStop;
    QAction* mnuTabStop;
    QTimer* StatusTimer;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    void CreateControls();
    void CreatePopupMenu();
    void OpenDataEntry();
    void CreateToggleButtons();
    void SyncToggleButtons();
    void SaveSetup();

    bool GridKeyDown(QKeyEvent& event);
    void GridDblClick();
    void PopupMenu1Popup(const QPoint& position);
    void ColumnResized(int column, int newSize);
    void OpenDateDialog();

    // Runs a command; an error is shown, a silent abort ends it quietly. False when it failed.
    bool Attempt(const std::function<void()>& action);
    // Runs the transfer; false (after showing the error) when it failed.
    bool Transfer();

    vak::SpeciesNumberPadding* m_padding = nullptr;
};
