/*
 * Registers two window factories under string keys: the rights window is passed through
 * shell::loadedWindow and centred on the main window, while the password window is created and
 * returned directly.
 */
#include "users/userswindows.h"

#include "frame/ui/modal.h"
#include "frame/ui/placement.h"
#include "shell/navigator.h"
#include "users/passworddialog.h"
#include "users/rightswindow.h"

namespace usersui {

void registerWindows() {
    shell::Routes::registerWindow(
        QStringLiteral("TFuseright"), [](shell::OpenContext& c) -> QWidget* {
            auto* window = shell::loadedWindow(new TFuseright(c.ctx, c.mainWindow), c.mainWindow);
            // When shell::loadedWindow yields null, the factory returns null and skips centring.
            if (!window)
                return nullptr;
            frame::centreOn(window, c.mainWindow);
            return window;
        });
    shell::Routes::registerWindow(
        QStringLiteral("TFchangpassword"),
        [](shell::OpenContext& c) -> QWidget* { return new TFchangpassword(c.ctx, c.mainWindow); });
}

} // namespace usersui
