#pragma once
// Keeps top-level windows whole on the screen: as a window is about to appear, its frame is placed
// inside the available area of its screen and, where the window is larger, shrunk to it; contents
// whose least size is still larger go into a scrolled view. A window that has no position of its own
// opens centred on the window it belongs to (or on the screen). Once the window system has framed the
// window, a frame larger than was reckoned with brings the window inside again.
#include <QMargins>
#include <QRect>

class QWidget;

namespace vak {

class ScreenFit {
public:
    // The frame rectangle for a window framed by frame: no larger than the area, and moved into it
    // as little as needed.
    static QRect fitted(const QRect& frame, const QRect& area);

    // Fits the window into the available area of its screen now (a maximised, full-screen or
    // minimised window is left to the window system).
    static void fit(QWidget* window);

    // From now on fits every top-level window of the application as it is shown; later calls do
    // nothing more.
    static void install();

    // An area windows are fitted into in place of their screen's available area; an empty rectangle
    // goes back to the screens.
    static void setAvailableArea(const QRect& area);
    // The frame the window has or, before the window system has framed it, the one it will likely get.
    static QMargins frameMargins(const QWidget* window);
    // How wide the window must be for its title bar to show its caption whole beside the window
    // system's icon and buttons (drawn in a bold font somewhat larger than the window's).
    static int captionWidth(const QWidget* window);
};

} // namespace vak
