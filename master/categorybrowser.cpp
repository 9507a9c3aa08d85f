/*
 * Runs a modal category browser: a tree of categories on the left and a paged grid on the right,
 * showing the records whose category code begins with the selected node's code. Each
 * non-spontaneous show binds the model to the login's database and rebuilds the tree. That flows
 * through categoryChanged, applyFilter and reloadGrid, which picks a current row, and the row
 * change fills the description memo. Category commands write to the database first and then patch
 * m_tree and the tree widget in place, while record commands go through the editor the subclass
 * installs, which calls back through move and recordSaved. Commits to either table from any window
 * on the connection queue a full refresh.
 */
#include "master/categorybrowser.h"

#include "frame/core/changes.h"
#include "frame/core/pagedmodel.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "master/categorydialogs.h"
#include "master/importwindow.h"
#include "master/recordgrid.h"
#include "master/records.h"
#include "shell/promptwindow.h"

#include "shell/datamodule.h"
#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace master {
namespace {

// Shared by the grid reload, record selection and move, so every failed read of the records
// reports the same message.
const QString kReadError = QStringLiteral("无法读取记录");

// Title strip above a panel.
QFrame* titlePanel(const QString& text, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("titlePanel"));
    auto* label = new QLabel(text, panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(label);
    return panel;
}

} // namespace

// A function-local static, so the registry exists on the first call whenever addRecordAction runs,
// even during static initialisation elsewhere; keyed by the browser's class name.
QHash<QString, QVector<RecordAction>>& recordActions() {
    static QHash<QString, QVector<RecordAction>> actions;
    return actions;
}

// An action whose objectName is already registered is replaced where it stands, so its button
// keeps its position. For example, registering a, b and then a again leaves the order a, b, with
// the second run of a. Windows already built keep the list they copied.
void addRecordAction(const QString& browserClass, RecordAction action) {
    QVector<RecordAction>& actions = recordActions()[browserClass];
    for (RecordAction& known : actions)
        if (known.objectName == action.objectName) {
            known = std::move(action);
            return;
        }
    actions.append(std::move(action));
}

// The code is read when the action fires, so it follows the grid's current row; with no current
// record or no run function nothing happens.
void CategoryBrowser::runRecordAction(const RecordAction& action) {
    const QString code = currentCode();
    if (!code.isEmpty() && action.run)
        action.run(this, m_ctx, code);
}

