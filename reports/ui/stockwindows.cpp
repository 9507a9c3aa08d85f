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
    static QString code;
    return code;
}

// Puts `panel` between the tool bar and the grid of `window` (or what holds the grid).
void placeAboveGrid(frame::ReportWindow* window, QWidget* panel) {
    QWidget* grid = window->DBlist;
    while (grid->parentWidget() && grid->parentWidget() != window)
        grid = grid->parentWidget();
    auto* layout = qobject_cast<QVBoxLayout*>(window->layout());
    layout->insertWidget(layout->indexOf(grid), panel);
}

} // namespace

// --- Stock alarm -----------------------------------------------------------------------------

StockAlarmWindow::StockAlarmWindow(store::LoginContext& ctx, QWidget* parent)
    : frame::ReportWindow(stockAlarm(), ctx, parent) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("alarmKindPanel"));
    ComboBox1 = new QComboBox(panel);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(alarmKindCaptions());
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setMinimumWidth(160);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(ComboBox1);
    layout->addStretch();
    placeAboveGrid(this, panel);
    connect(ComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &StockAlarmWindow::runAlarm);
}

void StockAlarmWindow::runAlarm() {
    const AlarmKind kind = ComboBox1->currentIndex() == 1 ? AlarmKind::Upper : AlarmKind::Lower;
    runStatement(stockAlarmStatement(kind), ComboBox1->currentText());
}

void StockAlarmWindow::showEvent(QShowEvent* event) {
    frame::ReportWindow::showEvent(event);
    if (!event->spontaneous())
        runAlarm();
}

// --- Period dialog ---------------------------------------------------------------------------

TFcgfkdzb_rp_sel::TFcgfkdzb_rp_sel(store::LoginContext& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TFcgfkdzb_rp_sel"));
    setWindowTitle(QStringLiteral("查询条件"));
    Edit1 = new QLineEdit(lastWarehouse(), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // A tool button takes the width its text needs: a push button squeezed to a fixed width
    // cut "…" down to a dot. Tool buttons never act as the default button.
    Button1 = new QToolButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("…"));
    Button1->setToolTip(QStringLiteral("选择仓库"));
    Button1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    for (int period = 1; period <= 12; ++period) {
        ComboBox1->addItem(QString::number(period));
        ComboBox2->addItem(QString::number(period));
    }
    Button2 = new QPushButton(QStringLiteral("确定"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setDefault(true);
    Button3 = new QPushButton(QStringLiteral("取消"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setAutoDefault(false);

    auto* warehouse = new QHBoxLayout;
    warehouse->setSpacing(2);
    warehouse->addWidget(Edit1);
    warehouse->addWidget(Button1);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("仓库编号"), this), 0, 0);
    grid->addLayout(warehouse, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("起始营业期"), this), 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("结束营业期"), this), 2, 0);
    grid->addWidget(ComboBox2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    connect(Button1, &QToolButton::clicked, this, &TFcgfkdzb_rp_sel::pickWarehouse);
    connect(Button2, &QPushButton::clicked, this, [this] {
        lastWarehouse() = Edit1->text();
        accept();
    });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFcgfkdzb_rp_sel::setPeriods(int period) {
    const int index = qBound(0, period - 1, 11);
    ComboBox1->setCurrentIndex(index);
    ComboBox2->setCurrentIndex(index);
}

PeriodRange TFcgfkdzb_rp_sel::range() const {
    PeriodRange r;
    r.first = ComboBox1->currentIndex() + 1;
    r.last = ComboBox2->currentIndex() + 1;
    r.warehouse = Edit1->text();
    return r;
}

void TFcgfkdzb_rp_sel::pickWarehouse() {
    master::MasterPicker* picker = master::Tfrmckl::instance();
    if (picker->pick(m_ctx.db()))
        Edit1->setText(picker->ChosenCode());
}

// --- Purchase-sale-transfer-stock table ------------------------------------------------------

StockFlowWindow::StockFlowWindow(store::LoginContext& ctx, QWidget* parent)
    : frame::ReportWindow(stockFlowTable(), ctx, parent) {}

void StockFlowWindow::query() {
    TFcgfkdzb_rp_sel dialog(ctx(), this);
    dialog.setPeriods(ctx().state.period);
    if (frame::ModalRunner::exec(&dialog) != QDialog::Accepted)
        return;
    const PeriodRange range = dialog.range();
    runStatement(stockFlowStatement(range), stockFlowCondition(range));
}

} // namespace reports
