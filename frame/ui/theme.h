#pragma once
// The look of the program: one style sheet and one set of named colours, installed once on
// the application. Windows carry no style sheets of their own; a widget that needs a look
// of its own gets it from its objectName (the sheet has a section per window) or from a role:
//
//     frame::setRole(label, "warning");   // red text
//
// Roles of labels: "heading", "strongHeading", "title", "body", "hint", "muted", "accent",
// "warning", "alert" (bold red), "required" (the star of a required field), "success",
// "onDark", "onDarkSoft", "onDarkFaint" (texts on the dark side bar), "step", "currentStep"
// (the wizard's step list), "sheetLink", "sheetLinkHover" (the edit sheet's labels that
// answer the pointer). Roles of buttons: "primary" (the default action, filled), "link".

#include <QColor>
#include <QString>

class QApplication;
class QWidget;

namespace frame {

// The named colours, for code that paints (grids, pictures) rather than styles.
namespace colours {
inline const QColor accent{0x2f, 0x6f, 0xb5};      // selection, primary buttons, focus
inline const QColor window{0xf4, 0xf7, 0xfb};      // background of dialogs
inline const QColor warning{0xc0, 0x00, 0x00};     // refusals and totals
inline const QColor documentInk{0x1f, 0x5c, 0x3a}; // the document windows' green
} // namespace colours

// The whole style sheet, colours filled in.
QString styleSheet();

// Installs the style sheet and the Chinese-friendly font on the application.
void applyTheme(QApplication& app);

// Gives `widget` the look of `role` (see above); an empty role takes the look away. The
// widget is polished again, so this also works on a widget that is already shown.
void setRole(QWidget* widget, const QString& role);

} // namespace frame
