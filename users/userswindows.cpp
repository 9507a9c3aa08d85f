#include "users/userswindows.h"

#include "shell/modal.h"
#include "shell/navigator.h"
#include "users/tfchangpassword.h"
#include "users/tfuseright.h"
#include "frame/ui/placement.h"

namespace usersui {

void registerWindows() {
    shell::Routes::registerWindow(
        QStringLiteral("TFuseright"), [](shell::OpenContext& c) -> QWidget* {
            auto* window = new TFuseright(c.ctx, c.mainWindow);
            QString error;
            if (!window->load(&error)) {
                delete window;
                shell::ModalRunner::error(c.mainWindow, error);
                return nullptr;
            }
            frame::centreOn(window, c.mainWindow);
            return window;
        });
    shell::Routes::registerWindow(
        QStringLiteral("TFchangpassword"),
        [](shell::OpenContext& c) -> QWidget* { return new TFchangpassword(c.ctx, c.mainWindow); });
}

} // namespace usersui
