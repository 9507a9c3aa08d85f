#pragma once
// The year-end rollover window 年终结转 (period/rollover.h): the new account set's file name
// (proposed beside the current one, chosen with 选择), 结转 to write it, 退出. A file that
// exists is replaced only after the user confirms it. The window refuses to start before
// period 12 is the current period.

#include "store/logincontext.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFnzjz_sys : public QDialog {
    Q_OBJECT
public:
    explicit TFnzjz_sys(store::LoginContext& ctx, QWidget* parent = nullptr);

    // Reads the year; false with the message in *error.
    bool load(QString* error);
    const QString& writtenPath() const { return m_written; }

    QLabel* Label1 = nullptr;       // what the rollover does
    QLineEdit* Edit1 = nullptr;     // the new file
    QPushButton* Button3 = nullptr; // 选择
    QPushButton* Button1 = nullptr; // 结转
    QPushButton* Button2 = nullptr; // 退出

public Q_SLOTS:
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    store::LoginContext& m_ctx;
    QString m_written;
};
