#pragma once
// The look shared by the master windows and pickers.

#include <QString>

class QWidget;

namespace master {

// Style sheet of a master window or picker: background, panels, boxes, buttons.
QString windowStyle();

// Centres a top-level window on the screen it is on.
void centreOnScreen(QWidget* window);

} // namespace master
