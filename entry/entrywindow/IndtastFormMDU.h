#pragma once
// The master-detail entry window: the active database's trips in the upper grid and, for the current
// trip, its observations and breeding records in the lower pages. All editing goes into the data
// module's shared tables, whose field checks, save rules and entry set-up do the validation; the
// window adds the keyboard flow, type-ahead into the lookups, copying from the previous row, search,
// notes, the sort order, the trip filter, upload-state icons and the upload-again flag.
#include "entry/entrywindow/EntrySearch.h"
#include "platform/ui/frmVAK.h"

#include <QHash>
#include <QPointer>

#include <functional>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QSplitter;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vak {
class DataSet;
class DataSetNavigator;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class SpeciesNumberPadding;
class Field;
class GradientButton;
class GradientPanel;
} // namespace vak

class TIndtastFormMD : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TIndtastFormMD(QWidget* owner = nullptr);
    ~TIndtastFormMD() override;

    // Prepares the window after creation: the tables opened afresh, titles, widths, the sort list.
    Q_INVOKABLE void SetupEntry();
    // Moves the trip grid to the trip with the id; true when found.
    Q_INVOKABLE bool LocateTrip(int tripId);
    // Opens the locality dialog (key "LOKNR") or the general lookup, modal, with the initial text
    // typed ahead; 1 when a row was picked, 2 otherwise.
    int OpenLookup(vak::Field* target, const QString& keyFieldName, const QString& initialText,
                   const QString& focusFieldName, const QString& tableName);
    // Shows the text in the main window's status item for three seconds.
    void ShowStatusMessage(const QString& text);

    // Where status texts go: the main window's status item unless a handler is set.
    using StatusTextHandler = std::function<void(const QString& text)>;
    static void SetStatusTextHandler(StatusTextHandler handler);
    // Opens the trip filter window (an open one comes to the front): through the main window unless a
    // handler is set.
    using ShowFilterHandler = std::function<void()>;
    static void SetShowFilterHandler(ShowFilterHandler handler);

    // The table the commands act on: the navigator's.
    vak::DataSet* CurrentTable() const;
    // The grid that has the focus, if any.
    vak::DBGrid* FocusedGrid() const;
    // The field of the focused grid's selected column or of the focused data-aware control.
    vak::Field* FocusedField() const;

    // --- commands
    void ActLookupExecute();          // F12, Ctrl+F12
    void ActSearchExecute();          // Ctrl+F
    void ActSearchNextExecute();      // F3
    void ActNotesExecute();           // F4
    void ActSwitchGridExecute();      // F7
    void ActSetupExecute();           // F9
    void ActDeleteExecute();          // Ctrl+Del
    void ActUndoFieldExecute();       // Esc
    void ActUndoRecordExecute();      // Alt+Backspace
    void ActCopyExecute();            // Ctrl+C
    void ActDittoExecute();           // Ctrl+D
    void ActDittoRecordExecute();     // Ctrl+Alt+D
    void ActSetDefaultExecute();      // Ctrl+Alt+S
    void ActShowControlTypeExecute(); // Ctrl+Alt+H
    void mnuMaskeClick();             // Ctrl+M
    void mnuStandardClick();          // Ctrl+S
    void mnuObligatoriskClick();      // Ctrl+O
    void mnuUploadIgenClick();
    void ComboSorteringChange();
    void BtnFilterClick();
    void BtnFjernFilterClick();

    // --- components
    QTabWidget* PageControlTop;
    QWidget* TabTidSted;
    QWidget* TabVejrNoter;
    vak::DBGrid* GridTurData;
    vak::DBComboBox* CbVindretning;
    vak::DBEdit* EdVindstyrke;
    vak::DBComboBox* CbSkydaekke;
    vak::DBEdit* EdTemperatur;
    vak::DBComboBox* CbNedboertype;
    vak::DBEdit* EdNedboer;
    vak::DBEdit* EdSigtbarhed;
    vak::DBMemo* MemoNoter;
    QSplitter* Splitter;
    QTabWidget* PageControlBottom;
    QWidget* TabObservationer;
    QWidget* TabYnglepar;
    vak::GradientPanel* PanelYngleHeader;
    vak::DBGrid* GridFugleData;
    vak::DBGrid* GridYngleData;
    vak::GradientPanel* PanelBottom;
    vak::DataSetNavigator* Navigator;
    QToolButton* BtnFilter;
    QToolButton* BtnFjernFilter;
    QLabel* LabelSortering;
    QComboBox* ComboSortering;
    vak::GradientButton* BtnAfslut;
    QMenu* PopupGrid;
    QAction* mnuMaske;
    QAction* mnuStandard;
    QAction* mnuObligatorisk;
    QAction* mnuOpsaetning;
    QAction* mnuUploadIgen;
    QTimer* StatusTimer;

    static const QColor FixedColor;
    static const QColor TitleColor;
    static const QColor InactiveColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    void CreateControls();
    QWidget* CreateWeatherPage();
    void CreateBottomBar();
    void CreatePopupMenu();
    void SetupGrid(vak::DBGrid* grid);

    // keys
    bool FormKeyDown(QKeyEvent& event);
    bool GridKeyDown(vak::DBGrid* grid, QKeyEvent& event);
    bool TypeAheadLookup(vak::DBGrid* grid, const QString& letter);
    void GridDoubleClick(vak::DBGrid* grid);
    void PopupGridShow(vak::DBGrid* grid, const QPoint& position);

    // focus and colours
    void FocusChanged(QWidget* now);
    void EnterGrid(vak::DBGrid* grid);
    void LeaveTripGrid();
    void ShowObservations();
    // The grid's first column that is not the icon column becomes the current one.
    void SelectFirstDataColumn(vak::DBGrid* grid);
    void ShowTrips();

    // helpers
    vak::DBGrid* GridOf(const vak::DataSet* dataSet) const;
    vak::DBGrid* GridOf(const QWidget* widget) const;
    // Writes typed text of every control to its field; false when a value was refused.
    bool CommitEditors();
    // Runs a command; an error is shown, a silent abort ends it quietly. False when it failed.
    bool Attempt(const std::function<void()>& action);
    void UpdateBreedingMarker();
    void SetStatusText(const QString& text);
    void ApplyGridLooks();
    void FillSortList();
    void SaveSetup();
    void PostPendingEdits(bool keepWindowOnFailure, bool& posted);
    void OpenNotes(vak::DataSet* table);
    void OpenDateDialog(vak::DataSet* trips);

    vak::EntrySearch m_search;
    QHash<const vak::DBGrid*, vak::SpeciesNumberPadding*> m_padding;
    QPointer<vak::DBGrid> m_activeGrid;
    bool m_settingUp = false;
    bool m_closing = false;
};
