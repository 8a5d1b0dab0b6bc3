#pragma once
// The list of IBA resting-bird counts: opens the count window for a new or the chosen count and
// deletes counts (an uploaded one may instead be marked for deletion on the server). Modeless;
// frees itself when closed.
#include "platform/ui/frmVAK.h"

class QAction;
class TVakDataModule;
namespace vak {
class DBGrid;
class GradientButton;
struct GridCellPaint;
} // namespace vak

class TfrmIBA_Taellinger : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 30001;

    explicit TfrmIBA_Taellinger(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmIBA_Taellinger() override;

    void Action1Execute(); // new count
    void Action2Execute(); // open the current count
    void Action3Execute(); // delete
    // The table read again (also when it was closed meanwhile), keeping the current count.
    void RefreshList();

    vak::DBGrid* Grid;
    QAction *Action1, *Action2, *Action3, *Action4;
    vak::GradientButton *btnOpret, *btnRet, *btnSlet, *btnAfslut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void arrangeFields();
    void openCount(int id);
    bool isMarkedForDeletion(int row) const;

    TVakDataModule& m_dm;
};
