#include "master/tfckdab.h"

#include "master/pagedmodel.h"
#include "master/style.h"
#include "shell/jsf.h"
#include "shell/modal.h"
#include "shell/navigation.h"
#include "shell/tdm.h"
#include "store/logincontext.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace master {
namespace {

QToolButton* toolButton(const QString& name, const QString& text, QStyle::StandardPixmap icon,
                        QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

} // namespace

TFckdaB::TFckdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_dm(dm) {
    const MasterKind& kind = warehouseKind();
    setObjectName(kind.browserClass);
    setWindowTitle(kind.browserCaption);
    setModal(true);
    setStyleSheet(windowStyle() +
                  QStringLiteral("QFrame#Panel1 { background: white; border: 1px solid #c5d2e0;"
                                 " border-radius: 4px; }"));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(18, 18));
    ToolButton2 = toolButton(QStringLiteral("ToolButton2"), kind.newButton,
                             QStyle::SP_FileDialogNewFolder, bar);
    ToolButton5 = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("删除"),
                             QStyle::SP_TrashIcon, bar);
    ToolButton6 = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("修改"),
                             QStyle::SP_FileDialogDetailedView, bar);
    ToolButton7 = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("保存"),
                             QStyle::SP_DialogSaveButton, bar);
    ToolButton3 = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("取消"),
                             QStyle::SP_DialogCancelButton, bar);
    ToolButton1 = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("关闭"),
                             QStyle::SP_DialogCloseButton, bar);
    for (QToolButton* b : {ToolButton2, ToolButton5, ToolButton6, ToolButton7, ToolButton3})
        bar->addWidget(b);
    bar->addSeparator();
    bar->addWidget(ToolButton1);

    m_model = new PagedQueryModel(this);
    m_model->setSource(store::quoteIdent(kind.recordTable) + QStringLiteral(" a"),
                       QStringLiteral("a.") + store::quoteIdent(kind.codeColumn), kind.grid);
    dblist = new QTableView(this);
    dblist->setObjectName(QStringLiteral("dblist"));
    dblist->setModel(m_model);
    setUpGrid(dblist, QStringLiteral("rgb(0, 128, 64)"), QStringLiteral("white"));
    paintTotalRowsRed(dblist);
    dblist->horizontalHeader()->setStretchLastSection(true);
    dblist->setColumnWidth(0, kind.grid.at(0).width);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    DBEdit1 = new QLineEdit(panel);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKID")));
    DBEdit2 = new QLineEdit(panel);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKMC")));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(14, 10, 14, 10);
    form->setHorizontalSpacing(10);
    form->addRow(QStringLiteral("编号"), DBEdit1);
    form->addRow(QStringLiteral("仓库名称"), DBEdit2);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->setSpacing(8);
    body->addWidget(dblist, 1);
    body->addWidget(panel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addLayout(body, 1);
    resize(560, 480);

    connect(ToolButton2, &QToolButton::clicked, this, &TFckdaB::ToolButton2Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TFckdaB::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TFckdaB::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TFckdaB::ToolButton7Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TFckdaB::ToolButton3Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TFckdaB::ToolButton1Click);
    connect(dblist->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFckdaB::showCurrent);
    connect(m_model, &PagedQueryModel::fetchFailed, this, [this](const QString& text) {
        shell::ModalRunner::error(this, QStringLiteral("无法读取仓库：%1").arg(text));
    });
    setEditing(false, false);
}

void TFckdaB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    setEditing(false, false);
    reloadGrid();
}

void TFckdaB::setEditing(bool editing, bool inserting) {
    m_editing = editing;
    m_inserting = inserting;
    dblist->setEnabled(!editing);
    ToolButton2->setEnabled(!editing);
    ToolButton5->setEnabled(!editing);
    ToolButton6->setEnabled(!editing);
    ToolButton7->setEnabled(editing);
    ToolButton3->setEnabled(editing);
    DBEdit1->setReadOnly(!inserting);
    DBEdit2->setReadOnly(!editing);
    for (QLineEdit* box : {DBEdit1, DBEdit2}) {
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
}

void TFckdaB::databaseError(const QString& what, const std::exception& e) {
    const auto* db = dynamic_cast<const store::DbError*>(&e);
    shell::ModalRunner::error(this, what + QStringLiteral("：") +
                                        (db ? db->driverText() : QString::fromUtf8(e.what())));
}

void TFckdaB::reloadGrid(const QString& keep) {
    m_model->setDatabase(m_ctx.db());
    try {
        m_model->reload();
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("无法读取仓库"), e);
    }
    if (!keep.isEmpty() && selectRecord(keep))
        return;
    if (m_model->rowCount() > 0)
        dblist->setCurrentIndex(m_model->index(0, 0));
    showCurrent();
}