// Builds widgets and connections only; nothing is read from the database until the window is
// shown. m_tree starts as an empty tree named by treeTitle.
CategoryBrowser::CategoryBrowser(const MasterKind& kind, store::LoginContext& ctx, Tdm* dm,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint),
      m_kind(kind), m_ctx(ctx), m_dm(dm), m_tree(kind.treeTitle) {
    setObjectName(kind.browserClass);
    setWindowTitle(kind.browserCaption);
    setModal(true);

    // Tool bar.
    auto* bar = newToolBar(this);
    categoryMenuButton =
        toolButton(QStringLiteral("ToolButton3"), kind.categoryButton, QStyle::SP_DirIcon, bar);
    auto* menu = new QMenu(categoryMenuButton);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    newCategoryAction = menu->addAction(QStringLiteral("新增分类"));
    newCategoryAction->setObjectName(QStringLiteral("N1"));
    deleteCategoryAction = menu->addAction(QStringLiteral("删除分类"));
    deleteCategoryAction->setObjectName(QStringLiteral("N2"));
    menu->addSeparator();
    renameCategoryAction = menu->addAction(QStringLiteral("修改分类"));
    renameCategoryAction->setObjectName(QStringLiteral("N4"));
    categoryMenuButton->setMenu(menu);
    // InstantPopup opens the category menu on the first click instead of needing the arrow.
    categoryMenuButton->setPopupMode(QToolButton::InstantPopup);
    newButton = toolButton(QStringLiteral("ToolButton2"), kind.newButton,
                           QStyle::SP_FileDialogNewFolder, bar);
    deleteButton = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("删除"),
                              QStyle::SP_TrashIcon, bar);
    modifyButton = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("修改"),
                              QStyle::SP_FileDialogDetailedView, bar);
    refreshButton = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("刷新"),
                               QStyle::SP_BrowserReload, bar);
    closeButton = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("关闭"),
                             QStyle::SP_DialogCloseButton, bar);
    bar->addWidget(categoryMenuButton);
    bar->addSeparator();
    for (QToolButton* b : {newButton, deleteButton, modifyButton, refreshButton})
        bar->addWidget(b);
    bar->addSeparator();
    if (kind.importable) {
        importButton = toolButton(QStringLiteral("ToolButtonImport"), QStringLiteral("导入"),
                                  QStyle::SP_DialogOpenButton, bar);
        bar->addWidget(importButton);
        bar->addSeparator();
        connect(importButton, &QToolButton::clicked, this, &CategoryBrowser::importRecords);
    }
    // A copy taken now, and each lambda below captures its action by value, so later registrations
    // do not reach this window.
    const QVector<RecordAction> actions = recordActions().value(kind.browserClass);
    for (const RecordAction& action : actions) {
        QToolButton* b =
            toolButton(action.objectName, action.caption, QStyle::SP_FileDialogContentsView, bar);
        connect(b, &QToolButton::clicked, this, [this, action] { runRecordAction(action); });
        bar->addWidget(b);
    }
    if (!actions.isEmpty())
        bar->addSeparator();
    bar->addWidget(closeButton);
    bindRecordKeys(this, bar);

    // Left: the category tree (and the description of the current record).
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(4);
    leftLayout->addWidget(titlePanel(kind.treePanelTitle, left));
    treeView = new QTreeWidget(left);
    treeView->setObjectName(QStringLiteral("TreeView1"));
    treeView->setHeaderHidden(true);
    // Category names are changed only through the rename dialog, never by editing the tree item.
    treeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    leftLayout->addWidget(treeView, 3);
    if (kind.describe) {
        auto* describeLabel = new QLabel(QStringLiteral("商品介绍"), left);
        frame::setRole(describeLabel, QStringLiteral("strongHeading"));
        descriptionMemo = new QPlainTextEdit(left);
        descriptionMemo->setObjectName(QStringLiteral("DBMemo1"));
        descriptionMemo->setReadOnly(true);
        // ClickFocus keeps the read-only memo out of the tab order while still letting it be
        // selected with the mouse.
        descriptionMemo->setFocusPolicy(Qt::ClickFocus);
        leftLayout->addWidget(describeLabel);
        leftLayout->addWidget(descriptionMemo, 1);
    }

    // Right: the records.
    m_model = new frame::PagedQueryModel(this);
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    recordsGrid = recordGrid(kind, m_model, this, kReadError, right);
    m_count = new QLabel(right);
    m_count->setObjectName(QStringLiteral("countLabel"));
    frame::setRole(m_count, QStringLiteral("hint"));
    // The context menu exists only when actions are registered; otherwise recordMenu stays null
    // and the grid keeps its default policy.
    if (!actions.isEmpty()) {
        // The same actions on the grid's context menu, for the row under the mouse.
        recordsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        recordMenu = new QMenu(recordsGrid);
        recordMenu->setObjectName(QStringLiteral("recordMenu"));
        for (const RecordAction& action : actions) {
            QAction* item = recordMenu->addAction(action.caption);
            item->setObjectName(action.objectName + QStringLiteral("Item"));
            connect(item, &QAction::triggered, this, [this, action] { runRecordAction(action); });
        }
        // A right click outside any row does nothing. On a row, that row becomes current first, so
        // runRecordAction reads its code and not the previously selected one.
        connect(recordsGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            const QModelIndex index = recordsGrid->indexAt(at);
            if (!index.isValid())
                return;
            recordsGrid->setCurrentIndex(index);
            recordMenu->popup(recordsGrid->viewport()->mapToGlobal(at));
        });
    }
    rightLayout->addWidget(recordsGrid, 1);
    rightLayout->addWidget(m_count);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // Stretch factor 0 on the tree panel gives any extra width to the grid; 230 and 620 are only
    // the starting widths.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 620});
    splitter->setChildrenCollapsible(false);

    layOutUnderToolBar(this, bar)->addWidget(splitter);
    resize(1000, 620);

    connect(newCategoryAction, &QAction::triggered, this, &CategoryBrowser::newCategory);
    connect(deleteCategoryAction, &QAction::triggered, this,
            &CategoryBrowser::deleteCurrentCategory);
    connect(renameCategoryAction, &QAction::triggered, this,
            &CategoryBrowser::renameCurrentCategory);
    connect(newButton, &QToolButton::clicked, this, &CategoryBrowser::addRecord);
    connect(deleteButton, &QToolButton::clicked, this, &CategoryBrowser::deleteSelectedRecord);
    connect(modifyButton, &QToolButton::clicked, this, &CategoryBrowser::modifyCurrentRecord);
    connect(refreshButton, &QToolButton::clicked, this, &CategoryBrowser::refreshRecords);
    connect(closeButton, &QToolButton::clicked, this, &CategoryBrowser::closeBrowser);
    connect(recordsGrid, &QTableView::doubleClicked, this, &CategoryBrowser::modifyCurrentRecord);
    // Every change of the current tree node refilters the grid.
    connect(treeView, &QTreeWidget::currentItemChanged, this, &CategoryBrowser::categoryChanged);
    connect(recordsGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CategoryBrowser::currentRowChanged);
    // Queued: this window's own handlers still hold tree items while their write commits.
    frame::onTablesChanged(
        ctx.connectionName(), {kind.recordTable, kind.categoryTable}, this,
        [this] { refreshAfterChanges(); }, Qt::QueuedConnection);
}

