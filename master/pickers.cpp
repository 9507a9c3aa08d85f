/*
 * Implements the five master pickers and the order chooser as lazily created, process-wide
 * windows. A MasterPicker builds a paged query model over its spec's table, with the code and name
 * columns and an optional extra column, and shows it in a read-only grid. pick() binds the
 * database, loads the list and watches the listed tables for commits only while its modal call
 * runs. endCall() then clears the search text, the filter and the model. Enter and the row keys
 * are routed through the event filter. TserchF loads any query into a rows model and takes the
 * first column of the current row as the chosen number; destroyPickers deletes all six windows.
 */
#include "master/pickers.h"
#include "frame/ui/placement.h"

#include "frame/core/changes.h"
#include "frame/core/pagedmodel.h"
#include "frame/core/rowsmodel.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "frame/ui/theme.h"
#include "master/records.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace master {
namespace {

// Each pointer stays null until its instance() is first called. destroyPickers deletes the window
// and resets the pointer to null, so a later instance() builds a fresh window.
Tfrmckl* g_warehouses = nullptr;
Tywylf* g_salesmen = nullptr;
Tgyslf* g_suppliers = nullptr;
TsplF* g_products = nullptr;
Tfkhlf* g_customers = nullptr;
TserchF* g_orders = nullptr;

// What a picker's list depends on: its records and their categories.
QStringList listedTables(const PickerSpec& spec) {
    // Compares spec.table to the five kinds' record tables, ignoring case. A match also yields the
    // category table, so a commit to the categories refreshes the list too. A table that belongs
    // to no kind is watched alone.
    for (const MasterKind* kind :
         {&productKind(), &supplierKind(), &customerKind(), &salesmanKind(), &warehouseKind()})
        if (kind->recordTable.compare(spec.table, Qt::CaseInsensitive) == 0)
            return {kind->recordTable, kind->categoryTable};
    return {spec.table};
}

// Resetting the caller's pointer to null lets instance() create the window again instead of
// returning a dangling pointer.
template <class T> void destroy(T*& instance) {
    delete instance;
    instance = nullptr;
}

// Auto-default and default are both off, so a focused button does not take Enter as its own click.
// The pickers' event filter decides what Enter does; TserchF turns default back on for its OK
// button afterwards.
QPushButton* button(const QString& name, const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// --- Master pickers -------------------------------------------------------------------------

MasterPicker::MasterPicker(PickerKind kind)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_spec(pickerSpec(kind)) {
    setObjectName(m_spec.windowClass);
    setWindowTitle(m_spec.caption);
    setModal(true);

    auto* searchLabel = new QLabel(QStringLiteral("编码:"), this);
    searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("Edit1"));
    searchEdit->setPlaceholderText(QStringLiteral("输入编码的开头"));
    typeCodeButton = button(QStringLiteral("BitBtn1"), QStringLiteral("输入编码"), this);
    filterButton = button(QStringLiteral("BitBtn2"), QStringLiteral("过滤"), this);
    chooseButton = button(QStringLiteral("BitBtn3"), QStringLiteral("选择"), this);
    cancelButton = button(QStringLiteral("BitBtn4"), QStringLiteral("取消"), this);
    frame::setRole(chooseButton, QStringLiteral("primary"));

    // The columns carry the alias "a" because the source is "<table> a". The code column is also
    // passed as the model's key, which keyAt and rowOfKey read and look up.
    m_model = new frame::PagedQueryModel(this);
    QVector<frame::GridColumn> columns{
        frame::textColumn(QStringLiteral("a.") + store::Dialect::portableName(m_spec.codeColumn),
                          m_spec.codeTitle, 0),
        frame::textColumn(QStringLiteral("a.") + store::Dialect::portableName(m_spec.nameColumn),
                          m_spec.nameTitle, 0)};
    if (!m_spec.extraColumn.isEmpty())
        columns << frame::textColumn(QStringLiteral("a.") +
                                         store::Dialect::portableName(m_spec.extraColumn),
                                     m_spec.extraTitle, 0);
    // The rows are ordered by the code column, the key passed here.
    m_model->setSource(store::Dialect::portableName(m_spec.table) + QStringLiteral(" a"),
                       QStringLiteral("a.") + store::Dialect::portableName(m_spec.codeColumn),
                       columns);
    auto* grid = new frame::DataGrid(this);
    grid->setUpReadOnly(Qt::black, Qt::white);
    recordView = grid;
    recordView->setObjectName(QStringLiteral("DBGrid1"));
    recordView->setModel(m_model);
    recordView->setAlternatingRowColors(false);
    recordView->horizontalHeader()->setStretchLastSection(true);
    // Column 0 (code) is 120 wide. With an extra column, column 1 is fixed at 180 and the extra
    // column stretches as the last section; without it, the name column is last and stretches.
    recordView->setColumnWidth(0, 120);
    if (!m_spec.extraColumn.isEmpty())
        recordView->setColumnWidth(1, 180);

    auto* search = new QHBoxLayout;
    search->addWidget(searchLabel);
    search->addWidget(searchEdit, 1);
    search->addWidget(typeCodeButton);
    search->addWidget(filterButton);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(chooseButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addLayout(search);
    layout->addWidget(recordView, 1);
    layout->addLayout(buttons);
    resize(440, 480);

    // Every keystroke in the search box runs a prefix lookup (searchChanged); it moves the current
    // row without narrowing the list.
    connect(searchEdit, &QLineEdit::textChanged, this, &MasterPicker::searchChanged);
    connect(typeCodeButton, &QPushButton::clicked, this, &MasterPicker::typeCode);
    connect(filterButton, &QPushButton::clicked, this, &MasterPicker::filterRecords);
    connect(chooseButton, &QPushButton::clicked, this, &MasterPicker::chooseCurrent);
    connect(cancelButton, &QPushButton::clicked, this, &MasterPicker::cancelPick);
    connect(recordView, &QTableView::doubleClicked, this, &MasterPicker::chooseCurrent);
    // Failures while fetching further pages arrive through this signal rather than as exceptions,
    // so they are shown here.
    connect(m_model, &frame::PagedQueryModel::fetchFailed, this, [this](const QString& text) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取%1：%2").arg(m_spec.caption, text));
    });

    // The window sees Enter before its controls: Enter anywhere chooses.
    for (QWidget* w : {static_cast<QWidget*>(searchEdit), static_cast<QWidget*>(recordView),
                       recordView->viewport(), static_cast<QWidget*>(typeCodeButton),
                       static_cast<QWidget*>(filterButton), static_cast<QWidget*>(chooseButton),
                       static_cast<QWidget*>(cancelButton)})
        w->installEventFilter(this);
}

// The list is loaded before the window is shown: if loading fails, the call is cleaned up and
// returns false without opening. The change subscription is made only after a successful load and
// is dropped in endCall, so refreshes happen only while the window is open.
bool MasterPicker::pick(const QSqlDatabase& db) {
    m_db = db;
    m_model->setDatabase(db);
    m_model->setFilter({});
    if (!reload()) {
        endCall();
        return false;
    }
    // A refresh keeps the current record by its code; if that record is gone, reload falls back to
    // the first row.
    m_changes = frame::onTablesChanged(db.connectionName(), listedTables(m_spec), this,
                                       [this] { reload(currentCode()); });
    const int result = frame::ModalRunner::exec(this);
    endCall();
    return result == QDialog::Accepted;
}

// Centring after the base showEvent uses the window's final size. Focus goes to the search box, so
// typing starts a search at once.
void MasterPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    frame::centreOnScreen(this);
    searchEdit->setFocus();
}

