/*
 * Chooses the dialog by table name, fills in the caller's target, key field and table, and shows
 * the dialog modal.
 */
#include "entry/lookup/OpenLookupForm.h"

#include "entry/lookup/OpslagFrm.h"
#include "entry/lookup/OpslagLokFrm.h"

vak::LookupResult OpenLookupForm(const vak::LookupTarget& target, const QString& tableName,
                                 const QString& keyFieldName) {
    // The comparison is exact and case-sensitive, so a differently cased name goes to the general
    // list.
    if (tableName == QStringLiteral("LOKALITETDATA")) {
        auto* dialog = new TLookupLokForm;
        dialog->Target = target;
        dialog->KeyFieldName = keyFieldName;
        dialog->LookupTableName = tableName;
        return dialog->ShowLookup(true, QString());
    }
    auto* dialog = new TLookupForm;
    dialog->Target = target;
    dialog->KeyFieldName = keyFieldName;
    dialog->LookupTableName = tableName;
    return dialog->ShowLookup(true, QString(), QString());
}
