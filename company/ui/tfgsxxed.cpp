/*
 * Shows the company data in a fixed-size dialog. The company rows come from the CompanyBoxes part,
 * and load fills them from the login's database. 保存 saves through saveCompany and closes with
 * Accepted only when that succeeds; 退出 closes with Rejected and saves nothing.
 */
#include "company/ui/tfgsxxed.h"

#include "frame/ui/theme.h"

#include "company/ui/companyboxes.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFgsxxed::TFgsxxed(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_dm(dm) {
    setObjectName(QStringLiteral("TFgsxxed"));
    setWindowTitle(QStringLiteral("公司信息"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(18, 16, 18, 16);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(9);
    addCompanyRows(form, panel);
    // The widening must come after addCompanyRows, which is what creates these boxes.
    for (QLineEdit* box : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, DBEdit5})
        box->setMinimumWidth(300);

    Label2 =
        new QLabel(QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    frame::setRole(Label2, QStringLiteral("warning"));
    Label2->setWordWrap(true);

    Button2 = new QPushButton(QStringLiteral("保存"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    frame::setRole(Button2, QStringLiteral("primary"));
    Button3 = new QPushButton(QStringLiteral("退出"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    for (QPushButton* b : {Button2, Button3})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addWidget(Label2);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this, &TFgsxxed::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TFgsxxed::Button3Click);
    // The size is fixed to the size hint only once every widget and layout is in place, so the
    // dialog fits its whole content and cannot be resized.
    setFixedSize(sizeHint());
}

bool TFgsxxed::load(QString* error) {
    return loadCompany(m_ctx.db(), error);
}

void TFgsxxed::Button2Click() {
    // A failed save keeps the dialog open with the boxes as typed.
    if (saveCompany(this, QStringLiteral("Quillmark提示！"), m_ctx.db(), m_dm))
        accept();
}

void TFgsxxed::Button3Click() {
    reject();
}
