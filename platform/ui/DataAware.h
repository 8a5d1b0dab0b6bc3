#pragma once
// Marks the data-aware controls so that code looking at the focused widget (the Enter-as-Tab
// filter, the entry windows' commands) can tell them apart from plain controls.
class QWidget;
class QString;

namespace vak {

enum class DataAwareKind { None, Edit, Memo, CheckBox, ComboBox, Grid, Text };

// Sets the dynamic properties "vakDataAware" (true) and "vakDataAwareKind" (a name of the kind).
void markDataAware(QWidget* widget, DataAwareKind kind);

// The kind of the widget or of the nearest data-aware control it belongs to (a grid's cell
// editor belongs to its grid, a combo box's line edit to its combo box).
DataAwareKind dataAwareKind(const QWidget* widget);

// The data-aware control the widget is or belongs to; null when there is none.
QWidget* dataAwareControl(const QWidget* widget);

// True for a data-aware edit box (edit or combo box) or a grid: where Enter acts as Tab.
bool isDataAwareEditOrGrid(const QWidget* widget);

} // namespace vak
