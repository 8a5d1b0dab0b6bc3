#pragma once
// The owner window: shows and edits the single owner row, registers the owner by picking an
// observer, and holds the switch that sends unhandled errors to the crash reporter.
#include "platform/ui/Form.h"

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
namespace vak {
class DBEdit;
class Field;
class GradientButton;
class GradientPanel;
class LocalTable;
} // namespace vak

class TStamDataForm : public vak::Form {
    Q_OBJECT
public:
    // Picks a row of a table and writes its key value into the target field (which puts the
    // field's dataset in edit state); true when a row was picked.
    using LookupFunction =
        std::function<bool(vak::Field* target, const QString& lookupTableName, const QString& keyFieldName)>;

    explicit TStamDataForm(QWidget* owner = nullptr);

    // The pick of "...": a simple pick list over the table unless another lookup is set.
    LookupFunction OwnerLookup;

    // The lookup every new owner window starts with, when the program has set one (the lookup
    // dialog); otherwise PickFromList.
    static LookupFunction& ProgramLookup();

    // The fallback of OwnerLookup: a modal list of the table's rows.
    bool PickFromList(vak::Field* target, const QString& lookupTableName, const QString& keyFieldName);

    vak::LocalTable* tblObserData;

    QLabel* LabelEjer;
    vak::DBEdit* DBEditUserId;
    vak::GradientButton* BtnPick;
    vak::DBEdit* DBEditFornavn;
    vak::DBEdit* DBEditEfternavn;
    vak::DBEdit* DBEditAdresse;
    vak::DBEdit* DBEditPostnr;
    vak::DBEdit* DBEditBy;
    vak::DBEdit* DBEditTlf;
    vak::DBEdit* DBEditEmail;
    vak::DBEdit* DBEditPassword;
    QLabel* LabelNote;
    QLabel* LabelWelcome;
    QCheckBox* CheckDebug;
    vak::GradientPanel* PanelButtons;
    vak::GradientButton* BtnGem;
    vak::GradientButton* BtnFortryd;
    QAction* ActNulstil;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    void FormOpen();
    void BtnPickClick();
    void BtnGemClick();
    void BtnFortrydClick();
    void ActNulstilExecute();
    // Writes text typed into the edit boxes to the owner row; false when a value was refused.
    bool WriteTypedText();
    QList<vak::DBEdit*> edits() const;
};
