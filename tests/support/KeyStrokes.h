#pragma once
// Key strokes in tests, each to the focused widget (the active window when nothing has the focus) and
// followed by settle().
#include <QString>
#include <Qt>

namespace vaktest {

// Posted events and pending deletes, a few rounds.
void settle();

// Fixtures and tests that drive windows by keys derive from this, so that they say press() and type().
struct KeyStrokes {
    static void settle() { vaktest::settle(); }
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // One key stroke per character.
    static void type(const QString& text);
    // Types the text into the current cell or box and leaves it with Tab.
    static void enter(const QString& text);
};

} // namespace vaktest
