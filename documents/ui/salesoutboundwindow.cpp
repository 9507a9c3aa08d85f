/*
 * Builds the sales outbound document window and its 销售收款 link, which starts a receipt voucher from
 * the shown document. The constructor creates the link, puts it in the information strip and
 * enables it from the session's settle state; buttonsRefreshed keeps it in step after that. The
 * event filter recolours the link on hover and, on a left release inside it while enabled, calls
 * openReceipt. openReceipt packs the header's customer, salesman and total into a ReceiptFromSale
 * and opens the receipt route through the navigator. The request's returned callback holds only a
 * QPointer to this window, so receiptReturned re-reads the document only while the window still
 * exists.
 */
#include "documents/ui/salesoutboundwindow.h"

#include "documents/ui/receiptfromsale.h"
#include "shell/locks.h"
#include "shell/navigator.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

Tfxsck::Tfxsck(store::LoginContext& ctx, Tdm* dm, std::unique_ptr<shell::ModuleLock> lock,
               shell::Navigator* navigator, QWidget* parent)
    : documents::DocumentWindow(documents::kind(documents::KindId::SalesOutbound), ctx, dm,
                                std::move(lock), parent),
      m_navigator(navigator) {
    // With no navigator passed in, the window creates one of its own to open the receipt route.
    if (!m_navigator)
        m_navigator = new shell::Navigator(ctx, dm, parent, this);
    receiptLink = new QLabel(QStringLiteral("销售收款"), this);
    receiptLink->setObjectName(QStringLiteral("ReceiptLink"));
    receiptLink->setCursor(Qt::PointingHandCursor);
    receiptLink->installEventFilter(this);
    colourLink(false);
    addToInfoStrip(receiptLink);
    receiptLink->setEnabled(session().buttons().settle);
}

void Tfxsck::buttonsRefreshed(const documents::ButtonStates& buttons) {
    // Called while the base window builds itself, before the link exists.
    if (receiptLink)
        receiptLink->setEnabled(buttons.settle);
}

void Tfxsck::colourLink(bool underMouse) {
    // Red under the mouse, black otherwise; dim while the link is off.
    receiptLink->setStyleSheet(
        QStringLiteral("QLabel { color: %1; } QLabel:disabled { color: #9aa6b2; }")
            .arg(underMouse ? QStringLiteral("red") : QStringLiteral("black")));
}

bool Tfxsck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == receiptLink) {
        switch (event->type()) {
        case QEvent::Enter:
            colourLink(true);
            break;
        case QEvent::Leave:
            colourLink(false);
            break;
        case QEvent::MouseButtonRelease:
            // Only a left release inside the label opens the receipt, so a press dragged off the
            // link opens nothing.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                receiptLink->isEnabled() &&
                receiptLink->rect().contains(
                    static_cast<QMouseEvent*>(event)->position().toPoint())) {
                openReceipt();
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Every other event, and link events not handled above, goes on to the base window's filter.
    return documents::DocumentWindow::eventFilter(watched, event);
}

void Tfxsck::openReceipt() {
    // Checked again because openReceipt is public and can be called without going through the
    // link.
    if (!session().buttons().settle)
        return;
    const documents::DocumentHeader& h = session().document().header;
    documents::ReceiptFromSale request;
    request.gysid = h.gysid;
    request.skyid = h.ywyid;
    request.amount = h.totalJE;
    // The receipt window may outlive this one; the QPointer makes the callback do nothing once
    // this window is destroyed.
    QPointer<Tfxsck> self(this);
    request.returned = [self] {
        if (self)
            self->receiptReturned();
    };
    m_navigator->openRouteWith(documents::kind(documents::KindId::ReceiptVoucher).routeId,
                               std::move(request));
}

void Tfxsck::receiptReturned() {
    refreshDocument();
}
