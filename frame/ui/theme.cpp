/*
 * Builds the program's single application style sheet from a template that names colours as @name,
 * and a table that maps each name to a "#rrggbb" value. Four of those values come from
 * frame::colours, so code that paints and the sheet share the same accent, window, warning and
 * document colours. styleSheet() fills the names in once and caches the text, and applyTheme()
 * installs it. setRole() sets the dynamic "role" property that the sheet's [role="..."] selectors
 * match, and polishes the widget again so the change shows on a widget already on screen.
 */
#include "frame/ui/theme.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace frame {
namespace {

// The palette: every colour of the sheet has a name here, and the sheet names it as @name.
const QHash<QString, QString>& palette() {
    // A function-local static built on the first call. The accent, window, warning and document
    // entries take QColor::name(), which yields the lowercase "#rrggbb" form; every other entry is
    // a literal of that form. No value contains '@', so a value put into the sheet cannot be
    // matched by a later name.
    static const QHash<QString, QString> colours{
        {QStringLiteral("accent"), colours::accent.name()},
        {QStringLiteral("accentHover"), QStringLiteral("#3b80cc")},
        {QStringLiteral("accentPressed"), QStringLiteral("#cfe0f5")},
        {QStringLiteral("window"), colours::window.name()},
        {QStringLiteral("panel"), QStringLiteral("#ffffff")},
        {QStringLiteral("panelBorder"), QStringLiteral("#d8e0ea")},
        {QStringLiteral("editBorder"), QStringLiteral("#c2cfdd")},
        {QStringLiteral("readOnly"), QStringLiteral("#f5f7fa")},
        {QStringLiteral("buttonBorder"), QStringLiteral("#b8c6d6")},
        {QStringLiteral("hover"), QStringLiteral("#e6f0fb")},
        {QStringLiteral("disabled"), QStringLiteral("#9aa6b2")},
        {QStringLiteral("gridBorder"), QStringLiteral("#c5d2e0")},
        {QStringLiteral("gridLine"), QStringLiteral("#e1e7ee")},
        {QStringLiteral("gridAlternate"), QStringLiteral("#f7f9fc")},
        {QStringLiteral("headerBack"), QStringLiteral("#e8eef5")},
        {QStringLiteral("headerText"), QStringLiteral("#22384f")},
        {QStringLiteral("heading"), QStringLiteral("#1f4e79")},
        {QStringLiteral("title"), QStringLiteral("#1d2b3a")},
        {QStringLiteral("body"), QStringLiteral("#2b3a4a")},
        {QStringLiteral("hint"), QStringLiteral("#51606f")},
        {QStringLiteral("muted"), QStringLiteral("#7a8797")},
        {QStringLiteral("warning"), colours::warning.name()},
        {QStringLiteral("success"), QStringLiteral("#007a33")},
        {QStringLiteral("toolText"), QStringLiteral("#17324d")},
        {QStringLiteral("document"), colours::documentInk.name()},
        {QStringLiteral("documentBack"), QStringLiteral("#f3f6ee")},
        {QStringLiteral("documentTool"), QStringLiteral("#e9efe2")},
        {QStringLiteral("documentEdge"), QStringLiteral("#2f7a4f")},
        {QStringLiteral("closeLabel"), QStringLiteral("#f273a9")},
        {QStringLiteral("closeLabelHover"), QStringLiteral("#f8fead")},
        {QStringLiteral("sidebarTop"), QStringLiteral("#1c3d63")},
        {QStringLiteral("sidebarBottom"), QStringLiteral("#285d93")},
    };
    // Returns a reference to the static table, so the table is never copied or rebuilt.
    return colours;
}

// The sheet, section by section: what every window shares first, then the windows that have
// a look of their own, found by their objectName.
const char* const kSheet = R"(
/* --- Shared by every window ------------------------------------------------------------ */
QDialog { background: @window; }
QLineEdit, QPlainTextEdit { border: 1px solid @editBorder; border-radius: 3px; padding: 2px 4px;
    background: white; selection-background-color: @accent; }
QLineEdit:focus, QPlainTextEdit:focus { border-color: @accent; }
QLineEdit[readOnly="true"], QPlainTextEdit[readOnly="true"] { background: @readOnly; }
QPushButton { padding: 4px 14px; border-radius: 4px; border: 1px solid @buttonBorder;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #eef3f8); }
QPushButton:hover { background: @hover; }
QPushButton:pressed { background: @accentPressed; }
QPushButton:disabled { color: @disabled; }
QPushButton[role="primary"], QToolButton[role="primary"] { background: @accent; color: white;
    border: 1px solid @accent; }
QPushButton[role="primary"]:hover, QToolButton[role="primary"]:hover { background: @accentHover; }
QPushButton[role="link"] { border: none; background: transparent; color: #1f4e9c;
    text-decoration: underline; padding: 4px 6px; text-align: left; }
QPushButton[role="link"]:hover { color: red; }
QProgressBar { border: 1px solid @editBorder; border-radius: 4px; background: white;
    text-align: center; height: 16px; }
QProgressBar::chunk { background: @accent; border-radius: 3px; }
QDialog QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfe,
    stop:1 #e6edf5); border-bottom: 1px solid @gridBorder; spacing: 2px; padding: 2px; }
QDialog QToolBar QToolButton { padding: 4px 8px; border-radius: 3px; color: @toolText; }
QDialog QToolBar QToolButton:hover { background: #dbe8f7; }
QDialog QToolBar QToolButton:pressed { background: #c4d8f0; }
QDialog QToolBar QToolButton:disabled { color: #a0aab5; }
QTreeWidget { background: white; border: 1px solid @gridBorder; }
QTableView { background: white; border: 1px solid @gridBorder; gridline-color: @gridLine;
    alternate-background-color: @gridAlternate; }
QHeaderView::section { background: @headerBack; color: @headerText; padding: 3px 6px;
    border: none; border-right: 1px solid #cdd8e4; border-bottom: 1px solid #cdd8e4; }

/* Panels and banners of the dialogs. */
QFrame#titlePanel { background: @accent; border-radius: 4px; }
QFrame#titlePanel QLabel { color: white; font-weight: bold; padding: 3px 6px; }
QFrame#Banner { background: @accent; border-radius: 8px; }
QFrame#Banner QLabel { color: white; }
QDialog QFrame#Panel1, QDialog QFrame#Panel2, #TFmess QFrame#Panel1, #TFmess QFrame#Panel2 {
    background: white; border: 1px solid @panelBorder; border-radius: 8px; }

/* --- Text roles -------------------------------------------------------------------------- */
QLabel[role="heading"] { color: @heading; }
QLabel[role="strongHeading"] { color: @heading; font-weight: bold; }
QLabel[role="title"] { color: @title; }
QLabel[role="body"] { color: @body; }
QLabel[role="hint"] { color: @hint; }
QLabel[role="muted"] { color: @muted; }
QLabel[role="accent"] { color: @accent; }
QLabel[role="warning"] { color: @warning; }
QLabel[role="alert"] { color: @warning; font-weight: bold; }
QLabel[role="required"] { color: red; font-weight: bold; }
QLabel[role="success"] { color: @success; }
QLabel[role="plain"] { color: black; }
QLabel[role="onDark"] { color: white; }
QLabel[role="onDarkSoft"] { color: rgba(255, 255, 255, 170); }
QLabel[role="onDarkFaint"] { color: rgba(255, 255, 255, 120); }
QLabel[role="step"], QFrame#Banner QLabel[role="step"] { color: #c9dcf2; font-weight: normal; }
QLabel[role="currentStep"], QFrame#Banner QLabel[role="currentStep"] { color: white;
    font-weight: bold; }
QLabel[role="sheetLink"] { color: rgb(1, 126, 67); }
QLabel[role="sheetLinkHover"] { color: blue; text-decoration: underline; }

/* --- Main window ------------------------------------------------------------------------- */
QToolBar#ToolBar1 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,
    stop:1 #f1f4f8); border: none; border-bottom: 1px solid #dde3ea; spacing: 2px;
    padding: 2px 8px; }
QToolBar#ToolBar1 QToolButton { color: @body; padding: 3px 6px; border-radius: 6px;
    min-width: 58px; }
QToolBar#ToolBar1 QToolButton:hover { background: #e8f0fa; color: #d91f26; }
QToolBar#ToolBar2 { background: #ffffff; border: none; border-bottom: 1px solid #e6eaf0;
    spacing: 0px; padding: 0px 6px; }
QToolBar#ToolBar2 QToolButton { color: @body; padding: 4px 10px; border-radius: 4px; }
QToolBar#ToolBar2 QToolButton:hover, QToolBar#ToolBar2 QToolButton:pressed {
    background: #e8f0fa; }
QToolBar#ToolBar2 QToolButton::menu-indicator { image: none; width: 0px; }
#TFrmmain QStatusBar { background: #f4f6f9; border-top: 1px solid #dde3ea; color: #4a5a6b; }
#TFrmmain QStatusBar QLabel { padding: 0px 10px; color: #4a5a6b; }
#TFrmmain QStatusBar::item { border: none; border-right: 1px solid #dde3ea; }

/* --- Navigation desktop ------------------------------------------------------------------ */
#TdesktopF QFrame#board { background: #fbfcfe; border-radius: 14px; }
#TdesktopF QFrame#sidebar { border-top-left-radius: 14px; border-bottom-left-radius: 14px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @sidebarTop,
    stop:1 @sidebarBottom); }
