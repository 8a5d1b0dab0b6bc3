/*
 * Produces expected table layouts from two sources, the data dictionary's table entries and the
 * tables a data module creates for a named database in a scratch folder, and reports how a real
 * table's layout differs from one. Differences come back as readable lines, so a test can print
 * them, and an empty list means a match. A primary key over RecordID alone is left out of
 * dictionary layouts and not counted among a table's indexes, and only the primary, unique and
 * case-insensitive option bits take part in comparing indexes.
 */
#include "tests/upgrader/LayoutCompare.h"

#include "core/DataDictU.h"
#include "core/datamodule/DataModuleU.h"
#include "tests/support/TestSupport.h"

#include <QDir>

namespace upgradetest {

namespace {

// Index option bits outside these three are ignored when indexes are compared.
constexpr int ComparedOptions =
    vak::IndexOption::Primary | vak::IndexOption::Unique | vak::IndexOption::CaseInsensitive;

bool namesRowIdKey(const vak::IndexDef& index) {
    // True only for a primary index over the single field RecordID, in any letter case.
    return index.isPrimary() && index.fieldList().size() == 1 &&
           index.fieldList().first().compare(QLatin1String("RecordID"), Qt::CaseInsensitive) == 0;
}

QStringList lower(const QStringList& names) {
    QStringList out;
    for (const QString& name : names)
        out << name.toLower();
    return out;
}

QString describe(const vak::ColumnDef& c) {
    return QStringLiteral("%1 type %2 size %3 required %4 default '%5'")
        .arg(c.name)
        .arg(int(c.type))
        .arg(c.size)
        .arg(c.required)
        .arg(c.defaultText);
}

} // namespace

vak::TableDef DictionaryLayout(const QString& table) {
    const TVaktavleDataDict& dictionary = DataDictionary();
    for (int i = 0; i < dictionary.Count(); ++i) {
        const TDictionaryTable& entry = dictionary.Tables(i);
        if (entry.Name().compare(table, Qt::CaseInsensitive) != 0)
            continue;
        vak::TableDef layout;
        layout.name = entry.Name();
        for (const TFldDef& field : entry.FieldDefs())
            layout.columns.append({field.Name, field.DataType, field.Size, field.Required, field.Default});
        for (const TIndexDef& index : entry.IndexDefs()) {
            const vak::IndexDef def{index.Name, index.Fields, index.Options};
            // The row-id key is dropped here and also left out when counting actual indexes, so it
            // makes no difference on either side.
            if (!namesRowIdKey(def))
                layout.indexes.append(def);
        }
        return layout;
    }
    // No dictionary table of that name gives an empty layout.
    return {};
}

vak::TableDef NamedDatabaseLayout(const QString& kind) {
    vaktest::ScratchDir dir;
    // Both subfolders are created before the database opens on them.
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    QDir(dir.path()).mkpath(QStringLiteral("System"));
    TVakDataModule dm(dir.file(QStringLiteral("Vaktavle3")));
    dm.LocalDatabase.open(dir.file(QStringLiteral("Data")), dir.file(QStringLiteral("System")));
    // Creates the whole set of tables under the name "Ref"; the layout asked for is then read back
    // from the table named kind plus "_Ref", e.g. "YNGLEDATA_Ref" for "YNGLEDATA".
    dm.CreateDatabaseTables(QStringLiteral("Ref"));
    vak::TableDef layout = dm.LocalDatabase.tableDef(kind + QStringLiteral("_Ref"));
    dm.LocalDatabase.close();
    return layout;
}

QStringList LayoutDifferences(const vak::TableDef& actual, const vak::TableDef& expected, bool exact) {
    QStringList differences;
    for (const vak::ColumnDef& want : expected.columns) {
        const vak::ColumnDef* have = actual.column(want.name);
        if (!have) {
            differences << QStringLiteral("missing column ") + want.name;
            continue;
        }
        // A size difference counts only for string columns, and defaults are compared without
        // regard to case.
        const bool same = have->type == want.type && (want.type != vak::FieldType::String || have->size == want.size) &&
                          have->required == want.required &&
                          have->defaultText.compare(want.defaultText, Qt::CaseInsensitive) == 0;
        if (!same)
            differences << QStringLiteral("column %1 instead of %2").arg(describe(*have), describe(want));
    }
    // Every expected column was looked up above; with exact, a differing column count is reported
    // with both name lists.
    if (exact && actual.columns.size() != expected.columns.size())
        differences << QStringLiteral("columns %1 instead of %2")
                           .arg(actual.columnNames().join(QLatin1Char(',')),
                                expected.columnNames().join(QLatin1Char(',')));

    // Counts the actual indexes other than a row-id key, matching how DictionaryLayout leaves that
    // key out.
    int actualIndexes = 0;
    for (const vak::IndexDef& index : actual.indexes)
        actualIndexes += namesRowIdKey(index) ? 0 : 1;
    for (const vak::IndexDef& want : expected.indexes) {
        // A primary index is matched by being primary rather than by name; the others are looked
        // up by name.
        const int at = want.isPrimary() ? -1 : actual.indexIndex(want.name);
        const vak::IndexDef* have = nullptr;
        // If actual holds more than one primary index, the last one found is compared.
        if (want.isPrimary()) {
            for (const vak::IndexDef& index : actual.indexes)
                if (index.isPrimary())
                    have = &index;
        } else if (at >= 0) {
            have = &actual.indexes.at(at);
        }
        if (!have) {
            differences << QStringLiteral("missing index ") +
                               (want.isPrimary() ? QStringLiteral("(primary)") : want.name);
            continue;
        }
        // Field lists are compared in order with letter case ignored, and only the compared option
        // bits take part.
        if (lower(have->fieldList()) != lower(want.fieldList()) ||
            (have->options & ComparedOptions) != (want.options & ComparedOptions))
            differences << QStringLiteral("index %1 over %2 options %3 instead of %4 options %5")
                               .arg(want.name, have->fieldList().join(QLatin1Char(';')))
                               .arg(have->options & ComparedOptions)
                               .arg(want.fieldList().join(QLatin1Char(';')))
                               .arg(want.options & ComparedOptions);
    }
    if (exact && actualIndexes != expected.indexes.size())
        differences << QStringLiteral("%1 indexes instead of %2").arg(actualIndexes).arg(expected.indexes.size());
    return differences;
}

vak::TableDef ColumnsOnly(vak::TableDef layout) {
    // With no indexes the index loop checks nothing, but with exact the actual table must then
    // have no index besides a row-id key.
    layout.indexes.clear();
    return layout;
}

} // namespace upgradetest
