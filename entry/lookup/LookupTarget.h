#pragma once
// Where a lookup dialog hands the picked key value: a single-line edit, a spin edit, a date-time
// picker, a combo box or a dataset field; or nowhere, and the value stays in the dialog's result.
// Widgets and the field's dataset are watched, so a target that is gone by the time of the pick
// receives nothing.
#include <QPointer>
#include <QString>
#include <QVariant>

class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace vak {

class DataSet;
class Field;

class LookupTarget {
public:
    enum class Kind { None, Edit, SpinEdit, DatePicker, ComboBox, Field };

    LookupTarget() = default;
    LookupTarget(QLineEdit* edit);
    LookupTarget(QSpinBox* spinEdit);
    LookupTarget(QDateTimeEdit* datePicker);
    LookupTarget(QComboBox* comboBox);
    LookupTarget(Field* field);

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    Field* field() const;

    // Hands the key field's value in its dataset's current row to the target: an edit gets it
    // as text, a spin edit as integer, a date-time picker the field's date-time, a combo box a new
    // item holding it as text which is selected, a field its text after its dataset went into
    // edit state (so the field's checks run and may refuse it by throwing).
    void assign(const Field& keyField) const;

private:
    Kind m_kind = Kind::None;
    QPointer<QWidget> m_widget;
    QPointer<DataSet> m_dataSet;
    Field* m_field = nullptr;
};

// What a lookup dialog gives its caller once it has closed. The dialog frees itself afterwards,
// so callers keep this value rather than the dialog.
struct LookupResult {
    int ModalResult = 0; // vak::mrOk after a pick
    bool Picked = false;
    QVariant ResultValue; // the picked key value when the target is none
};

} // namespace vak
