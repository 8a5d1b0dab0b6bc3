#pragma once
// The default button of a dialog: Return and Enter click it wherever the focus is in the window,
// unless the focus is on a push button, which then takes the key itself; a control that uses the
// key (a memo, an open list) keeps it. The same rule as QDialog's default button, for every window
// of the program whatever its base.
class QPushButton;
class QWidget;

namespace vak {

void SetDefaultButton(QWidget* window, QPushButton* button);

// The default button set for the window; null when none.
QPushButton* DefaultButton(const QWidget* window);

} // namespace vak
