/*
 * Both button classes draw themselves entirely in paintEvent with the desktop colours of
 * frame::colours::desktop. Neither draws a frame or style of its own. Each tracks a hover flag
 * from enter and leave events, with WA_Hover on, and repaints through update(). NavCaption keeps
 * its route id, which picks its picture and names the widget. Its fixed size follows the compact
 * flag. SectionCaptionButton is checkable and auto-exclusive, so checking one unchecks the checked
 * sibling in the same parent.
 */
#include "desktop/navbuttons.h"

#include "desktop/pictures.h"
#include "frame/ui/theme.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Takes the colour by value, so the theme constant it was passed is left unchanged.
QColor withAlpha(QColor colour, int alpha) {
    colour.setAlpha(alpha);
    return colour;
}
} // namespace

namespace shell {

// --- NavCaption ------------------------------------------------------------------------------

NavCaption::NavCaption(const QString& routeId, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_routeId(routeId) {
    setText(text);
    // Each caption's object name is built from its route id, e.g. route "x" gives "caption_x".
    setObjectName(QStringLiteral("caption_") + routeId);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    // NoFocus: clicking a caption does not take the keyboard focus from elsewhere.
    setFocusPolicy(Qt::NoFocus);
    setToolTip(text);
    // The fixed size stops layouts from stretching tiles. At construction m_compact is false, so
    // this is 104×96.
    setFixedSize(sizeHint());
}

QSize NavCaption::sizeHint() const {
    // Compact captions are wide and low, 180×50, for a picture beside the text; ordinary ones are
    // tiles, 104×96.
    return m_compact ? QSize(180, 50) : QSize(104, 96);
}

void NavCaption::setCompact(bool compact) {
    m_compact = compact;
    // The fixed size set earlier froze the old hint, so it must be set again whenever the mode
    // changes.
    setFixedSize(sizeHint());
    update();
}

// Drops the hover look without waiting for a leave event, which may never come.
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
    namespace c = frame::colours::desktop;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so that the one-pixel border stays fully inside the widget.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(m_hover ? c::hoverBorder : c::cardBorder, 1));
    p.setBrush(m_hover ? c::hoverBack : c::cardBack);
    p.drawRoundedRect(card, 10, 10);

    p.setPen(m_hover ? c::hoverInk : c::cardInk);
    // While pressed, the picture moves down by one pixel.
    const int shift = isDown() ? 1 : 0;
    if (m_compact) {
        const int iconSize = 30;
        // Centres the picture vertically: on a 50-high compact caption, (50 - 30) / 2 = 10.
        const int top = (height() - iconSize) / 2 + shift;
        p.drawPixmap(10, top, desktop::routePixmap(m_routeId, iconSize));
        // Text starts after 10 px margin, 30 px picture and 10 px gap, at x = 50. Its width 180 -
        // 30 - 26 = 124 ends it six pixels short of the right edge.
        const QRect textRect(10 + iconSize + 10, 0, width() - iconSize - 26, height());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
        return;
    }
    const int iconSize = 38;
    // Horizontally centred picture: on a 104-wide tile, (104 - 38) / 2 = 33. The text area below
    // starts at y 55 and is 96 - 58 = 38 high.
    p.drawPixmap((width() - iconSize) / 2, 12 + shift, desktop::routePixmap(m_routeId, iconSize));
    const QRect textRect(4, 55, width() - 8, height() - 58);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
}

// --- SectionCaptionButton ------------------------------------------------------------------

SectionCaptionButton::SectionCaptionButton(const QString& text, int page, QWidget* parent)
    : QAbstractButton(parent), m_page(page) {
    setText(text);
    setObjectName(QStringLiteral("section_%1").arg(page));
    setCheckable(true);
    // Auto-exclusive within the sidebar frame, so clicking one section unchecks the previous one.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setFocusPolicy(Qt::NoFocus);
    // Only the height is fixed, at 44; the width follows the sidebar's layout.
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
    namespace c = frame::colours::desktop;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 10 px at the sides and 3 px top and bottom; background, bar, marker and text all use
    // this area.
    const QRectF area = QRectF(rect()).adjusted(10, 3, -10, -3);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(c::sectionInk, 38));
        p.drawRoundedRect(area, 8, 8);
        p.setBrush(c::marker);
        // The checked bar: 3.5 px wide at the left edge, 9 px in from top and bottom. On a 44-high
        // button that is 44 - 6 - 18 = 20 px tall.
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
        p.setBrush(c::marker);
        p.drawPath(arrow);
    } else {
        p.setPen(QPen(withAlpha(c::sectionInk, isChecked() ? 230 : 140), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(marker, 3.6, 3.6);
    }
    QFont f = font();
    f.setPointSizeF(11);
    f.setBold(isChecked());
    p.setFont(f);
    // Checked text is fully opaque and bold; unchecked is slightly faded at alpha 215.
    p.setPen(m_hover ? c::sectionHoverInk : withAlpha(c::sectionInk, isChecked() ? 255 : 215));
    // Starts 36 px in, past the marker at 20 px. trimmed() drops any padding spaces in the caption
    // text.
    p.drawText(area.adjusted(36, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text().trimmed());
}

} // namespace shell
