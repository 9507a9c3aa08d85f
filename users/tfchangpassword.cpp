/*
 * Lets the logged-in user set a new password. The two masked boxes must match, and then
 * users::changePassword stores the password for m_ctx.state.userId and the dialog closes with
 * accept. A mismatch keeps the dialog open with the second box selected for retyping. A missing
 * user or a database error is reported, and the dialog also stays open. Every way of closing
 * passes through done, which empties both boxes.
 */
#include "users/tfchangpassword.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/jsf.h"
#include "store/sql.h"
#include "users/users.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Quillmark提示！");
}

TFchangpassword::TFchangpassword(store::LoginContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFchangpassword"));
    setWindowTitle(QStringLiteral("更改口令"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(panel);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    // Both boxes mask their text. The minimum width feeds the size hint that fixes the dialog's
    // size below.
    for (QLineEdit* box : {Edit1, Edit2}) {
        box->setEchoMode(QLineEdit::Password);
        box->setMinimumWidth(200);
    }
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(18, 16, 18, 16);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("输入口令"), Edit1);
    form->addRow(QStringLiteral("验证口令"), Edit2);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    frame::setRole(Button1, QStringLiteral("primary"));
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in either box presses 确定. With autoDefault off, 取消 cannot take over Enter when it has
    // focus.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TFchangpassword::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Fixed to the layout's size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void TFchangpassword::Button1Click() {
    // Compared exactly, without trimming. Two empty boxes match and are stored as an empty
    // password, which changePassword accepts.
    if (Edit1->text() != Edit2->text()) {
        shell::tell(kTitle, QStringLiteral("请再输一次"), QStringLiteral("两次输入的口令不一样"));
        Edit2->setFocus();
        Edit2->selectAll();
        return;
    }
    try {
        // False means no row has that code, for example when the user was deleted after logging
        // in.
        if (!users::changePassword(m_ctx.db(), m_ctx.state.userId, Edit1->text())) {
            shell::tell(kTitle, QString(), QStringLiteral("当前用户已不存在，口令未修改!"));
            return;
        }
    } catch (const store::DbError& e) {
        // The driver's text names the statement, never the value bound to it.
        frame::ModalRunner::error(this, QStringLiteral("口令修改失败：%1").arg(e.driverText()));
        return;
    }
    shell::tell(kTitle, QString(), QStringLiteral("口令已成功修改!"));
    accept();
}

// Accept, reject (取消, Esc, window close) and any other ending all pass here, so no typed password
// stays in the widgets once the dialog closes.
void TFchangpassword::done(int result) {
    Edit1->clear();
    Edit2->clear();
    QDialog::done(result);
}