// On success the row of `keep` becomes current, otherwise the first row, or none for an empty
// list. For example, if keep is "A01" and that code is no longer listed, rowOfKey gives -1 and row
// 0 becomes current. On a DbError the box is shown, the current row is left as it was and false is
// returned.
bool MasterPicker::reload(const QString& keep) {
    int row = -1;
    try {
        m_model->reload();
        if (!keep.isEmpty())
            row = m_model->rowOfKey(keep);
    } catch (const store::DbError& e) {
        return databaseError(QStringLiteral("无法读取%1").arg(m_spec.caption), e);
    }
    goToRow(row >= 0 ? row : (m_model->rowCount() > 0 ? 0 : -1));
    return true;
}

void MasterPicker::goToRow(int row) {
    if (row < 0) {
        recordView->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_model->index(row, 0);
    recordView->setCurrentIndex(index);
    // PositionAtTop scrolls the found row to the top of the grid rather than just into view.
    recordView->scrollTo(index, QAbstractItemView::PositionAtTop);
}

QString MasterPicker::currentCode() const {
    const QModelIndex current = recordView->currentIndex();
    return current.isValid() ? m_model->keyAt(current.row()) : QString();
}

// A DbError shows the driver's text; any other exception shows what(). The result is always false,
// so callers can return it directly.
bool MasterPicker::databaseError(const QString& what, const std::exception& e) {
    const auto* db = dynamic_cast<const store::DbError*>(&e);
    frame::ModalRunner::error(this, what + QStringLiteral("：") +
                                        (db ? db->driverText() : QString::fromUtf8(e.what())));
    return false;
}

// The chosen code and name are left untouched here, so the caller can still read them after pick()
// returns.
void MasterPicker::endCall() {
    disconnect(m_changes);
    // The search text and the filter belong to this call only.
    {
        // Blocks textChanged while clearing, so clear() does not run searchChanged against a model
        // that is about to be emptied.
        const QSignalBlocker block(searchEdit);
        searchEdit->clear();
    }
    m_model->setFilter({});
    m_model->clear();
}

// Empty text goes back to the first row. A prefix that matches nothing leaves the current row
// where it is. A lookup error is shown, and the window stays open.
void MasterPicker::searchChanged() {
    const QString text = searchEdit->text();
    if (text.isEmpty()) {
        goToRow(m_model->rowCount() > 0 ? 0 : -1);
        return;
    }
    try {
        const int row = m_model->rowOfPrefix(text);
        if (row >= 0)
            goToRow(row);
    } catch (const store::DbError& e) {
        databaseError(QStringLiteral("无法查找编码"), e);
    }
}

void MasterPicker::typeCode() {
    searchEdit->selectAll();
    searchEdit->setFocus();
}

// The filter is built from the current search text for the code column, on alias "a", in the
// database's SQL dialect. reload() without a code to keep makes the first filtered row current.
void MasterPicker::filterRecords() {
    m_model->setFilter(prefixFilter(store::Dialect::of(m_db), m_spec.codeColumn, searchEdit->text(),
                                    QStringLiteral("a")));
    reload();
}

// Choosing from an empty list cancels the call, so pick() returns false. With rows but no current
// index, row 0 is chosen. The name is read from model column 1, the name column.
void MasterPicker::chooseCurrent() {
    const QModelIndex current = recordView->currentIndex();
    if (m_model->rowCount() == 0) {
        reject();
        return;
    }
    const int row = current.isValid() ? current.row() : 0;
    m_chosenCode = m_model->keyAt(row);
    m_chosenName = m_model->valueAt(row, 1).toString();
    accept();
}

void MasterPicker::cancelPick() {
    reject();
}

// Enter from any watched widget chooses the current row and is consumed, so it never reaches the
// line edit or a button. Every other event goes to QDialog's filter.
bool MasterPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseCurrent();
            return true;
        }
        // The search box has no use for the row keys: they move the grid's current row, so
        // that the row Enter chooses is the one the user has moved to.
        if (watched == searchEdit &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
             key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            // A new event with the same key, modifiers and text is sent to the grid, and the
            // original is consumed, so the search box never sees the key.
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
            QCoreApplication::sendEvent(recordView, &copy);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Each subclass only fixes its PickerKind; instance() builds the single window on the first call
// and returns the same one afterwards.
Tfrmckl::Tfrmckl() : MasterPicker(PickerKind::Warehouse) {}
Tfrmckl* Tfrmckl::instance() {
    if (!g_warehouses)
        g_warehouses = new Tfrmckl;
    return g_warehouses;
}

Tywylf::Tywylf() : MasterPicker(PickerKind::Salesman) {}
Tywylf* Tywylf::instance() {
    if (!g_salesmen)
        g_salesmen = new Tywylf;
    return g_salesmen;
}

Tgyslf::Tgyslf() : MasterPicker(PickerKind::Supplier) {}
Tgyslf* Tgyslf::instance() {
    if (!g_suppliers)
        g_suppliers = new Tgyslf;
    return g_suppliers;
}

TsplF::TsplF() : MasterPicker(PickerKind::Product) {}
TsplF* TsplF::instance() {
    if (!g_products)
        g_products = new TsplF;
    return g_products;
}

Tfkhlf::Tfkhlf() : MasterPicker(PickerKind::Customer) {}
Tfkhlf* Tfkhlf::instance() {
    if (!g_customers)
        g_customers = new Tfkhlf;
    return g_customers;
}

// Maps a kind to its single window; a value outside the five cases yields nullptr.
MasterPicker* picker(PickerKind kind) {
    switch (kind) {
    case PickerKind::Warehouse:
        return Tfrmckl::instance();
    case PickerKind::Salesman:
        return Tywylf::instance();
    case PickerKind::Supplier:
        return Tgyslf::instance();
    case PickerKind::Product:
        return TsplF::instance();
    case PickerKind::Customer:
        return Tfkhlf::instance();
    }
    return nullptr;
}

// --- Order chooser --------------------------------------------------------------------------

TserchF* TserchF::instance() {
    // Created on the first call and kept until destroyPickers.
    if (!g_orders)
        g_orders = new TserchF;
    return g_orders;
}

namespace {

// Titles of the document header columns the order chooser shows ("RKDID" -> "单据号").
const QHash<QString, QString>& orderColumnCaptions() {
    // A function-local static, built once on the first call and shared by every call after it.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("rkdid"), QStringLiteral("单据号")},
        {QStringLiteral("lx"), QStringLiteral("类型")},
        {QStringLiteral("rq"), QStringLiteral("日期")},
        {QStringLiteral("kjqj"), QStringLiteral("会计期间")},
        {QStringLiteral("ckid"), QStringLiteral("仓库")},
        {QStringLiteral("cckid"), QStringLiteral("调出仓库")},
        {QStringLiteral("gysid"), QStringLiteral("单位编号")},
        {QStringLiteral("gysm"), QStringLiteral("单位名称")},
        {QStringLiteral("ckmc"), QStringLiteral("仓库")},
        {QStringLiteral("ywym"), QStringLiteral("业务员")},
        {QStringLiteral("ywyid"), QStringLiteral("业务员")},
        {QStringLiteral("zdrid"), QStringLiteral("制单人")},
        {QStringLiteral("shrid"), QStringLiteral("审核人")},
        {QStringLiteral("zt"), QStringLiteral("状态")},
        {QStringLiteral("sfjs"), QStringLiteral("结算")},
        {QStringLiteral("memo"), QStringLiteral("备注")},
        {QStringLiteral("totalsl"), QStringLiteral("总数量")},
        {QStringLiteral("totalje"), QStringLiteral("总金额")},
    };
    return captions;
}

} // namespace

