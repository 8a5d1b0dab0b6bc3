#pragma once
// The new-species dialog of the count window: whether the species is listed in future counts of the
// breeding season, the winter season or both. "&OK" (default) answers OK, "&Annulér" (Esc) Cancel.
#include "platform/ui/frmVAK.h"

class QCheckBox;
class QLabel;
namespace vak {
class GradientButton;
}

class TFrmPktNyArt : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TFrmPktNyArt(QWidget* owner = nullptr);

    QLabel* lblText;
    QCheckBox *cbYngle, *cbVinter;
    vak::GradientButton *btnOK, *btnAnnuler;

protected:
    void FormClose(vak::CloseAction& action) override;
};
