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

// The navigation desktop: the tiles behind the function pictures, by business area, and the
// desktop's own painting (background, cards, side-bar captions).
namespace desktop {
inline const QColor documentTile = accent;        // purchase, sales and stock documents
inline const QColor moneyTile{0x1e, 0x9e, 0x74};  // payments, receipts, settlement
inline const QColor queryTile{0x12, 0x9c, 0xb0};  // the document queries
inline const QColor reportTile{0xe0, 0x8a, 0x1e}; // reports
inline const QColor masterTile{0x7b, 0x5c, 0xc4}; // master data
inline const QColor systemTile{0x4f, 0x6b, 0x86}; // system functions
inline const QColor dangerTile{0xd6, 0x4f, 0x4f}; // clearing locks, exit
inline const QColor hoverInk{0xd9, 0x1f, 0x26};   // a caption pointed at
inline const QColor cardInk{0x2b, 0x3a, 0x4a};    // a caption's text
inline const QColor cardBorder{0xe1, 0xe7, 0xef};
inline const QColor cardBack{0xff, 0xff, 0xff};
inline const QColor hoverBorder{0xf1, 0xb3, 0xb3};
inline const QColor hoverBack{0xff, 0xf7, 0xf7};
inline const QColor marker{0xff, 0xd1, 0x66}; // the side bar's current-page bar and arrow
inline const QColor sectionHoverInk{0xff, 0x6b, 0x6b};
inline const QColor sectionInk{0xff, 0xff, 0xff}; // side-bar captions, drawn with alpha
inline const QColor backgroundTop{0xee, 0xf3, 0xf9};
inline const QColor backgroundBottom{0xd9, 0xe3, 0xee};
inline const QColor boardShadow{22, 45, 80, 60};
} // namespace desktop
} // namespace colours

// The whole style sheet, colours filled in.
QString styleSheet();

// Installs the style sheet and the Chinese-friendly font on the application.
void applyTheme(QApplication& app);

// Gives `widget` the look of `role` (see above); an empty role takes the look away. The
// widget is polished again, so this also works on a widget that is already shown.
void setRole(QWidget* widget, const QString& role);

} // namespace frame
