#include "desktop/tshapef.h"
#include "desktop/pictures.h"
#include "frame/ui/placement.h"

#include "frame/ui/theme.h"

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

    adjustSize();
    setFixedSize(sizeHint().expandedTo(QSize(480, 200)));
    frame::centreOnScreen(this);
}

void TshapeF::showAndPaint() {
    show();
    raise();
    repaint();
    QApplication::processEvents();
}
