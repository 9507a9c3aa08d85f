/*
 * Returns one fixed style sheet string and centres a top-level window within the usable area of
 * its screen.
 */
#include "master/style.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace master {

// The QLineEdit[readOnly="true"] rule is matched when a widget is polished, so code that flips
// readOnly at run time must unpolish and polish the box for the tint to follow.
QString windowStyle() {
    return QStringLiteral(
        "QDialog { background: #f4f7fb; }"
        "QFrame#titlePanel { background: #2f6fb5; border-radius: 4px; }"
        "QFrame#titlePanel QLabel { color: white; font-weight: bold; padding: 3px 6px; }"
        "QLineEdit, QPlainTextEdit { border: 1px solid #b9c7d8; border-radius: 3px;"
        " padding: 2px 4px; background: white; selection-background-color: #2f6fb5; }"
        "QLineEdit[readOnly=\"true\"] { background: #fcffe8; }"
        "QPushButton { padding: 4px 14px; border-radius: 4px; border: 1px solid #a9bbd0;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #e9eff6); }"
        "QPushButton:hover { background: #e3eefb; }"
        "QPushButton:pressed { background: #cfe0f5; }"
        "QPushButton:disabled { color: #9aa6b2; }"
        "QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfe,"
        " stop:1 #e6edf5); border-bottom: 1px solid #c5d2e0; spacing: 2px; padding: 2px; }"
        "QToolButton { padding: 4px 8px; border-radius: 3px; color: #17324d; }"
        "QToolButton:hover { background: #dbe8f7; }"
        "QToolButton:pressed { background: #c4d8f0; }"
        "QToolButton:disabled { color: #a0aab5; }"
        "QTreeWidget { background: white; border: 1px solid #c5d2e0; }"
        "QTableView { background: white; border: 1px solid #c5d2e0; gridline-color: #e1e7ee;"
        " alternate-background-color: #f7f9fc; }"
        "QHeaderView::section { background: #e8eef5; color: #22384f; padding: 3px 6px;"
        " border: none; border-right: 1px solid #cdd8e4; border-bottom: 1px solid #cdd8e4; }");
}

void centreOnScreen(QWidget* window) {
    // A window not yet on any screen falls back to the primary screen; with neither, the window is
    // left where it is.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: an available area of 1920x1040 at the origin has its centre at (959,519), so a
    // 560x480 window moves to (679,279). width() and height() leave out the frame.
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace master