#TdesktopF QLabel#pageTitle { color: @title; }
#TdesktopF QLabel#pageSubtitle { color: @muted; }
#TdesktopF QLabel[role="group"] { color: #5d6b7b; font-weight: bold; }
#TdesktopF QLabel[role="arrow"] { color: #9fb0c3; font-size: 16pt; }
#TdesktopF QFrame#messagePanel { background: white; border: 1px solid #e1e7ef; border-radius: 10px; }
#TdesktopF QFrame#note1 { background: #fff7e6; border: 1px solid #f3d19c; border-radius: 8px; }
#TdesktopF QLabel#note1Text { color: #8a5a00; }
#TdesktopF QLabel#note2 { color: #5d6b7b; }
#TdesktopF QTextBrowser#boardText { background: #f6f8fb; border: none; border-radius: 6px; padding: 6px;
    color: @body; }

/* --- Splash window, about box, prompt window, date picker --------------------------------- */
#TshapeF #Panel1 { background: white; border: 1px solid #8aa0b8; border-radius: 0px; }
#TFrmAuthor { background: white; }
#TjsF #Panel1 { background: #f4f8fc; border: 1px solid #7a8ca0; border-radius: 0px; }
#TdateF QFrame#Panel2 { background: #f4f8fc; border: 1px solid #7a8ca0; border-radius: 0px; }
#TdateF #Panel1 { background: #2a5d9f; color: white; font-weight: bold; padding: 2px; }

