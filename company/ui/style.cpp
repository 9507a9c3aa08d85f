/*
 * Supplies the shared look of these windows. One style sheet string styles read-only boxes and the
 * buttons whose primary or link property is "true" through its property selectors. A helper places
 * a window at the centre of another window or of the screen.
 */
#include "company/ui/style.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace companyui {

QString windowStyle() {
    return QStringLiteral(
        "QDialog { background: #f4f7fb; }"
        "QFrame#Panel1 { background: white; border: 1px solid #d8e0ea; border-radius: 8px; }"
        "QFrame#Banner { background: #2f6fb5; border-radius: 8px; }"
        "QFrame#Banner QLabel { color: white; }"
        "QLineEdit { border: 1px solid #ccd6e2; border-radius: 4px; padding: 3px;"
        " background: white; }"
        "QLineEdit:focus { border-color: #2f6fb5; }"
        "QLineEdit[readOnly=\"true\"] { background: #f7f9fc; }"
        "QPushButton { padding: 5px 16px; border-radius: 4px; border: 1px solid #b8c6d6;"
        " background: #ffffff; }"
        "QPushButton:hover { background: #eaf2fd; }"
        "QPushButton:disabled { color: #9aa5b1; }"
        "QPushButton[primary=\"true\"] { background: #2f6fb5; color: white;"
        " border-color: #2f6fb5; }"
        "QPushButton[primary=\"true\"]:hover { background: #3b80cc; }"
        "QPushButton[link=\"true\"] { border: none; background: transparent; color: #1f4e9c;"
        " text-decoration: underline; padding: 4px 6px; text-align: left; }"
        "QPushButton[link=\"true\"]:hover { color: red; }"
        "QProgressBar { border: 1px solid #ccd6e2; border-radius: 4px; background: white;"
        " text-align: center; height: 16px; }"
        "QProgressBar::chunk { background: #2f6fb5; border-radius: 3px; }");
}

// The frame of `over` is used only when it is visible; otherwise the primary screen's available
// area is used. With an area at 0,0 of 1920 x 1040, the centre is (959, 519), so a 720 x 470
// window moves to (599, 284). When neither gives a valid area, the window is not moved.
void centreOn(QWidget* window, QWidget* over) {
    QRect area;
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}

} // namespace companyui
