#include "desktop/tfmess.h"
#include "frame/ui/placement.h"

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/jsf.h"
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
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    frame::setRole(label, QStringLiteral("hint"));
    return label;
}
} // namespace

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

    DBEdit1 = new QLineEdit(board);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit2 = new QLineEdit(board);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit3 = new QLineEdit(board);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBMemo1 = new QPlainTextEdit(board);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    for (QLineEdit* box : {DBEdit1, DBEdit2, DBEdit3}) {
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::ClickFocus);
    }
    DBMemo1->setReadOnly(true);
    DBMemo1->setMinimumHeight(90);
    QFont subjectFont = DBEdit1->font();
    subjectFont.setBold(true);
    DBEdit1->setFont(subjectFont);

    auto* boardGrid = new QGridLayout(board);
    boardGrid->setContentsMargins(14, 10, 14, 12);
    boardGrid->setHorizontalSpacing(8);
    boardGrid->setVerticalSpacing(6);
    boardGrid->addWidget(heading, 0, 0);
    boardGrid->addWidget(DBEdit1, 0, 1, 1, 3);
    boardGrid->addWidget(caption(QStringLiteral("发布时间:"), board), 1, 0);
    boardGrid->addWidget(DBEdit2, 1, 1);
    boardGrid->addWidget(caption(QStringLiteral("发布人"), board), 1, 2);
    boardGrid->addWidget(DBEdit3, 1, 3);
    boardGrid->addWidget(DBMemo1, 2, 0, 1, 4);
    boardGrid->setColumnStretch(1, 2);
    boardGrid->setColumnStretch(3, 1);

    // A new message.
    auto* compose = new QFrame(this);
    compose->setObjectName(QStringLiteral("Panel2"));
    Edit1 = new QLineEdit(compose);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(shell::kMessageSubjectLength);
    Memo1 = new QPlainTextEdit(compose);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMinimumHeight(80);
    auto* form = new QFormLayout(compose);
    form->setContentsMargins(14, 12, 14, 12);
    form->addRow(caption(QStringLiteral("主题:"), compose), Edit1);
    form->addRow(caption(QStringLiteral("内容:"), compose), Memo1);

    SpeedButton1 = new QPushButton(QStringLiteral("发布消息"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    frame::setRole(SpeedButton1, QStringLiteral("primary"));
    SpeedButton3 = new QPushButton(QStringLiteral("清空消息"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton2 = new QPushButton(QStringLiteral("关闭"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    for (QPushButton* b : {SpeedButton1, SpeedButton3, SpeedButton2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(SpeedButton2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 12);
    layout->setSpacing(10);
    layout->addWidget(board, 3);
    layout->addWidget(compose, 2);
    layout->addLayout(buttons);

    connect(SpeedButton1, &QPushButton::clicked, this, &TFmess::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFmess::SpeedButton2Click);
    connect(SpeedButton3, &QPushButton::clicked, this, &TFmess::SpeedButton3Click);

    resize(520, 460);
}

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

void TFmess::showMessage(const shell::BoardMessage& message) {
    m_shown = message;
    DBEdit1->setText(message.subject);
    DBEdit2->setText(message.time.isValid() ? shell::formatMessageTime(message.time) : QString());
    DBEdit3->setText(message.publisher);
    DBMemo1->setPlainText(message.text);
}

void TFmess::showBoard() {
    refresh();
    if (!isVisible())
        frame::centreOn(this, m_mainWindow);
    show();
    raise();
    activateWindow();
}

void TFmess::SpeedButton1Click() {
    const QString subject = Edit1->text();
    const QString text = Memo1->toPlainText();
    if (!shell::show(this, shell::checkNewMessage(subject, text))) {
        Memo1->setFocus();
        return;
    }
    // The last seen time becomes the old message's, so the next poll on every workstation,
    // this one included, finds a different time and shows the new message.
    m_ctx.state.lastMessageTime = m_shown.time;
    try {
        shell::publishMessage(m_ctx.db(), subject, text, m_ctx.state.userName,
                              QDateTime::currentDateTime());
    } catch (const store::DbError& e) {
        SpeedButton2Click();
        frame::ModalRunner::error(m_mainWindow,
                                  QStringLiteral("消息发布失败：%1").arg(e.driverText()));
        return;
    }
    Edit1->clear();
    Memo1->clear();
    refresh();
    m_published = m_shown.time;
    Q_EMIT messageChanged();
}

void TFmess::SpeedButton3Click() {
    try {
        shell::clearMessage(m_ctx.db());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("消息清空失败：%1").arg(e.driverText()));
        return;
    }
    Edit1->clear();
    Memo1->clear();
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
    if (isVisible())
        showMessage(message);
}

void TFmess::SpeedButton2Click() {
    markShownSeen();
    hide();
}

void TFmess::reject() {
    markShownSeen();
    QDialog::reject();
}
