#pragma once
// Column widths of the entry window's grids in the settings file, key = field name, value = pixels.
#include <QString>

namespace vak {

class DBGrid;
class IniFile;

class EntryGridWidths {
public:
    // Every field with a column takes the section's width; a field without one takes the default
    // (a non-positive default: the field keeps the grid's width). A width is never less than the
    // field's title needs.
    static void load(DBGrid& grid, const IniFile& ini, const QString& section, int defaultWidth);
    // As load, the default being twice the field's display width.
    static void loadDoubleDisplayWidth(DBGrid& grid, const IniFile& ini, const QString& section);
    // Writes the width of every column.
    static void save(const DBGrid& grid, IniFile& ini, const QString& section);
};

} // namespace vak
