#pragma once
// The calling protocol the two lookup dialogs share: the caller sets the target, the key field, the
// table and the column focused first, shows the dialog, and reads the outcome; a pick hands the key
// value to the target (or keeps it when there is none). The dialog frees itself when it closes.
#include "entry/lookup/LookupGridForm.h"
#include "entry/lookup/LookupTarget.h"

class TLookupDialog : public TLookupGridForm {
    Q_OBJECT
public:
    // Set by the caller before ShowLookup.
    vak::LookupTarget Target;
    QString KeyFieldName;
    QString LookupTableName;
    QString FocusFieldName;

    vak::GradientButton* BtnSelect = nullptr;
    vak::GradientButton* BtnClose = nullptr;

    // The outcome so far; valid while the window exists.
    bool Picked() const { return m_picked; }
    QVariant ResultValue() const { return m_resultValue; }

signals:
    // The window has closed (also after a modal show).
    void lookupFinished(const vak::LookupResult& result);

protected:
    explicit TLookupDialog(QWidget* owner = nullptr);

    // The top bar with the select and close buttons (hints as given) and the type-ahead box laid out
    // from the left; the caller adds the rest.
    QHBoxLayout* newDialogBar(const QString& selectHint, const QString& closeHint);
    // Enter picks; the rest as every lookup grid.
    bool commandKey(const QKeyEvent& event) override;
    virtual void Select() = 0;

    // The grid selects the column of FocusFieldName, or else of KeyFieldName; a failure is ignored.
    void focusStartColumn();
    // Shows the window modeless (returning at once) or modal (returning when it has closed).
    vak::LookupResult showWindow(bool modal);
    // The row was picked: the modal result is OK and the window closes.
    void finishPick();
    void FormClose(vak::CloseAction& action) override;
    vak::LookupResult result() const;

    bool m_picked = false;
    QVariant m_resultValue;
};
