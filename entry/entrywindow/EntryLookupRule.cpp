/*
 * Maps an entry-grid field name to the lookup it opens. That is either a table lookup, which names
 * the table, the key field searched, the row field that receives the picked key and the field to
 * focus, or a date picker for DATO, or nothing. The behaviour-code SQL splits the ADF table by
 * KODENR into the breeding range and the rest.
 */
#include "entry/entrywindow/EntryLookupRule.h"

namespace vak {

namespace {

// When no focus field is given, the focus is the key field, so the lookup focuses the column it
// searches by.
EntryLookupRule table(const char* target, const char* tableName, const char* key, const char* focus = nullptr) {
    EntryLookupRule rule;
    rule.kind = EntryLookupRule::Table;
    rule.targetField = QLatin1String(target);
    rule.tableName = QLatin1String(tableName);
    rule.keyField = QLatin1String(key);
    rule.focusField = focus ? QString::fromLatin1(focus) : rule.keyField;
    return rule;
}

} // namespace

EntryLookupRule EntryLookupRule::forField(const QString& fieldName, bool breeding) {
    const QString name = fieldName.toUpper();
    if (name == QLatin1String("ARTNR"))
        return table("ARTNR", "ARTDATA", "ARTNR");
    // A name field receives the key, not the name: ARTNAVN writes SHORTCUT, searches ARTDATA by
    // SHORTCUT and focuses ARTNAVN.
    if (name == QLatin1String("ARTNAVN"))
        return table("SHORTCUT", "ARTDATA", "SHORTCUT", "ARTNAVN");
    if (name == QLatin1String("SHORTCUT"))
        return table("SHORTCUT", "ARTDATA", "SHORTCUT");
    if (name == QLatin1String("LOKNR"))
        return table("LOKNR", "LOKALITETDATA", "LOKNR");
    if (name == QLatin1String("LOKNAVN"))
        return table("LOKNR", "LOKALITETDATA", "LOKNR", "LOKNAVN");
    if (name == QLatin1String("OBSERID"))
        return table("OBSERID", "OBSERDATA", "OBSERID");
    // The row field OBSER_KODE is filled from OBSERDATA's OBSERKODE column; the two names differ.
    if (name == QLatin1String("OBSER_KODE"))
        return table("OBSER_KODE", "OBSERDATA", "OBSERKODE", "FORNAVN");
    if (name == QLatin1String("ADF"))
        return table("ADF", "ADF", "KODE");
    if (name == QLatin1String("ALDER"))
        return table("ALDER", "ALDER", "KODE");
    if (name == QLatin1String("DRAGT"))
        return table("DRAGT", "DRAGT", "KODE");
    // Breeding rows pick from YNGLEMETODE by ID, other rows pick from METODE by METODEID, and both
    // write METODE.
    if (name == QLatin1String("METODENAVN"))
        return breeding ? table("METODE", "YNGLEMETODE", "ID", "NAVN") : table("METODE", "METODE", "METODEID", "NAVN");
    if (name == QLatin1String("DATO")) {
        EntryLookupRule rule;
        rule.kind = Date;
        rule.targetField = QStringLiteral("DATO");
        return rule;
    }
    // Any other name gets kind None with every name empty.
    return {};
}

QString EntryLookupRule::behaviourCodeSql(bool breeding) {
    // The two conditions are exact complements over KODENR: 89 and 103 fall in the breeding set,
    // while 88 and 104 fall in the other.
    return breeding ? QStringLiteral("SELECT * FROM ADF WHERE (KODENR >= 89) AND (KODENR <= 103)")
                    : QStringLiteral("SELECT * FROM ADF WHERE (KODENR < 89) OR (KODENR > 103)");
}

} // namespace vak
