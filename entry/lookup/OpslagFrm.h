#pragma once
// The general pick list: one table of the local database (species, localities, observers, point-
// count routes and counts, or any other) or the rows of an SQL text, narrowed by typing, searched,
// and picked; the picked row's key value goes to the caller's target. The species table hides the
// SU species until F12. The window frees itself when it closes; ShowLookup hands back the result.
#include "entry/lookup/LookupDialog.h"

class QLabel;
class QStatusBar;

namespace vak {
class LocalQuery;
class LocalTable;
} // namespace vak

class TLookupForm : public TLookupDialog {
    Q_OBJECT
public:
    explicit TLookupForm(QWidget* owner = nullptr);
    ~TLookupForm() override;

    // Opens the table (or, with an SQL text, the query) and shows the window; initialKey's first
    // character is typed ahead. Modal: returns when the window has closed, with the outcome.
    // Modeless: returns at once; lookupFinished tells the outcome.
    vak::LookupResult ShowLookup(bool modal, const QString& initialKey = {}, const QString& sql = {});

    // --- commands
    void Select() override;
    // SU species on or off (keep: apply the range again as it is).
    void ApplySuRange(bool keep);
    bool ShowingSuSpecies() const { return m_showSu; }
    vak::DataSet* ShownData() const { return m_data; }

    vak::GradientButton* BtnSU;
    QStatusBar* StatusBar;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    vak::LocalTable* Table;
    vak::LocalQuery* Query;

protected:
    void FormShow() override;
    bool commandKey(const QKeyEvent& event) override;
    void narrowToTypedText() override;

private:
    bool filterRecord(vak::DataSet& dataSet) const;
    bool isSpeciesTable() const;   // the species table as the caller spelled it
    bool showsSpeciesRows() const; // the table shown is the species table, in any spelling
    bool isSuSpecies(int row) const;
    void applyColumnList();

    bool m_showSu = false;
};
