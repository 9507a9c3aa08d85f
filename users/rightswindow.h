#pragma once
// The rights window 用户权限管理: the users in a grid, the rights of the current user in a
// tree of function names (shell::rightsTree()), and the buttons 新增, 修改, 删除 (users) and
// 保存权限 (the tree into the user's row, every leaf written, in one transaction). The rights
// check reads the rights from the account set each time, so saved rights - the logged-in
// user's own included - take effect at the next opening of a function.

#include "store/logincontext.h"

#include <QStringList>
#include <QWidget>

class QStandardItemModel;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFuseright : public QWidget {
    Q_OBJECT
public:
    // Item data of the tree: the function code of a leaf (empty for groups and the root) and
    // whether the leaf shows the granted image.
    static constexpr int CodeRole = Qt::UserRole + 1;
    static constexpr int GrantedRole = Qt::UserRole + 2;
    // The image a leaf shows: 0 granted, 1 not granted.
    static constexpr int ImageRole = Qt::UserRole + 3;

    explicit TFuseright(store::LoginContext& ctx, QWidget* parent = nullptr);

    // Reads the users (and the tree of the first). False with a Chinese message in *error.
    bool load(QString* error);

    // The code of the grid's current user; empty when there is none.
    QString currentUserId() const;
    // Makes the user with that code current.
    bool selectUser(const QString& userId);
    // The leaf of that code.
    QTreeWidgetItem* leaf(const QString& code) const;

    QTableView* userGrid = nullptr;          // DBGridEh1
    QTreeWidget* rightsTree = nullptr;       // TreeView1
    QToolButton* newButton = nullptr;        // ToolButton3: 新增
    QToolButton* modifyButton = nullptr;     // ToolButton4: 修改
    QToolButton* deleteButton = nullptr;     // ToolButton5: 删除
    QToolButton* saveRightsButton = nullptr; // ToolButton1: 保存权限
    QToolButton* returnButton = nullptr;     // ToolButton2: 返回

public Q_SLOTS:
    void saveRights();
    void leave();
    void newUser();
    void modifyUser();
    void deleteUser();
    void toggleRight(QTreeWidgetItem* item);

private:
    void buildTree();
    void loadTree();
    void setGranted(QTreeWidgetItem* item, bool granted);
    bool reloadUsers(const QString& select);
    QStringList userIds() const;
    QString currentUserName() const;

    store::LoginContext& m_ctx;
    QStandardItemModel* m_users = nullptr;
    QTreeWidgetItem* m_root = nullptr;
};
