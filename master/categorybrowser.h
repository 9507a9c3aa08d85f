#pragma once
// The category-tree browser: the category tree on the left, the records filed under the
// selected category on the right, a tool bar with the category menu, 新增, 删除, 修改, 刷新 and
// 关闭. Configured four times: products (TFrmspdaB), customers (TFkhdaB), suppliers
// (TFgysdaB) and salesmen (TfywydaB).

#include "frame/ui/datagrid.h"
#include "master/categorytree.h"
#include "master/editsheet.h"
#include "master/kinds.h"

#include <QDialog>
#include <QHash>
#include <QVector>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class Tdm;

namespace store {
class LoginContext;
}

namespace frame {
class PagedQueryModel;
} // namespace frame

namespace master {

class CategoryBrowser;

// An action on the current record that a window above this library offers in a browser (the
// partners' statements): a tool button before 关闭 and an item of the grid's context menu,
// both named by `objectName` (the item with "Item" appended). Nothing runs without a current
// record.
struct RecordAction {
    QString objectName;
    QString caption;
    std::function<void(CategoryBrowser* browser, store::LoginContext& ctx, const QString& code)>
        run;
};
// Offers `action` in the browsers of `browserClass` made from now on (one of a name).
void addRecordAction(const QString& browserClass, RecordAction action);
QHash<QString, QVector<RecordAction>>& recordActions();

class CategoryBrowser : public QDialog, public SheetHost {
    Q_OBJECT
public:
    const MasterKind& kind() const { return m_kind; }
    EditSheet* editor() const { return m_editor; }
    frame::PagedQueryModel* model() const { return m_model; }
    const CategoryTree& tree() const { return m_tree; }

    // The code of the selected tree node (empty for the root).
    QString NodeCode() const;
    // Selects the node of `code` (the root for an empty code) and filters the grid by it.
    bool selectCategory(const QString& code);
    // Makes the record `code` the grid's current row; false when it is not listed.
    bool selectRecord(const QString& code);

    QToolButton* categoryMenuButton = nullptr; // ToolButton3 category menu
    QToolButton* newButton = nullptr;          // ToolButton2 新增
    QToolButton* deleteButton = nullptr;       // ToolButton5 删除
    QToolButton* modifyButton = nullptr;       // ToolButton6 修改
    QToolButton* refreshButton = nullptr;      // ToolButton7 刷新
    QToolButton* importButton = nullptr;       // ToolButtonImport 导入 (products, partners)
    QToolButton* closeButton = nullptr;        // ToolButton1 关闭
    QAction* newCategoryAction = nullptr;      // N1 新增分类
    QAction* deleteCategoryAction = nullptr;   // N2 删除分类
    QAction* renameCategoryAction = nullptr;   // N4 修改分类
    QTreeWidget* treeView = nullptr;           // TreeView1 the category tree
    frame::DataGrid* recordsGrid = nullptr;    // dblist the records of the current category
    // DBMemo1: the description of the current record (products).
    QPlainTextEdit* descriptionMemo = nullptr;
    QMenu* recordMenu = nullptr; // the grid's context menu of the record actions; none without

    // What the tool bar and the category menu do.
    void newCategory();
    void deleteCurrentCategory();
    void renameCurrentCategory();
    void addRecord();
    void deleteSelectedRecord();
    void modifyCurrentRecord();
    void refreshRecords();
    void importRecords(); // opens TFdr
    void closeBrowser();

    // SheetHost
    QSqlDatabase database() const override;
    CategoryTree categoryTree() const override { return m_tree; }
    QString currentCode() const override;
    QString move(Move to) override;
    void recordSaved(const QString& code) override;

    void done(int result) override;

protected:
    CategoryBrowser(const MasterKind& kind, store::LoginContext& ctx, Tdm* dm, QWidget* parent);
    // Called once by the subclass: the edit window of this browser.
    void setEditor(EditSheet* editor) { m_editor = editor; }
    void showEvent(QShowEvent* event) override;

private:
    void open();
    void buildTree();
    void categoryChanged();
    void applyFilter(const QString& code);
    void currentRowChanged();
    bool reloadGrid(const QString& keep = QString());
    // Records or categories were committed: the tree and the grid are read again, keeping
    // the selected category and record where they still exist.
    void refreshAfterChanges();
    void databaseError(const QString& what, const std::exception& e);
    QTreeWidgetItem* selectedItem() const;
    void runRecordAction(const RecordAction& action);

    const MasterKind& m_kind;
    store::LoginContext& m_ctx;
    Tdm* m_dm;
    EditSheet* m_editor = nullptr;
    frame::PagedQueryModel* m_model = nullptr;
    CategoryTree m_tree;
    QLabel* m_count = nullptr;
};

class TFrmspdaB : public CategoryBrowser {
    Q_OBJECT
public:
    TFrmspdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);
};

class TFgysdaB : public CategoryBrowser {
    Q_OBJECT
public:
    TFgysdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);
};

class TFkhdaB : public CategoryBrowser {
    Q_OBJECT
public:
    TFkhdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);
};

class TfywydaB : public CategoryBrowser {
    Q_OBJECT
public:
    TfywydaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent = nullptr);
};

} // namespace master
