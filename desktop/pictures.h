#pragma once
// The program's pictures, drawn once as SVG files in the resource :/desktop/icons. The
// pictures of the desktop's functions are a glyph (white strokes on a 24 x 24 grid) on a
// rounded tile in the colour of the function's business area; the desktop's captions and the
// main window's tool bar share them.

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace desktop {

// The picture of a route at `size` logical pixels, drawn for a device pixel ratio of 2.
QPixmap routePixmap(const QString& routeId, int size);
// The same picture at the sizes a tool bar asks for.
QIcon routeIcon(const QString& routeId);
// The picture `name` (a file of the resource without .svg: "logo", the side bar's mark;
// "product", the about box's; "splash", the splash window's) at `size` logical pixels.
QPixmap picture(const QString& name, QSize size, qreal devicePixelRatio);
// Paints the picture `name` into `target`.
void paintPicture(QPainter& painter, const QString& name, const QRectF& target);

} // namespace desktop