bool TFckdaB::selectRecord(const QString& code) {
    int row = -1;
    try {
        row = m_model->rowOfKey(code);
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("无法读取仓库"), e);
    }
    if (row < 0)
        return false;
    dblist->setCurrentIndex(m_model->index(row, 0));
    dblist->scrollTo(m_model->index(row, 0));
    showCurrent();
    return true;
}

QString TFckdaB::currentCode() const {
    const QModelIndex current = dblist->currentIndex();
    return current.isValid() ? m_model->keyAt(current.row()) : QString();
}

void TFckdaB::showCurrent() {
    if (m_editing)
        return;
    const QModelIndex current = dblist->currentIndex();
    DBEdit1->setText(current.isValid() ? m_model->valueAt(current.row(), 0).toString() : QString());
    DBEdit2->setText(current.isValid() ? m_model->valueAt(current.row(), 1).toString() : QString());
}

void TFckdaB::ToolButton2Click() {
    setEditing(true, true);
    DBEdit1->clear();
    DBEdit2->clear();
    DBEdit1->setFocus();
}

void TFckdaB::ToolButton6Click() {
    if (currentCode().isEmpty())
        return;
    setEditing(true, false);
    DBEdit2->setFocus();
    DBEdit2->selectAll();
}

void TFckdaB::ToolButton7Click() {
    if (!m_editing)
        return;
    Record record;
    record.insert(QStringLiteral("CKID"), m_inserting ? DBEdit1->text() : currentCode());
    record.insert(QStringLiteral("CKMC"), DBEdit2->text());
    try {
        saveRecord(m_ctx.db(), warehouseKind(), record, m_inserting);
    } catch (const RecordRefused& e) {
        // The record stays in the boxes, unsaved, in the editing state.
        shell::tell(shell::kOrvantaTitle, e.message(), QStringLiteral("不能保存记录!"));
        return;
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("仓库保存失败"), e);
        return;
    }
    setEditing(false, false);
    reloadGrid(record.value(QStringLiteral("CKID")).toString());
}

void TFckdaB::ToolButton3Click() {
    if (!m_editing)
        return;
    setEditing(false, false);
    showCurrent();
}

void TFckdaB::ToolButton5Click() {
    const QString code = currentCode();
    bool inUse = true;
    if (!code.isEmpty()) {
        try {
            inUse = recordInUse(m_ctx.db(), warehouseKind(), code);
        } catch (const store::DbError& e) {
            databaseError(QStringLiteral("无法检查仓库"), e);
            return;
        }
    }
    if (inUse) {
        shell::tell(shell::kOrvantaTitle, warehouseKind().usageRefusal,
                    QStringLiteral("不能删除记录!"));
        return;
    }
    if (!shell::ask(shell::kOrvantaTitle, QString(), QStringLiteral("确实要删除记录吗?")))
        return;
    const int row = dblist->currentIndex().row();
    const QString next =
        m_model->keyAt(row + 1).isEmpty() ? m_model->keyAt(row - 1) : m_model->keyAt(row + 1);
    try {
        deleteRecord(m_ctx.db(), warehouseKind(), code);
    } catch (const RecordRefused& e) {
        shell::tell(shell::kOrvantaTitle, e.message(), QStringLiteral("不能删除记录!"));
        return;
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("仓库删除失败"), e);
        return;
    }
    reloadGrid(next);
}

void TFckdaB::ToolButton1Click() {
    accept();
}

void TFckdaB::done(int result) {
    // Closing in the middle of an edit discards it.
    if (m_editing)
        ToolButton3Click();
    m_model->clear();
    QDialog::done(result);
    if (m_dm)
        Q_EMIT m_dm->lookupsChanged();
}

} // namespace master
