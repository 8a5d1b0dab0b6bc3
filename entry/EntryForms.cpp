#include "entry/EntryForms.h"

#include "core/DataModuleU.h"
#include "core/FormRegistry.h"
#include "core/StamDataFormU.h"
#include "entry/ExportDataFormU.h"
#include "entry/ExportFormU.h"
#include "entry/FilterFormU.h"
#include "entry/Import22FormU.h"
#include "entry/ImportFormU.h"
#include "entry/IndtastFormMDU.h"
#include "entry/IndtastOldStyleFormU.h"
#include "entry/LookupBrowseFormU.h"
#include "entry/OpenLookupForm.h"
#include "entry/QueryFormU.h"
#include "entry/frmPivotU.h"

void RegisterEntryForms() {
    TFormRegistry& registry = TFormRegistry::instance();
    RegisterPivotForm();
    registry.Register(QStringLiteral("TLookupBrowseForm"), [](QWidget* owner, const QVariantMap& args) -> QWidget* {
        return OpenTable(args.value(QStringLiteral("table")).toString(), owner);
    });
    registry.Register(QStringLiteral("TQueryForm"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TQueryForm(owner); });
    registry.Register(QStringLiteral("TIndtastOldStyleForm"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TIndtastOldStyleForm(owner); });
    registry.Register(QStringLiteral("TIndtastFormMD"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TIndtastFormMD(owner); });
    registry.Register(QStringLiteral("TFilterForm"),
                      [](QWidget* owner, const QVariantMap&) -> QWidget* { return new TFilterForm(owner); });
    registry.Register(QStringLiteral("TExportDataForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TExportDataForm(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TExportForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TExportForm(VakDataModule->LocalDatabase, owner);
    });
    registry.Register(QStringLiteral("TImportForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TImportForm(*VakDataModule, owner);
    });
    registry.Register(QStringLiteral("TImport22Form"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TImport22Form(*VakDataModule, owner);
    });
    TStamDataForm::ProgramLookup() = [](vak::Field* target, const QString& table, const QString& keyField) {
        return OpenLookupForm(vak::LookupTarget(target), table, keyField).Picked;
    };
}
