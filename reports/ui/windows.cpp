#include "reports/ui/windows.h"

#include "reports/lists.h"
#include "reports/ui/listwindow.h"
#include "shell/navigator.h"

namespace reports {

void registerWindows() {
    for (const frame::ReportDescriptor& d : listDescriptors())
        shell::Routes::registerWindow(d.windowClass, [&d](shell::OpenContext& c) {
            return new ListWindow(d, c.ctx, c.navigator, c.mainWindow);
        });
}

} // namespace reports
