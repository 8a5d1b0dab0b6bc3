#pragma once
// The general pick list: one table of the local database (species, localities, observers, point-
// count routes and counts, or any other) or the rows of an SQL text, narrowed by typing, searched,
// and picked; the picked row's key value goes to the caller's target. The species table hides the
// SU species until F12. The window frees itself when it closes; ShowLookup hands back the result.
#include "entry/LookupSearch.h"
#include "entry/LookupTarget.h"
#include "entry/TypeAhead.h"
#include "platform/ui/Form.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QStatusBar;

namespace vak {
class DBGrid;
class DataSet;
class Field;
class GradientButton;
class GradientPanel;
class LocalQuery;
class LocalTable;
} // namespace vak

class TLookupForm : public vak::Form {
    Q_OBJECT
public:
    explicit TLookupForm(QWidget* owner = nullptr);
    ~TLookupForm() override;

    // Set by the caller before ShowLookup.
    vak::LookupTarget Target;
    QString KeyFieldName;
    QString LookupTableName;
    QString FocusFieldName;

    // Opens the table (or, with an SQL text, the query) and shows the window; initialKey's first
    // character is typed ahead. Modal: returns when the window has closed, with the outcome.
    // Modeless: returns at once; lookupFinished tells the outcome.
    vak::LookupResult ShowLookup(bool modal, const QString& initialKey = {}, const QString& sql = {});

    // The outcome so far; valid while the window exists.
    bool Picked() const { return m_picked; }
    QVariant ResultValue() const { return m_resultValue; }

    // --- commands
    void Select();
    void Search();
    void SearchNext();
    // SU species on or off (keep: apply the range again as it is).
    void ApplySuRange(bool keep);
    // A key typed in the grid, as text.
    void TypeKey(const QString& key);
    void RemoveTypedKey();
    bool ShowingSuSpecies() const { return m_showSu; }
    QString TypeAheadText() const { return m_typeAhead.text(); }
    // The column the typing and the search go to.
    QString SelectedColumn() const { return m_column; }
    vak::DataSet* ShownData() const { return m_data; }

    vak::GradientPanel* PanelTop;
    vak::GradientButton* BtnSelect;
    vak::GradientButton* BtnClose;
    QLineEdit* EditTypeAhead;
    vak::GradientButton* BtnSU;
    vak::GradientButton* BtnSearch;
    vak::GradientButton* BtnSearchNext;
    vak::DBGrid* Grid;
    QStatusBar* StatusBar;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    vak::LocalTable* Table;
    vak::LocalQuery* Query;

signals:
    // The window has closed (also after a modal show).
    void lookupFinished(const vak::LookupResult& result);

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool commandKey(const QKeyEvent& event);
    bool gridKey(QKeyEvent& event);
    void runTypeAhead();
    void showTypeAhead();
    void columnEntered(vak::Field* field);
    bool filterRecord(vak::DataSet& dataSet) const;
    bool isSpeciesTable() const;      // the species table as the caller spelled it
    bool showsSpeciesRows() const;    // the table shown is the species table, in any spelling
    bool isSuSpecies(int row) const;
    void applyColumnList();
    void focusStartColumn();
    vak::LookupResult result() const;

    vak::DataSet* m_data = nullptr;
    vak::TypeAhead m_typeAhead;
    vak::LookupSearch m_search;
    QString m_column;
    bool m_showSu = false;
    bool m_picked = false;
    QVariant m_resultValue;
};
