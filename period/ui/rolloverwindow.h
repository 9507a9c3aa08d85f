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

    QLabel* explanation = nullptr;         // Label1: what the rollover does
    QLineEdit* targetEdit = nullptr;       // Edit1: the new file
    QPushButton* chooseButton = nullptr;   // Button3: 选择
    QPushButton* rolloverButton = nullptr; // Button1: 结转
    QPushButton* exitButton = nullptr;     // Button2: 退出

public Q_SLOTS:
    void rollOver();
    void leave();
    void chooseTarget();

private:
    store::LoginContext& m_ctx;
    QString m_written;
};
