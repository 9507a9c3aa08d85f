/*
 * Edits user rows for the rights window in two modes. New mode starts with empty, editable boxes.
 * The first save inserts the user and remembers its code, and from then on showRecord reloads that
 * row from the database. Modify mode walks the list of codes given to startModify and rereads the
 * row on every move. m_modified is set by any typed edit and blocks moving, leaving and starting
 * another new record until 保存 or 取消. m_wrote tells the caller that something was written.
 */
#include "users/usereditor.h"

#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/promptwindow.h"
#include "store/sql.h"
#include "users/users.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Orvanta提示 ！");
} // namespace

TFuserda_ed::TFuserda_ed(store::LoginContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFuserda_ed"));
    setWindowTitle(QStringLiteral("用户档案"));

    toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Keeps each button with the QAction the tool bar created for it, so setMode can reach the
    // actions by button.
    QHash<QToolButton*, QAction*> actions;
    auto button = [this, &actions](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(toolBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        actions.insert(b, toolBar->addWidget(b));
        return b;
    };
    SaveButton = button("SaveButton", QStringLiteral("保存"), QStringLiteral("保存"));
    ExitButton = button("ExitButton", QStringLiteral("退出"), QStringLiteral("退出"));
    NewButton = button("NewButton", QStringLiteral("新增"), QStringLiteral("新增"));
    FirstButton = button("FirstButton", QStringLiteral("|◀"), QStringLiteral("首记录"));
    PriorButton = button("PriorButton", QStringLiteral("◀"), QStringLiteral("上一条"));
    NextButton = button("NextButton", QStringLiteral("▶"), QStringLiteral("下一条"));
    LastButton = button("LastButton", QStringLiteral("▶|"), QStringLiteral("末记录"));
    CancelButton = button("CancelButton", QStringLiteral("取消"), QStringLiteral("取消"));
    // Widgets on a tool bar are shown and hidden through their actions.
    m_newActions << actions.value(NewButton);
    // 保存, 退出 and 取消 are in neither list and stay visible in both modes.
    for (QToolButton* b : {FirstButton, PriorButton, NextButton, LastButton})
        m_modifyActions << actions.value(b);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(16, 14, 16, 14);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(9);
    // Builds one captioned row. The box is capped at kUserTextWidth characters and filtered by
    // eventFilter for arrow keys. It is appended to m_boxes in row order, which the arrow
    // navigation follows. textEdited fires only on typing, never on setText, so the text
    // showRecord loads does not count as a change.
    auto row = [&](int r, const char* name, const QString& caption, bool required) {
        grid->addWidget(new QLabel(caption, panel), r, 0);
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(users::kUserTextWidth);
        edit->setMinimumWidth(180);
        edit->installEventFilter(this);
        grid->addWidget(edit, r, 1);
        if (required) {
            auto* star = new QLabel(QStringLiteral("*"), panel);
            frame::setRole(star, QStringLiteral("required"));
            grid->addWidget(star, r, 2);
        }
        m_boxes << edit;
        connect(edit, &QLineEdit::textEdited, this, [this] { m_modified = true; });
        return edit;
    };
    // Row order is also arrow order: code, name, kind, password.
    userIdEdit = row(0, "Edit1", QStringLiteral("编码"), true);
    userNameEdit = row(1, "Edit2", QStringLiteral("名称"), true);
    typeEdit = row(2, "Edit3", QStringLiteral("属性"), false);
    passwordEdit = row(3, "Edit4", QStringLiteral("口令"), false);
    // The password is stored hashed: any length is accepted.
    passwordEdit->setMaxLength(32767);
    passwordEdit->setEchoMode(QLineEdit::Password);
    // Tracked apart from m_modified so that an untouched password box in modify mode keeps the
    // stored password. Typing and then deleting back to empty still counts, and an empty password
    // is then written.
    connect(passwordEdit, &QLineEdit::textEdited, this, [this] { m_passwordEdited = true; });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(toolBar);
    layout->addWidget(panel);

    connect(SaveButton, &QToolButton::clicked, this, &TFuserda_ed::save);
    connect(ExitButton, &QToolButton::clicked, this, &TFuserda_ed::leave);
    connect(NewButton, &QToolButton::clicked, this, &TFuserda_ed::newUser);
    connect(CancelButton, &QToolButton::clicked, this, &TFuserda_ed::cancelEdit);
    connect(FirstButton, &QToolButton::clicked, this, [this] { moveTo(0); });
    connect(PriorButton, &QToolButton::clicked, this, [this] { moveTo(m_index - 1); });
    connect(NextButton, &QToolButton::clicked, this, [this] { moveTo(m_index + 1); });
    connect(LastButton, &QToolButton::clicked, this, [this] { moveTo(int(m_ids.size()) - 1); });
    // Starts in new mode. Callers choose the mode with startNew or startModify.
    setMode(NewMode);
}

void TFuserda_ed::setMode(Mode mode) {
    m_mode = mode;
    const bool modify = mode == ModifyMode;
    for (QAction* a : m_modifyActions)
        a->setVisible(modify);
    for (QAction* a : m_newActions)
        a->setVisible(!modify);
}

void TFuserda_ed::clearBoxes() {
    for (QLineEdit* box : m_boxes)
        box->clear();
    passwordEdit->setPlaceholderText(QString());
}

// Forgets the code list, index and stored code, so the next save inserts instead of updating.
// Every box becomes editable again because showRecord may have locked them.
void TFuserda_ed::startNew() {
    setMode(NewMode);
    m_ids.clear();
    m_index = -1;
    m_originalId.clear();
    m_builtIn = false;
    clearBoxes();
    for (QLineEdit* box : m_boxes)
        box->setReadOnly(false);
    m_modified = false;
    m_passwordEdited = false;
    userIdEdit->setFocus();
}

void TFuserda_ed::startModify(const QStringList& userIds, int index) {
    setMode(ModifyMode);
    m_ids = userIds;
    // Clamps the index, so index 7 over three codes shows the third record.
    m_index = qBound(0, index, int(m_ids.size()) - 1);
    showRecord();
}

// Rereads the row instead of trusting the boxes, so 取消 and navigation throw away typing and show
// what is stored. A failed or empty lookup clears m_originalId and locks every box.
void TFuserda_ed::showRecord() {
    // The flags are reset before loading, so the loaded text counts as unmodified.
    m_modified = false;
    m_passwordEdited = false;
    clearBoxes();
    // A new record that has not been saved has nothing to load and stays empty.
    if (m_mode == NewMode && m_originalId.isEmpty())
        return;
    const QString id = m_mode == ModifyMode ? m_ids.value(m_index) : m_originalId;
    users::UserRecord record;
    bool found = false;
    try {
        found = users::findUser(m_ctx.db(), id, &record);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取用户：%1").arg(e.driverText()));
    }
    m_originalId = found ? record.userId : QString();
    // The built-in test uses the stored name, matched exactly as builtInKind matches it.
    m_builtIn = found && users::builtInKind(record.userName) != users::BuiltIn::None;
    userIdEdit->setText(record.userId);
    userNameEdit->setText(record.userName);
    typeEdit->setText(record.type);
    // The hint appears only for a stored user, because only there does an empty box keep the old
    // password.
    passwordEdit->setPlaceholderText(found ? QStringLiteral("不修改口令请留空") : QString());
    // The code of a stored user never changes; the built-in users are not edited here.
    userIdEdit->setReadOnly(true);
    for (QLineEdit* box : {userNameEdit, typeEdit, passwordEdit})
        box->setReadOnly(m_builtIn || !found);
}

// Returns true, after telling the user, when typed changes are pending. Callers then abandon their
// action.
bool TFuserda_ed::refuseWhileModified() {
    if (!m_modified)
        return false;
    shell::tell(kTitle, QString(), QStringLiteral("请先保存所作的修改!"));
    return true;
}

void TFuserda_ed::save() {
    // The required fields are checked even when nothing changed, so the prompt appears before the
    // no-change return.
    if (userIdEdit->text().trimmed().isEmpty() || userNameEdit->text().trimmed().isEmpty()) {
        shell::tell(kTitle, QString(), QStringLiteral("请录完必输项(带红*的)!"));
        return;
    }
    // Nothing was typed, so nothing is written and the database is not called.
    if (!m_modified)
        return;
    // The code is trimmed, while name and kind go as typed. users::checkRecord checks the record
    // again inside the transaction.
    users::UserRecord record{userIdEdit->text().trimmed(), userNameEdit->text(), typeEdit->text()};
    frame::Result result;
    try {
        // An empty m_originalId means the shown record was never stored, so it is inserted.
        // Otherwise it is updated under its stored code.
        if (m_originalId.isEmpty()) {
            result = users::insertUser(m_ctx.db(), record, passwordEdit->text());
        } else {
            const QString password = passwordEdit->text();
            // The pointer is null unless the password box was typed in, and updateUser then leaves
            // PASSWORD as it is.
            result = users::updateUser(m_ctx.db(), m_originalId, record,
                                       m_passwordEdited ? &password : nullptr);
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("用户保存失败：%1").arg(e.driverText()));
        return;
    }
    // When shell::show returns false, the boxes and m_modified are left as they are, so the user
    // can correct the entry and save again.
    if (!shell::show(this, result))
        return;
    m_wrote = true;
    // On the first save of a new record, its code is remembered and appended to m_ids, so
    // showRecord reloads the row just written.
    if (m_originalId.isEmpty()) {
        m_originalId = record.userId;
        m_ids << record.userId;
        m_index = int(m_ids.size()) - 1;
    }
    // Reloading clears m_modified and the password box, and locks the code box.
    showRecord();
}

void TFuserda_ed::leave() {
    if (refuseWhileModified())
        return;
    QDialog::reject();
}

// Esc and the window close go through leave, so pending changes block them too.
void TFuserda_ed::reject() {
    leave();
}

// 新增 acts only in new mode, where its button is visible.
void TFuserda_ed::newUser() {
    if (m_mode != NewMode || refuseWhileModified())
        return;
    startNew();
}

// A record that was never stored can only be emptied. A stored one is reread from the database.
void TFuserda_ed::cancelEdit() {
    if (m_originalId.isEmpty()) {
        clearBoxes();
        m_modified = false;
        m_passwordEdited = false;
        return;
    }
    showRecord();
}

// Targets outside the list are clamped, so 下一条 on the last record reloads that same record.
void TFuserda_ed::moveTo(int index) {
    if (m_mode != ModifyMode || m_ids.isEmpty() || refuseWhileModified())
        return;
    m_index = qBound(0, index, int(m_ids.size()) - 1);
    showRecord();
}

// Up and Down move focus between the boxes in row order. The key is consumed even when no further
// box exists in that direction.
bool TFuserda_ed::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int i = m_boxes.indexOf(qobject_cast<QLineEdit*>(watched));
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (i >= 0 && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            const int next = key == Qt::Key_Down ? i + 1 : i - 1;
            if (next >= 0 && next < m_boxes.size())
                m_boxes.at(next)->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
