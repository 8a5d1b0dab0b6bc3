#pragma once
// A month calendar from which a date is picked. It opens on today; "OK" gives a modal result of
// OK, "Afslut" cancel. Closing only hides the window: the caller reads SelectedDate and frees it.
#include "platform/ui/Form.h"

#include <QDate>

class QCalendarWidget;
class QKeyEvent;

namespace vak {
class GradientButton;
}

class TVakDateDialog : public vak::Form {
    Q_OBJECT
public:
    explicit TVakDateDialog(QWidget* owner = nullptr);

    QDate SelectedDate() const;

    QCalendarWidget* Calendar;
    vak::GradientButton* BtnOK;
    vak::GradientButton* BtnAfslut;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
