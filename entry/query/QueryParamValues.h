#pragma once
// What the rewriting and binding of a stored query read from the window's parameter controls.
#include <QDate>
#include <QString>

class TQueryParamValues {
public:
    virtual ~TQueryParamValues() = default;

    // The kind of the control of that name (TParamDataType, any letter case); 0 when there is none.
    virtual int ControlKind(const QString& name) const = 0;
    bool HasControl(const QString& name) const { return ControlKind(name) != 0; }
    // The control's own text: an edit box's text, a spin edit's number, a date picker's date; a check
    // box or radio button has none (its caption is empty).
    virtual QString ControlText(const QString& name) const = 0;
    // GetParamValue: as ControlText, but a check box gives "TRUE" or "FALSE" and a checked radio
    // button its label's caption.
    virtual QString ParamValue(const QString& name) const = 0;
    virtual int IntegerValue(const QString& name) const = 0;
    virtual QDate DateValue(const QString& name) const = 0;
    virtual bool Checked(const QString& name) const = 0;
    // Puts a text into an edit box (the padded species number).
    virtual void SetText(const QString& name, const QString& text) = 0;
};
