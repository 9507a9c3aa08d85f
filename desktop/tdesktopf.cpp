/*
 * Builds the main desktop: a fixed-size board, centred over a gradient background, with a dark
 * sidebar of section buttons and a stacked widget holding one page per desktop section. Each page
 * is filled from shell::routesOnPage, and every route becomes a NavCaption tile whose click emits
 * routeRequested with the route id and the cursor position. A section button calls setPage, which
 * switches the stack and checks the matching button. Tile pictures are painted on demand:
 * pictureOf maps a route id to a glyph and colour, and paintPicture draws a rounded gradient
 * square with the glyph scaled from a 24-unit grid. The welcome page also carries the message
 * board, filled through showMessage, and the login line set by setLoginInfo.
 */
#include "desktop/tdesktopf.h"

#include "frame/ui/theme.h"

#include "shell/locks.h"
#include "shell/routes.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// --- Pictures --------------------------------------------------------------------------------

enum class Glyph {
    // Each value has its own case in drawGlyph. The switch there has no default, so a value
    // without a case would leave its tile as a bare coloured square.
    Clipboard,
    Inbound,
    Outbound,
    Transfer,
    Money,
    Settle,
    Query,
    Report,
    Table,
    Box,
    Alarm,
    Calendar,
    Building,
    Group,
    Person,
    Database,
    Unlock,
    Rebuild,
    Power,
    Star,
    Bubble,
    Key,
    Exit,
    Tag,
    Truck,
    Warehouse,
};

// Base colours for each kind of tile; paintPicture lightens each one toward the top. kHoverRed is
// the text colour of a hovered caption.
const QColor kDocumentColour(0x2f, 0x6f, 0xb5);
const QColor kMoneyColour(0x1e, 0x9e, 0x74);
const QColor kQueryColour(0x12, 0x9c, 0xb0);
const QColor kReportColour(0xe0, 0x8a, 0x1e);
const QColor kMasterColour(0x7b, 0x5c, 0xc4);
const QColor kSystemColour(0x4f, 0x6b, 0x86);
const QColor kDangerColour(0xd6, 0x4f, 0x4f);
const QColor kHoverRed(0xd9, 0x1f, 0x26);

// A tile picture: the white glyph drawn on a rounded square filled from a gradient of the colour.
struct Picture {
    Glyph glyph;
    QColor colour;
};

// Looks the id up in a fixed table built once on the first call. An id that is not listed falls
// back by route kind: a Popup route gets the query glyph in the query colour, while any other
// route, or an id with no route at all, gets the report glyph. A new tile therefore always shows
// something.
Picture pictureOf(const QString& id) {
    static const QHash<QString, Picture> pictures{
        {QStringLiteral("purchaseOrder"), {Glyph::Clipboard, kDocumentColour}},
        {QStringLiteral("purchaseInbound"), {Glyph::Inbound, kDocumentColour}},
        {QStringLiteral("salesOrder"), {Glyph::Clipboard, kDocumentColour}},
        {QStringLiteral("salesOutbound"), {Glyph::Outbound, kDocumentColour}},
        {QStringLiteral("transfer"), {Glyph::Transfer, kDocumentColour}},
        {QStringLiteral("otherInbound"), {Glyph::Inbound, kDocumentColour}},
        {QStringLiteral("otherOutbound"), {Glyph::Outbound, kDocumentColour}},
        {QStringLiteral("payment"), {Glyph::Money, kMoneyColour}},
        {QStringLiteral("receipt"), {Glyph::Money, kMoneyColour}},
        {QStringLiteral("purchaseSettlement"), {Glyph::Settle, kMoneyColour}},
        {QStringLiteral("salesSettlement"), {Glyph::Settle, kMoneyColour}},
        {QStringLiteral("purchaseReconciliation"), {Glyph::Table, kReportColour}},
        {QStringLiteral("salesReconciliation"), {Glyph::Table, kReportColour}},
        {QStringLiteral("stockReport"), {Glyph::Box, kReportColour}},
        {QStringLiteral("stockAlarm"), {Glyph::Alarm, kReportColour}},
        {QStringLiteral("stockFlowTable"), {Glyph::Table, kReportColour}},
        {QStringLiteral("monthEndClosing"), {Glyph::Calendar, kSystemColour}},
        {QStringLiteral("companyInfo"), {Glyph::Building, kSystemColour}},
        {QStringLiteral("openingStock"), {Glyph::Box, kSystemColour}},
        {QStringLiteral("usersAndRights"), {Glyph::Group, kSystemColour}},
        {QStringLiteral("backupRestore"), {Glyph::Database, kSystemColour}},
        {QStringLiteral("clearLoginLocks"), {Glyph::Unlock, kDangerColour}},
        {QStringLiteral("clearModuleLocks"), {Glyph::Unlock, kDangerColour}},
        {QStringLiteral("rebuildStock"), {Glyph::Rebuild, kSystemColour}},
        {QStringLiteral("rebuildBalances"), {Glyph::Rebuild, kSystemColour}},
        {QStringLiteral("rebuildLedger"), {Glyph::Rebuild, kSystemColour}},
        {QStringLiteral("consistencyCheck"), {Glyph::Table, kSystemColour}},
        {QStringLiteral("yearEndRollover"), {Glyph::Calendar, kSystemColour}},
        {QStringLiteral("products"), {Glyph::Tag, kMasterColour}},
        {QStringLiteral("customers"), {Glyph::Person, kMasterColour}},
        {QStringLiteral("suppliers"), {Glyph::Truck, kMasterColour}},
        {QStringLiteral("warehouses"), {Glyph::Warehouse, kMasterColour}},
        {QStringLiteral("salesmen"), {Glyph::Group, kMasterColour}},
        {QStringLiteral("relogin"), {Glyph::Power, kDocumentColour}},
        {QStringLiteral("enablingWizard"), {Glyph::Star, kReportColour}},
        {QStringLiteral("messageBoard"), {Glyph::Bubble, kMoneyColour}},
        {QStringLiteral("passwordChange"), {Glyph::Key, kMasterColour}},
        {QStringLiteral("exit"), {Glyph::Exit, kDangerColour}},
    };
    if (pictures.contains(id))
        return pictures.value(id);
    // findRoute may return null for an unknown id, which is why the pointer is checked before it
    // is read.
    const shell::Route* route = shell::findRoute(id);
    if (route && route->action == shell::RouteAction::Popup)
        return {Glyph::Query, kQueryColour};
    return {Glyph::Report, kReportColour};
}

