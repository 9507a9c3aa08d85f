/*
 * Pairs a grid of users with a tree of function rights. Moving the current grid row reloads the
 * tree from users::readRights. Clicking a leaf flips its flag only in the tree, and 保存权限 writes
 * every leaf's flag for the current user as one map. Only leaves carry a code under CodeRole and a
 * state under GrantedRole. The root and group nodes have no code, and each pass over the tree
 * skips them. Adding, modifying and deleting users go through the editor dialog or users
 * functions, and each is followed by reloadUsers to refresh both grid and tree.
 */
#include "users/rightswindow.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "shell/promptwindow.h"
#include "shell/rights.h"
#include "store/sql.h"
#include "users/usereditor.h"
#include "users/users.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Orvanta提示 ！");

// The two images of a leaf: a green tick (granted) and a grey cross (not granted).
QIcon leafImage(bool granted) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(granted ? QColor(0x2e, 0x9d, 0x4f) : QColor(0xb4, 0xbc, 0xc6));
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (granted) {
        QPainterPath tick;
        tick.moveTo(4, 8.5);
        tick.lineTo(7, 11.5);
        tick.lineTo(12, 5);
        p.drawPath(tick);
    } else {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    }
    return QIcon(pixmap);
}

} // namespace

TFuseright::TFuseright(store::LoginContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFuseright"));
    setWindowTitle(QStringLiteral("用户权限管理"));
    setWindowFlags(Qt::Window);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(6);
    // Buttons appear in the order of the calls, not in the order of their object names.
    auto button = [&](const char* name, const char* text) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(text));
        tools->addWidget(b);
        return b;
    };
    newButton = button("ToolButton3", "新增");
    modifyButton = button("ToolButton4", "修改");
    deleteButton = button("ToolButton5", "删除");
    tools->addSpacing(12);
    saveRightsButton = button("ToolButton1", "保存权限");
    frame::setRole(saveRightsButton, QStringLiteral("primary"));
    tools->addStretch();
    returnButton = button("ToolButton2", "返回");

    // Column 0 holds the user id that currentUserId, userIds and selectUser read, and column 1 the
    // name that modifyUser checks.
    m_users = new QStandardItemModel(0, 3, this);
    m_users->setHorizontalHeaderLabels(
        {QStringLiteral("用户代码"), QStringLiteral("用户名"), QStringLiteral("类型")});
    userGrid = new QTableView(this);
    userGrid->setObjectName(QStringLiteral("DBGridEh1"));
    userGrid->setModel(m_users);
    userGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    userGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    userGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    userGrid->verticalHeader()->setVisible(false);
    userGrid->verticalHeader()->setDefaultSectionSize(24);
    userGrid->horizontalHeader()->setStretchLastSection(true);
    userGrid->setColumnWidth(0, 80);
    userGrid->setColumnWidth(1, 100);
    userGrid->setMinimumWidth(280);

    rightsTree = new QTreeWidget(this);
    rightsTree->setObjectName(QStringLiteral("TreeView1"));
    rightsTree->setHeaderHidden(true);
    rightsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rightsTree->setMinimumWidth(260);
    // Built before any user is current, so every leaf starts not granted.
    buildTree();

    auto* body = new QHBoxLayout;
    body->setSpacing(10);
    body->addWidget(userGrid, 1);
    body->addWidget(rightsTree, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(tools);
    layout->addLayout(body, 1);

    connect(saveRightsButton, &QToolButton::clicked, this, &TFuseright::saveRights);
    connect(returnButton, &QToolButton::clicked, this, &TFuseright::leave);
    connect(newButton, &QToolButton::clicked, this, &TFuseright::newUser);
    connect(modifyButton, &QToolButton::clicked, this, &TFuseright::modifyUser);
    connect(deleteButton, &QToolButton::clicked, this, &TFuseright::deleteUser);
    connect(rightsTree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { toggleRight(item); });
    connect(userGrid, &QTableView::doubleClicked, this, [this] { modifyUser(); });
    // Must follow setModel, which replaces the view's selection model. A connection made earlier
    // would watch the discarded one.
    connect(userGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { loadTree(); });
    resize(700, 600);
}

