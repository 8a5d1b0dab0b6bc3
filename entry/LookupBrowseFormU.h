#pragma once
// The master-table browser of the main window's lookup menu: one table of the local database,
// narrowed by typing and searched; read-only except for the species shortcut. Modeless, a new
// window for each use; it frees itself when it closes.
#include "entry/LookupSearch.h"
#include "entry/TypeAhead.h"
#include "platform/ui/Form.h"

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace vak {
class DBGrid;
class Field;
class GradientButton;
class GradientPanel;
class LocalTable;
class RecordNavigator;
} // namespace vak

class TLookupBrowseForm : public vak::Form {
    Q_OBJECT
public:
    static constexpr int HelpContext = 9001;

    explicit TLookupBrowseForm(QWidget* owner = nullptr);
    ~TLookupBrowseForm() override;

    // Opens the table under its name and shows its rows.
    void OpenTable(const QString& tableName);

    void Search();
    void SearchNext();
    void TypeKey(const QString& key);
    void RemoveTypedKey();
    QString TypeAheadText() const { return m_typeAhead.text(); }
    QString SelectedColumn() const { return m_column; }

    vak::GradientPanel* PanelTop;
    QLineEdit* EditTypeAhead;
    vak::GradientButton* BtnSearch;
    vak::GradientButton* BtnSearchNext;
    vak::DBGrid* Grid;
    vak::GradientPanel* PanelBottom;
    vak::RecordNavigator* Navigator;
    QLabel* LabelRecords;
    vak::GradientButton* BtnLuk;
    QAction* ActCopy;
    vak::LocalTable* Table;

protected:
    void FormClose(vak::CloseAction& action) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool commandKey(const QKeyEvent& event);
    bool gridKey(QKeyEvent& event);
    void columnEntered(vak::Field* field);

    vak::TypeAhead m_typeAhead;
    vak::LookupSearch m_search;
    QString m_column;
};

// Opens a new browser on the table and shows it.
TLookupBrowseForm* OpenTable(const QString& tableName, QWidget* owner = nullptr);
