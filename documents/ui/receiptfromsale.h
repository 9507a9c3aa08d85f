#pragma once
// A receipt voucher started from a sales outbound document: what the sales outbound window's
// link "销售收款" asks of the receipt voucher window.
//
// The sales outbound window opens the receipt route (its id is the receipt kind's routeId,
// documents::kind(KindId::ReceiptVoucher)) through the navigator with a ReceiptFromSale as
// the request: shell::Navigator::openRouteWith(). The navigator applies the route's checks
// first - the function right 109 above all, then its module lock - and hands the request to
// the receipt window's factory in shell::OpenContext::request. Until a receipt window is
// registered the route tells the user that the function is not available.
//
// Contract of the receipt window's factory, when the request holds a ReceiptFromSale:
//
//     if (const auto* sale = std::any_cast<documents::ReceiptFromSale>(&c.request)) ...
//
//   1. it starts a new receipt (as 新增 does);
//   2. it sets the header's customer GYSID = sale->gysid and collector SKYID = sale->skyid;
//   3. it adds one line (as 增行 does, item "商品款") with JE = sale->amount;
//   4. it leaves the receipt in the new state for the user to complete and save;
//   5. when the user leaves the window with 返回, it calls sale->returned() once (when set),
//      so that the sales window re-reads its document and shows the customer's balances
//      as they now are. Closing the window any other way does not call it.
// The sales window may be gone by then: `returned` checks that itself.

#include <QString>
#include <functional>

namespace documents {

struct ReceiptFromSale {
    QString gysid;                  // the sales document's customer (its GYSID)
    QString skyid;                  // the sales document's salesman (its YWYID)
    double amount = 0;              // the sales document's totalJE
    std::function<void()> returned; // to call when the receipt window is left with 返回
};

} // namespace documents
