/*
 * Builds the modal about dialog. A picture sits beside a column holding the product name, a short
 * description line, the version and a publisher label, and an OK button at the bottom right
 * accepts the dialog. Both version texts are joined with macros at compile time, and the size is
 * fixed once, after the layout is built.
 */
#include "desktop/aboutbox.h"

#include "desktop/pictures.h"

#include "frame/ui/theme.h"
#include "velmora/version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFrmAuthor::TFrmAuthor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFrmAuthor"));
    setWindowTitle(QStringLiteral("关于"));
    setModal(true);

    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(desktop::picture(QStringLiteral("product"), QSize(72, 72), 2.0));

    // Adjacent string literals are joined at compile time, so VELMORA_PRODUCT_VERSION must expand
    // to a string literal, as VELMORA_VERSION must below.
    productName = new QLabel(QStringLiteral("Velmora商务管理软件" VELMORA_PRODUCT_VERSION), this);
    productName->setObjectName(QStringLiteral("ProductName"));
    QFont nameFont = productName->font();
    nameFont.setPointSize(15);
    nameFont.setBold(true);
    productName->setFont(nameFont);
    frame::setRole(productName, QStringLiteral("title"));
    auto* line = new QLabel(QStringLiteral("进销存：采购、销售、库存与资金管理"), this);
    frame::setRole(line, QStringLiteral("muted"));
    version = new QLabel(QStringLiteral("版本 " VELMORA_VERSION), this);
    version->setObjectName(QStringLiteral("Version"));
    frame::setRole(version, QStringLiteral("muted"));
    auto* company = new QLabel(QStringLiteral("Zentri科技"), this);
    frame::setRole(company, QStringLiteral("warning"));

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter from anywhere in the dialog.
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(productName);
    texts->addWidget(line);
    texts->addWidget(version);
    texts->addWidget(company);
    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 16);
    layout->setSpacing(18);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The size is fixed at the layout's natural size, widened to at least 400 pixels. Because the
    // minimum height is 0, expandedTo never changes the hint's height.
    setFixedSize(sizeHint().expandedTo(QSize(400, 0)));
}
