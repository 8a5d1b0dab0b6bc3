#pragma once
// The window in which a stored point count is adjusted and transferred into trips and observations:
// the weather values the trips get, and the totals per species and locality. Modal; OK once the
// transfer has run.
#include "platform/ui/frmVAK.h"
#include "surveys/pointcount/PointCountConversion.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class TVakDataModule;
namespace vak {
class DBGrid;
class GradientButton;
} // namespace vak

class TfrmPkt2Vaktavle : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmPkt2Vaktavle(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Fills the weather boxes and the grid for the count; false when the count was transferred before
    // and the user declines a repeated transfer.
    bool PrepareTransfer(int countId);
    // Transfers with the boxes' values; closes with OK when done, shows the error when it fails.
    void ActTransferExecute();

    TPktConversion& Conversion() { return m_conversion; }

    QDateEdit* dtDato;
    QLineEdit *eMedobser, *eTidFra, *eTidTil, *eVindstyrke, *eTemperatur, *eMaengde, *eSigt;
    QComboBox *cbVindretning, *cbSkydaekke, *cbNedboer;
    vak::DBGrid* Grid;
    vak::GradientButton *btnTransfer, *btnCancel;

private:
    void buildControls();
    void showWeather();
    void readWeather();

    TPktConversion m_conversion;
};
