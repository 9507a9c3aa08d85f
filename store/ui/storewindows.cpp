/*
 * Registers by name the factories that open the company, account-set enabling and backup windows.
 * Each factory builds its window, and the first two drop it with an error box when loading fails.
 * The enabling and backup windows also set a shared flag from a signal, and afterClose turns that
 * flag into a relogin once the window has been destroyed.
 */
#include "store/ui/storewindows.h"

#include "shell/jsf.h"
#include "shell/modal.h"
#include "shell/navigation.h"
#include "shell/routes.h"
#include "shell/tfrmmain.h"
#include "store/ui/tbakf.h"
#include "store/ui/tfgsxxed.h"
#include "store/ui/tfztqyxd.h"

#include <QPointer>
#include <QTimer>
#include <memory>

namespace storeui {
namespace {

// Once `window` is gone (the navigator deletes a modal window after it closed), runs `then`
// on the main window if `*needed` was set meanwhile. Running after the window's own event
// loop has ended keeps the login dialog from opening inside it.
void afterClose(QWidget* window, QWidget* mainWindow, std::shared_ptr<bool> needed,
                std::function<void(TFrmmain*)> then) {
    // QPointer turns null if the main window is deleted first, so the check below skips a deleted
    // main window.
    QPointer<QWidget> main = mainWindow;
    QObject::connect(window, &QObject::destroyed, [main, needed, then] {
        if (!*needed || !main)
            return;
        // The call is queued with the main window as context object, so Qt drops it if that window
        // is deleted before it runs. The cast is checked again because the main window need not be
        // a TFrmmain.
        QTimer::singleShot(0, main.data(), [main, then] {
            if (auto* frame = qobject_cast<TFrmmain*>(main.data()))
                then(frame);
        });
    });
}

shell::Navigator* navigatorOf(QWidget* mainWindow) {
    auto* frame = qobject_cast<TFrmmain*>(mainWindow);
    return frame ? frame->navigator() : nullptr;
}

} // namespace

void registerWindows() {
    shell::Routes::registerWindow(QStringLiteral("TFgsxxed"),
                                  [](shell::OpenContext& c) -> QWidget* {
                                      auto* window = new TFgsxxed(c.ctx, c.dm, c.mainWindow);
                                      QString error;
                                      if (!window->load(&error)) {
                                          // The window was never shown, so it is deleted here and
                                          // nullptr is returned instead of a window.
                                          delete window;
                                          shell::ModalRunner::error(c.mainWindow, error);
                                          return nullptr;
                                      }
                                      return window;
                                  });

    shell::Routes::registerWindow(
        QStringLiteral("TFztqyxd"), [](shell::OpenContext& c) -> QWidget* {
            auto* window =
                new TFztqyxd(c.ctx, c.dm, navigatorOf(c.mainWindow), c.mainWindow, c.mainWindow);
            QString error;
            if (!window->load(&error)) {
                delete window;
                shell::ModalRunner::error(c.mainWindow, error);
                return nullptr;
            }
            // The flag is shared by the signal's lambda and afterClose, so it outlives whichever
            // of them finishes first.
            auto enabled = std::make_shared<bool>(false);
            QObject::connect(window, &TFztqyxd::accountSetEnabled, [enabled] { *enabled = true; });
            afterClose(window, c.mainWindow, enabled, [](TFrmmain* frame) {
                shell::tell(shell::kNoticeTitle, QStringLiteral("已经成功启用帐套!"),
                            QStringLiteral("请重新登录帐套!"));
                frame->relogin();
            });
            return window;
        });

    shell::Routes::registerWindow(QStringLiteral("TbakF"), [](shell::OpenContext& c) -> QWidget* {
        auto* window = new TbakF(c.ctx, c.dm, c.mainWindow);
        auto ended = std::make_shared<bool>(false);
        // The backup window has no load step, so reloginNeeded alone decides whether the login
        // comes back after it closes.
        QObject::connect(window, &TbakF::reloginNeeded, [ended] { *ended = true; });
        afterClose(window, c.mainWindow, ended, [](TFrmmain* frame) { frame->relogin(); });
        return window;
    });
}

} // namespace storeui
