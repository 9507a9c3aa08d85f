#include "documents/ui/windows.h"

#include "documents/ui/purchaseinboundwindow.h"
#include "documents/ui/salesoutboundwindow.h"
#include "shell/navigator.h"

namespace documents {

namespace {

// A kind whose window is the document window as its descriptor configures it.
void registerConfigured(KindId id) {
    shell::Routes::registerWindow(kind(id).windowClass, [id](shell::OpenContext& c) {
        return new DocumentWindow(kind(id), c.ctx, c.dm, c.takeLock(), c.mainWindow);
    });
}

} // namespace

void registerWindows() {
    shell::Routes::registerWindow(kind(KindId::PurchaseInbound).windowClass,
                                  [](shell::OpenContext& c) {
                                      return new TFrmcgrk(c.ctx, c.dm, c.takeLock(), c.mainWindow);
                                  });
    shell::Routes::registerWindow(
        kind(KindId::SalesOutbound).windowClass, [](shell::OpenContext& c) {
            return new Tfxsck(c.ctx, c.dm, c.takeLock(), c.navigator, c.mainWindow);
        });
    // 其它入库, 其它出库, 调拔单, 期初结存, the purchase and sales orders and 盘点单: the
    // descriptor says all that differs. 采购退货 and 销售退货 likewise: the descriptor adds
    // 选原单 to the purchase inbound's and sales outbound's window.
    for (KindId id : {KindId::OtherInbound, KindId::OtherOutbound, KindId::Transfer,
                      KindId::OpeningStock, KindId::PurchaseOrder, KindId::SalesOrder,
                      KindId::Stocktake, KindId::PurchaseReturn, KindId::SalesReturn})
        registerConfigured(id);
}

} // namespace documents
