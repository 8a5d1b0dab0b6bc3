#pragma once
// Parts the lookup and browse windows share: the pictures of their bar buttons, the bar button
// itself, the type-ahead box and the colours of the grid.
#include <QColor>
#include <QIcon>
#include <QString>

#include <exception>

class QLineEdit;
class QWidget;

namespace vak {

class DBGrid;
class GradientButton;

enum class LookupGlyph { Select, Close, Search, SearchNext, Map };

// A 20-pixel picture for a bar button.
QIcon LookupIcon(LookupGlyph glyph);

// A square house button with a picture and a hint that never takes the focus, so the keys stay
// with the grid.
GradientButton* NewBarButton(QWidget* parent, LookupGlyph glyph, const QString& hint);

// The borderless box that shows the type-ahead text; disabled, so it only shows it.
QLineEdit* NewTypeAheadBox(QWidget* parent);

// Widths that fit each column's title and the texts of its first rows, within bounds.
void FitGridColumns(DBGrid* grid, int rowsToMeasure = 200);

// Places a window in the middle of the screen, or of another window (the screen when none).
void CentreOnScreen(QWidget* window);
void CentreOnWindow(QWidget* window, const QWidget* over);
// Places a window in the middle of the program's main window; without a shown main window, in the
// middle of the window's owner or of the active window.
void CentreOnMainWindow(QWidget* window);

// Tells the user why a command failed (a silent abort tells nothing).
void ShowCommandError(const std::exception& error);

// The colour of the grids' cells, and of the column the typing goes to.
QColor LookupGridColor();
QColor LookupFocusColumnColor();

} // namespace vak