void TFuseright::buildTree() {
    // Only leaves get a code, so an empty code identifies the root and group nodes everywhere
    // else.
    m_root = new QTreeWidgetItem(rightsTree, {shell::kRightsTreeRoot});
    for (const shell::RightGroup& group : shell::rightsTree()) {
        auto* groupItem = new QTreeWidgetItem(m_root, {group.caption});
        for (const shell::RightLeaf& leaf : group.leaves) {
            auto* item = new QTreeWidgetItem(groupItem, {leaf.caption});
            item->setData(0, CodeRole, leaf.code);
            item->setToolTip(0, QStringLiteral("功能代码 %1").arg(leaf.code));
            setGranted(item, false);
        }
    }
    rightsTree->expandAll();
}

// Wraps the first reload, turning a read failure into the error string instead of a dialog.
bool TFuseright::load(QString* error) {
    try {
        reloadUsers(QString());
    } catch (const store::DbError& e) {
        if (error)
            *error = QStringLiteral("无法读取用户：%1").arg(e.driverText());
        return false;
    }
    return true;
}

// Database errors from listUsers propagate to the caller, and every caller catches store::DbError.
bool TFuseright::reloadUsers(const QString& select) {
    const QVector<users::UserRecord> list = users::listUsers(m_ctx.db());
    // Removing all rows drops the current index, so each reload starts with no current user.
    m_users->removeRows(0, m_users->rowCount());
    for (const users::UserRecord& u : list) {
        QList<QStandardItem*> row{new QStandardItem(u.userId), new QStandardItem(u.userName),
                                  new QStandardItem(u.type)};
        m_users->appendRow(row);
    }
    // An id that is not in the list falls through to the first row.
    if (!select.isEmpty() && selectUser(select))
        return true;
    // Moving from no row to row 0 also fires currentRowChanged. The explicit loadTree below covers
    // an empty grid, where no signal fires, and clears the tree.
    if (m_users->rowCount() > 0)
        userGrid->setCurrentIndex(m_users->index(0, 0));
    loadTree();
    return true;
}

// The list follows row order, so a position in it equals a grid row. selectUser and the editor's
// startModify both rely on this.
QStringList TFuseright::userIds() const {
    QStringList ids;
    for (int r = 0; r < m_users->rowCount(); ++r)
        ids << m_users->item(r, 0)->text();
    return ids;
}

QString TFuseright::currentUserId() const {
    const QModelIndex current = userGrid->currentIndex();
    // Reads column 0 of the current row, whichever column the current index is in.
    return current.isValid() ? m_users->item(current.row(), 0)->text() : QString();
}

QString TFuseright::currentUserName() const {
    const QModelIndex current = userGrid->currentIndex();
    return current.isValid() ? m_users->item(current.row(), 1)->text() : QString();
}

bool TFuseright::selectUser(const QString& userId) {
    // indexOf gives the first matching row, or -1 when the id is absent.
    const int row = int(userIds().indexOf(userId));
    if (row < 0)
        return false;
    userGrid->setCurrentIndex(m_users->index(row, 0));
    loadTree();
    return true;
}

// Walks the whole tree and answers the first item whose code matches. An empty code matches the
// root, since non-leaves store no code.
QTreeWidgetItem* TFuseright::leaf(const QString& code) const {
    for (QTreeWidgetItemIterator it(rightsTree); *it; ++it)
        if ((*it)->data(0, CodeRole).toString() == code)
            return *it;
    return nullptr;
}

// Keeps the flag, the image index (0 granted, 1 not) and the icon in step, so only this method
// should change a leaf's state.
void TFuseright::setGranted(QTreeWidgetItem* item, bool granted) {
    item->setData(0, GrantedRole, granted);
    item->setData(0, ImageRole, granted ? 0 : 1);
    item->setIcon(0, leafImage(granted));
}

// A code missing from the map, or no current user, means not granted. After a read error the tree
// is still reset, with every leaf not granted.
void TFuseright::loadTree() {
    const QString userId = currentUserId();
    QMap<QString, bool> rights;
    if (!userId.isEmpty()) {
        try {
            rights = users::readRights(m_ctx.db(), userId);
        } catch (const store::DbError& e) {
            frame::ModalRunner::error(this,
                                      QStringLiteral("无法读取用户权限：%1").arg(e.driverText()));
        }
    }
    for (QTreeWidgetItemIterator it(rightsTree); *it; ++it) {
        const QString code = (*it)->data(0, CodeRole).toString();
        if (!code.isEmpty())
            setGranted(*it, rights.value(code, false));
    }
}

// Clicks on the root or a group are ignored. A flip lasts only until loadTree runs again, so
// changing user before saving discards it.
void TFuseright::toggleRight(QTreeWidgetItem* item) {
    if (!item || item->data(0, CodeRole).toString().isEmpty())
        return;
    setGranted(item, !item->data(0, GrantedRole).toBool());
    rightsTree->viewport()->update();
}

