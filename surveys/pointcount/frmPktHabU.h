#pragma once
// The habitat dialog of one point of a count: the four quarters of the point's vicinity, each as a
// choice among the nine habitats. "Gem" (default) checks the choices and answers OK with the point's
// crosses; "Fortryd" (Esc) answers Cancel.
#include "platform/ui/frmVAK.h"

#include <QStringList>

class QComboBox;
class QLabel;
namespace vak {
class GradientButton;
}

class TfrmPktHab : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmPktHab(QWidget* owner = nullptr);

    // Shows the point's crosses: walking the habitats in order, each "X" sets the next list.
    void LoadHabitats(int point, const QStringList& cells);
    // The crosses the four lists give, per habitat (valid after OK).
    QStringList Cells() const { return m_cells; }
    void btnGemClick();

    QLabel* lblPunkt;
    QComboBox *Habitat1, *Habitat2, *Habitat3, *Habitat4;
    vak::GradientButton *btnGem, *btnFortryd;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    QList<QComboBox*> lists() const { return {Habitat1, Habitat2, Habitat3, Habitat4}; }

    QStringList m_cells;
};
