/*
 * Builds the shared pieces of a master record window and acts on the grid's current row. A window
 * creates its bar with newToolBar and toolButton. It binds keys with bindRecordKeys once the
 * buttons are on the bar, and fills the body that layOutUnderToolBar returns with the grid from
 * recordGrid. The grid and its PagedQueryModel are then used together: currentRecordCode and
 * deleteCurrentRecord turn the current row into a code through the model's keys, and
 * selectRecordRow goes the other way. Database errors from these steps end in the box of
 * showDatabaseError.
 */
#include "master/recordgrid.h"

#include "frame/core/pagedmodel.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "frame/ui/toolbuttons.h"
#include "master/kinds.h"
#include "master/records.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace master {

QToolBar* newToolBar(QWidget* window) {
    auto* bar = new QToolBar(window);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setIconSize(QSize(18, 18));
    return bar;
}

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

void bindRecordKeys(QWidget* window, QToolBar* bar, std::function<bool()> editing) {
    using frame::ToolKey;
    // Built once and shared by every call. The keys are the captions with surrounding spaces
    // trimmed, so a button whose caption is not listed here gets no key.
    static const QHash<QString, ToolKey> keys = {
        {QStringLiteral("新增"), ToolKey::New},     {QStringLiteral("修改"), ToolKey::Modify},
        {QStringLiteral("删除"), ToolKey::Void},    {QStringLiteral("保存"), ToolKey::Save},
        {QStringLiteral("刷新"), ToolKey::Refresh}, {QStringLiteral("关闭"), ToolKey::Close}};
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
        const auto key = keys.constFind(button->text().trimmed());
        if (key == keys.constEnd())
            continue;
        // Only Close gets a guard, and only when a predicate was passed: the key then acts only
        // while editing() answers false. Without a predicate, Close binds like the other keys.
        if (*key == ToolKey::Close && editing)
            frame::bindToolKey(window, button, *key, [editing] { return !editing(); });
        else
            frame::bindToolKey(window, button, *key);
    }
}

QVBoxLayout* layOutUnderToolBar(QWidget* window, QToolBar* bar) {
    // The outer layout has no margins or spacing, so the bar runs edge to edge. The inner body
    // carries the 8-pixel margins and takes all the stretch (factor 1), which leaves the bar at
    // its own height.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(body, 1);
    return body;
}

void showDatabaseError(QWidget* owner, const QString& what, const std::exception& e) {
    // A store::DbError supplies the driver's text; any other exception falls back to what(), read
    // as UTF-8.
    const auto* db = dynamic_cast<const store::DbError*>(&e);
    frame::ModalRunner::error(owner, what + QStringLiteral("：") +
                                         (db ? db->driverText() : QString::fromUtf8(e.what())));
}

frame::DataGrid* recordGrid(const MasterKind& kind, frame::PagedQueryModel* model, QWidget* owner,
                            const QString& readError, QWidget* parent) {
    // The record table is aliased a. With categories, for tables R and C and column K, the source
    // becomes "R a LEFT JOIN C b ON b.SPLID = a.K". Records whose category row is missing
    // therefore still appear, with b's columns null.
    const QString records = store::Dialect::portableName(kind.recordTable) + QStringLiteral(" a");
    const QString from = kind.hasCategories()
                             ? records + QStringLiteral(" LEFT JOIN %1 b ON b.SPLID = a.%2")
                                             .arg(store::Dialect::portableName(kind.categoryTable),
                                                  store::Dialect::portableName(kind.categoryColumn))
                             : records;
    // The key is the code column qualified by the alias a; the model's keyAt and rowOfKey work on
    // this column.
    model->setSource(from, QStringLiteral("a.") + store::Dialect::portableName(kind.codeColumn),
                     kind.grid);
    auto* grid = new frame::DataGrid(parent);
    grid->setObjectName(QStringLiteral("dblist"));
    grid->setModel(model);
    grid->setUpReadOnly(QColor(0, 128, 64), Qt::white);
    grid->setRowColours(frame::DataGrid::totalRowsRed);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Entry i of kind.grid sets the width of column i; a zero or negative width leaves that column
    // at its default.
    for (int i = 0; i < kind.grid.size(); ++i)
        if (kind.grid.at(i).width > 0)
            grid->setColumnWidth(i, kind.grid.at(i).width);
    // owner is the connection's context, so the lambda is dropped when owner is destroyed.
    // readError is captured by value for pages fetched later.
    QObject::connect(model, &frame::PagedQueryModel::fetchFailed, owner,
                     [owner, readError](const QString& text) {
                         frame::ModalRunner::error(owner,
                                                   QStringLiteral("%1：%2").arg(readError, text));
                     });
    return grid;
}

QString currentRecordCode(const QTableView* grid, const frame::PagedQueryModel* model) {
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? model->keyAt(current.row()) : QString();
}

bool selectRecordRow(QWidget* owner, QTableView* grid, frame::PagedQueryModel* model,
                     const QString& code, const QString& readError) {
    // row stays -1 when the lookup throws, so a read error is shown and the call then answers
    // false, just like a code that is not listed.
    int row = -1;
    try {
        row = model->rowOfKey(code);
    } catch (const store::DbError& e) {
        showDatabaseError(owner, readError, e);
    }
    if (row < 0)
        return false;
    const QModelIndex index = model->index(row, 0);
    grid->setCurrentIndex(index);
    grid->scrollTo(index);
    return true;
}

bool deleteCurrentRecord(QWidget* owner, const QSqlDatabase& db, const MasterKind& kind,
                         QTableView* grid, frame::PagedQueryModel* model, const QString& noun,
                         QString* next) {
    const QString code = currentRecordCode(grid, model);
    // Starts as true so that having no current row (an empty code) is refused like a record in
    // use, without running a query.
    bool inUse = true;
    if (!code.isEmpty()) {
        try {
            inUse = recordInUse(db, kind, code);
        } catch (const store::DbError& e) {
            showDatabaseError(owner, QStringLiteral("无法检查") + noun, e);
            return false;
        }
    }
    if (inUse) {
        shell::show(owner, recordInUseRefusal(kind));
        return false;
    }
    // The user is asked only after the usage check passes; declining returns false with nothing
    // changed.
    if (!shell::ask(shell::kOrvantaTitle, QString(), QStringLiteral("确实要删除记录吗?")))
        return false;
    // The neighbour's code is taken before the delete, while the model still lists the row: the
    // row below when its key is not empty, else the row above. next is set even when the delete
    // that follows is refused or fails.
    const int row = grid->currentIndex().row();
    *next = model->keyAt(row + 1).isEmpty() ? model->keyAt(row - 1) : model->keyAt(row + 1);
    try {
        // deleteRecord repeats the usage check in its own transaction; its refusal is shown here
        // and answers false.
        if (!shell::show(owner, deleteRecord(db, kind, code)))
            return false;
    } catch (const store::DbError& e) {
        showDatabaseError(owner, noun + QStringLiteral("删除失败"), e);
        return false;
    }
    return true;
}

} // namespace master
