/*
 * Builds the splash window as a single white panel: a fixed-size picture, drawn by
 * desktop::paintPicture under the key "splash", sits beside a column of three labels (product name
 * with version, advised resolution, company). The constructor lays everything out, fixes the
 * window to at least 480 x 200 and centres it. showAndPaint then shows, raises and repaints it,
 * and drains pending events, so the splash is on screen before the caller's startup work blocks
 * the event loop.
 */
#include "desktop/splashwindow.h"
#include "desktop/pictures.h"
#include "frame/ui/placement.h"

#include "frame/ui/theme.h"
#include "velmora/version.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The splash picture: stacked goods boxes under a rising sales curve.
class SplashPicture : public QWidget {
public:
    // The fixed 180 x 150 size makes the layout reserve room for the picture, since the widget has
    // no content of its own to size by.
    explicit SplashPicture(QWidget* parent) : QWidget(parent) { setFixedSize(180, 150); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        desktop::paintPicture(p, QStringLiteral("splash"), QRectF(rect()));
    }
};

} // namespace

// Not kept on top of other windows: the login dialog opens while the splash is still shown, and
// a window manager keeps a window on top above every ordinary dialog, the login included.
TshapeF::TshapeF(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("TshapeF"));
    // Closing only hides the window and never deletes it, so the object stays alive until its
    // creator or parent frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    picture = new SplashPicture(panel);
    picture->setObjectName(QStringLiteral("Image1"));

    // The version macro is joined to the literal at compile time, so it must expand to a narrow
    // string literal.
    productLabel = new QLabel(QStringLiteral("商务管理软件" VELMORA_PRODUCT_VERSION), panel);
    productLabel->setObjectName(QStringLiteral("Label1"));
    QFont title = productLabel->font();
    title.setPointSize(20);
    title.setBold(true);
    productLabel->setFont(title);
    frame::setRole(productLabel, QStringLiteral("heading"));

    resolutionHint = new QLabel(QStringLiteral("建议使用 1024*768 的分辨率"), panel);
    resolutionHint->setObjectName(QStringLiteral("Label2"));
    frame::setRole(resolutionHint, QStringLiteral("hint"));

    companyLabel = new QLabel(QStringLiteral("Zentri科技"), panel);
    companyLabel->setObjectName(QStringLiteral("Label3"));
    QFont company = companyLabel->font();
    company.setPointSize(12);
    company.setBold(true);
    companyLabel->setFont(company);
    frame::setRole(companyLabel, QStringLiteral("warning"));

    auto* texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(productLabel);
    texts->addSpacing(10);
    texts->addWidget(resolutionHint);
    texts->addStretch();
    // The two stretches push the product and hint to the vertical middle and the right-aligned
    // company label to the bottom.
    texts->addWidget(companyLabel, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addWidget(picture);
    layout->addSpacing(18);
    layout->addLayout(texts);

    // adjustSize settles the layout first so that sizeHint is up to date. Each dimension is then
    // at least 480 x 200: a hint of 430 x 210, for example, gives 480 x 210.
    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(480, 200)));
    // Centring comes after the size is fixed, because the position is worked out from the final
    // size.
    frame::centreOnScreen(this);
}

void TshapeF::showAndPaint() {
    show();
    raise();
    // repaint paints at once instead of queuing a paint event.
    repaint();
    // Lets the window system map and draw the window before control returns to startup code that
    // does not run the event loop.
    QApplication::processEvents();
}