/* --- Message board window ---------------------------------------------------------------- */
#TFmess { background: @window; }

/* --- Users and rights -------------------------------------------------------------------- */
#TFuseright { background: @window; }
#TFuseright QTableView, #TFuseright QTreeWidget { border: 1px solid @panelBorder;
    border-radius: 6px; }
#TFuseright QTableView { selection-background-color: @accent; selection-color: white; }
#TFuseright QToolBar { background: transparent; border: none; }
#TFuseright QToolButton, #TFuserda_ed QToolButton { padding: 5px 12px;
    border: 1px solid #c9d4e0; border-radius: 4px; background: white; }
#TFuseright QToolButton:hover, #TFuserda_ed QToolButton:hover { background: @hover; }
#TFuserda_ed QToolBar { background: transparent; border: none; spacing: 4px; }

/* --- Master records ---------------------------------------------------------------------- */
#TFckdaB QFrame#Panel1 { border-color: @gridBorder; border-radius: 4px; }
QFrame#sheet { background: white; border: 1px solid #9fb3c8; }
QLabel[sheetRole="label"] { background: #eef3f9; color: @toolText; padding: 0 8px;
    border-bottom: 1px solid #d5dde6; border-right: 1px solid #d5dde6; }
QLabel[sheetRole="label"][role="sheetLink"] { color: rgb(1, 126, 67); }
QLabel[sheetRole="label"][role="sheetLinkHover"] { color: blue; text-decoration: underline; }
QLabel[sheetRole="star"] { color: #e00000; font-weight: bold; background: #eef3f9;
    border-bottom: 1px solid #d5dde6; }
QLabel[sheetRole="value"] { background: white; color: #101820; padding: 0 6px;
    border-bottom: 1px solid #d5dde6; }
QFrame[sheetRole="cell"] { border-bottom: 1px solid #d5dde6; }
QLineEdit[sheetRole="edit"] { border: 1px solid @accent; background: #fffbe6; }
QLabel#hint { color: @hint; }

/* --- Print window ------------------------------------------------------------------------ */
#TFrm_Print_temp QToolBar { background: #eef2f7; border-bottom: 1px solid #c9d3df; spacing: 2px; }
#TFrm_Print_temp QToolButton { padding: 2px 6px; }
#TFrm_Print_temp QStatusBar QLabel { padding: 0 8px; }

/* --- Report windows (the lists and reports) ------------------------------------------------ */
QWidget[chrome="report"] { background: @window; }
QWidget[chrome="report"] QFrame#reportBanner { background: qlineargradient(x1:0, y1:0, x2:1,
    y2:0, stop:0 @sidebarTop, stop:1 @accent); }
QWidget[chrome="report"] QFrame#reportBanner QLabel { color: white; }
QWidget[chrome="report"] QLabel#Label2 { color: #c9dcf2; }
QWidget[chrome="report"] QLabel#Label3 { font-size: 18px; font-weight: bold; }
QWidget[chrome="report"] QFrame#reportTools { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
    stop:0 #ffffff, stop:1 #eef2f7); border-bottom: 1px solid @gridBorder; }
QWidget[chrome="report"] QFrame#reportTools QToolButton { color: @toolText; padding: 2px 6px;
    border-radius: 4px; }
QWidget[chrome="report"] QFrame#reportTools QToolButton:hover { background: @hover; color: #d91f26; }
QWidget[chrome="report"] QFrame#reportTools QToolButton:disabled { color: #a0aab5; }
QWidget[chrome="report"] QFrame#queryProgress { background: #fffbe6;
    border-bottom: 1px solid #e6d9a3; }

/* --- Document windows' frame --------------------------------------------------------------- */
QWidget[chrome="document"], QWidget[chrome="document"] QWidget#body { background: @documentBack; }
QWidget[chrome="document"] QFrame#titleBand { background: qlineargradient(x1:0, y1:0, x2:0,
    y2:1, stop:0 @documentEdge, stop:1 @document); }