// The coordinates assume the painter is already translated and scaled so that 24 units fill the
// glyph area, as paintPicture arranges. The pen width is in grid units too, so lines grow with the
// tile size.
void drawGlyph(QPainter& p, Glyph glyph) {
    // Drawn on a 24 x 24 grid in white.
    QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Draws an open two-stroke chevron a → tip → b with the current pen. As one path, the corner
    // at the tip gets the round join instead of two overlapping caps.
    auto arrowHead = [&p](QPointF a, QPointF tip, QPointF b) {
        QPainterPath path(a);
        path.lineTo(tip);
        path.lineTo(b);
        p.drawPath(path);
    };
    switch (glyph) {
    case Glyph::Clipboard:
        p.drawRoundedRect(QRectF(6, 5, 12, 15), 2, 2);
        // The clip is filled white and the brush is then reset, so the three text lines and any
        // later shape stay outlined.
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(9, 3.5, 6, 3), 1, 1);
        p.setBrush(Qt::NoBrush);
        for (double y : {11.0, 14.0, 17.0})
            p.drawLine(QPointF(9, y), QPointF(15, y));
        break;
    case Glyph::Inbound:
        p.drawRoundedRect(QRectF(5, 12, 14, 8), 1.5, 1.5);
        // The shaft ends at the arrow tip inside the tray's top edge, so the arrow points down
        // into the tray. Outbound draws the same tray with the shaft and head reversed, pointing
        // up out of it.
        p.drawLine(QPointF(12, 3), QPointF(12, 14));
        arrowHead({8.5, 10.5}, {12, 14}, {15.5, 10.5});
        break;
    case Glyph::Outbound:
        p.drawRoundedRect(QRectF(5, 12, 14, 8), 1.5, 1.5);
        p.drawLine(QPointF(12, 16), QPointF(12, 3));
        arrowHead({8.5, 6.5}, {12, 3}, {15.5, 6.5});
        break;
    case Glyph::Transfer:
        // Two opposite arrows, the upper one to the right and the lower one to the left.
        p.drawLine(QPointF(4, 8), QPointF(19, 8));
        arrowHead({16, 5}, {19, 8}, {16, 11});
        p.drawLine(QPointF(20, 16), QPointF(5, 16));
        arrowHead({8, 13}, {5, 16}, {8, 19});
        break;
    case Glyph::Money:
        // A coin: a circle holding a V on a stem crossed by two short bars.
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        arrowHead({9, 7}, {12, 11}, {15, 7});
        p.drawLine(QPointF(12, 11), QPointF(12, 17.5));
        p.drawLine(QPointF(9, 12.5), QPointF(15, 12.5));
        p.drawLine(QPointF(9, 15), QPointF(15, 15));
        break;
    case Glyph::Settle:
        p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        // A check mark inside a circle.
        arrowHead({8, 12.5}, {11, 15.5}, {16.5, 9});
        break;
    case Glyph::Query:
        p.drawEllipse(QPointF(10.5, 10.5), 5.5, 5.5);
        // Only the handle of the magnifier is thicker. The pen is a local copy, so the wider width
        // lasts only for the rest of this call.
        pen.setWidthF(2.6);
        p.setPen(pen);
        p.drawLine(QPointF(14.8, 14.8), QPointF(19.5, 19.5));
        break;
    case Glyph::Report:
        // The baseline is drawn while the outline pen is still set; the three bars after it are
        // filled with no outline.
        p.drawLine(QPointF(4, 20), QPointF(20, 20));
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(5.5, 12, 3.4, 7), 0.8, 0.8);
        p.drawRoundedRect(QRectF(10.3, 6, 3.4, 13), 0.8, 0.8);
        p.drawRoundedRect(QRectF(15.1, 10, 3.4, 9), 0.8, 0.8);
        break;
    case Glyph::Table:
        p.drawRoundedRect(QRectF(4, 5, 16, 14), 1.8, 1.8);
        // The header line and the two column lines split the frame into a header row over three
        // columns.
        p.drawLine(QPointF(4, 9.7), QPointF(20, 9.7));
        p.drawLine(QPointF(4, 14.3), QPointF(20, 14.3));
        p.drawLine(QPointF(9.5, 9.7), QPointF(9.5, 19));
        p.drawLine(QPointF(14.5, 9.7), QPointF(14.5, 19));
        break;
    case Glyph::Box: {
        // An isometric box: a closed rhombus for the lid, and a second path for the outer edges
        // plus the front corner edge from the lid's lower point down to the base.
        QPainterPath top;
        top.moveTo(12, 3.5);
        top.lineTo(20, 7.5);
        top.lineTo(12, 11.5);
        top.lineTo(4, 7.5);
        top.closeSubpath();
        p.drawPath(top);
        QPainterPath sides;
        sides.moveTo(4, 7.5);
        sides.lineTo(4, 16.5);
        sides.lineTo(12, 20.5);
        sides.lineTo(20, 16.5);
        sides.lineTo(20, 7.5);
        sides.moveTo(12, 11.5);
        sides.lineTo(12, 20.5);
        p.drawPath(sides);
        break;
    }
    case Glyph::Alarm: {
        QPainterPath bell;
        // The bell outline is one closed path from bottom left over the dome to bottom right; the
        // short line under it is the clapper.
        bell.moveTo(5.5, 17);
        bell.cubicTo(7, 15, 7, 13, 7, 10.5);
        bell.cubicTo(7, 7, 9.3, 4.5, 12, 4.5);
        bell.cubicTo(14.7, 4.5, 17, 7, 17, 10.5);
        bell.cubicTo(17, 13, 17, 15, 18.5, 17);
        bell.closeSubpath();
        p.drawPath(bell);
        p.drawLine(QPointF(10.5, 20), QPointF(13.5, 20));
        break;
    }
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(4, 6, 16, 14), 2, 2);
        p.drawLine(QPointF(4, 10.5), QPointF(20, 10.5));
        p.drawLine(QPointF(8.5, 4), QPointF(8.5, 8));
        p.drawLine(QPointF(15.5, 4), QPointF(15.5, 8));
        // The check mark is drawn with the chevron helper, its tip being the low corner of the
        // tick.
        arrowHead({8.5, 15}, {11, 17.3}, {15.5, 13});
        break;
    case Glyph::Building:
        p.drawRoundedRect(QRectF(6, 4, 12, 16), 1.2, 1.2);
        p.setBrush(Qt::white);
        // The four windows and the door are drawn filled with no outline, inside the outlined
        // building.
        p.setPen(Qt::NoPen);
        for (double y : {7.0, 11.0})
            for (double x : {8.8, 13.2})
                p.drawRect(QRectF(x, y, 2, 2));
        p.drawRect(QRectF(10.5, 15.5, 3, 4.5));
        break;
    case Glyph::Group: {
        // The front figure is a full head and shoulders; the second figure behind it shows only a
        // head and its right shoulder.
        p.drawEllipse(QPointF(9, 8.5), 3, 3);
        QPainterPath body;
        body.moveTo(3, 19.5);
        body.cubicTo(3, 15.5, 6, 13.5, 9, 13.5);
        body.cubicTo(12, 13.5, 15, 15.5, 15, 19.5);
        p.drawPath(body);
        p.drawEllipse(QPointF(16.5, 9), 2.4, 2.4);
        QPainterPath second;
        second.moveTo(16.5, 13.8);
        second.cubicTo(19, 13.8, 21, 15.5, 21, 19);
        p.drawPath(second);
        break;
    }
    case Glyph::Person: {
        p.drawEllipse(QPointF(12, 8), 3.6, 3.6);
        QPainterPath body;
        body.moveTo(5, 20);
        body.cubicTo(5, 15.5, 8, 13.5, 12, 13.5);
        body.cubicTo(16, 13.5, 19, 15.5, 19, 20);
        p.drawPath(body);
        break;
    }
    case Glyph::Database:
        // A cylinder: the full top ellipse and two sides. drawArc takes angles in sixteenths of a
        // degree, so 180 * 16 with a sweep of 180 * 16 draws the lower half of each lower ellipse,
        // giving the base and one middle band.
        p.drawEllipse(QRectF(5, 3.5, 14, 5));
        p.drawLine(QPointF(5, 6), QPointF(5, 18));
        p.drawLine(QPointF(19, 6), QPointF(19, 18));
        p.drawArc(QRectF(5, 15.5, 14, 5), 180 * 16, 180 * 16);
        p.drawArc(QRectF(5, 9.5, 14, 5), 180 * 16, 180 * 16);
        break;
    case Glyph::Unlock: {
        p.drawRoundedRect(QRectF(5.5, 11, 13, 9.5), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8.5, 11);
        shackle.lineTo(8.5, 7.5);
        // QPainterPath angles are in degrees, counter-clockwise from 3 o'clock. Starting at 180
        // with a sweep of -180 runs clockwise over the top, from the left leg to the right, and
        // the short right leg stays clear of the body, leaving the lock open.
        shackle.arcTo(QRectF(8.5, 3.5, 7, 7), 180, -180);
        shackle.lineTo(15.5, 8);
        p.drawPath(shackle);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(12, 15.5), 1.1, 1.1);
        break;
    }
    case Glyph::Rebuild: {
        QPainterPath arc;
        // arcMoveTo starts the path on the circle so that no line runs in from the origin. The arc
        // then sweeps 270 degrees from 60 and ends at 330, where currentPosition places the
        // arrowhead.
        arc.arcMoveTo(QRectF(5, 5, 14, 14), 60);
        arc.arcTo(QRectF(5, 5, 14, 14), 60, 270);
        p.drawPath(arc);
        const QPointF end = arc.currentPosition();
        arrowHead(end + QPointF(-3.5, -1), end, end + QPointF(0.5, -3.6));
        break;
    }
    case Glyph::Power: {
        QPainterPath arc;
        // The ring runs from 55 to 305 degrees and leaves a 110-degree gap centred at the top,
        // which the stem passes through.
        arc.arcMoveTo(QRectF(4.5, 5, 15, 15), 55);
        arc.arcTo(QRectF(4.5, 5, 15, 15), 55, 250);
        p.drawPath(arc);
        p.drawLine(QPointF(12, 3), QPointF(12, 11.5));
        break;
    }
    case Glyph::Star: {
        QPainterPath star;
        // There are ten points, 36 degrees apart, alternating between an outer radius of 8.5 and
        // an inner one of 3.7, around (12, 12.7). Point 0 lies at -90 degrees, which is straight
        // up because y grows downward, at (12, 4.2).
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 == 0) ? 8.5 : 3.7;
            const double angle = qDegreesToRadians(-90.0 + i * 36.0);
            const QPointF point(12 + radius * qCos(angle), 12.7 + radius * qSin(angle));
            if (i == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        p.drawPath(star);
        break;
    }
    case Glyph::Bubble: {
        QPainterPath bubble;
        // The rounded body and the tail are separate open paths, so the tail shares no outline
        // with the body's bottom edge.
        bubble.addRoundedRect(QRectF(4, 4.5, 16, 11.5), 3, 3);
        p.drawPath(bubble);
        QPainterPath tail;
        tail.moveTo(8, 16);
        tail.lineTo(7, 20);
        tail.lineTo(12, 16);
        p.drawPath(tail);
        p.drawLine(QPointF(8, 8.8), QPointF(16, 8.8));
        p.drawLine(QPointF(8, 12), QPointF(13.5, 12));
        break;
    }
    case Glyph::Key:
        // A key: the bow circle, then a shaft from its right edge with two teeth hanging down.
        p.drawEllipse(QPointF(8, 12), 4, 4);
        p.drawLine(QPointF(12, 12), QPointF(20.5, 12));
        p.drawLine(QPointF(17.5, 12), QPointF(17.5, 15));
        p.drawLine(QPointF(20, 12), QPointF(20, 14.5));
        break;
    case Glyph::Exit: {
        QPainterPath door;
        // The door frame is open on its right side, and the arrow leaves through that gap.
        door.moveTo(13, 4);
        door.lineTo(6, 4);
        door.lineTo(6, 20);
        door.lineTo(13, 20);
        p.drawPath(door);
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        arrowHead({17, 9}, {20, 12}, {17, 15});
        break;
    }
    case Glyph::Tag: {
        QPainterPath tag;
        // A tag shape: the body points to the lower left, and the small ring near the upper-right
        // corner is the hole.
        tag.moveTo(4, 12);
        tag.lineTo(12, 4);
        tag.lineTo(20, 4);
        tag.lineTo(20, 12);
        tag.lineTo(12, 20);
        tag.closeSubpath();
        p.drawPath(tag);
        p.drawEllipse(QPointF(16, 8), 1.5, 1.5);
        break;
    }
    case Glyph::Truck: {
        p.drawRoundedRect(QRectF(3, 6.5, 11, 9.5), 1, 1);
        QPainterPath cab;
        cab.moveTo(14, 9.5);
        cab.lineTo(18, 9.5);
        cab.lineTo(21, 12.5);
        cab.lineTo(21, 16);
        cab.lineTo(14, 16);
        p.drawPath(cab);
        // The wheels are filled white and keep the pen, so they read as solid discs under the
        // body.
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(7.5, 18), 1.8, 1.8);
        p.drawEllipse(QPointF(17, 18), 1.8, 1.8);
        break;
    }
    case Glyph::Warehouse: {
        // The roof line overhangs the walls, and the walls are open at the top where they meet the
        // roof.
        QPainterPath roof;
        roof.moveTo(3, 11);
        roof.lineTo(12, 4);
        roof.lineTo(21, 11);
        p.drawPath(roof);
        QPainterPath walls;
        walls.moveTo(5.5, 9.5);
        walls.lineTo(5.5, 20);
        walls.lineTo(18.5, 20);
        walls.lineTo(18.5, 9.5);
        p.drawPath(walls);
        p.drawRect(QRectF(9.5, 14, 5, 6));
        break;
    }
    }
}

