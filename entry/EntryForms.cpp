/*
 * Registers a factory for each entry window in the shared TFormRegistry under its class name, so
 * other code can open these windows by name with an owner and a map of arguments. It also installs
 * the lookup callback that TStamDataForm uses. Most factories ignore the arguments. Those that
 * need data read VakDataModule or its local database when they run, not at registration, so the
 * data module must exist by the time a window is opened.
 */
#include "entry/EntryForms.h"

#include "core/FormRegistry.h"
#include "core/StamDataFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/entrywindow/FilterFormU.h"
#include "entry/entrywindow/IndtastFormMDU.h"
#include "entry/entrywindow/IndtastOldStyleFormU.h"
#include "entry/export/ExportDataFormU.h"
#include "entry/export/ExportFormU.h"
#include "entry/import/Import22FormU.h"
#include "entry/import/ImportFormU.h"
#include "entry/lookup/LookupBrowseFormU.h"
#include "entry/lookup/OpenLookupForm.h"
#include "entry/query/QueryFormU.h"
#include "entry/query/frmPivotU.h"

void RegisterEntryForms() {
    TFormRegistry& registry = TFormRegistry::instance();
    RegisterPivotForm();
    // Reads the "table" argument; if it is missing, an empty name is passed on. OpenTable builds
    // the browser, opens the table and shows it.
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
    // The callback opens the entry lookup on the target field, table and key field. It returns
    // only the Picked flag of the result, which is false when the lookup ends without a choice.
    TStamDataForm::ProgramLookup() = [](vak::Field* target, const QString& table, const QString& keyField) {
        return OpenLookupForm(vak::LookupTarget(target), table, keyField).Picked;
    };
}
