#pragma once
// What the lookup dialogs and the table browser share: a read-only grid whose selected column takes
// the typing, the type-ahead text shown in the bar's box, the remembered search, and the keys that
// every one of them knows (Esc closes, F3 searches next, Backspace removes a typed character, other
// characters type ahead).
#include "entry/lookup/LookupSearch.h"
#include "entry/lookup/TypeAhead.h"
#include "platform/ui/Form.h"

class QHBoxLayout;
class QKeyEvent;
class QLineEdit;

namespace vak {
class DBGrid;
class DataSet;
class Field;
class GradientButton;
class GradientPanel;
} // namespace vak

class TLookupGridForm : public vak::Form {
    Q_OBJECT
public:
    void Search();
    void SearchNext();
    // A key typed in the grid, as text.
    void TypeKey(const QString& key);
    void RemoveTypedKey();
    QString TypeAheadText() const { return m_typeAhead.text(); }
    // The column the typing and the search go to.
    QString SelectedColumn() const { return m_column; }

    vak::GradientPanel* PanelTop = nullptr;
    QLineEdit* EditTypeAhead = nullptr;
    vak::GradientButton* BtnSearch = nullptr;
    vak::GradientButton* BtnSearchNext = nullptr;
    vak::DBGrid* Grid = nullptr;

protected:
    explicit TLookupGridForm(QWidget* owner = nullptr);

    // The bar at the top with the type-ahead box and the search buttons (which search); the caller
    // lays them out in the returned layout.
    QHBoxLayout* newTopBar();
    // A read-only grid in the lookup colours whose selected column is painted white and whose keys
    // go to gridKey.
    vak::DBGrid* newGrid(QWidget* parent);

    // The window's command keys; true when the key was one. Subclasses add theirs and call this.
    virtual bool commandKey(const QKeyEvent& event);
    // A key in the grid: a command, or a character typed ahead; false leaves it to the grid.
    virtual bool gridKey(QKeyEvent& event);
    void keyPressEvent(QKeyEvent* event) override;

    // Narrows the rows to the typed text in the selected column; errors are swallowed by the caller.
    virtual void narrowToTypedText() = 0;
    // A typed key that goes into the cell instead of the type-ahead text; true when it did.
    virtual bool typeIntoCell(const QString& key);

    // The grid entered a column; by default the typing goes there.
    virtual void columnEntered(vak::Field* field) { enterColumn(field); }
    // The typing goes to the column entered; false when it was the selected one already (the grid
    // leaves and re-enters the same column while its rows are filtered away and back).
    bool enterColumn(vak::Field* field, bool clearTyped = true);
    // The selected column's field in the shown rows; null when there is none.
    vak::Field* typingColumn() const;
    // Narrows the rows (a failure leaves them as they are) and shows the text.
    void runTypeAhead();
    void showTypeAhead();

    vak::DataSet* m_data = nullptr;
    vak::TypeAhead m_typeAhead;
    vak::LookupSearch m_search;
    QString m_column;
};
