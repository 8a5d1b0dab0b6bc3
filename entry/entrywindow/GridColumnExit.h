#pragma once
// Whether a key pressed in a data grid moves the cell cursor out of its column: Tab, Shift+Tab,
// the up and down keys, and left or right when no editor holds the cursor away from its edge.
class QKeyEvent;

namespace vak {

class DBGrid;

bool KeyLeavesColumn(const DBGrid& grid, const QKeyEvent& event);

} // namespace vak
