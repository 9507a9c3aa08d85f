/*
 * Builds a fixed-size dialog with two masked boxes and two buttons. On 确定 it compares the boxes,
 * then hands the first box's text to users::changePassword for the user id held in the shared
 * LoginContext. A mismatch, a missing user or a database error shows a message and leaves the
 * dialog open. Only success accepts it. Every way of closing passes through done, which empties
 * both boxes.
 */
#include "users/passworddialog.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/promptwindow.h"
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

// The context is held by reference, so it must outlive the dialog.
TFchangpassword::TFchangpassword(store::LoginContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFchangpassword"));
    setWindowTitle(QStringLiteral("更改口令"));

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    passwordEdit = new QLineEdit(panel);
    passwordEdit->setObjectName(QStringLiteral("Edit1"));
    confirmEdit = new QLineEdit(panel);
    confirmEdit->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit* box : {passwordEdit, confirmEdit}) {
        box->setEchoMode(QLineEdit::Password);
        box->setMinimumWidth(200);
    }
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(18, 16, 18, 16);
    form->setVerticalSpacing(10);
    form->addRow(QStringLiteral("输入口令"), passwordEdit);
    form->addRow(QStringLiteral("验证口令"), confirmEdit);

    okButton = new QPushButton(QStringLiteral("确定"), this);
    frame::setRole(okButton, QStringLiteral("primary"));
    okButton->setObjectName(QStringLiteral("Button1"));
    // As the default button, Enter in either box runs changePassword.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    cancelButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 14);
    layout->setSpacing(12);
    layout->addWidget(panel);
    layout->addLayout(buttons);

    connect(okButton, &QPushButton::clicked, this, &TFchangpassword::changePassword);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Taken from the finished layout, so it has to stay after every widget and layout is added.
    setFixedSize(sizeHint());
}

void TFchangpassword::changePassword() {
    // Exact text comparison only, so two empty boxes pass and an empty password goes on to be
    // stored.
    if (passwordEdit->text() != confirmEdit->text()) {
        shell::tell(kTitle, QStringLiteral("请再输一次"), QStringLiteral("两次输入的口令不一样"));
        confirmEdit->setFocus();
        confirmEdit->selectAll();
        return;
    }
    try {
        // A false answer means the stored user id matched no user. The typed text stays in the
        // boxes.
        if (!users::changePassword(m_ctx.db(), m_ctx.state.userId, passwordEdit->text())) {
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

// Accept, reject and closing the window all end here, so the boxes are cleared before the base
// class finishes the dialog.
void TFchangpassword::done(int result) {
    passwordEdit->clear();
    confirmEdit->clear();
    QDialog::done(result);
}