QSqlDatabase CategoryBrowser::database() const {
    return m_ctx.db();
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Only shows made by the program reread the tree and the grid.
void CategoryBrowser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        open();
}

void CategoryBrowser::open() {
    m_model->setDatabase(database());
    buildTree();
}

// On a failed read the tree falls back to an empty one with just its title, after the error is
// shown. categoryChanged is called unconditionally so the grid is refiltered even when filling the
// widget leaves the current item unchanged.
void CategoryBrowser::buildTree() {
    try {
        m_tree = loadCategoryTree(database(), m_kind);
    } catch (const store::DbError& e) {
        m_tree = CategoryTree(m_kind.treeTitle);
        databaseError(QStringLiteral("无法读取分类"), e);
    }
    fillTreeWidget(treeView, m_tree);
    categoryChanged();
}

QTreeWidgetItem* CategoryBrowser::selectedItem() const {
    return treeView->currentItem();
}

// Empty when no tree item is current.
QString CategoryBrowser::NodeCode() const {
    const QTreeWidgetItem* item = selectedItem();
    return item ? item->data(0, kCodeRole).toString() : QString();
}

// setCurrentItem emits nothing when the item is already current, so the filter is applied directly
// in that case. Returns false, leaving the selection alone, when the code is not in the tree.
bool CategoryBrowser::selectCategory(const QString& code) {
    QTreeWidgetItem* item = findTreeItem(treeView, code);
    if (!item)
        return false;
    if (item == treeView->currentItem())
        categoryChanged();
    else
        treeView->setCurrentItem(item);
    return true;
}

void CategoryBrowser::categoryChanged() {
    applyFilter(NodeCode());
}

// A prefix condition on the category column, so records filed under subcategories also show. For
// example, selecting 01 lists records filed under 01 and under 0103, since child codes extend
// their parent's code.
void CategoryBrowser::applyFilter(const QString& code) {
    m_model->setFilter(prefixFilter(store::Dialect::of(database()), m_kind.categoryColumn, code,
                                    QStringLiteral("a")));
    reloadGrid();
}

// Returns false only when the read fails, after showing the error and clearing the count.
// Otherwise it tries to reselect keep; failing that, the first row becomes current. An empty grid
// emits no row change, so currentRowChanged is called directly to clear the memo.
bool CategoryBrowser::reloadGrid(const QString& keep) {
    m_model->setDatabase(database());
    int total = 0;
    try {
        m_model->reload();
        total = m_model->countAll();
    } catch (const store::DbError& e) {
        databaseError(kReadError, e);
        m_count->clear();
        return false;
    }
    m_count->setText(QStringLiteral("共 %1 条").arg(total));
    if (!keep.isEmpty() && selectRecord(keep))
        return true;
    if (m_model->rowCount() > 0)
        recordsGrid->setCurrentIndex(m_model->index(0, 0));
    else
        currentRowChanged();
    return true;
}

bool CategoryBrowser::selectRecord(const QString& code) {
    return selectRecordRow(this, recordsGrid, m_model, code, kReadError);
}

QString CategoryBrowser::currentCode() const {
    return currentRecordCode(recordsGrid, m_model);
}

// Only kinds with a description have the memo. The memo column is read for each row change, and a
// failed read is only logged, leaving the memo empty.
void CategoryBrowser::currentRowChanged() {
    if (!descriptionMemo)
        return;
    const QString code = currentCode();
    QString text;
    if (!code.isEmpty()) {
        try {
            text = store::scalar(database(),
                                 QStringLiteral("SELECT memo FROM %1 WHERE %2 = ?")
                                     .arg(store::Dialect::portableName(m_kind.recordTable),
                                          store::Dialect::portableName(m_kind.codeColumn)),
                                 {code})
                       .toString();
        } catch (const store::DbError& e) {
            qWarning("description not read: %s", e.what());
        }
    }
    descriptionMemo->setPlainText(text);
}

