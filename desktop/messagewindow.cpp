/*
 * Shows the shared message board and lets the user publish a new message or clear it, all through
 * the login context's database. refresh reads the stored message and showMessage copies it into
 * the read-only boxes and into m_shown, the copy whose time the rest of the file works with.
 * publish and clearBoard write through the shell message functions, re-read the board and emit
 * messageChanged. Closing through 关闭, Esc or the close box moves m_ctx.state.lastMessageTime,
 * which the main window's poll also works from, to the shown message's time. The one exception is
 * a message that was published here.
 */
#include "desktop/messagewindow.h"
#include "frame/ui/placement.h"

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/promptwindow.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Every field caption in both frames uses this: a plain label with the theme's hint role.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    frame::setRole(label, QStringLiteral("hint"));
    return label;
}
} // namespace

// Parented on the main window and kept on top. setModal(false) lets the main window stay usable
// while the board is open.
TFmess::TFmess(store::LoginContext& ctx, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("TFmess"));
    setWindowTitle(QStringLiteral("消息公告"));
    setModal(false);

    // The board: what is stored now.
    auto* board = new QFrame(this);
    board->setObjectName(QStringLiteral("Panel1"));
    auto* heading = new QLabel(QStringLiteral("公告板"), board);
    heading->setObjectName(QStringLiteral("Label1"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(headingFont.pointSize() + 3);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    frame::setRole(heading, QStringLiteral("heading"));

    // The four board boxes only display what refresh read. Qt::ClickFocus keeps the three line
    // edits out of the Tab order, but a click can still focus them to select text.
    shownSubject = new QLineEdit(board);
    shownSubject->setObjectName(QStringLiteral("DBEdit1"));
    shownTime = new QLineEdit(board);
    shownTime->setObjectName(QStringLiteral("DBEdit2"));
    shownPublisher = new QLineEdit(board);
    shownPublisher->setObjectName(QStringLiteral("DBEdit3"));
    shownText = new QPlainTextEdit(board);
    shownText->setObjectName(QStringLiteral("DBMemo1"));
    for (QLineEdit* box : {shownSubject, shownTime, shownPublisher}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus);
    }
    shownText->setReadOnly(true);
    shownText->setMinimumHeight(90);
    QFont subjectFont = shownSubject->font();
    subjectFont.setBold(true);
    shownSubject->setFont(subjectFont);

    // Three rows on four columns. Row 0 is the heading, then the subject across columns 1 to 3.
    // Row 1 is time caption, time, publisher caption, publisher. Row 2 is the text across all
    // four. Stretches 2 and 1 give the time box twice the spare width of the publisher box.
    auto* boardGrid = new QGridLayout(board);
    boardGrid->setContentsMargins(14, 10, 14, 12);
    boardGrid->setHorizontalSpacing(8);
    boardGrid->setVerticalSpacing(6);
    boardGrid->addWidget(heading, 0, 0);
    boardGrid->addWidget(shownSubject, 0, 1, 1, 3);
    boardGrid->addWidget(caption(QStringLiteral("发布时间:"), board), 1, 0);
    boardGrid->addWidget(shownTime, 1, 1);
    boardGrid->addWidget(caption(QStringLiteral("发布人"), board), 1, 2);
    boardGrid->addWidget(shownPublisher, 1, 3);
    boardGrid->addWidget(shownText, 2, 0, 1, 4);
    boardGrid->setColumnStretch(1, 2);
    boardGrid->setColumnStretch(3, 1);

    // A new message.
    auto* compose = new QFrame(this);
    compose->setObjectName(QStringLiteral("Panel2"));
    subjectEdit = new QLineEdit(compose);
    subjectEdit->setObjectName(QStringLiteral("Edit1"));
    // QLineEdit stops taking input past kMessageSubjectLength characters. checkNewMessage still
    // judges the subject and text when publishing.
    subjectEdit->setMaxLength(shell::kMessageSubjectLength);
    textEdit = new QPlainTextEdit(compose);
    textEdit->setObjectName(QStringLiteral("Memo1"));
    textEdit->setMinimumHeight(80);
    auto* form = new QFormLayout(compose);
    form->setContentsMargins(14, 12, 14, 12);
    form->addRow(caption(QStringLiteral("主题:"), compose), subjectEdit);
    form->addRow(caption(QStringLiteral("内容:"), compose), textEdit);

    publishButton = new QPushButton(QStringLiteral("发布消息"), this);
    publishButton->setObjectName(QStringLiteral("SpeedButton1"));
    frame::setRole(publishButton, QStringLiteral("primary"));
    clearButton = new QPushButton(QStringLiteral("清空消息"), this);
    clearButton->setObjectName(QStringLiteral("SpeedButton3"));
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("SpeedButton2"));
    // With autoDefault and default off on all three buttons, Enter in a line edit presses none of
    // them. So Enter in the subject box never publishes, clears or closes.
    for (QPushButton* b : {publishButton, clearButton, closeButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(publishButton);
    buttons->addWidget(clearButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);
    // The board takes three parts of the spare height and the compose frame two.
    layout->addWidget(board, 3);
    layout->addWidget(compose, 2);
    layout->addLayout(buttons);

    connect(publishButton, &QPushButton::clicked, this, &TFmess::publish);
    connect(closeButton, &QPushButton::clicked, this, &TFmess::closeBoard);
    connect(clearButton, &QPushButton::clicked, this, &TFmess::clearBoard);

    resize(520, 460);
}

// When the context is closed, or reading throws DbError (logged with qWarning), this returns false
// and leaves the boxes and m_shown untouched. Otherwise the stored message replaces both.
bool TFmess::refresh() {
    if (!m_ctx.isOpen())
        return false;
    try {
        showMessage(shell::currentMessage(m_ctx.db()));
        return true;
    } catch (const store::DbError& e) {
        qWarning("message board not read: %s", e.what());
        return false;
    }
}

// m_shown is kept next to the boxes because publish and markShownSeen work from its time. An
// invalid time, as on an empty board, shows as an empty box.
void TFmess::showMessage(const shell::BoardMessage& message) {
    m_shown = message;
    shownSubject->setText(message.subject);
    shownTime->setText(message.time.isValid() ? shell::formatMessageTime(message.time) : QString());
    shownPublisher->setText(message.publisher);
    shownText->setPlainText(message.text);
}

// A failed refresh still shows whatever was last read. Centring happens only when hidden, so a
// board the user moved stays in place when it is shown again.
void TFmess::showBoard() {
    refresh();
    if (!isVisible())
        frame::centreOn(this, m_mainWindow);
    show();
    raise();
    activateWindow();
}

void TFmess::publish() {
    const QString subject = subjectEdit->text();
    const QString text = textEdit->toPlainText();
    // A rejected check writes nothing and leaves lastMessageTime alone. Focus goes to the text
    // box.
    if (!shell::show(this, shell::checkNewMessage(subject, text))) {
        textEdit->setFocus();
        return;
    }
    // The last seen time becomes the old message's, so the next poll on every workstation,
    // this one included, finds a different time and shows the new message.
    m_ctx.state.lastMessageTime = m_shown.time;
    // Example: the board showed a message from T1, so lastMessageTime becomes T1. The new message
    // is stored at T2. A poll anywhere then finds T2, which differs from T1, and shows it.
    try {
        shell::publishMessage(m_ctx.db(), subject, text, m_ctx.state.userName,
                              QDateTime::currentDateTime());
    } catch (const store::DbError& e) {
        // The stay-on-top board is hidden first so it does not cover the error shown on the main
        // window. Hiding it through closeBoard also marks the shown message as seen.
        closeBoard();
        frame::ModalRunner::error(m_mainWindow,
                                  QStringLiteral("消息发布失败：%1").arg(e.driverText()));
        return;
    }
    subjectEdit->clear();
    textEdit->clear();
    refresh();
    // m_published takes the time read back by refresh, not the time passed to publishMessage.
    // markShownSeen compares it with m_shown.time.
    m_published = m_shown.time;
    Q_EMIT messageChanged();
}

// Clears with no question. On failure the error is parented on this window and the typed subject
// and text stay. On success they are emptied and the cleared board is read back.
void TFmess::clearBoard() {
    try {
        shell::clearMessage(m_ctx.db());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("消息清空失败：%1").arg(e.driverText()));
        return;
    }
    subjectEdit->clear();
    textEdit->clear();
    refresh();
    Q_EMIT messageChanged();
}

void TFmess::markShownSeen() {
    // A message published here stays unseen until the poll has shown it, so that it comes up
    // on this workstation as on every other one.
    if (m_shown.time != m_published)
        m_ctx.state.lastMessageTime = m_shown.time;
}

void TFmess::showPolled(const shell::BoardMessage& message) {
    // Only the four board boxes change; subjectEdit and textEdit keep what is being typed.
    if (isVisible())
        showMessage(message);
}

// hide, not close or delete: the same window is shown again later, and the compose boxes keep
// their text.
void TFmess::closeBoard() {
    markShownSeen();
    hide();
}

// Marks the message seen before QDialog::reject hides the window. This way Esc and the close box
// update lastMessageTime exactly as 关闭 does.
void TFmess::reject() {
    markShownSeen();
    QDialog::reject();
}
