/*
 * Registers one window factory per voucher kind and per settlement kind with the shell routes, so
 * that opening a route builds the matching window; a voucher route opened with a sales-outbound
 * request starts a receipt filled from that sale.
 */
#include "funds/ui/windows.h"

#include "documents/ui/receiptfromsale.h"
#include "funds/ui/settlementwindow.h"
#include "funds/ui/voucherwindow.h"
#include "shell/locks.h"
#include "shell/navigator.h"

namespace funds {

namespace {

void registerVoucher(VoucherKindId id) {
    const VoucherKind& k = voucherKind(id);
    // Capturing k by reference holds because voucherKind returns an element of a function-local
    // static table that lives until the program ends.
    shell::Routes::registerWindow(k.rows().windowClass, [&k](shell::OpenContext& c) {
        auto* w = new VoucherWindow(k, c.ctx, c.dm, c.takeLock(), c.mainWindow);
        // 销售收款 of a sales outbound: a new receipt filled from the sale.
        if (const auto* sale = std::any_cast<documents::ReceiptFromSale>(&c.request))
            w->startFromSale(*sale);
        return w;
    });
}

void registerSettlement(SettlementKindId id) {
    const SettlementKind& k = settlementKind(id);
    shell::Routes::registerWindow(k.windowClass, [&k](shell::OpenContext& c) {
        return new SettlementWindow(k, c.ctx, c.mainWindow);
    });
}

} // namespace

void registerWindows() {
    registerVoucher(VoucherKindId::Payment);
    registerVoucher(VoucherKindId::Receipt);
    registerSettlement(SettlementKindId::Purchase);
    registerSettlement(SettlementKindId::Sales);
}

} // namespace funds
