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

    QLineEdit* shownSubject = nullptr;    // DBEdit1: 公告板: subject (mesid)
    QLineEdit* shownTime = nullptr;       // DBEdit2: 发布时间: (mestime)
    QLineEdit* shownPublisher = nullptr;  // DBEdit3: 发布人 (userm)
    QPlainTextEdit* shownText = nullptr;  // DBMemo1: the message text (mesmemo)
    QLineEdit* subjectEdit = nullptr;     // Edit1: 主题:
    QPlainTextEdit* textEdit = nullptr;   // Memo1: 内容:
    QPushButton* publishButton = nullptr; // SpeedButton1: 发布消息
    QPushButton* clearButton = nullptr;   // SpeedButton3: 清空消息
    QPushButton* closeButton = nullptr;   // SpeedButton2: 关闭

public Q_SLOTS:
    void publish();    // 发布消息
    void closeBoard(); // 关闭
    void clearBoard(); // 清空消息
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
