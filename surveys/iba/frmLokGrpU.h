#pragma once
// The read-only browser of the locality groups copied from the central server: the groups above, the
// member localities of the current group below. One variant shows the wider groups with a group-type
// chooser, the other the IBA sites (group type 3). Each window has tables of its own.
#include "platform/ui/frmVAK.h"

class QComboBox;
class QLabel;
class TVakDataModule;
namespace vak {
class DBGrid;
class GradientButton;
class GradientPanel;
class LocalTable;
} // namespace vak

class TfrmLokGrp : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int IbaGroupType = 3;

    explicit TfrmLokGrp(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // What the opener sets before showing: the group filter, whether the chooser shows, the caption
    // (an empty caption keeps "Storlokaliteter").
    void SetVariant(const QString& groupFilter, bool showGroupType, const QString& caption = {});

    vak::LocalTable* tblLokGrp;
    vak::LocalTable* tblLokGrpLink;
    vak::LocalTable* tblLokGrpType;
    vak::LocalTable* tblLokLinkType;
    vak::DBGrid* XDBGrid1;
    vak::DBGrid* XDBGrid2;
    QWidget* pnlGrp;
    QComboBox* ComboBox1;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* BtnAfslut;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void FormCreate();
    void ComboBox1Change();
    void setGroupFilter(const QString& filter);

    TVakDataModule& m_dm;
};
