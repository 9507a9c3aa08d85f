#pragma once
// The category dialog TFdafl (new or renamed category) and the category picker TsplLF, shared
// by the product, supplier, customer and salesman trees; and the helper that shows a
// category tree in a tree widget.

#include "master/categorytree.h"
#include "master/records.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace master {

// Item data: the node's category code (empty for the root).
constexpr int kCodeRole = Qt::UserRole + 1;

// Fills `widget` with `tree`: one item per node, captions as the tree gives them, the code
// in kCodeRole, icons for root, branches and leaves; the root is expanded one level.
void fillTreeWidget(QTreeWidget* widget, const CategoryTree& tree);
// Gives an item the icons of a branch (it has children) or a leaf.
void setNodeIcons(QTreeWidgetItem* item, bool branch);
// The item whose code is `code`, or nullptr.
QTreeWidgetItem* findTreeItem(QTreeWidget* widget, const QString& code);

class TFdafl : public QDialog {
    Q_OBJECT
public:
    static TFdafl* instance();
    static void destroyInstance();

    // Prepares the dialog: `table` is the category table the checks look at. A new category
    // has its own part editable; a rename shows it read-only and checks only for empty boxes.
    void setUp(const QSqlDatabase& db, const QString& table, const QString& parentCode,
               const QString& ownPart, const QString& name, bool newCategory);
    // Runs the dialog through the modal seam; true on 确定 with the checks passed.
    bool run();

    QString code() const;
    QString name() const;

    QLineEdit* parentCodeEdit = nullptr; // Edit1 the parent's code (read-only)
    QLineEdit* ownPartEdit = nullptr;    // Edit3 own part
    QLineEdit* nameEdit = nullptr;       // Edit2 name
    QPushButton* okButton = nullptr;     // BitBtn1 确定
    QPushButton* cancelButton = nullptr; // BitBtn2 取消

    // 确定: checks the boxes and the code, and accepts when they pass.
    void confirm();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TFdafl();
    bool refuse(const QString& detail, const QString& main);

    QSqlDatabase m_db;
    QString m_table;
    bool m_new = true;
};

class TsplLF : public QDialog {
    Q_OBJECT
public:
    using TreeSource = std::function<CategoryTree()>;

    static TsplLF* instance();
    static void destroyInstance();

    // Copies the calling browser's tree (through `source`, also used by 刷新), shows the
    // picker modally and returns true on 选择. ChosenCode() is empty when the root was chosen.
    bool pick(TreeSource source);
    QString ChosenCode() const { return m_chosen; }

    QTreeWidget* categoryTree = nullptr;  // TreeView1
    QLineEdit* chosenCodeEdit = nullptr;  // Edit1 所选编码
    QPushButton* chooseButton = nullptr;  // BitBtn1 选择
    QPushButton* cancelButton = nullptr;  // BitBtn2 取消
    QPushButton* refreshButton = nullptr; // BitBtn3 刷新

    // 刷新: copies the browser's tree again.
    void reloadTree();

private:
    TsplLF();
    void showChosenCategory();

    TreeSource m_source;
    QString m_chosen;
};

} // namespace master
