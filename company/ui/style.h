#pragma once
// The look shared by the company window, the enabling wizard and the backup window.

#include <QString>

class QWidget;

namespace companyui {

// Style sheet of the windows: light background, white panels, framed boxes, buttons.
QString windowStyle();

// Centres `window` on `over` (the main window) when given, otherwise on its screen.
void centreOn(QWidget* window, QWidget* over);

} // namespace companyui
