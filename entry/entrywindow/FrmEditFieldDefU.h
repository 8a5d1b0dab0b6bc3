#pragma once
// The property dialog of one entry field: its default, visibility, required flag and tab stop.
// "OK" writes them into the field; "Fortryd" leaves it as it was.
#include "platform/ui/Form.h"

class QCheckBox;
class QLineEdit;

namespace vak {
class Field;
class GradientButton;
} // namespace vak

class TFrmEditFieldDef : public vak::Form {
    Q_OBJECT
public:
    explicit TFrmEditFieldDef(QWidget* owner = nullptr);

    // Fills the dialog from the field and adds its display name to the caption.
    void LoadFieldProperties(vak::Field* field);
    // Writes the dialog's values into the field.
    void SaveFieldProperties();

    QLineEdit* EditStandard;
    QCheckBox* CheckSynligt;
    QCheckBox* CheckAutoStop;
    QCheckBox* CheckTabStop;
    vak::GradientButton* BtnOK;
    vak::GradientButton* BtnFortryd;

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    vak::Field* m_field = nullptr;
};
