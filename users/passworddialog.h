#pragma once
// The password window 更改口令: the logged-in user types the new password twice; 确定 stores
// its salted hash when both agree. Nothing beyond the two boxes is asked, a password of any
// length (also empty) is accepted, and the boxes are cleared whenever the window closes.

#include "store/logincontext.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFchangpassword : public QDialog {
    Q_OBJECT
public:
    explicit TFchangpassword(store::LoginContext& ctx, QWidget* parent = nullptr);

    QLineEdit* passwordEdit = nullptr;   // Edit1: 输入口令
    QLineEdit* confirmEdit = nullptr;    // Edit2: 验证口令
    QPushButton* okButton = nullptr;     // Button1: 确定 (default)
    QPushButton* cancelButton = nullptr; // Button2: 取消

public Q_SLOTS:
    void changePassword();
    void done(int result) override;

private:
    store::LoginContext& m_ctx;
};
