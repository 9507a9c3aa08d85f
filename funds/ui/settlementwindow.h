#pragma once
// The settlement windows: purchase settlement (TFcgjs, "采购结算": suppliers and purchase
// inbound) and sales settlement (TFxsjs, "销售结算": customers and sales outbound), one class
// configured by the settlement kind (funds/settlement.h) over funds::SettlementSession.
//
// Layout (objectNames):
//   toolbar   SettleButton "结算", MarkAllButton "全选", UnmarkAllButton "取消",
//             RefreshButton "刷新", ExitButton "退出"
//   parties   PartyCaption ("  需结算供应商:"/"  需结算客户:"), PartyGrid: code, name,
//             telephone, unsettled, prepaid, balance (address and category hidden)
//   documents DocumentGrid: mark, date, number, status, party code, quantity, amount; a click
//             on any cell toggles the document's mark
//   total     "已选结算总额:" TotalValue
// The current row of either grid is painted on dark green; a marked document on light green,
// an unmarked one on white.
//
// 结算 asks the session's question first: the prepaid test, then the zero test, as refusals
// in the prompt window; otherwise the confirmation "结算确认！", and on OK the settlement in
// one transaction. The window takes no module lock; it works on the login's connection, so
// re-login and exit close it.

#include "documents/ui/documentparts.h"
#include "funds/settlementsession.h"

#include <QWidget>
#include <memory>

class QLabel;
class QToolButton;

namespace frame {
class DataGrid;
}

namespace funds {

class SettlementWindow : public QWidget, public documents::ClosesAsking {
    Q_OBJECT
public:
    SettlementWindow(const SettlementKind& kind, store::LoginContext& ctx,
                     QWidget* parent = nullptr);
    ~SettlementWindow() override;

    SettlementSession& session() { return *m_session; }

    // Nothing is being edited: the window just closes.
    bool closeAsking() override { return close(); }

    QToolButton* settleButton = nullptr;     // SettleButton 结算
    QToolButton* markAllButton = nullptr;    // MarkAllButton 全选
    QToolButton* unmarkAllButton = nullptr;  // UnmarkAllButton 取消
    QToolButton* refreshButton = nullptr;    // RefreshButton 刷新
    QToolButton* exitButton = nullptr;       // ExitButton 退出
    QLabel* partyCaption = nullptr;          // PartyCaption
    frame::DataGrid* partyGrid = nullptr;    // PartyGrid
    frame::DataGrid* documentGrid = nullptr; // DocumentGrid
    QLabel* totalValue = nullptr;            // TotalValue, after "已选结算总额:"

    void settle();        // 结算
    void markAll();       // 全选
    void unmarkAll();     // 取消
    void refresh();       // 刷新
    void toggle(int row); // a click on a document

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showTotal();
    void selectCurrentParty();
    template <typename F> void guarded(F action) { documents::runGuarded(this, std::move(action)); }

    const SettlementKind& m_kind;
    std::unique_ptr<SettlementSession> m_session;
    bool m_opened = false;
    bool m_following = false; // the party grid follows the session, not the other way
};

} // namespace funds
