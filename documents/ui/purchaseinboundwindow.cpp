/*
 * Builds the purchase inbound window: the document window configured by the purchase inbound kind,
 * with nothing added.
 */
#include "documents/ui/purchaseinboundwindow.h"

#include "shell/locks.h"

TFrmcgrk::TFrmcgrk(store::LoginContext& ctx, Tdm* dm, std::unique_ptr<shell::ModuleLock> lock,
                   QWidget* parent)
    : documents::DocumentWindow(documents::kind(documents::KindId::PurchaseInbound), ctx, dm,
                                std::move(lock), parent) {}