// The pixmap has size * dpr physical pixels and reports dpr, so it draws at size logical pixels.
// For example, size 38 at dpr 2 gives 76 x 76 pixels. The corner radius is 26% of the size. The
// glyph area is inset by 18% on each side and spans 64%, so for size 38 the inset is 6.84 and the
// scale is 24.32 / 24 ≈ 1.013.
QPixmap paintPicture(const Picture& picture, int size, qreal dpr) {
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The vertical gradient runs from the colour lightened by 18% at the top to the plain colour
    // at the bottom.
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, picture.colour.lighter(118));
    fill.setColorAt(1, picture.colour);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0, 0, size, size), size * 0.26, size * 0.26);
    p.translate(size * 0.18, size * 0.18);
    p.scale(size * 0.64 / 24.0, size * 0.64 / 24.0);
    drawGlyph(p, picture.glyph);
    return pixmap;
}

// --- Page texts --------------------------------------------------------------------------------

QString pageTitle(int page) {
    // Takes the first section caption for the page, trimmed because the sidebar text may carry
    // padding. A page with no section gets an empty title.
    for (const shell::SectionCaption& section : shell::sectionCaptions())
        if (section.page == page)
            return section.text.trimmed();
    return {};
}

// Each fixed subtitle belongs to one page; the welcome page and any other page get an empty
// subtitle.
QString pageSubtitle(int page) {
    switch (page) {
    case shell::PagePurchase:
        return QStringLiteral("采购预定、采购入库与付款，以及采购方面的报表");
    case shell::PageSales:
        return QStringLiteral("销售预定、销售出库与收款，以及销售方面的报表");
    case shell::PageStock:
        return QStringLiteral("仓库调拔、其它入库与出库，以及库存方面的报表");
    case shell::PageMasters:
        return QStringLiteral("商品、客户、供应商、仓库与业务员档案");
    case shell::PageSystem:
        return QStringLiteral("期末结转、帐套设置与系统维护");
    case shell::PageFunds:
        return QStringLiteral("付款、收款与结算，以及往来对帐");
    case shell::PageReports:
        return QStringLiteral("采购、销售与库存的各类统计报表");
    default:
        return {};
    }
}

