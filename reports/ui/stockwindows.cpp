/*
 * Builds the stock alarm window, the period dialog and the stock flow table window on the shared
 * report window. The alarm window puts a kind selector above the grid and runs the alarm again on
 * every change of kind and on every show the program asks for. The flow window's query() opens the
 * period dialog and runs the table only when the user presses 确定. The dialog fills its warehouse
 * field from one value shared for the whole run, written on 确定, so the next dialog in any window
 * starts from the last confirmed code.
 */
#include "reports/ui/stockwindows.h"

#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "master/pickers.h"
#include "store/logincontext.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// The period dialog is shared by every table window: it keeps the warehouse code of the
// previous query for the next one.
QString& lastWarehouse() {
    // A function-local static starts empty, lives for the whole run and is written only by the 确定
    // handler, so a cancelled dialog leaves it unchanged.
    static QString code;
    return code;
}

} // namespace

void placeAboveGrid(frame::ReportWindow* window, QWidget* panel) {
    QWidget* grid = window->resultGrid;
    // The grid may sit inside other widgets, such as a splitter. Climb to the ancestor that is a
    // direct child of the window, because indexOf only finds items of the window's own layout. For
    // a grid in a splitter, the panel goes just before the splitter.
    while (grid->parentWidget() && grid->parentWidget() != window)
        grid = grid->parentWidget();
    // Requires the window's layout to be a QVBoxLayout that holds the grid or its container.
    auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
    layout->insertWidget(layout->indexOf(grid), panel);
}

// --- Stock alarm -----------------------------------------------------------------------------

StockAlarmWindow::StockAlarmWindow(store::LoginContext& ctx, QWidget* parent)
    : frame::ReportWindow(stockAlarm(), ctx, parent) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("alarmKindPanel"));
    alarmKindBox = new QComboBox(panel);
    alarmKindBox->setObjectName(QStringLiteral("ComboBox1"));
    alarmKindBox->addItems(alarmKindCaptions());
    alarmKindBox->setCurrentIndex(0);
    alarmKindBox->setMinimumWidth(160);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(alarmKindBox);
    layout->addStretch();
    placeAboveGrid(this, panel);
    // The connection is made after setCurrentIndex(0), so building the window does not run the
    // alarm; the first run comes from showEvent.
    connect(alarmKindBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &StockAlarmWindow::runAlarm);
}

void StockAlarmWindow::runAlarm() {
    // Index 1 maps to Upper and any other index maps to Lower. The current caption becomes the
    // condition text shown on screen and on the printed pages.
    const AlarmKind kind = alarmKindBox->currentIndex() == 1 ? AlarmKind::Upper : AlarmKind::Lower;
    runStatement(stockAlarmStatement(kind), alarmKindBox->currentText());
}

void StockAlarmWindow::showEvent(QShowEvent* event) {
    frame::ReportWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only
    // shows the program requests run the query again.
    if (!event->spontaneous())
        runAlarm();
}

// --- Period dialog ---------------------------------------------------------------------------

TFcgfkdzb_rp_sel::TFcgfkdzb_rp_sel(store::LoginContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFcgfkdzb_rp_sel"));
    setWindowTitle(QStringLiteral("查询条件"));
    warehouseEdit = new QLineEdit(lastWarehouse(), this);
    warehouseEdit->setObjectName(QStringLiteral("Edit1"));
    // A tool button takes the width its text needs: a push button squeezed to a fixed width
    // cut "…" down to a dot. Tool buttons never act as the default button.
    pickWarehouseButton = new QToolButton(this);
    pickWarehouseButton->setObjectName(QStringLiteral("Button1"));
    pickWarehouseButton->setText(QStringLiteral("…"));
    pickWarehouseButton->setToolTip(QStringLiteral("选择仓库"));
    pickWarehouseButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    firstPeriodBox = new QComboBox(this);
    firstPeriodBox->setObjectName(QStringLiteral("ComboBox1"));
    lastPeriodBox = new QComboBox(this);
    lastPeriodBox->setObjectName(QStringLiteral("ComboBox2"));
    // Entry i holds period i + 1. setPeriods and range() rely on this offset.
    for (int period = 1; period <= 12; ++period) {
        firstPeriodBox->addItem(QString::number(period));
        lastPeriodBox->addItem(QString::number(period));
    }
    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("Button2"));
    // Enter presses 确定. Turning off 取消's autoDefault stops it from taking Enter when it has focus.
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button3"));
    cancelButton->setAutoDefault(false);

    auto* warehouse = new QHBoxLayout;
    warehouse->setSpacing(2);
    warehouse->addWidget(warehouseEdit);
    warehouse->addWidget(pickWarehouseButton);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("仓库编号"), this), 0, 0);
    grid->addLayout(warehouse, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("起始营业期"), this), 1, 0);
    grid->addWidget(firstPeriodBox, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束营业期"), this), 2, 0);
    grid->addWidget(lastPeriodBox, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(pickWarehouseButton, &QToolButton::clicked, this, &TFcgfkdzb_rp_sel::pickWarehouse);
    connect(okButton, &QPushButton::clicked, this, [this] {
        // The code is stored before accept(), because the dialog is a local in query() and is
        // destroyed once it returns.
        lastWarehouse() = warehouseEdit->text();
        accept();
    });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TFcgfkdzb_rp_sel::setPeriods(int period) {
    // Clamps to the twelve entries. Period 5 gives index 4 ("5"), period 0 gives index 0 ("1"),
    // and period 15 gives index 11 ("12").
    const int index = qBound(0, period - 1, 11);
    firstPeriodBox->setCurrentIndex(index);
    lastPeriodBox->setCurrentIndex(index);
}

PeriodRange TFcgfkdzb_rp_sel::range() const {
    PeriodRange r;
    r.first = firstPeriodBox->currentIndex() + 1;
    r.last = lastPeriodBox->currentIndex() + 1;
    r.warehouse = warehouseEdit->text();
    return r;
}

void TFcgfkdzb_rp_sel::pickWarehouse() {
    // The code is copied only when pick() reports a choice, so cancelling the picker keeps
    // whatever was typed.
    master::MasterPicker* picker = master::Tfrmckl::instance();
    if (picker->pick(m_ctx.db()))
        warehouseEdit->setText(picker->ChosenCode());
}

// --- Purchase-sale-transfer-stock table ------------------------------------------------------

StockFlowWindow::StockFlowWindow(store::LoginContext& ctx, QWidget* parent)
    : frame::ReportWindow(stockFlowTable(), ctx, parent) {}

void StockFlowWindow::query() {
    TFcgfkdzb_rp_sel dialog(ctx(), this);
    // Both ends open on the login's current period.
    dialog.setPeriods(ctx().state.period);
    // On 取消 nothing runs, and the grid keeps its previous result.
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    const PeriodRange range = dialog.range();
    runStatement(stockFlowStatement(range), stockFlowCondition(range));
}

} // namespace reports
