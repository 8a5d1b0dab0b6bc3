#pragma once
// The period, locality-number and species-number ranges the upload and download windows select
// rows by, with a lookup button beside each number, and small helpers both windows share.
#include <QString>

#include <functional>

class QDateEdit;
class QGridLayout;
class QLineEdit;
class QWidget;

namespace vak {
class GradientButton;
}

// Looks a key up in a table for an owner window; true with the chosen value in value.
using RangeLookupFunction =
    std::function<bool(QWidget* owner, const QString& table, const QString& keyField, QString& value)>;

struct RangeCriteria {
    QDateEdit *DateTimePicker1 = nullptr, *DateTimePicker2 = nullptr;
    QLineEdit *eLok1 = nullptr, *eLok2 = nullptr, *eArt1 = nullptr, *eArt2 = nullptr;
    vak::GradientButton *btnLok1 = nullptr, *btnLok2 = nullptr, *btnArt1 = nullptr, *btnArt2 = nullptr;
    QGridLayout* layout = nullptr;

    // Rows "Periode", "Lokaliteter" and "Arter" in a grid on parent (which owns the widgets); the
    // species range ends at lastSpecies. Without a lookup the buttons are disabled.
    static RangeCriteria build(QWidget* parent, const QString& lastSpecies, const RangeLookupFunction& lookup);

    // Hands the widgets to the window's members of the same names.
    template <class Window> void assignTo(Window& w) const {
        w.DateTimePicker1 = DateTimePicker1;
        w.DateTimePicker2 = DateTimePicker2;
        w.eLok1 = eLok1;
        w.eLok2 = eLok2;
        w.eArt1 = eArt1;
        w.eArt2 = eArt2;
        w.btnLok1 = btnLok1;
        w.btnLok2 = btnLok2;
        w.btnArt1 = btnArt1;
        w.btnArt2 = btnArt2;
    }
};

// The whole number typed in a range edit; anything else is an EVakError "'x' er ikke et gyldigt tal".
int RangeNumber(const QLineEdit* edit);