QLabel* groupLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Sets a "role" property of "group" on the label for the stylesheet to match.
    label->setProperty("role", QStringLiteral("group"));
    return label;
}

// The group a caption belongs to on the ordinary pages.
enum class Group { Documents, Reports, Masters };
// Groups by the first character of rightCode: '2' gives reports, '4' gives master files, and
// anything else, including an empty code, gives documents. For example, "203" is a report and
// "401" a master file.
Group groupOf(const shell::Route& route) {
    if (route.rightCode.startsWith(QLatin1Char('2')))
        return Group::Reports;
    if (route.rightCode.startsWith(QLatin1Char('4')))
        return Group::Masters;
    return Group::Documents;
}

// kTileColumns is used for the ordinary grids of 104-wide tiles, and kCompactColumns for the
// 180-wide compact tiles of the report centre.
constexpr int kTileColumns = 5;
constexpr int kCompactColumns = 3;

} // namespace

namespace shell {

// --- NavCaption ------------------------------------------------------------------------------

NavCaption::NavCaption(const QString& routeId, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_routeId(routeId) {
    // The route id is kept so the click, the picture and resetCaption can find the route.
    setText(text);
    setObjectName(QStringLiteral("caption_") + routeId);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    // With no focus policy, clicking a tile does not take keyboard focus away from other widgets.
    setFocusPolicy(Qt::NoFocus);
    // The tooltip repeats the caption, because wrapped text can be cut off in the fixed card.
    setToolTip(text);
    // The size is fixed to the hint of the current mode; setCompact applies it again when the mode
    // changes.
    setFixedSize(sizeHint());
}

QSize NavCaption::sizeHint() const {
    // A compact card is 180 x 50 with the icon to the left of the text; an ordinary card is 104 x
    // 96 with the icon above the text.
    return m_compact ? QSize(180, 50) : QSize(104, 96);
}

void NavCaption::setCompact(bool compact) {
    m_compact = compact;
    setFixedSize(sizeHint());
    update();
}

// Clears the highlight without a leave event; TdesktopF::resetCaption calls it for every tile of a
// route.
void NavCaption::resetHover() {
    m_hover = false;
    update();
}

void NavCaption::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavCaption::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card is inset by 1 pixel so that its 1-pixel border is not clipped at the widget edge.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(m_hover ? QColor(0xf1, 0xb3, 0xb3) : QColor(0xe1, 0xe7, 0xef), 1));
    p.setBrush(m_hover ? QColor(0xff, 0xf7, 0xf7) : QColor(Qt::white));
    p.drawRoundedRect(card, 10, 10);

