/*
 * Maps each window class to a factory that builds its window from the open context. Every list and
 * report descriptor gets the generic list window, four classes get their own windows, and the
 * statement windows register themselves last.
 */
#include "reports/ui/windows.h"

#include "reports/auditlog.h"
#include "reports/lists.h"
#include "reports/stockreports.h"
#include "reports/summaries.h"
#include "reports/ui/listwindow.h"
#include "reports/ui/statementwindows.h"
#include "reports/ui/stockwindows.h"
#include "shell/navigator.h"

namespace reports {

void registerWindows() {
    for (const QVector<frame::ReportDescriptor>* descriptors :
         {&listDescriptors(), &reportDescriptors()})
        for (const frame::ReportDescriptor& d : *descriptors)
            shell::Routes::registerWindow(d.windowClass, [&d](shell::OpenContext& c) {
                return new ListWindow(d, c.ctx, c.navigator, c.mainWindow);
            });
    shell::Routes::registerWindow(kAuditLog, [](shell::OpenContext& c) {
        return new AuditLogWindow(c.ctx, c.navigator, c.mainWindow);
    });
    shell::Routes::registerWindow(kStockReport, [](shell::OpenContext& c) {
        return new ListWindow(stockReport(), c.ctx, c.navigator, c.mainWindow);
    });
    shell::Routes::registerWindow(kStockAlarm, [](shell::OpenContext& c) {
        return new StockAlarmWindow(c.ctx, c.mainWindow);
    });
    shell::Routes::registerWindow(kStockFlowTable, [](shell::OpenContext& c) {
        return new StockFlowWindow(c.ctx, c.mainWindow);
    });
    registerStatementWindows();
}

} // namespace reports
