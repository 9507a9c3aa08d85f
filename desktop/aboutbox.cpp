#include "desktop/tfrmauthor.h"

#include "desktop/pictures.h"

#include "frame/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmAuthor::TFrmAuthor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFrmAuthor"));
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(desktop::picture(QStringLiteral("product"), QSize(72, 72), 2.0));

    ProductName = new QLabel(QStringLiteral("Velmora商务管理软件2.1"), this);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont = ProductName->font();
    nameFont.setPointSize(15);
    nameFont.setBold(true);
    ProductName->setFont(nameFont);
    frame::setRole(ProductName, QStringLiteral("title"));
    auto* line = new QLabel(QStringLiteral("进销存：采购、销售、库存与资金管理"), this);
    frame::setRole(line, QStringLiteral("muted"));
    auto* company = new QLabel(QStringLiteral("Zentri科技"), this);
    frame::setRole(company, QStringLiteral("warning"));

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(ProductName);
    texts->addWidget(line);
    texts->addWidget(company);
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(18);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}
