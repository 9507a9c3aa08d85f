#pragma once
// The message window 消息公告: shows the board's current message and lets any logged-in user
// publish a new one or clear the board. Modeless, always on top, created once and only shown
// and hidden; opened by the desktop, the menu and the main window's poll.

#include "shell/messageboard.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TFmess : public QDialog {
    Q_OBJECT
public:
    TFmess(store::LoginContext& ctx, QWidget* mainWindow);

    // Re-reads the stored message into the read-only boxes. Returns false (and leaves the
    // boxes as they were) when the account set cannot be read.
    bool refresh();
    // Refreshes, centres on the main window unless already shown, shows and raises.
    void showBoard();

    // What a poll read: an open window shows it, so that it follows what other workstations
    // publish and clear; a hidden one stays hidden. What is being typed stays.
    void showPolled(const shell::BoardMessage& message);

    const shell::BoardMessage& shownMessage() const { return m_shown; }

    QLineEdit* DBEdit1 = nullptr;        // 公告板: subject (mesid)
    QLineEdit* DBEdit2 = nullptr;        // 发布时间: (mestime)
    QLineEdit* DBEdit3 = nullptr;        // 发布人 (userm)
    QPlainTextEdit* DBMemo1 = nullptr;   // the message text (mesmemo)
    QLineEdit* Edit1 = nullptr;          // 主题:
    QPlainTextEdit* Memo1 = nullptr;     // 内容:
    QPushButton* SpeedButton1 = nullptr; // 发布消息
    QPushButton* SpeedButton3 = nullptr; // 清空消息
    QPushButton* SpeedButton2 = nullptr; // 关闭

public Q_SLOTS:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    // Esc and the close box do what 关闭 does.
    void reject() override;

Q_SIGNALS:
    // The stored message changed through this window (published or cleared).
    void messageChanged();

private:
    void showMessage(const shell::BoardMessage& message);
    // Closing marks the shown message as seen by the poll, unless it was published here.
    void markShownSeen();

    store::LoginContext& m_ctx;
    QWidget* m_mainWindow;
    shell::BoardMessage m_shown;
    QDateTime m_published; // time of the last message published through this window
};