// The chosen number follows both the user moving the current row and every model reset from a new
// query.
TserchF::TserchF()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("TserchF"));
    setWindowTitle(QStringLiteral("选择预定单"));
    setModal(true);

    m_model = new frame::RowsModel(this);
    m_model->setCaptions(orderColumnCaptions());
    auto* grid = new frame::DataGrid(this);
    grid->setUpReadOnly(QColor(0x1f, 0x5f, 0x9e), Qt::white);
    orderView = grid;
    orderView->setObjectName(QStringLiteral("DBGrid1"));
    orderView->setModel(m_model);
    orderView->horizontalHeader()->setStretchLastSection(true);

    chosenCaptionLabel = new QLabel(QStringLiteral("所选单据:"), this);
    chosenCaptionLabel->setObjectName(QStringLiteral("Label1"));
    chosenNumberLabel = new QLabel(this);
    chosenNumberLabel->setObjectName(QStringLiteral("Label2"));
    frame::setRole(chosenNumberLabel, QStringLiteral("alert"));
    chosenNumberLabel->setMinimumWidth(140);
    okButton = button(QStringLiteral("BitBtn1"), QStringLiteral("确定"), this);
    cancelButton = button(QStringLiteral("BitBtn2"), QStringLiteral("取消"), this);
    // Unlike the master pickers, OK is the dialog's default button, so Enter in the chooser clicks
    // 确定.
    okButton->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(chosenCaptionLabel);
    bottom->addWidget(chosenNumberLabel);
    bottom->addStretch();
    bottom->addWidget(okButton);
    bottom->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(orderView, 1);
    layout->addLayout(bottom);
    resize(760, 420);

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model is taken after setModel, because setModel replaces the view's selection
    // model; a connection made earlier would watch a selection model the view no longer uses.
    connect(orderView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TserchF::currentChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TserchF::currentChanged);
}