// Sends every leaf, with not-granted ones as false. For example, leaf A ticked and leaf B crossed
// give {A: true, B: false}.
void TFuseright::saveRights() {
    const QString userId = currentUserId();
    if (userId.isEmpty())
        return;
    QMap<QString, bool> rights;
    for (QTreeWidgetItemIterator it(rightsTree); *it; ++it) {
        const QString code = (*it)->data(0, CodeRole).toString();
        if (!code.isEmpty())
            rights.insert(code, (*it)->data(0, GrantedRole).toBool());
    }
    try {
        // A false answer means the user no longer exists, so the grid is reloaded and the first
        // row becomes current.
        if (!users::writeRights(m_ctx.db(), userId, rights)) {
            shell::tell(kTitle, QStringLiteral("注意:当前用户不存在!"),
                        QStringLiteral("不能保存权限!"));
            reloadUsers(QString());
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("权限保存失败：%1").arg(e.driverText()));
    }
}

// Closes without saving, so unsaved flips are lost.
void TFuseright::leave() {
    close();
}

void TFuseright::newUser() {
    TFuserda_ed editor(m_ctx, this);
    editor.startNew();
    frame::ModalRunner::exec(&editor);
    try {
        // Runs even when the editor was cancelled. It reselects the editor's user only if the
        // editor wrote something, and otherwise keeps the previous one.
        reloadUsers(editor.wroteAnything() ? editor.currentUserId() : currentUserId());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取用户：%1").arg(e.driverText()));
    }
}

void TFuseright::modifyUser() {
    const QString userId = currentUserId();
    if (userId.isEmpty())
        return;
    // The built-in check goes by the name in column 1, not by the user id.
    switch (users::builtInKind(currentUserName())) {
    case users::BuiltIn::System:
        shell::tell(kTitle, QStringLiteral("注意:系统员是软件默认用户,您只可以修改口令!"),
                    QStringLiteral("不能修改记录!"));
        return;
    case users::BuiltIn::Developer:
        shell::tell(kTitle, QStringLiteral("注意:开发员是软件默认用户,您只可以修改口令!"),
                    QStringLiteral("不能修改记录!"));
        return;
    case users::BuiltIn::None:
        break;
    }
    TFuserda_ed editor(m_ctx, this);
    // The editor receives all ids and the current row, so it can move between users. Afterwards
    // its current user is reselected, or the original one if it has none.
    editor.startModify(userIds(), userGrid->currentIndex().row());
    frame::ModalRunner::exec(&editor);
    try {
        reloadUsers(editor.currentUserId().isEmpty() ? userId : editor.currentUserId());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取用户：%1").arg(e.driverText()));
    }
}

void TFuseright::deleteUser() {
    const QString userId = currentUserId();
    users::DeleteRefusal refusal = users::DeleteRefusal::MissingOrUsed;
    try {
        // Checked before asking, so the question appears only when deletion is allowed. deleteUser
        // returns its own refusal, and that answer decides the message below.
        refusal = users::checkDelete(m_ctx.db(), userId);
        if (refusal == users::DeleteRefusal::None) {
            // Declining returns without a reload, so the selection stays as it was.
            if (!shell::ask(kTitle, QString(), QStringLiteral("确实要删除记录吗?")))
                return;
            refusal = users::deleteUser(m_ctx.db(), userId);
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("用户删除失败：%1").arg(e.driverText()));
        return;
    }
    switch (refusal) {
    case users::DeleteRefusal::None:
        break;
    case users::DeleteRefusal::BuiltInSystem:
        shell::tell(kTitle, QStringLiteral("注意:系统员是软件默认用户,您不可以删除!"),
                    QStringLiteral("不能删除记录!"));
        return;
    case users::DeleteRefusal::BuiltInDeveloper:
        shell::tell(kTitle, QStringLiteral("注意:开发员是软件默认用户,您不可以删除!"),
                    QStringLiteral("不能删除记录!"));
        return;
    case users::DeleteRefusal::MissingOrUsed:
        shell::tell(kTitle, QStringLiteral("注意:当前用户不存在或已做业务!"),
                    QStringLiteral("不能删除记录!"));
        return;
    }
    try {
        // After a deletion the grid reloads and the first row becomes current.
        reloadUsers(QString());
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取用户：%1").arg(e.driverText()));
    }
}
