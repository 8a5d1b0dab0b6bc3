#pragma once
// The IBA migrating-bird list: an empty list whose only working command is "&Afslut".
#include "platform/ui/frmVAK.h"

class QAction;
namespace vak {
class DBGrid;
class GradientButton;
} // namespace vak

class TfrmIBA_Traek : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TfrmIBA_Traek(QWidget* owner = nullptr);

    vak::DBGrid* XDBGrid1;
    QAction* Action1;
    QAction* Action2;
    QAction* Action3;
    QAction* Action4;
};
