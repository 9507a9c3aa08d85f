#include "documents/ui/windows.h"

#include "documents/ui/tfrmcgrk.h"
#include "shell/routes.h"

namespace documents {

void registerWindows() {
    shell::Routes::registerWindow(QStringLiteral("TFrmcgrk"), [](shell::OpenContext& c) {
        return new TFrmcgrk(c.ctx, c.dm, c.takeLock(), c.mainWindow);
    });
}

} // namespace documents
