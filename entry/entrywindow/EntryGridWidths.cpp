/*
 * Keeps grid column widths in a settings section, keyed by field name. load and
 * loadDoubleDisplayWidth each parse the section into a map and pass it to apply, and they differ
 * only in the default width a field gets when it has no entry. save writes the current width of
 * every data column back under the field's own name. Keys are upper-cased on reading, so a later
 * load matches a field whatever case its key was written in.
 */
#include "entry/entrywindow/EntryGridWidths.h"

#include "platform/db/Field.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"

#include <QHash>

#include <algorithm>

namespace vak {

namespace {

// A value that does not parse as an integer is dropped, so that key counts as absent and its field
// falls back to the default. Keys are upper-cased so that the lookup in apply ignores case.
QHash<QString, int> readWidths(const IniFile& ini, const QString& section) {
    QHash<QString, int> widths;
    for (const auto& [key, value] : ini.ReadSectionValues(section)) {
        bool ok = false;
        const int width = value.toInt(&ok);
        if (ok)
            widths.insert(key.toUpper(), width);
    }
    return widths;
}

template <class DefaultWidth> void apply(DBGrid& grid, const QHash<QString, int>& widths, DefaultWidth defaultWidth) {
    for (int column = 0; column < grid.dataColumnCount(); ++column) {
        const Field* field = grid.fieldAt(column);
        // A field with no stored width takes defaultWidth(field); for example, with
        // loadDoubleDisplayWidth a display width of 10 gives 20. A stored or default width of 0 or
        // less leaves that column as it is.
        const int width = widths.value(field->fieldName().toUpper(), defaultWidth(*field));
        // Never narrower than the title, which a larger font makes wider.
        if (width > 0)
            grid.setColumnWidth(field->fieldName(), std::max(width, grid.titleWidth(*field)));
    }
}

} // namespace

void EntryGridWidths::load(DBGrid& grid, const IniFile& ini, const QString& section, int defaultWidth) {
    apply(grid, readWidths(ini, section), [defaultWidth](const Field&) { return defaultWidth; });
}

void EntryGridWidths::loadDoubleDisplayWidth(DBGrid& grid, const IniFile& ini, const QString& section) {
    apply(grid, readWidths(ini, section), [](const Field& f) { return 2 * f.displayWidth(); });
}

void EntryGridWidths::save(const DBGrid& grid, IniFile& ini, const QString& section) {
    for (int column = 0; column < grid.dataColumnCount(); ++column) {
        const Field* field = grid.fieldAt(column);
        ini.WriteInteger(section, field->fieldName(), grid.columnWidth(column));
    }
}

} // namespace vak
