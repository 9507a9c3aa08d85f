/*
 * Draws the route tiles and named pictures from SVG files in the resource. pictureOf picks a glyph
 * file and tile colour for a route id: first from a fixed table, otherwise from the route's
 * action. tilePicture paints a rounded gradient square and renders the glyph into its middle.
 * renderer keeps one parsed QSvgRenderer per file name for the program's life, shared by the
 * tiles, picture and paintPicture. routeIcon gathers a tile at four sizes into one icon.
 */
#include "desktop/pictures.h"

#include "frame/ui/theme.h"

#include "shell/routes.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <map>
#include <memory>

namespace desktop {

namespace {

// A table entry: the glyph file, and the base colour that the tile's gradient lightens towards its
// top.
struct Picture {
    const char* glyph; // file name in :/desktop/icons, without .svg
    QColor tile;
};

// The table is built on the first call. Routes may share a glyph while the tile colour marks the
// area, e.g. payment and receipt both use money on the money tile.
Picture pictureOf(const QString& id) {
    namespace c = frame::colours::desktop;
    static const QHash<QString, Picture> pictures{
        {QStringLiteral("purchaseOrder"), {"clipboard", c::documentTile}},
        {QStringLiteral("purchaseInbound"), {"inbound", c::documentTile}},
        {QStringLiteral("salesOrder"), {"clipboard", c::documentTile}},
        {QStringLiteral("salesOutbound"), {"outbound", c::documentTile}},
        // Returns move goods the other way: back out to the supplier, back in from the customer.
        {QStringLiteral("purchaseReturn"), {"outbound", c::documentTile}},
        {QStringLiteral("salesReturn"), {"inbound", c::documentTile}},
        {QStringLiteral("transfer"), {"transfer", c::documentTile}},
        {QStringLiteral("otherInbound"), {"inbound", c::documentTile}},
        {QStringLiteral("otherOutbound"), {"outbound", c::documentTile}},
        {QStringLiteral("stocktake"), {"clipboard", c::documentTile}},
        {QStringLiteral("payment"), {"money", c::moneyTile}},
        {QStringLiteral("receipt"), {"money", c::moneyTile}},
        {QStringLiteral("purchaseSettlement"), {"settle", c::moneyTile}},
        {QStringLiteral("salesSettlement"), {"settle", c::moneyTile}},
        {QStringLiteral("purchaseReconciliation"), {"table", c::reportTile}},
        {QStringLiteral("salesReconciliation"), {"table", c::reportTile}},
        {QStringLiteral("stockReport"), {"box", c::reportTile}},
        {QStringLiteral("stockAlarm"), {"alarm", c::reportTile}},
        {QStringLiteral("stockFlowTable"), {"table", c::reportTile}},
        {QStringLiteral("monthEndClosing"), {"calendar", c::systemTile}},
        {QStringLiteral("companyInfo"), {"building", c::systemTile}},
        {QStringLiteral("openingStock"), {"box", c::systemTile}},
        {QStringLiteral("usersAndRights"), {"group", c::systemTile}},
        {QStringLiteral("backupRestore"), {"database", c::systemTile}},
        {QStringLiteral("clearLoginLocks"), {"unlock", c::dangerTile}},
        {QStringLiteral("clearModuleLocks"), {"unlock", c::dangerTile}},
        {QStringLiteral("rebuildStock"), {"rebuild", c::systemTile}},
        {QStringLiteral("rebuildBalances"), {"rebuild", c::systemTile}},
        {QStringLiteral("rebuildLedger"), {"rebuild", c::systemTile}},
        {QStringLiteral("consistencyCheck"), {"table", c::systemTile}},
        {QStringLiteral("yearEndRollover"), {"calendar", c::systemTile}},
        {QStringLiteral("auditLog"), {"table", c::systemTile}},
        {QStringLiteral("products"), {"tag", c::masterTile}},
        {QStringLiteral("customers"), {"person", c::masterTile}},
        {QStringLiteral("suppliers"), {"truck", c::masterTile}},
        {QStringLiteral("warehouses"), {"warehouse", c::masterTile}},
        {QStringLiteral("salesmen"), {"group", c::masterTile}},
        {QStringLiteral("relogin"), {"power", c::documentTile}},
        {QStringLiteral("enablingWizard"), {"star", c::reportTile}},
        {QStringLiteral("messageBoard"), {"bubble", c::moneyTile}},
        {QStringLiteral("passwordChange"), {"key", c::masterTile}},
        {QStringLiteral("exit"), {"exit", c::dangerTile}},
    };
    const auto found = pictures.constFind(id);
    if (found != pictures.constEnd())
        return *found;
    // The document queries open as pop-ups; every other route left is a report.
    const shell::Route* route = shell::findRoute(id);
    if (route && route->action == shell::RouteAction::Popup)
        return {"query", c::queryTile};
    return {"report", c::reportTile};
}

// One renderer per file, parsed once.
QSvgRenderer& renderer(const QString& name) {
    // Static, so each file is parsed once and then kept. operator[] inserts an empty pointer on a
    // first lookup, which the test below fills; a name with no file is kept the same way.
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    std::unique_ptr<QSvgRenderer>& renderer = renderers[name];
    if (!renderer)
        renderer =
            std::make_unique<QSvgRenderer>(QStringLiteral(":/desktop/icons/%1.svg").arg(name));
    return *renderer;
}

QPixmap tilePicture(const Picture& picture, int size, qreal dpr) {
    // size × dpr device pixels, painted in logical units; e.g. size 24 at dpr 2 gives a 48 × 48
    // pixmap drawn on a 24 × 24 grid.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs top to bottom, from the tile colour lightened to 118% down to the colour
    // itself.
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, picture.tile.lighter(118));
    fill.setColorAt(1, picture.tile);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The corner radius is 26% of the side. The glyph fills the middle 64%; e.g. at size 24 it
    // spans 4.32 to 19.68 on each axis.
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.26, size * 0.26);
    renderer(QString::fromLatin1(picture.glyph))
        .render(&p, QRectF(size * 0.18, size * 0.18, size * 0.64, size * 0.64));
    return pixmap;
}

} // namespace

QPixmap routePixmap(const QString& routeId, int size) {
    // Always drawn at ratio 2, whatever the screen's ratio.
    return tilePicture(pictureOf(routeId), size, 2.0);
}

QIcon routeIcon(const QString& routeId) {
    QIcon icon;
    // Each size is drawn at ratio 2, so the icon holds pixmaps of 32, 48, 64 and 96 device pixels.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(routePixmap(routeId, size));
    return icon;
}

// The tile's set-up without the tile: a transparent ground, with the SVG stretched over the whole
// logical size.
QPixmap picture(const QString& name, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintPicture(p, name, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// Uses the shared cached renderer, scaled to fill target.
void paintPicture(QPainter& painter, const QString& name, const QRectF& target) {
    renderer(name).render(&painter, target);
}

} // namespace desktop
