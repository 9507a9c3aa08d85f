#pragma once
// 销售出库单: the sales outbound window, the document window configured by the sales outbound
// kind, plus the one thing only it has: the link "销售收款" in the information strip, which
// starts a receipt voucher for this document (documents/ui/receiptfromsale.h).

#include "documents/ui/documentwindow.h"

namespace shell {
class Navigator;
}

class Tfxsck : public documents::DocumentWindow {
    Q_OBJECT
public:
    // `navigator` opens the receipt route; when null the window keeps one of its own.
    Tfxsck(store::LoginContext& ctx, Tdm* dm, std::unique_ptr<shell::ModuleLock> lock,
           shell::Navigator* navigator, QWidget* parent = nullptr);

    QLabel* receiptLink = nullptr; // ReceiptLink "销售收款"

    // 销售收款: the receipt route, with this document's customer, salesman and total as its
    // request (after the route's checks: right 109, the receipts' module lock).
    void openReceipt();
    // The receipt window was left with 返回: the document is read again.
    void receiptReturned();

protected:
    // The link lives exactly while 结算 does.
    void buttonsRefreshed(const documents::ButtonStates& buttons) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourLink(bool underMouse);

    QPointer<shell::Navigator> m_navigator;
};