QWidget[chrome="document"] QFrame#titleBand QLabel { color: white; }
QWidget[chrome="document"] QFrame#leftStrip, QWidget[chrome="document"] QFrame#rightStrip {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @documentEdge,
    stop:1 #4f9a6c); }
QWidget[chrome="document"] QLabel#CloseLabel { color: white; font-weight: bold; padding: 0 7px;
    border-radius: 3px; background: @closeLabel; }
QWidget[chrome="document"] QLabel#CloseLabel:hover { color: @document;
    background: @closeLabelHover; }
QWidget[chrome="document"] QFrame#toolPanel { background: @documentTool;
    border-bottom: 1px solid #c5d3b8; }
QWidget[chrome="document"] QFrame#toolPanel QToolButton { padding: 1px 0px; }
QWidget[chrome="document"] QLabel#docTitle { color: @document; font-size: 20px;
    font-weight: bold; }
QWidget[chrome="document"] QLabel#YearLabel, QWidget[chrome="document"] QLabel#MonthLabel,
QWidget[chrome="document"] QLabel#DayLabel { color: @document; font-weight: bold; }
QWidget[chrome="document"] QLineEdit { border: 1px solid #b9c7ad; border-radius: 2px;
    padding: 1px 3px; background: #f1f3ee; }
QWidget[chrome="document"] QLineEdit[writable="true"] { background: white;
    border-color: #6d9c5b; }
QWidget[chrome="document"] QLineEdit:focus { border: 2px solid @accent; padding: 0px 2px; }
QWidget[chrome="document"] QFrame#infoStrip { background: #fffbe6; border: 1px solid #e6d9a3; }
QWidget[chrome="document"] QFrame#infoStrip QLabel { color: #5c4a00; }
QWidget[chrome="document"] QStatusBar { background: @documentTool; color: #333; }
)";

} // namespace

// Returns the template with every @name of the palette replaced by its colour; an @name the
// palette lacks stays in the text unchanged.
QString styleSheet() {
    // The immediately invoked lambda runs once, on the first call; every later call returns the
    // same finished string.
    static const QString sheet = [] {
        // The template holds non-ASCII text only in its comments; fromUtf8 reads it as written.
        QString text = QString::fromUtf8(kSheet);
        // Longer names first, so that @accentHover is not read as @accent followed by "Hover".
        QStringList names = palette().keys();
        // Sorts the names from longest to shortest. Two different names of equal length cannot be
        // prefixes of each other, so the order among equal lengths, which std::sort leaves
        // unspecified, makes no difference.
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.size() > b.size(); });
        // Each pass replaces every occurrence of one name. Because "accentHover" (11 characters)
        // comes before "accent" (6), "@accentHover" gets its own colour. In the other order it
        // would become "#2f6fb5Hover" and break the rule. "documentBack" before "document",
        // "closeLabelHover" before "closeLabel" and "panelBorder" before "panel" work the same
        // way.
        for (const QString& name : names)
            text.replace(QLatin1Char('@') + name, palette().value(name));
        return text;
    }();
    return sheet;
}

void applyTheme(QApplication& app) {
    // Installing replaces the application's whole sheet; repeated calls only reinstall the cached
    // text.
    app.setStyleSheet(styleSheet());
}

// Sets or clears the widget's "role" dynamic property; the widget must not be null.
void setRole(QWidget* widget, const QString& role) {
    // Returns early when nothing changes, which avoids a needless repolish. A widget without a
    // role reads as an empty string, so clearing the role of such a widget does nothing.
    if (widget->property("role").toString() == role)
        return;
    // An invalid QVariant removes the dynamic property, so no [role="..."] selector matches the
    // widget any more and it falls back to the sheet's general rules.
    widget->setProperty("role", role.isEmpty() ? QVariant() : QVariant(role));
    // A dynamic property is read when the widget is polished: polish again for the new look.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Unpolish first, so the style drops what the old role applied before polish evaluates the
        // selectors again with the new value.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
        // Schedules a repaint so the new colours appear without waiting for another paint event.
        widget->update();
    }
}

} // namespace frame
