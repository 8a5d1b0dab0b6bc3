/*
 * Draws grid cells with a fill, styled text and either plain or three-dimensional edges, and
 * handles Tab in data grids. DrawCellText saves and restores the painter, so one cell's font, pen
 * and clip do not carry into the next. HandleGridKey commits the open editor and refuses to leave
 * an empty required field. It then moves to the next tab-stop column, or past the last one to the
 * next row or a newly appended row.
 */
#include "core/GridUtilsU.h"

#include "core/VakError.h"
#include "core/datamodule/EntryFieldSetup.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSetError.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RefusalNotice.h"

#include <QPainter>
#include <QPointer>

#include <cmath>

namespace {

// The three-dimensional edge colours.
const QColor Highlight(255, 255, 255);
// These colours are always used in pairs, one for the top and left lines and one for the bottom
// and right lines of a ring.
const QColor Light(227, 227, 227);
const QColor Shadow(160, 160, 160);
const QColor DarkShadow(105, 105, 105);

// One ring of a three-dimensional edge, `inset` pixels inside the cell: top and left in one
// colour, bottom and right in the other.
void drawRing(QPainter& p, const QRect& r, int edges, int inset, const QColor& topLeft, const QColor& bottomRight) {
    // Each inset step shrinks the rectangle by one pixel on every side, so rings drawn at insets
    // 0, 1, 2 and 3 nest inside one another.
    const QRect c = r.adjusted(inset, inset, -inset, -inset);
    if (edges & ceTop) {
        p.setPen(topLeft);
        p.drawLine(c.topLeft(), c.topRight());
    }
    if (edges & ceLeft) {
        p.setPen(topLeft);
        p.drawLine(c.topLeft(), c.bottomLeft());
    }
    if (edges & ceBottom) {
        p.setPen(bottomRight);
        p.drawLine(c.bottomLeft(), c.bottomRight());
    }
    if (edges & ceRight) {
        p.setPen(bottomRight);
        p.drawLine(c.topRight(), c.bottomRight());
    }
}

// The four borders of a three-dimensional edge, from the outside in: each is one ring of its own
// colours (top and left, bottom and right).
void raisedOuter(QPainter& p, const QRect& r, int edges, int inset) {
    drawRing(p, r, edges, inset, Light, DarkShadow);
}
void sunkenOuter(QPainter& p, const QRect& r, int edges, int inset) {
    drawRing(p, r, edges, inset, Shadow, Highlight);
}
void raisedInner(QPainter& p, const QRect& r, int edges, int inset) {
    drawRing(p, r, edges, inset, Highlight, Shadow);
}
void sunkenInner(QPainter& p, const QRect& r, int edges, int inset) {
    drawRing(p, r, edges, inset, DarkShadow, Light);
}

// Kind 0 draws two rings and kind 1 draws four, at insets 0 to 3. Kind 3 draws an etched pair, and
// any other value, 2 included, draws a single raised inner ring.
void drawEdges3D(QPainter& p, const QRect& r, int edges, int kind) {
    switch (kind) {
    case 0: // raised outer and sunken outer
        raisedOuter(p, r, edges, 0);
        sunkenOuter(p, r, edges, 1);
        break;
    case 1: // all four borders
        raisedOuter(p, r, edges, 0);
        sunkenOuter(p, r, edges, 1);
        raisedInner(p, r, edges, 2);
        sunkenInner(p, r, edges, 3);
        break;
    case 3: // etched: sunken outer, raised inner
        sunkenOuter(p, r, edges, 0);
        raisedInner(p, r, edges, 1);
        break;
    default: // raised inner
        raisedInner(p, r, edges, 0);
        break;
    }
}

// Plain lines lie on the cell's own border with no inset; they are used instead of 3D edges
// whenever a valid line colour is set.
void drawLines(QPainter& p, const QRect& r, int edges, const QColor& colour) {
    p.setPen(colour);
    if (edges & ceTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (edges & ceRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (edges & ceLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (edges & ceBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

// Assigns a default-constructed style, so every field goes back to its default and nothing from
// earlier use remains.
void InitCellStyle(TCellStyle& style) {
    style = TCellStyle();
}

void DrawCellText(QPainter& canvas, const QRect& rect, const QString& text, const TCellStyle& style) {
    canvas.save();
    if (style.FillColour.isValid())
        canvas.fillRect(rect, style.FillColour);
    // The text "@" paints only the fill and edges of the cell, with no text.
    if (text != QStringLiteral("@")) {
        QFont font = canvas.font();
        font.setBold(style.FontStyle & cfBold);
        font.setItalic(style.FontStyle & cfItalic);
        font.setUnderline(style.FontStyle & cfUnderline);
        font.setStrikeOut(style.FontStyle & cfStrikeOut);
        canvas.setFont(font);
        if (style.FontColour.isValid())
            canvas.setPen(style.FontColour);
        // Left-aligned text starts 2 pixels in; right-aligned text ends 4 pixels before the right
        // edge. Centred text uses half the spare width, rounded. For a cell with left 100, width
        // 80 and text 30 wide, centred text starts at 125, and right-aligned text at 179 - 30 - 4
        // = 145.
        const int width = canvas.fontMetrics().horizontalAdvance(text);
        int left = rect.left() + 2;
        if (style.Alignment == caRight)
            left = rect.right() - width - 4;
        else if (style.Alignment == caCenter)
            left = rect.left() + int(std::lround((rect.width() - width) / 2.0));
        // The floor of 2 is in painter coordinates, not relative to the cell, so wide text in a
        // cell near the canvas's left side is not pushed past x = 2.
        left = std::max(left, 2);
        // Clipping keeps long text inside its cell. It is switched off again before the edges are
        // drawn.
        canvas.setClipRect(rect);
        canvas.drawText(QRect(left, rect.top() + 2, rect.right() - left + 1, rect.height() - 2),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        canvas.setClipping(false);
    }
    if (style.Edges != 0) {
        if (style.LineColour.isValid())
            drawLines(canvas, rect, style.Edges, style.LineColour);
        else
            drawEdges3D(canvas, rect, style.Edges, style.EdgeKind);
    }
    canvas.restore();
}

// Returns true when the key was dealt with here. Shift+Tab, other keys and grids with no data set
// return false and are left to the grid.
bool HandleGridKey(QObject* gridObject, int& key, Qt::KeyboardModifiers shift, bool appendAtEnd,
                   const TShowMessage& showMessage) {
    auto* grid = qobject_cast<vak::DBGrid*>(gridObject);
    if (!grid || !grid->dataSet() || key != Qt::Key_Tab || (shift & Qt::ShiftModifier))
        return false;
    // The key is zeroed before the commit, so the Tab is consumed even when the editor's value is
    // refused.
    key = 0;
    // A refused value keeps the editor open with its message.
    if (!grid->commitEditor())
        return true;

    const vak::Field* selected = grid->selectedField();
    if (selected && selected->required() && showMessage) {
        // A required field counts as empty when its shown text is blank or is only "-".
        const QString shown = selected->displayText().trimmed();
        if (shown.isEmpty() || shown == QStringLiteral("-")) {
            const QString message = QStringLiteral("Feltet %1 skal udfyldes").arg(selected->fieldName());
            showMessage(message);
            // The caller's status text may lie behind the window; the refusal shows where the user types,
            // as a refused value does.
            const QPointer<vak::DBGrid> refused(grid);
            vak::showRefusalLater(grid, message, [refused] {
                if (refused && refused->alwaysShowEditor())
                    refused->openEditor();
            });
            return true;
        }
    }

    QList<vak::Field*> columns;
    for (int column = 0; column < grid->dataColumnCount(); ++column)
        columns << grid->fieldAt(column);
    const int current = grid->selectedIndex();
    // A result greater than the current column stays in the row. An equal, lower or negative
    // result means there is no later tab stop, so the cursor leaves the row.
    const int next = NextTabStopColumn(columns, current);
    if (next > current) {
        grid->setSelectedIndex(next);
    } else {
        vak::DataSet* dataSet = grid->dataSet();
        // A silent abort has already shown its own message. Any other exception is shown as an
        // error, and in both cases the selected cell stays where it was.
        try {
            if (appendAtEnd)
                dataSet->append();
            else
                dataSet->next();
        } catch (const vak::SilentAbort&) {
            return true;
        } catch (const std::exception& e) {
            vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
            return true;
        }
        // After moving to another row the returned column is selected; a negative result leaves
        // the selected column unchanged.
        if (next >= 0)
            grid->setSelectedIndex(next);
    }
    if (grid->alwaysShowEditor())
        grid->openEditor();
    return true;
}
