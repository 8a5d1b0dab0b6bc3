#pragma once
// The per-field entry set-up of the entry tables: the flags a field carries in its tag, and the
// tab-stop walk over a grid's data columns. Reading and writing the set-up in the settings file are
// the data module's ApplyFieldSetup and SaveFieldSetup (EntryFieldSetup.cpp).
#include <QList>

namespace vak {
class Field;
}

// Field tag bits.
inline constexpr int FieldFlagSystem = 1;  // never offered in the set-up list, never toggled by the user
inline constexpr int FieldFlagTabStop = 4; // the Tab key stops in the field's grid column

// True when every bit of the mask is set in the value.
bool HasFlags(int value, int mask);
// Sets (on) or clears the mask's bits; other bits stay.
void SetFlags(int& value, int mask, bool on);
// Sets the field's whole tag to the mask (on) or to 0 (off).
void SetFieldFlags(vak::Field& field, int mask, bool on);
bool FieldHasFlags(const vak::Field& field, int mask);

// The data column of the next tab stop after `selected` among a grid's data columns (the fields of
// its visible columns in order), wrapping round to the start and up to `selected` itself; -1 when
// no column is a tab stop.
int NextTabStopColumn(const QList<vak::Field*>& dataColumns, int selected);
