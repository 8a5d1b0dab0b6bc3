#pragma once
// For a window that goes without its close rules (the program ends while it refuses to close): the
// text its grids and data-aware boxes hold unwritten is dropped and the rows they are editing are
// cancelled, so that no field check or save rule runs for them.
class QWidget;

namespace vak {

void DiscardPendingEdits(QWidget* window);

} // namespace vak
