#pragma once
// The master-table browser of the main window's lookup menu: one table of the local database,
// narrowed by typing and searched; read-only except for the species shortcut. Modeless, a new
// window for each use; it frees itself when it closes.
#include "entry/lookup/LookupGridForm.h"

class QAction;
class QLabel;

namespace vak {
class LocalTable;
class RecordNavigator;
} // namespace vak

class TLookupBrowseForm : public TLookupGridForm {
    Q_OBJECT
public:
    static constexpr int HelpContext = 9001;

    explicit TLookupBrowseForm(QWidget* owner = nullptr);
    ~TLookupBrowseForm() override;

    // Opens the table under its name and shows its rows.
    void OpenTable(const QString& tableName);

    vak::GradientPanel* PanelBottom;
    vak::RecordNavigator* Navigator;
    QLabel* LabelRecords;
    vak::GradientButton* BtnLuk;
    QAction* ActCopy;
    vak::LocalTable* Table;

protected:
    void FormClose(vak::CloseAction& action) override;
    bool commandKey(const QKeyEvent& event) override;
    bool gridKey(QKeyEvent& event) override;
    void narrowToTypedText() override;
    bool typeIntoCell(const QString& key) override;
};

// Opens a new browser on the table and shows it.
TLookupBrowseForm* OpenTable(const QString& tableName, QWidget* owner = nullptr);