// If loading throws, the chosen number is refreshed from whatever the model then holds before the
// exception is rethrown. On success the first row becomes current, then the columns are sized to
// the loaded contents.
void TserchF::openQuery(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    try {
        m_model->load(db, sql, values);
    } catch (...) {
        currentChanged();
        throw;
    }
    if (m_model->rowCount() > 0)
        orderView->setCurrentIndex(m_model->index(0, 0));
    currentChanged();
    orderView->resizeColumnsToContents();
}

// The title is set again on every call, so a return's 选择原单 does not stay for the next order
// chooser call.
bool TserchF::pick(const QString& title) {
    setWindowTitle(title);
    frame::centreOnScreen(this);
    return frame::ModalRunner::exec(this) == QDialog::Accepted;
}

// With no current index, row 0 is used when there are rows and -1 when there are none. A null
// value becomes an empty code, which the label then shows blank.
void TserchF::currentChanged() {
    const QModelIndex current = orderView->currentIndex();
    const int row = current.isValid() ? current.row() : (m_model->rowCount() > 0 ? 0 : -1);
    const QVariant value = m_model->valueAt(row, 0);
    m_chosenCode = value.isNull() ? QString() : value.toString();
    chosenNumberLabel->setText(m_chosenCode);
}

// Deletes all six windows and resets their pointers to null; any later instance() call constructs
// a new window.
void destroyPickers() {
    destroy(g_warehouses);
    destroy(g_salesmen);
    destroy(g_suppliers);
    destroy(g_products);
    destroy(g_customers);
    destroy(g_orders);
}

} // namespace master
