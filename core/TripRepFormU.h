#pragma once
// An empty window without controls or code of its own; nothing opens it.
#include "platform/ui/Form.h"

class TTripRepForm : public vak::Form {
    Q_OBJECT
public:
    explicit TTripRepForm(QWidget* owner = nullptr);
};
