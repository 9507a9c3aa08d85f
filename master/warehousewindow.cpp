/*
 * Runs a modal warehouse dialog: a grid over the warehouse table's rows, a panel with a code box
 * and a name box, and a toolbar. Browsing and editing are two states held in m_editing and
 * m_inserting, which change only in setEditing; that method also enables the buttons and grid and
 * makes the boxes read-only or writable. The current grid row is copied into the boxes while
 * browsing. The add, modify, save and cancel handlers move between the states, and saving or
 * deleting ends with reloadGrid selecting the affected code. Commits to the table by others
 * trigger a queued reread, but only while the dialog is visible and not editing.
 */
#include "master/warehousewindow.h"

#include "frame/core/changes.h"
#include "frame/core/pagedmodel.h"
#include "master/recordgrid.h"
#include "shell/datamodule.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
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

// Shown when the grid's own paging read fails and when reloadGrid's read throws.
const QString kReadError = QStringLiteral("无法读取仓库");

} // namespace

TFckdaB::TFckdaB(store::LoginContext& ctx, Tdm* dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_ctx(ctx),
      m_dm(dm) {
    const MasterKind& kind = warehouseKind();
    setObjectName(kind.browserClass);
    setWindowTitle(kind.browserCaption);
    setModal(true);

    // The buttons are created as children of the bar and then placed on it in the order shown:
    // five edit buttons, a separator, then close.
    auto* bar = newToolBar(this);
    newButton = toolButton(QStringLiteral("ToolButton2"), kind.newButton,
                           QStyle::SP_FileDialogNewFolder, bar);
    deleteButton = toolButton(QStringLiteral("ToolButton5"), QStringLiteral("删除"),
                              QStyle::SP_TrashIcon, bar);
    modifyButton = toolButton(QStringLiteral("ToolButton6"), QStringLiteral("修改"),
                              QStyle::SP_FileDialogDetailedView, bar);
    saveButton = toolButton(QStringLiteral("ToolButton7"), QStringLiteral("保存"),
                            QStyle::SP_DialogSaveButton, bar);
    cancelButton = toolButton(QStringLiteral("ToolButton3"), QStringLiteral("取消"),
                              QStyle::SP_DialogCancelButton, bar);
    closeButton = toolButton(QStringLiteral("ToolButton1"), QStringLiteral("关闭"),
                             QStyle::SP_DialogCloseButton, bar);
    for (QToolButton* b : {newButton, deleteButton, modifyButton, saveButton, cancelButton})
        bar->addWidget(b);
    bar->addSeparator();
    bar->addWidget(closeButton);
    // The editing state is passed as a lambda so it is read at call time, not captured once here.
    bindRecordKeys(this, bar, [this] { return m_editing; });

    m_model = new frame::PagedQueryModel(this);
    warehouseGrid = recordGrid(kind, m_model, this, kReadError, this);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    codeEdit = new QLineEdit(panel);
    codeEdit->setObjectName(QStringLiteral("DBEdit1"));
    // Box lengths follow store::columnWidth for CKID and CKMC of the kind's record table.
    codeEdit->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKID")));
    nameEdit = new QLineEdit(panel);
    nameEdit->setObjectName(QStringLiteral("DBEdit2"));
    nameEdit->setMaxLength(store::columnWidth(kind.recordTable, QStringLiteral("CKMC")));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(14, 10, 14, 10);
    form->setHorizontalSpacing(10);
    form->addRow(QStringLiteral("编号"), codeEdit);
    form->addRow(QStringLiteral("仓库名称"), nameEdit);

    QVBoxLayout* body = layOutUnderToolBar(this, bar);
    body->setSpacing(8);
    body->addWidget(warehouseGrid, 1);
    body->addWidget(panel);
    resize(560, 480);

    connect(newButton, &QToolButton::clicked, this, &TFckdaB::addWarehouse);
    connect(deleteButton, &QToolButton::clicked, this, &TFckdaB::deleteWarehouse);
    connect(modifyButton, &QToolButton::clicked, this, &TFckdaB::modifyWarehouse);
    connect(saveButton, &QToolButton::clicked, this, &TFckdaB::saveWarehouse);
    connect(cancelButton, &QToolButton::clicked, this, &TFckdaB::cancelEdit);
    connect(closeButton, &QToolButton::clicked, this, &TFckdaB::closeWindow);
    // Each move of the current row refills the boxes, unless an edit is in progress.
    connect(warehouseGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFckdaB::showCurrent);
    setEditing(false, false);
    // The queued connection defers refreshAfterChanges to the event loop, after the committing
    // code has returned.
    frame::onTablesChanged(
        ctx.connectionName(), {kind.recordTable}, this, [this] { refreshAfterChanges(); },
        Qt::QueuedConnection);
}

void TFckdaB::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Window-system shows, such as restoring after minimising, are left alone; a show by the
    // program drops back to browsing and rereads the rows.
    if (event->spontaneous())
        return;
    setEditing(false, false);
    reloadGrid();
}

