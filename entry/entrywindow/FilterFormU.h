#pragma once
// The trip filter of the entry window: a locality and an observer chosen among those of the active
// database's trips narrow the data module's trip table. Modeless; frees itself when it closes.
#include "platform/ui/Form.h"

class QComboBox;

namespace vak {
class GradientButton;
}

class TFilterForm : public vak::Form {
    Q_OBJECT
public:
    explicit TFilterForm(QWidget* owner = nullptr);

    // The filter text for the chosen entries ("" when neither is chosen).
    QString FilterText() const;
    void Apply();
    void Reset();

    QComboBox* ComboLokalitet;
    QComboBox* ComboObserKode;
    vak::GradientButton* BtnNulstil;
    vak::GradientButton* BtnAnvend;
    vak::GradientButton* BtnOk;
    vak::GradientButton* BtnAfslut;

protected:
    void FormShow() override;
    void FormClose(vak::CloseAction& action) override;

private:
    void fillLists();
};
