/*
 * Builds and runs a warehouse dialog: a record grid fed by a PagedQueryModel over the warehouse
 * kind's table, two boxes for the selected record's code and name, and a toolbar of six buttons.
 * m_editing and m_inserting are set only through setEditing and decide which buttons, grid and
 * boxes are live. Selecting a row fills the boxes through showCurrent. 新增 or 修改 enter editing, 保存
 * inserts or updates and reloads with the saved code selected, and 取消 returns to browsing. Each
 * program-made show, and each commit to the table seen while browsing, rereads the grid; done
 * discards any edit and empties the model.
 */
#include "master/tfckdab.h"

#include "frame/core/changes.h"
#include "frame/core/pagedmodel.h"
#include "master/recordgrid.h"
#include "shell/jsf.h"
#include "shell/routes.h"
#include "shell/tdm.h"
#include "store/logincontext.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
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

// Message used both for the grid's own reads and when reloadGrid or selectRecord fail.
const QString kReadError = QStringLiteral("无法读取仓库");

} // namespace

TFckdaB::TFckdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_dm(dm) {
    const MasterKind& kind = warehouseKind();
    setObjectName(kind.browserClass);
    setWindowTitle(kind.browserCaption);
    setModal(true);

    auto* bar = newToolBar(this);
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
    // The lambda reads m_editing each time it is called, so the keys follow the state that
    // setEditing sets later.
    bindRecordKeys(this, bar, [this] { return m_editing; });

    m_model = new frame::PagedQueryModel(this);
    dblist = recordGrid(kind, m_model, this, kReadError, this);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    DBEdit1 = new QLineEdit(panel);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    // Maximum lengths come from store::columnWidth for each column, so a typed code or name cannot
    // exceed the reported width.
    DBEdit1->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKID")));
    DBEdit2 = new QLineEdit(panel);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKMC")));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(14, 10, 14, 10);
    form->setHorizontalSpacing(10);
    form->addRow(QStringLiteral("编号"), DBEdit1);
    form->addRow(QStringLiteral("仓库名称"), DBEdit2);

    QVBoxLayout* body = layOutUnderToolBar(this, bar);
    body->setSpacing(8);
    body->addWidget(dblist, 1);
    body->addWidget(panel);
    resize(560, 480);

    connect(ToolButton2, &QToolButton::clicked, this, &TFckdaB::ToolButton2Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TFckdaB::ToolButton5Click);
    connect(ToolButton6, &QToolButton::clicked, this, &TFckdaB::ToolButton6Click);
    connect(ToolButton7, &QToolButton::clicked, this, &TFckdaB::ToolButton7Click);
    connect(ToolButton3, &QToolButton::clicked, this, &TFckdaB::ToolButton3Click);
    connect(ToolButton1, &QToolButton::clicked, this, &TFckdaB::ToolButton1Click);
    connect(dblist->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFckdaB::showCurrent);
    setEditing(false, false);
    // Queued, so the refresh runs from the event loop after the commit that announced it, not
    // inside that call.
    frame::onTablesChanged(
        ctx.connectionName(), {kind.recordTable}, this, [this] { refreshAfterChanges(); },
        Qt::QueuedConnection);
}

void TFckdaB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows raised by the window system, such as restoring from minimised, keep the current state.
    // Only a show made by the program resets to browsing and rereads.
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
    // The code box is editable only for a new record; when updating, save takes the code from the
    // current row.
    DBEdit1->setReadOnly(!inserting);
    DBEdit2->setReadOnly(!editing);
    // Repolishing makes the style sheet's readOnly rule recolour the boxes.
    for (QLineEdit* box : {DBEdit1, DBEdit2}) {
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
}

void TFckdaB::databaseError(const QString& what, const std::exception& e) {
    showDatabaseError(this, what, e);
}

void TFckdaB::reloadGrid(const QString& keep) {
    m_model->setDatabase(m_ctx.db());
    try {
        m_model->reload();
    } catch (const store::DbError& e) {
        databaseError(kReadError, e);
    }
    // Selection falls back in order: the kept code, then row 0, then nothing. With an empty grid,
    // showCurrent clears both boxes.
    if (!keep.isEmpty() && selectRecord(keep))
        return;
    if (m_model->rowCount() > 0)
        dblist->setCurrentIndex(m_model->index(0, 0));
    showCurrent();
}

void TFckdaB::refreshAfterChanges() {
    // Skipped while hidden or editing, so typed values are not overwritten; otherwise the current
    // code is selected again after the reread.
    if (isVisible() && !m_editing)
        reloadGrid(currentCode());
}

bool TFckdaB::selectRecord(const QString& code) {
    if (!selectRecordRow(this, dblist, m_model, code, kReadError))
        return false;
    showCurrent();
    return true;
}

QString TFckdaB::currentCode() const {
    return currentRecordCode(dblist, m_model);
}

void TFckdaB::showCurrent() {
    // While editing, a row change must not overwrite what the user typed.
    if (m_editing)
        return;
    const QModelIndex current = dblist->currentIndex();
    // Column 0 is read as the code and column 1 as the name of the grid's query.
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
    // When updating, the key is the current row's code, not the box's text.
    record.insert(QStringLiteral("CKID"), m_inserting ? DBEdit1->text() : currentCode());
    record.insert(QStringLiteral("CKMC"), DBEdit2->text());
    try {
        // A refused record stays in the boxes, unsaved, in the editing state.
        const frame::Result saved =
            m_inserting ? insertRecord(m_ctx.db(), warehouseKind(), record)
                        : updateRecord(m_ctx.db(), warehouseKind(), currentCode(), record);
        if (!shell::show(this, saved))
            return;
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("仓库保存失败"), e);
        return;
    }
    setEditing(false, false);
    // The grid is reread with the saved code selected, so a new warehouse becomes the current row.
    reloadGrid(record.value(QStringLiteral("CKID")).toString());
}

void TFckdaB::ToolButton3Click() {
    if (!m_editing)
        return;
    // Browsing must be set first, because showCurrent returns at once while m_editing is true.
    setEditing(false, false);
    showCurrent();
}

void TFckdaB::ToolButton5Click() {
    QString next;
    // The grid is reread only when deleteCurrentRecord returns true, with next as the code to
    // select.
    if (deleteCurrentRecord(this, m_ctx.db(), warehouseKind(), dblist, m_model,
                            QStringLiteral("仓库"), &next))
        reloadGrid(next);
}

void TFckdaB::ToolButton1Click() {
    accept();
}

void TFckdaB::done(int result) {
    // Closing in the middle of an edit discards it.
    if (m_editing)
        ToolButton3Click();
    // The dialog outlives its closing; the model is emptied here and the next show reads it again.
    m_model->clear();
    QDialog::done(result);
}

} // namespace master
