#pragma once
// The options dialog: whether windows keep their size and position (and forgetting every kept
// position), and the order of the species lookup.
#include "platform/ui/frmVAK.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
namespace vak {
class GradientButton;
class GradientPanel;
} // namespace vak

class TfrmOptions : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget* owner = nullptr);

    QGroupBox* GroupBox1; // " Vinduer "
    QCheckBox* cbRestoreForms;
    vak::GradientButton* btnResetForms;
    QGroupBox* GroupBox2; // " Opslag (F12) "
    QRadioButton* rbSortAlphabetic;
    QRadioButton* rbSortSystematic;
    QGroupBox* GroupBox3; // " Database " (no function)
    QCheckBox* cbRemoveOrphans;
    QCheckBox* cbRebuildIndexes;
    QCheckBox* cbUpgradeTables;
    vak::GradientButton* btnStart;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* btnGem;
    vak::GradientButton* btnAnnuller;

private:
    void FormCreate();
    void btnGemClick();
    void btnAnnullerClick();
    void btnResetFormsClick();
};
