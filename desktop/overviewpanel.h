#pragma once
// The business overview on the welcome page (reports/overview.h): today's and this month's
// sales and purchases beside last month's, receivables and payables with the part over 90
// days, the products under their lowest stock and the documents not yet settled. The figures
// are read in the background (the window never waits for them) when the panel is given a
// login, and again after every commit of this workstation that wrote documents, vouchers,
// stock or products. Each figure is a link that asks for the route of the report it comes
// from (routeRequested): 销售汇总表(商品), 采购入库汇总表, 帐龄分析, 商品库存报警表.

#include "reports/overview.h"

#include <QFrame>
#include <QMetaObject>

class QLabel;
class QToolButton;

namespace frame {
class BackgroundQuery;
struct BackgroundResult;
} // namespace frame

namespace store {
class LoginContext;
}

class OverviewPanel : public QFrame {
    Q_OBJECT
public:
    explicit OverviewPanel(QWidget* parent = nullptr);

    // Follows `ctx` (null: none) and reads the figures at its login date.
    void follow(store::LoginContext* ctx);
    // Reads the figures again.
    void refresh();
    const reports::OverviewFigures& figures() const { return m_figures; }
    bool isReading() const;

    QToolButton* salesFigure = nullptr;      // 今日销售 / 本月 / 上月
    QToolButton* purchasesFigure = nullptr;  // 今日采购 / 本月 / 上月
    QToolButton* receivableFigure = nullptr; // 应收帐款 (超过90天)
    QToolButton* payableFigure = nullptr;    // 应付帐款 (超过90天)
    QToolButton* alarmFigure = nullptr;      // 库存报警商品
    QToolButton* unsettledFigure = nullptr;  // 未结算单据
    QLabel* stateLabel = nullptr;            // 正在统计… / a failure

Q_SIGNALS:
    // `side` (0 suppliers, 1 customers, -1 none) names the side of the aging.
    void routeRequested(const QString& routeId, int side);
    // The figures were read (or the read failed).
    void figuresRead();

private:
    void showFigures(const frame::BackgroundResult& result);

    store::LoginContext* m_ctx = nullptr;
    frame::BackgroundQuery* m_query = nullptr;
    QMetaObject::Connection m_changes;
    reports::OverviewFigures m_figures;
};
