/*
 * One dialog class serves three rebuilds, chosen by RebuildKind. The kind sets the object name,
 * the title and the widgets; only the ledger gets the month list and its note. runRebuild sends
 * the work to the matching period rebuild function and passes a progress callback that drives the
 * bar. Both buttons are off during the run and come back on afterwards. Success emits rebuilt()
 * and shows the done prompt, failure shows the result, and in both cases the window stays open.
 */
#include "period/ui/rebuildwindow.h"

#include "frame/ui/waitcursor.h"
#include "period/ui/dialogparts.h"
#include "shell/promptwindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace periodui {
namespace {

// The dialog's minimum width. The note labels measure their height at kWidth - 24.
constexpr int kWidth = 420;

} // namespace

// The class name is both the route id registered in periodwindows.cpp and the dialog's object
// name. Ledger, and any value the switch does not list, falls through to the last return.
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
        explanation = new QLabel(QStringLiteral("选择要整的月份"), this);
        explanation->setObjectName(QStringLiteral("Label1"));
        monthBox = new QComboBox(this);
        monthBox->setObjectName(QStringLiteral("ComboBox1"));
        monthBox->addItems({QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
                            QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"),
                            QStringLiteral("七月"), QStringLiteral("八月"), QStringLiteral("九月"),
                            QStringLiteral("十月"), QStringLiteral("十一月"),
                            QStringLiteral("十二月")});
        // A month of 0 or less falls back to the current period. The index is clamped to 0..11:
        // month 3 selects index 2 (三月), and month 14 selects 11 (十二月).
        const int start = month > 0 ? month : ctx.state.period;
        monthBox->setCurrentIndex(qBound(0, start - 1, 11));
        monthNote = noteLabel(
            QStringLiteral("注意:您必须丛需要整理的月份开始,一直到当前营业期为止按顺序整理 "
                           "比如欲整理2月,而当前为5月,就要把2,3,4,5按次序全部整理一次"),
            QStringLiteral("Label2"), kWidth - 24, this);
        layout->addWidget(explanation);
        layout->addWidget(monthBox);
        layout->addWidget(monthNote);
    } else {
        // What the run recomputes, since the caption alone may not show (no window frame).
        explanation =
            noteLabel(kind == RebuildKind::Stock
                          ? QStringLiteral("按全部入库和出库单据重新计算各仓库各商品的现存量。")
                          : QStringLiteral("按采购入库、销售出库单据和付款、收款单重新计算各"
                                           "供应商、客户的未结金额和预收预付款。"),
                      QStringLiteral("Label1"), kWidth - 24, this);
        layout->addWidget(explanation);
    }
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    // A placeholder range of 0..3 until the first progress callback sets the real step count.
    progressBar->setRange(0, 3);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    layout->addWidget(progressBar);
    layout->addLayout(
        periodui::footButtons(this, QStringLiteral("整理"), &rebuildButton, &exitButton));
    connect(rebuildButton, &QPushButton::clicked, this, &RebuildWindow::runRebuild);
    connect(exitButton, &QPushButton::clicked, this, &RebuildWindow::leave);
    setMinimumWidth(kWidth);
}

void RebuildWindow::runRebuild() {
    // Both buttons are disabled because processEvents runs during the run. Without this, a queued
    // click could start a second run or close the dialog midway.
    rebuildButton->setEnabled(false);
    exitButton->setEnabled(false);
    frame::Result result;
    {
        const frame::WaitCursor wait;
        // Steps are counted from 1, and the bar shows the steps already finished: step 2 of 3
        // shows 1 of 3.
        const period::RebuildProgress progress = [this](int step, int steps) {
            progressBar->setRange(0, steps);
            progressBar->setValue(step - 1);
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
            // The combo index goes back to a month number: index 0 is month 1.
            result = period::rebuildLedger(m_ctx.db(), monthBox->currentIndex() + 1, progress);
            break;
        }
    }
    // A full bar after success and an empty bar after failure, since the last callback only
    // reached steps - 1.
    progressBar->setValue(result.ok() ? progressBar->maximum() : 0);
    rebuildButton->setEnabled(true);
    exitButton->setEnabled(true);
    if (!result.ok()) {
        shell::show(this, result);
        return;
    }
    // Emitted only after a successful run.
    Q_EMIT rebuilt();
    const frame::Prompt done = period::rebuildDonePrompt();
    shell::tell(done.title, done.detail, done.main);
}

void RebuildWindow::leave() {
    reject();
}

} // namespace periodui
