#pragma once
// Where a top-level window appears: the one place that computes window positions.
//
// Every function moves the window's frame (title bar included) into the available area of
// the screen the window is on (the primary screen before it is shown), so that a window never
// opens under a task bar or off screen.

class QWidget;

namespace frame {

// Centres `window` on its screen.
void centreOnScreen(QWidget* window);

// Centres `window` on `over` (typically the main window) when `over` is shown or was placed,
// otherwise on the screen.
void centreOn(QWidget* window, QWidget* over);

// Puts `window` into the bottom-right corner of its screen.
void placeBottomRight(QWidget* window);

} // namespace frame
