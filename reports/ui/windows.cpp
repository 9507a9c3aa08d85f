#include "reports/ui/windows.h"

#include "reports/lists.h"
#include "reports/summaries.h"
#include "reports/ui/listwindow.h"
#include "shell/navigator.h"

namespace reports {

void registerWindows() {
    for (const QVector<frame::ReportDescriptor>* descriptors :
         {&listDescriptors(), &reportDescriptors()})
        for (const frame::ReportDescriptor& d : *descriptors)
            shell::Routes::registerWindow(d.windowClass, [&d](shell::OpenContext& c) {
                return new ListWindow(d, c.ctx, c.navigator, c.mainWindow);
            });
}

} // namespace reports
