#pragma once
// The three rebuild windows (整理), one class configured by the store it rebuilds:
//   TFzlxc_sys     "整理现存量"          current stock (period::rebuildStock)
//   Tfzlwjysyf_sys "整理未结预收预付款"  unsettled and prepaid amounts (rebuildBalances)
//   TFzlspgxdc_sys "整理商品购销调存表"  one month of the period ledger (rebuildLedger),
//                  chosen in a list of the twelve months preset to the current period
// "整理" runs the rebuild (one transaction; the progress bar shows its steps) and ends with
// "注意：整理成功完成!"; the window stays open. "退出" closes it.

#include "period/rebuild.h"
#include "store/logincontext.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace periodui {

enum class RebuildKind { Stock, Balances, Ledger };

class RebuildWindow : public QDialog {
    Q_OBJECT
public:
    // `month`: the month the ledger list starts on (0: the current period).
    RebuildWindow(RebuildKind kind, store::LoginContext& ctx, int month = 0,
                  QWidget* parent = nullptr);

    static QString windowClass(RebuildKind kind);
    static QString caption(RebuildKind kind);
    RebuildKind kind() const { return m_kind; }

    QLabel* explanation = nullptr; // Label1: ledger: "选择要整的月份"; the others: what it does
    QComboBox* monthBox = nullptr;        // ComboBox1: ledger: 一月 .. 十二月
    QLabel* monthNote = nullptr;          // Label2: ledger: the note on the order of the months
    QProgressBar* progressBar = nullptr;  // ProgressBar1: the steps of a run
    QPushButton* rebuildButton = nullptr; // Button1: 整理
    QPushButton* exitButton = nullptr;    // Button2: 退出

public Q_SLOTS:
    void runRebuild();
    void leave();

Q_SIGNALS:
    // A rebuild was written.
    void rebuilt();

private:
    RebuildKind m_kind;
    store::LoginContext& m_ctx;
};

} // namespace periodui
