#pragma once
// The pick list for localities: the data module's locality table (every locality once per group
// it belongs to) beside the list of locality groups. Typing narrows the list by name, number or
// coordinate within the chosen group; a pick hands the locality's number to the caller and counts
// the pick in the locality's usage counter. The window frees itself when it closes.
#include "entry/LookupSearch.h"
#include "entry/LookupTarget.h"
#include "entry/TypeAhead.h"
#include "platform/ui/Form.h"

class QKeyEvent;
class QLineEdit;
class QSplitter;
class QStatusBar;

namespace vak {
class DBGrid;
class DBMemo;
class Field;
class GradientButton;
class GradientPanel;
class ListGrid;
class MemTable;
} // namespace vak

class TLookupLokForm : public vak::Form {
    Q_OBJECT
public:
    // The dialog's own message that selects a row of the group list (row in lParam).
    static constexpr int WM_SELECT_GROUP_ROW = 11031;

    explicit TLookupLokForm(QWidget* owner = nullptr);

    // Set by the caller before ShowLookup.
    vak::LookupTarget Target;
    QString KeyFieldName;
    QString LookupTableName;
    QString FocusFieldName;

    // Shows the locality table; initialKey's first character is typed ahead (with none, the
    // range of the selected group applies). The number is kept for the caller and not used.
    // Modal: returns when the window has closed, with the outcome.
    vak::LookupResult ShowLookup(bool modal, const QString& initialKey = {}, int number = 0);

    bool Picked() const { return m_picked; }
    QVariant ResultValue() const { return m_resultValue; }
    int Number() const { return m_number; }

    // --- commands
    void Select();
    void Search();
    void SearchNext();
    void ShowMap();
    void TypeKey(const QString& key);
    void RemoveTypedKey();
    // Narrows the table to the typed text in the selected column within the selected group.
    void ApplyRange();
    void WMSelectGroupRow(int column, int row);
    QString TypeAheadText() const { return m_typeAhead.text(); }
    QString SelectedColumn() const { return m_column; }

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    vak::GradientPanel* PanelTop;
    vak::GradientButton* BtnSelect;
    vak::GradientButton* BtnClose;
    QLineEdit* EditTypeAhead;
    vak::GradientButton* BtnMap;
    vak::GradientButton* BtnSearch;
    vak::GradientButton* BtnSearchNext;
    QSplitter* Splitter;
    vak::DBGrid* Grid;
    vak::DBMemo* MemoDescription;
    vak::ListGrid* GroupList;
    QStatusBar* StatusBar;

signals:
    void lookupFinished(const vak::LookupResult& result);

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool commandKey(const QKeyEvent& event);
    bool gridKey(QKeyEvent& event);
    void runTypeAhead();
    void columnEntered(vak::Field* field);
    void buildGroupList();
    void showColumns();
    void placeColumns();
    vak::LookupResult result() const;

    vak::MemTable* m_data = nullptr;
    vak::TypeAhead m_typeAhead;
    vak::LookupSearch m_search;
    QString m_column;
    bool m_shown = true;
    bool m_selectingGroup = false;
    bool m_picked = false;
    QVariant m_resultValue;
    int m_number = 0;
};
