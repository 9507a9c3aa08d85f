/*
 * Registers the company window, the enabling wizard and the backup window with the shell's routes
 * under their class names. The wizard and the backup window each get a flag that their signal
 * sets, handed to afterClose together with a callback that asks the navigator for a re-login.
 */
#include "company/ui/companywindows.h"

#include "company/ui/backupwindow.h"
#include "company/ui/companyinfowindow.h"
#include "company/ui/enablingwizard.h"
#include "frame/ui/modal.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "shell/routes.h"

#include <memory>

namespace companyui {
void registerWindows() {
    shell::Routes::registerWindow(
        QStringLiteral("TFgsxxed"), [](shell::OpenContext& c) -> QWidget* {
            return shell::loadedWindow(new TFgsxxed(c.ctx, c.dm, c.mainWindow), c.mainWindow);
        });

    shell::Routes::registerWindow(
        QStringLiteral("TFztqyxd"), [](shell::OpenContext& c) -> QWidget* {
            auto* window = shell::loadedWindow(
                new TFztqyxd(c.ctx, c.dm, c.navigator, c.mainWindow, c.mainWindow), c.mainWindow);
            // loadedWindow can give null; the route then returns null and connects nothing.
            if (!window)
                return nullptr;
            // The flag lives in a shared_ptr so that the signal's lambda and afterClose both keep
            // it alive after this factory returns.
            auto enabled = std::make_shared<bool>(false);
            QObject::connect(window, &TFztqyxd::accountSetEnabled, [enabled] { *enabled = true; });
            shell::afterClose(window, c.navigator, enabled, [](shell::Navigator* navigator) {
                shell::tell(shell::kNoticeTitle, QStringLiteral("已经成功启用帐套!"),
                            QStringLiteral("请重新登录帐套!"));
                navigator->requestRelogin();
            });
            return window;
        });

    shell::Routes::registerWindow(QStringLiteral("TbakF"), [](shell::OpenContext& c) -> QWidget* {
        // Unlike the other two routes, the backup window is built without loadedWindow and
        // returned as constructed.
        auto* window = new TbakF(c.ctx, c.dm, c.mainWindow);
        auto ended = std::make_shared<bool>(false);
        QObject::connect(window, &TbakF::reloginNeeded, [ended] { *ended = true; });
        shell::afterClose(window, c.navigator, ended,
                          [](shell::Navigator* navigator) { navigator->requestRelogin(); });
        return window;
    });
}

} // namespace companyui