// Serves the editor's navigation and returns the code at the row reached, or an empty string for
// an empty grid. Next fetches the next page when it stands on the last loaded row; for example,
// with 50 rows loaded and row 49 current, it fetches and moves to row 50. Last fetches every page.
// If a fetch throws, the error is shown and the row stays where it was.
QString CategoryBrowser::move(Move to) {
    const int count = m_model->rowCount();
    if (count == 0)
        return QString();
    const QModelIndex current = recordsGrid->currentIndex();
    int row = current.isValid() ? current.row() : 0;
    try {
        switch (to) {
        case Move::First:
            row = 0;
            break;
        case Move::Prior:
            row = qMax(0, row - 1);
            break;
        case Move::Next:
            if (row + 1 >= m_model->rowCount() && m_model->canFetchMore(QModelIndex()))
                m_model->fetchMore(QModelIndex());
            row = qMin(row + 1, m_model->rowCount() - 1);
            break;
        case Move::Last:
            m_model->fetchAll();
            row = m_model->rowCount() - 1;
            break;
        }
    } catch (const store::DbError& e) {
        databaseError(kReadError, e);
    }
    const QModelIndex index = m_model->index(row, 0);
    recordsGrid->setCurrentIndex(index);
    recordsGrid->scrollTo(index);
    return m_model->keyAt(row);
}

// Both codes are taken before buildTree, because rebuilding replaces the items and refilters the
// grid. A category that no longer exists stays unselected, and a record that is no longer listed
// falls back to the first row.
void CategoryBrowser::refreshAfterChanges() {
    if (!isVisible())
        return; // showing the window reads everything again
    const QString category = NodeCode();
    const QString record = currentCode();
    buildTree();
    if (!category.isEmpty())
        selectCategory(category);
    reloadGrid(record);
}

// The editor's callback after a save: the grid is read again with the saved record made current.
void CategoryBrowser::recordSaved(const QString& code) {
    reloadGrid(code);
}

void CategoryBrowser::databaseError(const QString& what, const std::exception& e) {
    showDatabaseError(this, what, e);
}

// --- Category operations --------------------------------------------------------------------

void CategoryBrowser::newCategory() {
    // A new category goes under the selected node, depth one below it. The dialog is opened in new
    // mode with the parent's code.
    QTreeWidgetItem* item = selectedItem();
    if (!item)
        return;
    const QString parentCode = item->data(0, kCodeRole).toString();
    const int parentNode = m_tree.find(parentCode);
    if (parentNode < 0)
        return;
    TFdafl* dialog = TFdafl::instance();
    dialog->setUp(database(), m_kind.categoryTable, parentCode, QString(), QString(), true);
    if (!dialog->run())
        return;
    const QString code = dialog->code();
    const QString name = dialog->name();
    try {
        // When shell::show returns false, neither m_tree nor the widget is changed.
        if (!shell::show(this, insertCategory(database(), m_kind.categoryTable, code, name,
                                              m_tree.node(parentNode).depth + 1)))
            return;
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("分类保存失败"), e);
        return;
    }
    // The tree is patched in place rather than rebuilt, so expansion state elsewhere survives.
    // Node 0 is the root, whose icons are left as they are.
    const int node = m_tree.add(parentNode, code, name);
    if (parentNode != 0)
        setNodeIcons(item, true);
    auto* child = new QTreeWidgetItem(item, QStringList{m_tree.caption(node)});
    child->setData(0, kCodeRole, code);
    setNodeIcons(child, false);
    item->setExpanded(true);
    treeView->setCurrentItem(child);
}

