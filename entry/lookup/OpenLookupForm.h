#pragma once
// The data module's short way into the lookups: localities go to the locality dialog, every other
// table to the general pick list; modal, with no start text. Returns the outcome once the dialog
// has closed (it frees itself).
#include "entry/lookup/LookupTarget.h"

vak::LookupResult OpenLookupForm(const vak::LookupTarget& target, const QString& tableName,
                                 const QString& keyFieldName);
