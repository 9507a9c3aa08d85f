/*
 * The company window lays out a panel with the shared company boxes, a wrapping note about printed
 * documents and two buttons. load fills the boxes from the login's database and reports failure as
 * false with a message instead of throwing. 保存 goes through saveCompany and closes with accept
 * only when the row was written; 退出 rejects without writing anything.
 */
#include "company/ui/companyinfowindow.h"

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
    // The boxes exist only after addCompanyRows has created them, so this width loop must come
    // after that call.
    for (QLineEdit* box : {companyNameEdit, addressEdit, phoneEdit, emailEdit, postcodeEdit})
        box->setMinimumWidth(300);

    printNote =
        new QLabel(QStringLiteral("注意:公司的名称将出现在打印的单据的报表上,请认真填写"), this);
    printNote->setObjectName(QStringLiteral("Label2"));
    frame::setRole(printNote, QStringLiteral("warning"));
    printNote->setWordWrap(true);

    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("Button2"));
    frame::setRole(saveButton, QStringLiteral("primary"));
    exitButton = new QPushButton(QStringLiteral("退出"), this);
    exitButton->setObjectName(QStringLiteral("Button3"));
    // With auto-default off, Enter typed in a box does not press 保存 or 退出.
    for (QPushButton* b : {saveButton, exitButton})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(exitButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addWidget(printNote);
    layout->addLayout(buttons);

    connect(saveButton, &QPushButton::clicked, this, &TFgsxxed::save);
    connect(exitButton, &QPushButton::clicked, this, &TFgsxxed::leave);
    // The size is fixed after every widget, the wrapped note included, is in the layout, so the
    // hint covers them all.
    setFixedSize(sizeHint());
}

bool TFgsxxed::load(QString* error) {
    return loadCompany(m_ctx.db(), error);
}

void TFgsxxed::save() {
    // When the name is refused or the write fails, the window stays open with the typed text for
    // another try.
    if (saveCompany(this, QStringLiteral("Quillmark提示！"), m_ctx.db(), m_dm))
        accept();
}

void TFgsxxed::leave() {
    reject();
}
