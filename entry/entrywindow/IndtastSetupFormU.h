#pragma once
// The entry set-up window: the fields of a dataset with their visibility, required flag, tab stop
// and default; Space shows or hides the selected field, Enter edits its properties. Changes go
// straight into the dataset's fields, so open grids follow at once.
#include "platform/ui/Form.h"

#include <QPointer>

class QKeyEvent;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vak {
class DataSet;
class Field;
class GradientButton;
} // namespace vak

class TIndtastSetupForm : public vak::Form {
    Q_OBJECT
public:
    enum Column { ColFeltNavn, ColSynligt, ColAutoStop, ColTabStop, ColStandard, ColName };

    explicit TIndtastSetupForm(QWidget* owner = nullptr);

    // Fills the list from the dataset's fields (system fields left out) and selects the field's row.
    void LoadFieldList(vak::DataSet* dataSet, const QString& fieldName);
    // Shows or hides a field and its row's icon; with partner, TIDFRA and TIDTIL, and YNGLEMIN and
    // YNGLEMAX, change together. System fields are left alone.
    void ToggleFieldVisible(const QString& fieldName, bool visible, bool withPartner);
    // Edits the selected row's field in the property dialog, then fills the list again.
    void EditSelectedField();

    vak::DataSet* DataSet() const { return m_dataSet; }

    QTreeWidget* ListFields;
    QLabel* LabelHelp;
    vak::GradientButton* BtnAfslut;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* itemOf(const QString& fieldName) const;
    void showRow(QTreeWidgetItem* item, const vak::Field& field);

    QPointer<vak::DataSet> m_dataSet;
};
