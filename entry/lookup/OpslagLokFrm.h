#pragma once
// The pick list for localities: the data module's locality table (every locality once per group
// it belongs to) beside the list of locality groups. Typing narrows the list by name, number or
// coordinate within the chosen group; a pick hands the locality's number to the caller and counts
// the pick in the locality's usage counter. The window frees itself when it closes.
#include "entry/lookup/LookupDialog.h"

class QSplitter;
class QStatusBar;

namespace vak {
class DBMemo;
class ListGrid;
class MemTable;
} // namespace vak

class TLookupLokForm : public TLookupDialog {
    Q_OBJECT
public:
    // The dialog's own message that selects a row of the group list (row in lParam).
    static constexpr int WM_SELECT_GROUP_ROW = 11031;

    explicit TLookupLokForm(QWidget* owner = nullptr);

    // Shows the locality table; initialKey's first character is typed ahead (with none, the
    // range of the selected group applies). The number is kept for the caller and not used.
    // Modal: returns when the window has closed, with the outcome.
    vak::LookupResult ShowLookup(bool modal, const QString& initialKey = {}, int number = 0);

    int Number() const { return m_number; }

    // --- commands
    void Select() override;
    void ShowMap();
    // Narrows the table to the typed text in the selected column within the selected group.
    void ApplyRange();
    void WMSelectGroupRow(int column, int row);

    qintptr windowMessage(int message, qintptr wParam, qintptr lParam) override;

    vak::GradientButton* BtnMap;
    QSplitter* Splitter;
    vak::DBMemo* MemoDescription;
    vak::ListGrid* GroupList;
    QStatusBar* StatusBar;

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
    bool commandKey(const QKeyEvent& event) override;
    void narrowToTypedText() override;
    void columnEntered(vak::Field* field) override;

private:
    void buildGroupList();
    void showColumns();
    void placeColumns();
    vak::MemTable* localities() const;

    bool m_shown = true;
    bool m_selectingGroup = false;
    int m_number = 0;
};
