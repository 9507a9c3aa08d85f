/*
 * Builds a frameless splash window: a hand-painted picture of stacked boxes under a rising red
 * curve, to the left of a column of three labels, all inside one panel frame. The constructor lays
 * these out and fixes the window at its natural size, but never smaller than 480 by 200. It then
 * centres the window. showAndPaint shows the window and draws it at once.
 */
#include "desktop/tshapef.h"
#include "frame/ui/placement.h"

#include "frame/ui/theme.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// The splash picture: stacked goods boxes under a rising sales curve.
class SplashPicture : public QWidget {
public:
    // The painting coordinates below are laid out for this fixed 180 by 150 size, and the layout
    // does not stretch the picture.
    explicit SplashPicture(QWidget* parent) : QWidget(parent) { setFixedSize(180, 150); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Everything is drawn inside a 6 pixel inset, so the rounded border and its antialiased
        // edge stay within the widget.
        const QRectF area = rect().adjusted(6, 6, -6, -6);

        QLinearGradient sky(area.topLeft(), area.bottomLeft());
        sky.setColorAt(0, QColor(0xe8, 0xf1, 0xfb));
        sky.setColorAt(1, QColor(0xff, 0xff, 0xff));
        p.setPen(QPen(QColor(0xb8, 0xc8, 0xdc), 1));
        p.setBrush(sky);
        p.drawRoundedRect(area, 10, 10);

        // Boxes of goods, three on the floor and two on top.
        const qreal box = 34;
        const qreal floor = area.bottom() - 14;
        const QColor boxColours[5] = {QColor(0xd9, 0x8c, 0x3f), QColor(0xe0, 0x9a, 0x52),
                                      QColor(0xc9, 0x7b, 0x30), QColor(0xe6, 0xa8, 0x64),
                                      QColor(0xd3, 0x86, 0x3a)};
        // The bottom boxes step by box + 2 (36), starting at 14, 50 and 86 from the inset's left
        // edge. The top two start half a step in, at 32 and 68, so each straddles a gap below.
        // Their top is floor - 70, leaving them 2 pixels above the lower row.
        const QPointF places[5] = {{area.left() + 14, floor - box},
                                   {area.left() + 14 + box + 2, floor - box},
                                   {area.left() + 14 + 2 * (box + 2), floor - box},
                                   {area.left() + 14 + (box + 2) / 2, floor - 2 * box - 2},
                                   {area.left() + 14 + 3 * (box + 2) / 2, floor - 2 * box - 2}};
        for (int i = 0; i < 5; ++i) {
            const QRectF r(places[i], QSizeF(box, box));
            p.setPen(QPen(QColor(0x8a, 0x55, 0x20), 1.2));
            p.setBrush(boxColours[i]);
            p.drawRect(r);
            p.setPen(QPen(QColor(0xf5, 0xe1, 0xc0), 3));
            p.drawLine(QPointF(r.center().x(), r.top() + 1),
                       QPointF(r.center().x(), r.bottom() - 1));
        }

        // The rising curve with an arrow head.
        QPainterPath curve;
        curve.moveTo(area.left() + 10, area.top() + 70);
        curve.cubicTo(area.left() + 60, area.top() + 60, area.left() + 95, area.top() + 45,
                      area.right() - 14, area.top() + 14);
        // The brush is cleared first, or the open curve would be filled with the last box colour.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xc0, 0x10, 0x10), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(curve);
        // The tip is the curve's end point, so the triangular head caps the end of the stroke.
        const QPointF tip(area.right() - 14, area.top() + 14);
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip + QPointF(-14, 2));
        head.lineTo(tip + QPointF(-4, 12));
        head.closeSubpath();
        // With no pen, the head is a plain red fill with no outline to widen it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xc0, 0x10, 0x10));
        p.drawPath(head);
    }
};

} // namespace

// Not kept on top of other windows: the login dialog opens while the splash is still shown, and
// a window manager keeps a window on top above every ordinary dialog, the login included.
TshapeF::TshapeF(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TshapeF"));
    // Closing only hides the splash; the object stays alive.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    Image1 = new SplashPicture(panel);
    Image1->setObjectName(QStringLiteral("Image1"));

    Label1 = new QLabel(QStringLiteral("商务管理软件2.1"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont title = Label1->font();
    title.setPointSize(20);
    title.setBold(true);
    Label1->setFont(title);
    frame::setRole(Label1, QStringLiteral("heading"));

    Label2 = new QLabel(QStringLiteral("建议使用 1024*768 的分辨率"), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    frame::setRole(Label2, QStringLiteral("hint"));

    Label3 = new QLabel(QStringLiteral("Zentri科技"), panel);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont company = Label3->font();
    company.setPointSize(12);
    company.setBold(true);
    Label3->setFont(company);
    frame::setRole(Label3, QStringLiteral("warning"));

    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(Label1);
    texts->addSpacing(10);
    texts->addWidget(Label2);
    texts->addStretch();
    texts->addWidget(Label3, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(Image1);
    layout->addSpacing(18);
    layout->addLayout(texts);

    // The layouts compute the size hint before it is fixed. A hint of 430 by 190 becomes 480 by
    // 200, while a larger hint is kept.
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(480, 200)));
    // Centring runs after the size is fixed, so it uses the final dimensions.
    frame::centreOnScreen(this);
}

void TshapeF::showAndPaint() {
    show();
    raise();
    // repaint paints immediately instead of queueing, and processEvents delivers the pending
    // events, so the splash is drawn even if the caller then blocks the event loop.
    repaint();
    QApplication::processEvents();
}