    p.setPen(m_hover ? kHoverRed : QColor(0x2b, 0x3a, 0x4a));
    // While the button is held down the icon drops by 1 pixel, as a pressed cue.
    const int shift = isDown() ? 1 : 0;
    if (m_compact) {
        const int iconSize = 30;
        // In compact mode a 30-pixel icon is centred vertically at x = 10. On a 180 x 50 card the
        // text box starts at x 50 and is 180 - 30 - 26 = 124 wide, which leaves 6 pixels on the
        // right.
        const int top = (height() - iconSize) / 2 + shift;
        // The pixmap is painted afresh on every paint event, since routePixmap keeps no cache.
        p.drawPixmap(10, top, TdesktopF::routePixmap(m_routeId, iconSize));
        const QRect textRect(10 + iconSize + 10, 0, width() - iconSize - 26, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
        return;
    }
    const int iconSize = 38;
    // In ordinary mode a 38-pixel icon is centred horizontally, at x = 33 on a 104-wide card. The
    // text box below it starts at y 55 and is 96 x 38.
    p.drawPixmap((width() - iconSize) / 2, 12 + shift, TdesktopF::routePixmap(m_routeId, iconSize));
    const QRect textRect(4, 55, width() - 8, height() - 58);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// --- SectionCaptionButton ------------------------------------------------------------------

SectionCaptionButton::SectionCaptionButton(const QString& text, int page, QWidget* parent)
    : QAbstractButton(parent), m_page(page) {
    setText(text);
    // Checkable and auto-exclusive, so among siblings under the same parent, checking one section
    // unchecks the others.
    setObjectName(QStringLiteral("section_%1").arg(page));
    setCheckable(true);
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::NoFocus);
    // Only the height is fixed; the width follows the sidebar, which is 180 wide.
    setFixedHeight(sizeHint().height());
}

QSize SectionCaptionButton::sizeHint() const {
    return QSize(160, 44);
}

void SectionCaptionButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SectionCaptionButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SectionCaptionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing area is inset 10 pixels on each side and 3 pixels top and bottom, so the rows
    // stay apart.
    const QRectF area = QRectF(rect()).adjusted(10, 3, -10, -3);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 38));
        p.drawRoundedRect(area, 8, 8);
        // A checked section also gets a yellow bar on its left edge, 9 pixels shorter than the
        // area at each end.
        p.setBrush(QColor(0xff, 0xd1, 0x66));
        p.drawRoundedRect(QRectF(area.left(), area.top() + 9, 3.5, area.height() - 18), 2, 2);
    }
    // The marker: a small ring, swapped for an arrow while pointed at.
    const QPointF marker(area.left() + 20, area.center().y());
    if (m_hover) {
        QPainterPath arrow;
        arrow.moveTo(marker + QPointF(-3.5, -5));
        arrow.lineTo(marker + QPointF(4.5, 0));
        arrow.lineTo(marker + QPointF(-3.5, 5));
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xd1, 0x66));
        p.drawPath(arrow);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, isChecked() ? 230 : 140), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(marker, 3.6, 3.6);
    }
    // The checked section's text is bold at 11 pt.
    QFont f = font();
    f.setPointSizeF(11);
    f.setBold(isChecked());
    p.setFont(f);
    p.setPen(m_hover ? QColor(0xff, 0x6b, 0x6b) : QColor(255, 255, 255, isChecked() ? 255 : 215));
    // The text starts 36 pixels into the area, which clears the marker drawn 20 pixels in.
    p.drawText(area.adjusted(36, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text().trimmed());
}

} // namespace shell

// --- TdesktopF -------------------------------------------------------------------------------

TdesktopF::TdesktopF(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TdesktopF"));
    setAutoFillBackground(false);

    m_board = new QFrame(this);
    m_board->setObjectName(QStringLiteral("board"));
    // The board keeps one fixed size whatever the window size; placeBoard only moves it.
    m_board->setFixedSize(kBoardWidth, kBoardHeight);
    auto* shadow = new QGraphicsDropShadowEffect(m_board);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(22, 45, 80, 60));
    m_board->setGraphicsEffect(shadow);

    m_pages = new QStackedWidget(m_board);
    m_pages->setObjectName(QStringLiteral("Notebook1"));
    // Pages are added in page order, so each page's index in the stack equals its page number;
    // setPage, currentPage, captions and resetCaption all rely on this.
    for (int page = 0; page < shell::kDesktopPageCount; ++page) {
        QWidget* w = page == shell::PageWelcome  ? buildWelcomePage()
                     : page == shell::PageSystem ? buildSystemPage()
                                                 : buildPage(page);
        w->setObjectName(QStringLiteral("page_%1").arg(page));
        m_pages->addWidget(w);
    }

    auto* layout = new QHBoxLayout(m_board);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The sidebar must be built before setPage runs, because setPage walks m_sections.
    layout->addWidget(buildSidebar());
    layout->addWidget(m_pages, 1);

    setPage(shell::PageWelcome);
    // This clears the board labels, which only exist once buildWelcomePage has run in the loop
    // above.
    showMessage({});
}

