#include "documents/ui/windows.h"

#include "documents/ui/tfrmcgrk.h"
#include "shell/navigator.h"

namespace documents {

void registerWindows() {
    shell::Routes::registerWindow(kind(KindId::PurchaseInbound).windowClass,
                                  [](shell::OpenContext& c) {
                                      return new TFrmcgrk(c.ctx, c.dm, c.takeLock(), c.mainWindow);
                                  });
}

} // namespace documents
