#pragma once
// Grid routines of the entry set-up: the Tab key of the entry grids (required-field check, the
// next tab stop, a new row after the last one) and the painting of styled grid cells.
#include <QColor>
#include <QString>

#include <functional>

class QObject;
class QPainter;
class QRect;

// Cell text alignment.
enum TCellAlignment : quint8 { caLeft = 0, caRight = 1, caCenter = 2 };
// Cell edges (bit set).
enum TCellEdge : int { ceLeft = 1, ceRight = 2, ceTop = 4, ceBottom = 8 };
// Font styles (bit set).
enum TCellFontStyle : int { cfBold = 1, cfItalic = 2, cfUnderline = 4, cfStrikeOut = 8 };

// How DrawCellText paints a cell; an invalid colour stands for "none".
struct TCellStyle {
    quint8 Alignment = caLeft;
    int Edges = 0;
    QColor LineColour;   // none: three-dimensional edges of EdgeKind
    quint8 EdgeKind = 2; // 0 raised and sunken outer, 1 all four borders, 2 raised inner, 3 etched; others as 2
    QColor FillColour;   // none: no fill
    QColor FontColour;   // none: the painter's pen
    int FontStyle = 0;
};

// Alignment left, no edges, no line colour, edge kind 2, no fill, no font colour, plain font.
void InitCellStyle(TCellStyle& style);

// Fills the cell, draws the text (unless it is "@") and the chosen edges.
void DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, const TCellStyle& style);

using TShowMessage = std::function<void(const QString& text)>;

// The Tab key of an entry grid (a vak::DBGrid; any other object and any other key, Shift+Tab too,
// pass untouched): commits the cell edit, refuses to leave a required field that is empty or "-"
// when showMessage is given ("Feltet <name> skal udfyldes", handed to showMessage and shown as a
// refusal in the grid's window), moves to the next tab-stop column,
// and after the row's last tab stop appends a row (appendAtEnd) or moves to the next row, in the
// first tab-stop column. Sets key to 0 and returns true when it took the key.
bool HandleGridKey(QObject* grid, int& key, Qt::KeyboardModifiers shift, bool appendAtEnd,
                   const TShowMessage& showMessage);
