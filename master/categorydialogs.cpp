/*
 * Holds the two modal category dialogs and the helpers that show a CategoryTree in a QTreeWidget.
 * fillTreeWidget copies a tree into a widget, with each item's code stored under kCodeRole, and
 * findTreeItem later finds an item by that code. TFdafl edits a category code and name: setUp
 * loads the boxes and the target table, run shows the dialog, and confirm checks the input before
 * it accepts. TsplLF shows a tree from a caller-supplied source and records the code of the
 * current item. Each dialog is a lazily created, parentless instance that lives until
 * destroyInstance deletes it.
 */
#include "master/categorydialogs.h"
#include "frame/ui/placement.h"

#include "frame/ui/modal.h"
#include "master/records.h"
#include "shell/promptwindow.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace master {
namespace {

// Singleton storage for instance() and destroyInstance(); null until the first instance() call and
// again after destroyInstance().
TFdafl* g_categoryDialog = nullptr;
TsplLF* g_categoryPicker = nullptr;

// Buttons are not auto-default, so Enter in a line edit does not press whichever button had focus
// last.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Builds an icon that shows `normal` and switches to `selected` when the item is selected. It
// copies each available size of the second icon into the Selected mode.
QIcon withSelected(QStyle::StandardPixmap normal, QStyle::StandardPixmap selected) {
    QStyle* style = QApplication::style();
    QIcon icon = style->standardIcon(normal);
    const QIcon other = style->standardIcon(selected);
    for (const QSize& size : other.availableSizes())
        icon.addPixmap(other.pixmap(size), QIcon::Selected);
    // Some standard icons report no fixed sizes, so a 16x16 rendering is added to keep the
    // Selected mode from falling back to the normal image.
    if (other.availableSizes().isEmpty())
        icon.addPixmap(other.pixmap(16, 16), QIcon::Selected);
    return icon;
}

// Depth-first: each child item is created under `item`, gets its code, and receives its own
// subtree before its icon is chosen.
void addChildren(QTreeWidgetItem* item, const CategoryTree& tree, int node) {
    for (int child : tree.node(node).children) {
        auto* childItem = new QTreeWidgetItem(item, QStringList{tree.caption(child)});
        childItem->setData(0, kCodeRole, tree.node(child).code);
        addChildren(childItem, tree, child);
        // A node with any children gets the folder icons and a node with none gets the file icons.
        // Branch or leaf is decided from the tree, not from the item count.
        setNodeIcons(childItem, !tree.node(child).children.isEmpty());
    }
}

} // namespace

