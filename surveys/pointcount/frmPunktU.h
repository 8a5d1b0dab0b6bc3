#pragma once
// The dialog for one point of a point-count route: its coordinates and the local locality number it
// belongs to, with the locality's name shown below. "&Gem" answers mrYes, "&Fortryd" (Esc) mrCancel.
// The coordinates can be changed in the administrator edition only. F12 opens the locality lookup.
#include "platform/ui/frmVAK.h"

class QLabel;
class QLineEdit;
class TVakDataModule;
namespace vak {
class GradientButton;
}

class TfrmPunkt : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmPunkt(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Fills the boxes; the locality's name is looked up at once.
    void LoadPoint(int number, const QString& northing, const QString& easting, const QString& localityNumber);
    void LookupLocality();

    QString Northing() const;
    QString Easting() const;
    QString LocalityNumber() const;
    QString LocalityName() const;

    QLineEdit *eNorthing, *eEasting, *eLoknr;
    vak::GradientButton* btnLookup;
    QLabel* lblLoknavn;
    vak::GradientButton *btnGem, *btnFortryd;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void localityChanged();

    TVakDataModule& m_dm;
};
