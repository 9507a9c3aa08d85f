#include "master/categorydialogs.h"
#include "frame/ui/placement.h"

#include "frame/ui/modal.h"
#include "master/records.h"
#include "shell/jsf.h"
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

TFdafl* g_categoryDialog = nullptr;
TsplLF* g_categoryPicker = nullptr;

QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QIcon withSelected(QStyle::StandardPixmap normal, QStyle::StandardPixmap selected) {
    QStyle* style = QApplication::style();
    QIcon icon = style->standardIcon(normal);
    const QIcon other = style->standardIcon(selected);
    for (const QSize& size : other.availableSizes())
        icon.addPixmap(other.pixmap(size), QIcon::Selected);
    if (other.availableSizes().isEmpty())
        icon.addPixmap(other.pixmap(16, 16), QIcon::Selected);
    return icon;
}

void addChildren(QTreeWidgetItem* item, const CategoryTree& tree, int node) {
    for (int child : tree.node(node).children) {
        auto* childItem = new QTreeWidgetItem(item, QStringList{tree.caption(child)});
        childItem->setData(0, kCodeRole, tree.node(child).code);
        addChildren(childItem, tree, child);
        setNodeIcons(childItem, !tree.node(child).children.isEmpty());
    }
}

} // namespace

void setNodeIcons(QTreeWidgetItem* item, bool branch) {
    static const QIcon branchIcon = withSelected(QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon);
    static const QIcon leafIcon = withSelected(QStyle::SP_FileIcon, QStyle::SP_FileLinkIcon);
    item->setIcon(0, branch ? branchIcon : leafIcon);
}

void fillTreeWidget(QTreeWidget* widget, const CategoryTree& tree) {
    const QSignalBlocker block(widget);
    widget->setUpdatesEnabled(false);
    widget->clear();
    auto* root = new QTreeWidgetItem(widget, QStringList{tree.caption(0)});
    root->setData(0, kCodeRole, QString());
    root->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon));
    addChildren(root, tree, 0);
    root->setExpanded(true);
    widget->setCurrentItem(root);
    widget->setUpdatesEnabled(true);
}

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

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setFixedWidth(90);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setMaxLength(kCategoryCodeWidth);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(store::columnWidth(QStringLiteral("Splei"), QStringLiteral("SPLM")));
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    BitBtn1->setDefault(true);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    form->addWidget(new QLabel(QStringLiteral("分类编码"), this), 0, 0);
    form->addWidget(Edit1, 0, 1);
    form->addWidget(Edit3, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("分类名称"), this), 1, 0);
    form->addWidget(Edit2, 1, 1, 1, 2);
    form->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(340, 150);

    connect(BitBtn1, &QPushButton::clicked, this, &TFdafl::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFdafl::setUp(const QSqlDatabase& db, const QString& table, const QString& parentCode,
                   const QString& ownPart, const QString& name, bool newCategory) {
    m_db = db;
    m_table = table;
    m_new = newCategory;
    Edit1->setText(parentCode);
    Edit3->setText(ownPart);
    Edit2->setText(name);
    Edit3->setReadOnly(!newCategory);
    Edit3->setFocusPolicy(newCategory ? Qt::StrongFocus : Qt::NoFocus);
    // The read-only look comes from the style sheet's readOnly rule.
    Edit3->style()->unpolish(Edit3);
    Edit3->style()->polish(Edit3);
}

bool TFdafl::run() {
    return frame::ModalRunner::exec(this) == QDialog::Accepted;
}

void TFdafl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    frame::centreOnScreen(this);
    (m_new ? Edit3 : Edit2)->setFocus();
}

QString TFdafl::code() const {
    return Edit1->text() + Edit3->text();
}
QString TFdafl::name() const {
    return Edit2->text();
}

bool TFdafl::refuse(const QString& detail, const QString& main) {
    shell::tell(kCategoryTitle, detail, main);
    return false;
}

void TFdafl::BitBtn1Click() {
    if (Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty()) {
        refuse(QString(), QStringLiteral("编码和内容不能为空"));
        return;
    }
    const int nameWidth = store::columnWidth(m_table, QStringLiteral("SPLM"));
    if (nameWidth > 0 && Edit2->text().size() > nameWidth) {
        refuse(QStringLiteral("分类名称超过%1个字符!").arg(nameWidth),
               QStringLiteral("不能保存数据"));
        return;
    }
    if (m_new) {
        try {
            if (categoryExists(m_db, m_table, code())) {
                refuse(QStringLiteral("该分类编码已存在!"), QStringLiteral("不能保存数据"));
                return;
            }
            if (!shell::show(this, checkNewCategory(m_db, m_table, code(), name())))
                return;
        } catch (const store::DbError& e) {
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

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("选择"), this);
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    BitBtn3 = button(QStringLiteral("BitBtn3"), QStringLiteral("刷新"), this);

    auto* chosen = new QHBoxLayout;
    chosen->addWidget(new QLabel(QStringLiteral("所选编码"), this));
    chosen->addWidget(Edit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn3);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(chosen);
    layout->addLayout(buttons);
    resize(300, 420);
    frame::placeBottomRight(this);

    connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TsplLF::TreeView1Change);
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TsplLF::BitBtn3Click);
}

bool TsplLF::pick(TreeSource source) {
    m_source = std::move(source);
    BitBtn3Click();
    const bool chosen = frame::ModalRunner::exec(this) == QDialog::Accepted;
    m_source = nullptr;
    return chosen;
}

void TsplLF::BitBtn3Click() {
    fillTreeWidget(TreeView1, m_source ? m_source() : CategoryTree());
    TreeView1Change();
}

void TsplLF::TreeView1Change() {
    const QTreeWidgetItem* item = TreeView1->currentItem();
    m_chosen = item ? item->data(0, kCodeRole).toString() : QString();
    Edit1->setText(m_chosen);
}

} // namespace master
