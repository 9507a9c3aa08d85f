#pragma once
// The consistency check 数据一致性检查: what each rebuild would write compared with the
// stored current stock, partner amounts and period ledger, before anything is changed. One
// row per number that differs (store, period, warehouse, product, partner, column: stored,
// computed and their difference), in the report window of every list and report, so it prints
// and exports as they do. " 查询 " checks again. The buttons above the grid start the matching
// rebuild through the navigator (its right checked there); the check runs again after it.
// A consistent account set shows no row and says so in the banner.

#include "frame/ui/reportwindow.h"
#include "period/rebuild.h"

class QPushButton;

namespace shell {
class Navigator;
}

namespace periodui {

class TFzljc_sys : public frame::ReportWindow {
    Q_OBJECT
public:
    TFzljc_sys(store::LoginContext& ctx, shell::Navigator* navigator, QWidget* parent = nullptr);

    static const frame::ReportDescriptor& descriptorOf();
    // The differences of the last check.
    const QVector<period::Difference>& differences() const { return m_differences; }

    QPushButton* rebuildStockButton = nullptr;    // 整理现存量
    QPushButton* rebuildBalancesButton = nullptr; // 整理未结预收预付款
    QPushButton* rebuildLedgerButton = nullptr;   // 整理购销调存表

    // " 查询 ": checks again.
    void query() override;

private:
    void rebuild(const QString& routeId);

    shell::Navigator* m_navigator;
    QVector<period::Difference> m_differences;
};

} // namespace periodui