QWidget* TdesktopF::buildSidebar() {
    auto* sidebar = new QFrame(m_board);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(180);

    auto* logo = new QLabel(sidebar);
    logo->setObjectName(QStringLiteral("logo"));
    {
        // The logo is drawn at the widget's pixel ratio as it stands during construction.
        const qreal dpr = devicePixelRatioF();
        QPixmap mark(QSize(40, 40) * dpr);
        mark.setDevicePixelRatio(dpr);
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 40));
        // A translucent rounded tile, with a yellow V-shaped stroke drawn on it.
        p.drawRoundedRect(QRectF(0, 0, 40, 40), 10, 10);
        QPen pen(QColor(0xff, 0xd1, 0x66), 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath v;
        v.moveTo(11, 11);
        v.lineTo(20, 29);
        v.lineTo(29, 11);
        p.drawPath(v);
        logo->setPixmap(mark);
    }
    auto* name = new QLabel(QStringLiteral("Velmora"), sidebar);
    QFont nameFont = name->font();
    nameFont.setPointSize(15);
    nameFont.setBold(true);
    name->setFont(nameFont);
    frame::setRole(name, QStringLiteral("onDark"));
    auto* product = new QLabel(QStringLiteral("商务管理软件2.1"), sidebar);
    frame::setRole(product, QStringLiteral("onDarkSoft"));
    auto* nameBox = new QVBoxLayout;
    nameBox->setSpacing(0);
    nameBox->addWidget(name);
    nameBox->addWidget(product);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(18, 22, 10, 18);
    head->setSpacing(10);
    head->addWidget(logo);
    head->addLayout(nameBox, 1);

    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(2);
    column->addLayout(head);
    // One button per section caption. The lambda captures the page by value, so each button opens
    // its own page.
    for (const shell::SectionCaption& section : shell::sectionCaptions()) {
        auto* button = new shell::SectionCaptionButton(section.text, section.page, sidebar);
        // m_sections is the list that setPage and sectionCaption search.
        m_sections << button;
        column->addWidget(button);
        connect(button, &QAbstractButton::clicked, this,
                [this, page = section.page] { setPage(page); });
    }
    column->addStretch();
    auto* company = new QLabel(QStringLiteral("Zentri科技"), sidebar);
    company->setAlignment(Qt::AlignCenter);
    frame::setRole(company, QStringLiteral("onDarkFaint"));
    column->addWidget(company);
    return sidebar;
}

QWidget* TdesktopF::pageHeader(int page, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* title = new QLabel(pageTitle(page), header);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto* subtitle = new QLabel(pageSubtitle(page), header);
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    return header;
}

shell::NavCaption* TdesktopF::makeCaption(const QString& routeId, const QString& text,
                                          QWidget* parent) {
    auto* caption = new shell::NavCaption(routeId, text, parent);
    // QCursor::pos() is read when the click is handled, in global screen coordinates.
    connect(caption, &QAbstractButton::clicked, this,
            [this, routeId] { Q_EMIT routeRequested(routeId, QCursor::pos()); });
    return caption;
}

namespace {
// Lays tiles out in rows of kTileColumns.
QGridLayout* tileGrid(const QList<QWidget*>& tiles, int columns = kTileColumns) {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(11);
    grid->setVerticalSpacing(11);
    // Tile i goes to row i / columns and column i % columns. With 7 tiles and 5 columns, for
    // example, row 0 holds 5 tiles and row 1 holds 2.
    for (int i = 0; i < tiles.size(); ++i)
        grid->addWidget(tiles[i], i / columns, i % columns);
    // The stretch goes in the empty column after the last one, so the fixed tiles stay packed to
    // the left instead of spreading out.
    grid->setColumnStretch(columns, 1);
    return grid;
}

QLabel* flowArrow(QWidget* parent) {
    auto* arrow = new QLabel(QStringLiteral("→"), parent);
    arrow->setFixedWidth(18);
    arrow->setAlignment(Qt::AlignCenter);
    frame::setRole(arrow, QStringLiteral("arrow"));
    return arrow;
}
} // namespace

QWidget* TdesktopF::buildPage(int page) {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(pageHeader(page, w));
    layout->addSpacing(8);

    // Each entry pairs a route with its caption text. The three groups keep the order in which
    // routesOnPage returns them.
    const auto onPage = shell::routesOnPage(page);
    QList<QPair<const shell::Route*, QString>> documents, reports, masters;
    for (const auto& entry : onPage) {
        switch (groupOf(*entry.first)) {
        case Group::Documents:
            documents << entry;
            break;
        case Group::Reports:
            reports << entry;
            break;
        case Group::Masters:
            masters << entry;
            break;
        }
    }

    if (!documents.isEmpty()) {
        layout->addWidget(groupLabel(
            page == shell::PageFunds ? QStringLiteral("资金单据") : QStringLiteral("业务单据"), w));
        // On the purchase and sales pages the documents follow the business: order, stock
        // document, money; the arrows say so.
        const bool flow = page == shell::PagePurchase || page == shell::PageSales;
        if (flow) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            const shell::Route* previous = nullptr;
            for (const auto& entry : documents) {
                const bool locking = !entry.first->lockKind.isEmpty();
                // An arrow goes between two neighbouring documents only when both have a non-empty
                // lockKind; otherwise a 22-pixel gap separates them. In a row locking, locking,
                // non-locking, for example, there is one arrow and then a gap.
                if (previous && locking && !previous->lockKind.isEmpty())
                    row->addWidget(flowArrow(w));
                else if (previous)
                    row->addSpacing(22);
                row->addWidget(makeCaption(entry.first->id, entry.second, w));
                previous = entry.first;
            }
            row->addStretch();
            layout->addLayout(row);
        } else {
            QList<QWidget*> tiles;
            for (const auto& entry : documents)
                tiles << makeCaption(entry.first->id, entry.second, w);
            layout->addLayout(tileGrid(tiles));
        }
        layout->addSpacing(6);
    }

    // On the report page the tiles follow the order of the code lists below, not the route order.
    // A report whose code is in no list gets no tile here, and a code with no route is skipped, so
    // an area can end up with its label over an empty grid.
    if (page == shell::PageReports) {
        // The report centre groups its reports by business area.
        const QList<QPair<QString, QStringList>> areas{
            {QStringLiteral("采购报表"),
             {QStringLiteral("201"), QStringLiteral("202"), QStringLiteral("208")}},
            {QStringLiteral("销售报表"),
             {QStringLiteral("203"), QStringLiteral("204"), QStringLiteral("212"),
              QStringLiteral("209")}},
            {QStringLiteral("库存报表"),
             {QStringLiteral("205"), QStringLiteral("206"), QStringLiteral("207"),
              QStringLiteral("210"), QStringLiteral("211"), QStringLiteral("213")}},
        };
        for (const auto& area : areas) {
            QList<QWidget*> tiles;
            for (const QString& code : area.second)
                for (const auto& entry : reports)
                    if (entry.first->rightCode == code) {
                        shell::NavCaption* tile = makeCaption(entry.first->id, entry.second, w);
                        // Report-centre tiles are compact and set three to a row.
                        tile->setCompact(true);
                        tiles << tile;
                    }
            layout->addWidget(groupLabel(area.first, w));
            layout->addLayout(tileGrid(tiles, kCompactColumns));
            layout->addSpacing(4);
        }
    } else if (!reports.isEmpty()) {
        layout->addWidget(groupLabel(QStringLiteral("统计报表"), w));
        QList<QWidget*> tiles;
        for (const auto& entry : reports)
            tiles << makeCaption(entry.first->id, entry.second, w);
        layout->addLayout(tileGrid(tiles));
    }

    if (!masters.isEmpty()) {
        layout->addWidget(groupLabel(QStringLiteral("档案管理"), w));
        QList<QWidget*> tiles;
        for (const auto& entry : masters)
            tiles << makeCaption(entry.first->id, entry.second, w);
        layout->addLayout(tileGrid(tiles));
    }
    layout->addStretch();
    return w;
}