// Both icons are built once, on the first call, so a QApplication and its style must already exist
// by then.
void setNodeIcons(QTreeWidgetItem* item, bool branch) {
    static const QIcon branchIcon = withSelected(QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon);
    static const QIcon leafIcon = withSelected(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
    item->setIcon(0, branch ? branchIcon : leafIcon);
}

// Signals are blocked for the whole refill, so currentItemChanged does not fire during clear() or
// setCurrentItem(). A caller that tracks the current item must re-read it afterwards.
void fillTreeWidget(QTreeWidget* widget, const CategoryTree& tree) {
    const QSignalBlocker block(widget);
    widget->setUpdatesEnabled(false);
    widget->clear();
    // Node 0 of the tree becomes the single top-level item. Its empty code is what marks the root
    // for findTreeItem and for the picker.
    auto* root = new QTreeWidgetItem(widget, QStringList{tree.caption(0)});
    root->setData(0, kCodeRole, QString());
    root->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
    addChildren(root, tree, 0);
    // Only the root is expanded, so the top-level categories show and deeper levels stay
    // collapsed.
    root->setExpanded(true);
    widget->setCurrentItem(root);
    widget->setUpdatesEnabled(true);
}

// Breadth-first search over every item, starting at the top level. The first match by kCodeRole
// wins. An empty `code` matches the root item.
QTreeWidgetItem* findTreeItem(QTreeWidget* widget, const QString& code) {
    QList<QTreeWidgetItem*> pending;
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        pending << widget->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (item->data(0, kCodeRole).toString() == code)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
    return nullptr;
}

// --- TFdafl ---------------------------------------------------------------------------------

TFdafl* TFdafl::instance() {
    // The dialog has no parent, so nothing deletes it except destroyInstance().
    if (!g_categoryDialog)
        g_categoryDialog = new TFdafl;
    return g_categoryDialog;
}

void TFdafl::destroyInstance() {
    delete g_categoryDialog;
    g_categoryDialog = nullptr;
}

TFdafl::TFdafl() : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TFdafl"));
    setWindowTitle(QStringLiteral("商品分类"));
    setModal(true);

    parentCodeEdit = new QLineEdit(this);
    parentCodeEdit->setObjectName(QStringLiteral("Edit1"));
    parentCodeEdit->setReadOnly(true);
    parentCodeEdit->setFocusPolicy(Qt::NoFocus);
    parentCodeEdit->setFixedWidth(90);
    ownPartEdit = new QLineEdit(this);
    ownPartEdit->setObjectName(QStringLiteral("Edit3"));
    ownPartEdit->setMaxLength(kCategoryCodeWidth);
    nameEdit = new QLineEdit(this);
    nameEdit->setObjectName(QStringLiteral("Edit2"));
    nameEdit->setMaxLength(store::columnWidth(QStringLiteral("Splei"), QStringLiteral("SPLM")));
    okButton = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    cancelButton = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    okButton->setDefault(true);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("分类编码"), this), 0, 0);
    form->addWidget(parentCodeEdit, 0, 1);
    form->addWidget(ownPartEdit, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("分类名称"), this), 1, 0);
    form->addWidget(nameEdit, 1, 1, 1, 2);
    form->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(340, 150);

    connect(okButton, &QPushButton::clicked, this, &TFdafl::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Must be called before each run(). It replaces the database, the table used by confirm's checks,
// and all three boxes. `newCategory` decides whether the own part can be typed in.
void TFdafl::setUp(const QSqlDatabase& db, const QString& table, const QString& parentCode,
                   const QString& ownPart, const QString& name, bool newCategory) {
    m_db = db;
    m_table = table;
    m_new = newCategory;
    parentCodeEdit->setText(parentCode);
    ownPartEdit->setText(ownPart);
    nameEdit->setText(name);
    ownPartEdit->setReadOnly(!newCategory);
    ownPartEdit->setFocusPolicy(newCategory ? Qt::StrongFocus : Qt::NoFocus);
    // The read-only look comes from the style sheet's readOnly rule.
    ownPartEdit->style()->unpolish(ownPartEdit);
    ownPartEdit->style()->polish(ownPartEdit);
}

// The result is true only when confirm() reached accept(). Cancel or the close button gives false.
bool TFdafl::run() {
    return frame::ModalRunner::exec(this) == QDialog::Accepted;
}

void TFdafl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The dialog is re-centred on every show, since the same instance is reused.
    frame::centreOnScreen(this);
    (m_new ? ownPartEdit : nameEdit)->setFocus();
}

// The full code is the parent code followed by the own part. For example, parent "01" and own part
// "03" give "0103".
QString TFdafl::code() const {
    return parentCodeEdit->text() + ownPartEdit->text();
}
QString TFdafl::name() const {
    return nameEdit->text();
}

// Always returns false. The confirm paths call it and then return, so the dialog stays open.
bool TFdafl::refuse(const QString& detail, const QString& main) {
    shell::tell(kCategoryTitle, detail, main);
    return false;
}