void TFckdaB::setEditing(bool editing, bool inserting) {
    m_editing = editing;
    m_inserting = inserting;
    warehouseGrid->setEnabled(!editing);
    newButton->setEnabled(!editing);
    deleteButton->setEnabled(!editing);
    modifyButton->setEnabled(!editing);
    saveButton->setEnabled(editing);
    cancelButton->setEnabled(editing);
    // codeEdit opens only when inserting, and nameEdit whenever editing: add opens both, modify
    // only the name.
    codeEdit->setReadOnly(!inserting);
    nameEdit->setReadOnly(!editing);
    // unpolish and polish make the readOnly style rule recolour both boxes after the change.
    for (QLineEdit* box : {codeEdit, nameEdit}) {
        box->style()->unpolish(box);
        box->style()->polish(box);
    }
}

void TFckdaB::databaseError(const QString& what, const std::exception& e) {
    showDatabaseError(this, what, e);
}

void TFckdaB::reloadGrid(const QString& keep) {
    // The model is pointed at m_ctx.db() before every read.
    m_model->setDatabase(m_ctx.db());
    try {
        m_model->reload();
    } catch (const store::DbError& e) {
        databaseError(kReadError, e);
    }
    // The wanted code is tried first; if it is empty or not found, row 0 is chosen when rows
    // exist.
    if (!keep.isEmpty() && selectRecord(keep))
        return;
    if (m_model->rowCount() > 0)
        warehouseGrid->setCurrentIndex(m_model->index(0, 0));
    // Also covers the empty grid, where both boxes are cleared.
    showCurrent();
}

void TFckdaB::refreshAfterChanges() {
    // A reread while editing would reset the grid under the user's typing, so it waits; the
    // current code is kept selected.
    if (isVisible() && !m_editing)
        reloadGrid(currentCode());
}

bool TFckdaB::selectRecord(const QString& code) {
    // False when selectRecordRow does not select the code, and the boxes are then left unchanged.
    if (!selectRecordRow(this, warehouseGrid, m_model, code, kReadError))
        return false;
    showCurrent();
    return true;
}

QString TFckdaB::currentCode() const {
    return currentRecordCode(warehouseGrid, m_model);
}

void TFckdaB::showCurrent() {
    // The early return keeps typed text from being replaced when the grid's current row changes
    // during an edit.
    if (m_editing)
        return;
    const QModelIndex current = warehouseGrid->currentIndex();
    // Field 0 of the row fills the code and field 1 fills the name.
    codeEdit->setText(current.isValid() ? m_model->valueAt(current.row(), 0).toString()
                                        : QString());
    nameEdit->setText(current.isValid() ? m_model->valueAt(current.row(), 1).toString()
                                        : QString());
}

void TFckdaB::addWarehouse() {
    setEditing(true, true);
    codeEdit->clear();
    nameEdit->clear();
    codeEdit->setFocus();
}

void TFckdaB::modifyWarehouse() {
    // Modify needs a current record; with none selected it does nothing.
    if (currentCode().isEmpty())
        return;
    setEditing(true, false);
    nameEdit->setFocus();
    nameEdit->selectAll();
}

void TFckdaB::saveWarehouse() {
    if (!m_editing)
        return;
    Record record;
    // An update keys on currentCode(), and the code box stays read-only while modifying.
    record.insert(QStringLiteral("CKID"), m_inserting ? codeEdit->text() : currentCode());
    record.insert(QStringLiteral("CKMC"), nameEdit->text());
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
    // Only after a successful save does the dialog return to browsing and reread, selecting the
    // code just saved.
    setEditing(false, false);
    reloadGrid(record.value(QStringLiteral("CKID")).toString());
}

void TFckdaB::cancelEdit() {
    if (!m_editing)
        return;
    // setEditing must come before showCurrent, which does nothing while m_editing is true.
    setEditing(false, false);
    showCurrent();
}

void TFckdaB::deleteWarehouse() {
    QString next;
    // On success, deleteCurrentRecord leaves in next the code to select, and the grid is reread.
    if (deleteCurrentRecord(this, m_ctx.db(), warehouseKind(), warehouseGrid, m_model,
                            QStringLiteral("仓库"), &next))
        reloadGrid(next);
}

void TFckdaB::closeWindow() {
    // accept() goes through done, so closing while editing also cancels.
    accept();
}

void TFckdaB::done(int result) {
    // Closing in the middle of an edit discards it.
    if (m_editing)
        cancelEdit();
    // Emptying the model drops the rows while the dialog stays hidden; showEvent reloads them.
    m_model->clear();
    QDialog::done(result);
}

} // namespace master