QWidget* TdesktopF::buildSystemPage() {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 20);
    layout->setSpacing(10);
    layout->addWidget(pageHeader(shell::PageSystem, w));
    layout->addSpacing(8);

    const auto onPage = shell::routesOnPage(shell::PageSystem);
    // Collects tiles in the order of the given codes. A code must equal a route's rightCode
    // exactly, and a code that matches no route adds nothing.
    auto tilesOf = [&](const QStringList& codes) {
        QList<QWidget*> tiles;
        for (const QString& code : codes)
            for (const auto& entry : onPage)
                if (entry.first->rightCode == code)
                    tiles << makeCaption(entry.first->id, entry.second, w);
        return tiles;
    };

    layout->addWidget(groupLabel(QStringLiteral("帐套管理"), w));
    layout->addLayout(
        tileGrid(tilesOf({QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303"),
                          QStringLiteral("304"), QStringLiteral("305")})));
    layout->addSpacing(6);
    layout->addWidget(groupLabel(QStringLiteral("系统维护"), w));

    auto* note1 = new QFrame(w);
    note1->setObjectName(QStringLiteral("note1"));
    auto* note1Text =
        new QLabel(QStringLiteral("注意:在使用下面的系统维护功能时请先备份,并且确保网络中只有"
                                  "您一人在使用当前帐套,否则可能会出现错误提示!"),
                   note1);
    note1Text->setObjectName(QStringLiteral("note1Text"));
    note1Text->setWordWrap(true);
    auto* note1Layout = new QHBoxLayout(note1);
    note1Layout->setContentsMargins(12, 8, 12, 8);
    note1Layout->addWidget(note1Text);
    layout->addWidget(note1);

    // The consistency check reads what the three rebuilds below would write.
    layout->addLayout(tileGrid(
        tilesOf({QStringLiteral("306"), QStringLiteral("307"), QStringLiteral("308,309,310")})));

    auto* rebuildRow = new QHBoxLayout;
    rebuildRow->setSpacing(11);
    auto* note2 =
        new QLabel(QStringLiteral("建议您定期的使用右边的功能,以确保数据的正确和完整性"), w);
    note2->setObjectName(QStringLiteral("note2"));
    note2->setWordWrap(true);
    // 2 * 104 + 11 = 219 is the width of two ordinary tiles plus the grid spacing. With the row
    // spacing of 11, the rebuild tiles then line up under the third to fifth columns of the grid
    // above.
    note2->setFixedWidth(2 * 104 + 11);
    rebuildRow->addWidget(note2);
    for (QWidget* tile :
         tilesOf({QStringLiteral("308"), QStringLiteral("309"), QStringLiteral("310")}))
        rebuildRow->addWidget(tile);
    rebuildRow->addStretch();
    layout->addLayout(rebuildRow);
    layout->addStretch();
    return w;
}

