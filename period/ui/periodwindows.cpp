/*
 * Registers one factory per window class with shell::Routes. Each factory is given the OpenContext
 * and returns the window it built, or nullptr so that no window opens.
 */
#include "period/ui/periodwindows.h"

#include "period/closing.h"
#include "period/ui/closingwindow.h"
#include "period/ui/consistencywindow.h"
#include "period/ui/rebuildwindow.h"
#include "period/ui/rolloverwindow.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"

#include <memory>

namespace periodui {

void registerWindows() {
    shell::Routes::registerWindow(QStringLiteral("TFymjz"), [](shell::OpenContext& c) -> QWidget* {
        auto* window = shell::loadedWindow(new TFymjz(c.ctx, c.mainWindow), c.mainWindow);
        if (!window)
            return nullptr;
        // The flag is shared between the periodClosed handler and the after-close callback. The
        // shared_ptr keeps it alive for both, so the callback can tell whether a closing happened.
        auto closed = std::make_shared<bool>(false);
        QObject::connect(window, &TFymjz::periodClosed, [closed] { *closed = true; });
        shell::afterClose(window, c.navigator, closed, [](shell::Navigator* navigator) {
            const frame::Prompt done = period::closedPrompt();
            shell::tell(done.title, done.detail, done.main);
            navigator->requestRelogin();
        });
        return window;
    });

    for (const RebuildKind kind : {RebuildKind::Stock, RebuildKind::Balances, RebuildKind::Ledger})
        shell::Routes::registerWindow(
            RebuildWindow::windowClass(kind), [kind](shell::OpenContext& c) -> QWidget* {
                // The request holds an int only when the route was opened with a month. The
                // pointer form of any_cast gives null for anything else, and 0 then means the
                // current period.
                const int* month = std::any_cast<int>(&c.request);
                return new RebuildWindow(kind, c.ctx, month ? *month : 0, c.mainWindow);
            });

    shell::Routes::registerWindow(QStringLiteral("TFzljc_sys"), [](shell::OpenContext& c) {
        return new TFzljc_sys(c.ctx, c.navigator, c.mainWindow);
    });

    shell::Routes::registerWindow(
        QStringLiteral("TFnzjz_sys"), [](shell::OpenContext& c) -> QWidget* {
            return shell::loadedWindow(new TFnzjz_sys(c.ctx, c.mainWindow), c.mainWindow);
        });
}

} // namespace periodui