void TFdafl::confirm() {
    // Blank-only input counts as empty in either box. This check runs for renames as well as new
    // categories.
    if (nameEdit->text().trimmed().isEmpty() || ownPartEdit->text().trimmed().isEmpty()) {
        refuse(QString(), QStringLiteral("编码和内容不能为空"));
        return;
    }
    // The limit is read from the target table's SPLM column. A width of 0 or less skips the length
    // check.
    const int nameWidth = store::columnWidth(m_table, QStringLiteral("SPLM"));
    if (nameWidth > 0 && nameEdit->text().size() > nameWidth) {
        refuse(QStringLiteral("分类名称超过%1个字符!").arg(nameWidth),
               QStringLiteral("不能保存数据"));
        return;
    }
    // Only a new category touches the database. A rename is accepted once the boxes pass.
    if (m_new) {
        try {
            if (categoryExists(m_db, m_table, code())) {
                refuse(QStringLiteral("该分类编码已存在!"), QStringLiteral("不能保存数据"));
                return;
            }
            // If checkNewCategory's result is not accepted by shell::show, the dialog stays open
            // and the user can correct the code.
            if (!shell::show(this, checkNewCategory(m_db, m_table, code(), name())))
                return;
        } catch (const store::DbError& e) {
            // A database failure leaves the dialog open and shows the driver's text.
            frame::ModalRunner::error(this,
                                      QStringLiteral("无法检查分类编码：%1").arg(e.driverText()));
            return;
        }
    }
    accept();
}

// --- TsplLF ---------------------------------------------------------------------------------

TsplLF* TsplLF::instance() {
    if (!g_categoryPicker)
        g_categoryPicker = new TsplLF;
    return g_categoryPicker;
}

void TsplLF::destroyInstance() {
    delete g_categoryPicker;
    g_categoryPicker = nullptr;
}

TsplLF::TsplLF() : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TsplLF"));
    setWindowTitle(QStringLiteral("分类目录树"));
    setModal(true);

    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("TreeView1"));
    categoryTree->setHeaderHidden(true);
    categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    chosenCodeEdit = new QLineEdit(this);
    chosenCodeEdit->setObjectName(QStringLiteral("Edit1"));
    chosenCodeEdit->setReadOnly(true);
    chooseButton = button(QStringLiteral("BitBtn1"), QStringLiteral("选择"), this);
    cancelButton = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    refreshButton = button(QStringLiteral("BitBtn3"), QStringLiteral("刷新"), this);

    auto* chosen = new QHBoxLayout;
    chosen->addWidget(new QLabel(QStringLiteral("所选编码"), this));
    chosen->addWidget(chosenCodeEdit, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refreshButton);
    buttons->addStretch();
    buttons->addWidget(chooseButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(categoryTree, 1);
    layout->addLayout(chosen);
    layout->addLayout(buttons);
    resize(300, 420);
    // The position is set once at construction. Later shows keep wherever the dialog was left.
    frame::placeBottomRight(this);

    connect(categoryTree, &QTreeWidget::currentItemChanged, this, &TsplLF::showChosenCategory);
    // A double-click on any item, the root included, accepts with that item as the current choice.
    connect(categoryTree, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(chooseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(refreshButton, &QPushButton::clicked, this, &TsplLF::reloadTree);
}

// The source stays set while the dialog runs, so 刷新 can call it again. It is cleared afterwards so
// whatever it captured is not held between picks.
bool TsplLF::pick(TreeSource source) {
    m_source = std::move(source);
    reloadTree();
    const bool chosen = frame::ModalRunner::exec(this) == QDialog::Accepted;
    m_source = nullptr;
    return chosen;
}

void TsplLF::reloadTree() {
    // With no source set, an empty tree is shown: only a root with an empty title.
    fillTreeWidget(categoryTree, m_source ? m_source() : CategoryTree());
    // An explicit call is needed because fillTreeWidget blocks currentItemChanged while it sets
    // the root as current.
    showChosenCategory();
}

void TsplLF::showChosenCategory() {
    const QTreeWidgetItem* item = categoryTree->currentItem();
    // The root item and the no-item case both give an empty code. This is why an empty
    // ChosenCode() means the root was chosen.
    m_chosen = item ? item->data(0, kCodeRole).toString() : QString();
    chosenCodeEdit->setText(m_chosen);
}

} // namespace master