QWidget* TdesktopF::buildWelcomePage() {
    auto* w = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(28, 26, 28, 22);
    layout->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("欢迎使用 Velmora商务管理软件2.1"), w);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // This default line must match the text setLoginInfo restores when the user name is empty.
    m_loginInfo = new QLabel(QStringLiteral("采购、销售、库存与资金，一套帐全部掌握"), w);
    m_loginInfo->setObjectName(QStringLiteral("pageSubtitle"));
    layout->addWidget(title);
    layout->addWidget(m_loginInfo);
    layout->addSpacing(8);

    layout->addWidget(groupLabel(QStringLiteral("开始"), w));
    QList<QWidget*> tiles;
    for (const auto& entry : shell::routesOnPage(shell::PageWelcome))
        tiles << makeCaption(entry.first->id, entry.second, w);
    layout->addLayout(tileGrid(tiles));
    layout->addSpacing(6);

    auto* panel = new QFrame(w);
    panel->setObjectName(QStringLiteral("messagePanel"));
    auto* icon = new QLabel(panel);
    // Reuses the message-board tile picture as the panel icon.
    icon->setPixmap(routePixmap(QStringLiteral("messageBoard"), 26));
    auto* heading = new QLabel(QStringLiteral("公告板"), panel);
    heading->setObjectName(QStringLiteral("boardHeading"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(13);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    frame::setRole(heading, QStringLiteral("title"));

    boardSubject = new QLabel(panel);
    boardSubject->setObjectName(QStringLiteral("boardSubject"));
    QFont subjectFont = boardSubject->font();
    subjectFont.setPointSize(11);
    subjectFont.setBold(true);
    boardSubject->setFont(subjectFont);
    frame::setRole(boardSubject, QStringLiteral("accent"));
    // Plain text, so a subject that contains markup is shown as written.
    boardSubject->setTextFormat(Qt::PlainText);

    auto* timeCaption = new QLabel(QStringLiteral("发布时间:"), panel);
    frame::setRole(timeCaption, QStringLiteral("muted"));
    boardTime = new QLabel(panel);
    boardTime->setObjectName(QStringLiteral("boardTime"));
    frame::setRole(boardTime, QStringLiteral("body"));
    auto* publisherCaption = new QLabel(QStringLiteral("发布人"), panel);
    frame::setRole(publisherCaption, QStringLiteral("muted"));
    boardPublisher = new QLabel(panel);
    boardPublisher->setObjectName(QStringLiteral("boardPublisher"));
    boardPublisher->setTextFormat(Qt::PlainText);
    frame::setRole(boardPublisher, QStringLiteral("body"));

    boardText = new QTextBrowser(panel);
    boardText->setObjectName(QStringLiteral("boardText"));
    boardText->setReadOnly(true);
    // Links in a message are not followed when clicked.
    boardText->setOpenLinks(false);
    boardText->setFocusPolicy(Qt::NoFocus);
    boardText->setPlaceholderText(QStringLiteral("公告板上暂时没有消息。"));

    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(icon);
    top->addWidget(heading);
    top->addSpacing(12);
    top->addWidget(boardSubject, 1);
    auto* meta = new QHBoxLayout;
    meta->setSpacing(6);
    meta->addWidget(timeCaption);
    meta->addWidget(boardTime);
    meta->addSpacing(20);
    meta->addWidget(publisherCaption);
    meta->addWidget(boardPublisher);
    meta->addStretch();
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(16, 12, 16, 14);
    panelLayout->setSpacing(8);
    panelLayout->addLayout(top);
    panelLayout->addLayout(meta);
    panelLayout->addWidget(boardText, 1);
    // Stretch 1 lets the board panel take the page's leftover height.
    layout->addWidget(panel, 1);
    return w;
}

void TdesktopF::setPage(int page) {
    // A page number outside the stack is ignored, leaving the current page and the section marks
    // unchanged.
    if (page < 0 || page >= m_pages->count())
        return;
    m_pages->setCurrentIndex(page);
    // Sets each section's checked state by its page; checking the matching button also unchecks
    // its siblings through auto-exclusivity.
    for (shell::SectionCaptionButton* section : m_sections)
        section->setChecked(section->page() == page);
}

int TdesktopF::currentPage() const {
    return m_pages->currentIndex();
}

QList<shell::NavCaption*> TdesktopF::captions(int page) const {
    QWidget* w = m_pages->widget(page);
    // findChildren searches the whole page recursively, so tiles inside nested layouts are found
    // too. An out-of-range page has no widget and gives an empty list.
    return w ? w->findChildren<shell::NavCaption*>() : QList<shell::NavCaption*>();
}

shell::NavCaption* TdesktopF::caption(int page, const QString& text) const {
    // Returns the first tile whose text matches exactly, or null when none does.
    for (shell::NavCaption* c : captions(page))
        if (c->text() == text)
            return c;
    return nullptr;
}

shell::SectionCaptionButton* TdesktopF::sectionCaption(int page) const {
    for (shell::SectionCaptionButton* section : m_sections)
        if (section->page() == page)
            return section;
    return nullptr;
}

void TdesktopF::showMessage(const shell::BoardMessage& message) {
    boardSubject->setText(message.subject);
    // An invalid time leaves the time label empty, as it is for the empty message that the
    // constructor passes.
    boardTime->setText(message.time.isValid() ? shell::formatMessageTime(message.time) : QString());
    boardPublisher->setText(message.publisher);
    // The text is replaced only when it differs, because setPlainText resets the document.
    // Refreshing with the same message therefore keeps the scroll position and selection.
    if (boardText->toPlainText() != message.text)
        boardText->setPlainText(message.text);
}

void TdesktopF::setLoginInfo(const QString& userName, const QString& companyName) {
    // With no user the default line comes back. Otherwise user "admin" of no company gives "操作员
    // admin", and with a company the name is appended after a spaced dot.
    if (userName.isEmpty()) {
        m_loginInfo->setText(QStringLiteral("采购、销售、库存与资金，一套帐全部掌握"));
        return;
    }
    QString line = QStringLiteral("操作员 %1").arg(userName);
    if (!companyName.isEmpty())
        line += QStringLiteral("  ·  %1").arg(companyName);
    m_loginInfo->setText(line);
}

void TdesktopF::resetCaption(const QString& routeId) {
    // Searches every page, because one route can have a tile on more than one page.
    for (int page = 0; page < m_pages->count(); ++page)
        for (shell::NavCaption* c : captions(page))
            if (c->routeId() == routeId)
                c->resetHover();
}

QIcon TdesktopF::routeIcon(const QString& routeId) {
    QIcon icon;
    // Each of the four sizes is painted separately at a pixel ratio of 2, so the icon is sharp at
    // each size instead of scaled.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(routePixmap(routeId, size));
    return icon;
}

QPixmap TdesktopF::routePixmap(const QString& routeId, int size) {
    // Always painted at a pixel ratio of 2, whatever the screen, and painted afresh on each call.
    // It is static, which lets NavCaption call it directly.
    return paintPicture(pictureOf(routeId), size, 2.0);
}

QRect TdesktopF::boardGeometry() const {
    // The board's rectangle in this widget's coordinates.
    return m_board->geometry();
}

void TdesktopF::placeBoard() {
    // Centres the board, but clamps each offset at 0. When the widget is narrower or shorter than
    // the board, the board sits at the top or left edge and is cut off on the far side instead of
    // being pushed off the near one.
    m_board->move(qMax(0, qRound((width() - kBoardWidth) / 2.0)),
                  qMax(0, qRound((height() - kBoardHeight) / 2.0)));
}

void TdesktopF::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base handler runs first, and the board is then centred again for the new size.
    placeBoard();
}

void TdesktopF::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A diagonal gradient from the top-left to the bottom-right corner.
    QLinearGradient background(0, 0, width(), height());
    background.setColorAt(0, QColor(0xee, 0xf3, 0xf9));
    background.setColorAt(1, QColor(0xd9, 0xe3, 0xee));
    p.fillRect(rect(), background);
    // Two soft circles give the background some depth.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // Both circle radii follow the height, so the circles keep their proportions as the window
    // grows.
    p.drawEllipse(QPointF(width() * 0.12, height() * 0.15), height() * 0.35, height() * 0.35);
    p.setBrush(QColor(47, 111, 181, 18));
    p.drawEllipse(QPointF(width() * 0.92, height() * 0.9), height() * 0.45, height() * 0.45);
}