// The root (no parent item, node 0) cannot be renamed.
void CategoryBrowser::renameCurrentCategory() {
    QTreeWidgetItem* item = selectedItem();
    if (!item || !item->parent())
        return;
    const int node = m_tree.find(item->data(0, kCodeRole).toString());
    if (node <= 0)
        return;
    const QString code = m_tree.node(node).code;
    const QString parentCode = item->parent()->data(0, kCodeRole).toString();
    // The dialog edits only the part after the parent's code: parent 01 and code 0103 give 03.
    const QString ownPart = code.startsWith(parentCode) ? code.mid(parentCode.size()) : code;
    TFdafl* dialog = TFdafl::instance();
    dialog->setUp(database(), m_kind.categoryTable, parentCode, ownPart, m_tree.node(node).name,
                  false);
    if (!dialog->run())
        return;
    QString stored;
    try {
        if (!shell::show(this,
                         renameCategory(database(), m_kind.categoryTable, code, dialog->name())))
            return;
        // The name is read back from the table rather than taken from the dialog, so the tree
        // shows what was stored.
        stored = categoryName(database(), m_kind.categoryTable, code);
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("分类保存失败"), e);
        return;
    }
    m_tree.rename(node, stored);
    item->setText(0, m_tree.caption(node));
    // The grid shows the category name of each record.
    reloadGrid(currentCode());
}

void CategoryBrowser::deleteCurrentCategory() {
    QTreeWidgetItem* item = selectedItem();
    if (!item || !item->parent())
        return;
    // Only leaf categories can be deleted.
    if (item->childCount() > 0) {
        shell::tell(kCategoryTitle, QStringLiteral("当前分类包含子分类!"),
                    QStringLiteral("不能删除当前分类！"));
        return;
    }
    // The grid is filtered by the selected category: any row is filed under it.
    if (m_model->rowCount() > 0) {
        shell::show(this, categoryHoldsRecordsRefusal());
        return;
    }
    const QString code = item->data(0, kCodeRole).toString();
    try {
        if (!shell::show(this, deleteCategory(database(), m_kind, code))) {
            // After a refusal the grid is read again so it matches the table.
            reloadGrid();
            return;
        }
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("分类删除失败"), e);
        return;
    }
    QTreeWidgetItem* parent = item->parent();
    m_tree.remove(m_tree.find(code));
    {
        // Deleting the current item would emit currentItemChanged while it is being destroyed. The
        // signal is blocked, then the parent is made current and the grid refiltered explicitly.
        const QSignalBlocker block(treeView);
        delete item;
    }
    // A parent left without children gets leaf icons again, except the root.
    if (parent->parent() && parent->childCount() == 0)
        setNodeIcons(parent, false);
    treeView->setCurrentItem(parent);
    categoryChanged();
}

// --- Records --------------------------------------------------------------------------------

void CategoryBrowser::addRecord() {
    if (!m_editor)
        return;
    m_editor->runNew(newRecord(m_kind, NodeCode()));
}

void CategoryBrowser::modifyCurrentRecord() {
    if (!m_editor || currentCode().isEmpty())
        return;
    m_editor->runModify();
}

// deleteCurrentRecord reports which code should become current next; the grid is reloaded only
// when something was deleted.
void CategoryBrowser::deleteSelectedRecord() {
    QString next;
    if (deleteCurrentRecord(this, database(), m_kind, recordsGrid, m_model, QStringLiteral("记录"),
                            &next))
        reloadGrid(next);
}

// The import window lives on the stack for the length of the modal run.
void CategoryBrowser::importRecords() {
    TFdr window(m_kind, m_ctx, this);
    frame::ModalRunner::exec(&window);
}

// Rebuilding the tree also refilters and reloads the grid through categoryChanged.
void CategoryBrowser::refreshRecords() {
    buildTree();
}

void CategoryBrowser::closeBrowser() {
    accept();
}

// accept and reject both end here in Qt, so the model's loaded rows are released however the
// dialog closes.
void CategoryBrowser::done(int result) {
    m_model->clear();
    QDialog::done(result);
}

// --- The four browsers ----------------------------------------------------------------------

TFrmspdaB::TFrmspdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : CategoryBrowser(productKind(), ctx, dm, parent) {
    // Each subclass installs its editor exactly once, right after the base is built. The editor is
    // parented to this window and also gets it as its host.
    setEditor(new Tfrmspda_ed(this, this));
}

TFgysdaB::TFgysdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : CategoryBrowser(supplierKind(), ctx, dm, parent) {
    // Suppliers and customers share one editor class, configured by their kind.
    setEditor(new Tfgysda_ed(supplierKind(), this, this));
}

TFkhdaB::TFkhdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : CategoryBrowser(customerKind(), ctx, dm, parent) {
    setEditor(new Tfgysda_ed(customerKind(), this, this));
}

TfywydaB::TfywydaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : CategoryBrowser(salesmanKind(), ctx, dm, parent) {
    setEditor(new TFywyda_ed(this, this));
}

} // namespace master
