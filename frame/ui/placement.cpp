#include "frame/ui/placement.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace frame {
namespace {

QRect screenArea(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The size of the window's frame; before the window was first shown the frame is not known
// and the window's own size stands for it.
QSize frameSize(const QWidget* window) {
    const QSize frame = window->frameGeometry().size();
    return frame.isValid() && !frame.isEmpty() ? frame.expandedTo(window->size()) : window->size();
}

void centreIn(QWidget* window, const QRect& area) {
    if (!area.isValid())
        return;
    const QSize size = frameSize(window);
    window->move(area.x() + (area.width() - size.width()) / 2,
                 area.y() + (area.height() - size.height()) / 2);
}

} // namespace

void centreOnScreen(QWidget* window) {
    centreIn(window, screenArea(window));
}

void centreOn(QWidget* window, QWidget* over) {
    // A window that is neither shown nor placed has no position of its own to centre on.
    const bool placed = over && (over->isVisible() || over->testAttribute(Qt::WA_Moved));
    centreIn(window, placed ? over->frameGeometry() : screenArea(window));
}

void placeBottomRight(QWidget* window) {
    const QRect area = screenArea(window);
    if (!area.isValid())
        return;
    const QSize size = frameSize(window);
    window->move(area.right() + 1 - size.width(), area.bottom() + 1 - size.height());
}

} // namespace frame
