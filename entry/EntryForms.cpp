#include "entry/EntryForms.h"

#include "core/FormRegistry.h"
#include "core/StamDataFormU.h"
#include "entry/FilterFormU.h"
#include "entry/IndtastFormMDU.h"
#include "entry/LookupBrowseFormU.h"
#include "entry/OpenLookupForm.h"
#include "entry/frmPivotU.h"

void RegisterEntryForms() {
    TFormRegistry& registry = TFormRegistry::instance();
    RegisterPivotForm();
    registry.Register(QStringLiteral("TLookupBrowseForm"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        return OpenTable(args.value(QStringLiteral("table")).toString(), owner);
    });
    registry.Register(QStringLiteral("TIndtastFormMD"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TIndtastFormMD(owner); });
    registry.Register(QStringLiteral("TFilterForm"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TFilterForm(owner); });
    TStamDataForm::ProgramLookup() = [](vak::Field* target, const QString& table, const QString& keyField) {
        return OpenLookupForm(vak::LookupTarget(target), table, keyField).Picked;
    };
}
