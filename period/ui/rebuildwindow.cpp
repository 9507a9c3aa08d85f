#include "period/ui/rebuildwindow.h"

#include "frame/ui/waitcursor.h"
#include "period/ui/dialogparts.h"
#include "shell/jsf.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace periodui {
namespace {

constexpr int kWidth = 420;

} // namespace

QString RebuildWindow::windowClass(RebuildKind kind) {
    switch (kind) {
    case RebuildKind::Stock:
        return QStringLiteral("TFzlxc_sys");
    case RebuildKind::Balances:
        return QStringLiteral("Tfzlwjysyf_sys");
    case RebuildKind::Ledger:
        break;
    }
    return QStringLiteral("TFzlspgxdc_sys");
}

QString RebuildWindow::caption(RebuildKind kind) {
    switch (kind) {
    case RebuildKind::Stock:
        return QStringLiteral("整理现存量");
    case RebuildKind::Balances:
        return QStringLiteral("整理未结预收预付款");
    case RebuildKind::Ledger:
        break;
    }
    return QStringLiteral("整理商品购销调存表");
}

RebuildWindow::RebuildWindow(RebuildKind kind, store::LoginContext& ctx, int month, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_ctx(ctx) {
    setObjectName(windowClass(kind));
    setWindowTitle(caption(kind));
    auto* layout = new QVBoxLayout(this);
    if (kind == RebuildKind::Ledger) {
        Label1 = new QLabel(QStringLiteral("选择要整的月份"), this);
        Label1->setObjectName(QStringLiteral("Label1"));
        ComboBox1 = new QComboBox(this);
        ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
        ComboBox1->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                             QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                             QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                             QStringLiteral("十月"), QStringLiteral("十一月"),
                             QStringLiteral("十二月")});
        const int start = month > 0 ? month : ctx.state.period;
        ComboBox1->setCurrentIndex(qBound(0, start - 1, 11));
        Label2 = noteLabel(
            QStringLiteral("注意:您必须丛需要整理的月份开始,一直到当前营业期为止按顺序整理 "
                           "比如欲整理2月,而当前为5月,就要把2,3,4,5按次序全部整理一次"),
            QStringLiteral("Label2"), kWidth - 24, this);
        layout->addWidget(Label1);
        layout->addWidget(ComboBox1);
        layout->addWidget(Label2);
    } else {
        // What the run recomputes, since the caption alone may not show (no window frame).
        Label1 =
            noteLabel(kind == RebuildKind::Stock
                          ? QStringLiteral("按全部入库和出库单据重新计算各仓库各商品的现存量。")
                          : QStringLiteral("按采购入库、销售出库单据和付款、收款单重新计算各"
                                           "供应商、客户的未结金额和预收预付款。"),
                      QStringLiteral("Label1"), kWidth - 24, this);
        layout->addWidget(Label1);
    }
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 3);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    layout->addWidget(ProgressBar1);
    layout->addLayout(periodui::footButtons(this, QStringLiteral("整理"), &Button1, &Button2));
    connect(Button1, &QPushButton::clicked, this, &RebuildWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &RebuildWindow::Button2Click);
    setMinimumWidth(kWidth);
}

void RebuildWindow::Button1Click() {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    frame::Result result;
    {
        const frame::WaitCursor wait;
        const period::RebuildProgress progress = [this](int step, int steps) {
            ProgressBar1->setRange(0, steps);
            ProgressBar1->setValue(step - 1);
            // Paints the bar; input waits until the run has ended.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        switch (m_kind) {
        case RebuildKind::Stock:
            result = period::rebuildStock(m_ctx.db(), progress);
            break;
        case RebuildKind::Balances:
            result = period::rebuildBalances(m_ctx.db(), progress);
            break;
        case RebuildKind::Ledger:
            result = period::rebuildLedger(m_ctx.db(), ComboBox1->currentIndex() + 1, progress);
            break;
        }
    }
    ProgressBar1->setValue(result.ok() ? ProgressBar1->maximum() : 0);
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    if (!result.ok()) {
        shell::show(this, result);
        return;
    }
    Q_EMIT rebuilt();
    const frame::Prompt done = period::rebuildDonePrompt();
    shell::tell(done.title, done.detail, done.main);
}

void RebuildWindow::Button2Click() {
    reject();
}

} // namespace periodui
