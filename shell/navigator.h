#pragma once
// Opening functions: the window registry and the navigator that applies a route's checks.
//
// Windows register a factory under their class name, once at start-up, from their
// subsystem's registration function (called by the program's main):
//
//     shell::Routes::registerWindow(QStringLiteral("TFrmcgrk"), [](shell::OpenContext& c) {
//         auto* w = new TFrmcgrk(c.ctx, c.dm, c.takeLock());
//         return w;
//     });
//
// The navigator then opens the window after the enabled, rights and module-lock checks of
// its route (shell/routes.h). For a route with a module lock the lock is already taken
// when the factory runs: a window that wants to release it itself moves it out with
// takeLock(); otherwise the lock is tied to the window and released when the window is
// destroyed. Windows of routes that are not long-lived are deleted when closed.
//
// A route whose window is not registered runs its checks and then tells the user that the
// function is not available; it never takes the module lock.
//
// A window may open another one with a request: openRouteWith() runs the route's checks as
// openRoute() does and hands `request` to the factory in OpenContext::request. The request's
// type is agreed between the two windows (the opener documents it beside its own code); the
// factory reads it with std::any_cast and opens as usual when there is none.

#include "frame/ui/modal.h"
#include "shell/locks.h"
#include "shell/routes.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <any>
#include <functional>
#include <memory>

class QMenu;
class QWidget;
class Tdm;

namespace shell {

class Navigator;

struct OpenContext {
    store::LoginContext& ctx;
    Tdm* dm = nullptr;                // the data module; may be null in tests
    QWidget* mainWindow = nullptr;    // parent for windows centred on the main window
    const Route* route = nullptr;     // the route being opened; null for pop-up items
    std::unique_ptr<ModuleLock> lock; // taken for routes with a module lock
    Navigator* navigator = nullptr;   // what opened the window: it runs a re-login on request
    std::any request;                 // what the opener asks of the window (openRouteWith); empty

    std::unique_ptr<ModuleLock> takeLock() { return std::move(lock); }
};

using WindowFactory = std::function<QWidget*(OpenContext&)>;

class Routes {
public:
    // `longLived`: the factory returns the same window every time (created at start-up,
    // only shown and hidden); the navigator never deletes it.
    static void registerWindow(const QString& windowClass, WindowFactory factory,
                               bool longLived = false);
    static void unregisterWindow(const QString& windowClass);
    static bool isRegistered(const QString& windowClass);
    static bool isLongLived(const QString& windowClass);
    static WindowFactory factory(const QString& windowClass);
};

// The checks other windows call before they open a window of their own (the lists, the
// sales outbound window's receipt link). Each shows its prompt and returns false on refusal.
// `code` may list several codes separated by commas: any one of them grants.
bool checkRight(const store::LoginContext& ctx, const QString& code);
bool checkEnabled(const store::LoginContext& ctx, const QString& title = kQuillmarkTitle);
// The prompt of a module-lock check that refused: the kind is in use (by `probe.holder`), or
// the account set has no netkey row of `kind`.
void tellModuleBusy(const QString& title, const QString& kind, const LockProbe& probe);

enum class OpenResult {
    Opened,       // the window was shown (modal ones: shown and closed again) or the action ran
    Refused,      // a check refused and told the user
    NotAvailable, // the window is not part of this version; the user was told
    Cancelled,    // a pop-up menu closed without a choice
    Failed,       // a database or window error, shown in the error box
};

class Navigator : public QObject {
    Q_OBJECT
public:
    Navigator(store::LoginContext& ctx, Tdm* dm, QWidget* mainWindow, QObject* parent = nullptr);

    // Applies the route's checks in order (enabled, right, module lock), then opens it.
    // `popupAt` places the pop-up menu of a "单据查询" route.
    OpenResult openRoute(const QString& id, const QPoint& popupAt = QPoint());
    // The same checks, then the window opens with `request` in OpenContext::request.
    OpenResult openRouteWith(const QString& id, std::any request);
    // Opens a registered window without checks (the items of the pop-up menus). A window
    // opened from a modal dialog (the enabling wizard's links) asks for Qt::ApplicationModal:
    // it is then shown once, already modal, above that dialog. Hiding a window that the window
    // manager is still mapping and showing it again as modal can leave it unmapped for good.
    OpenResult openWindow(const QString& windowClass, const Route* route = nullptr,
                          Qt::WindowModality modality = Qt::NonModal);

    // Re-login is the main window's; it installs the handler.
    void setReloginHandler(std::function<void()> handler) { m_relogin = std::move(handler); }
    // A window that must end in a re-login (the enabling wizard, a restore) asks for it here,
    // once its own event loop has ended (the login dialog must not open inside it).
    void requestRelogin();

    // The pop-up menus of the "单据查询" routes are shown through this hook; it returns the
    // chosen item's window class, or an empty string when the menu closed without a choice.
    // Tests replace it; production runs QMenu::exec at the given point.
    using PopupRunner = std::function<QString(QMenu* menu, const QPoint& at)>;
    static void setPopupRunner(PopupRunner runner);

    // The windows opened through the navigator that are still open.
    QList<QWidget*> openWindows() const;

Q_SIGNALS:
    // A "单据查询" pop-up closed: the caption that opened it returns to its normal colour.
    void popupClosed(const QString& routeId);
    // A window opened through the navigator (for the main window's bookkeeping).
    void windowOpened(QWidget* window);

private:
    OpenResult openChecked(const QString& id, const QPoint& popupAt, std::any request);
    OpenResult runChecked(const Route& route, const QPoint& popupAt, std::any request);
    OpenResult showWindow(const QString& windowClass, const Route* route,
                          std::unique_ptr<ModuleLock> lock, std::any request = {},
                          Qt::WindowModality modality = Qt::NonModal);
    OpenResult notAvailable(const QString& caption);
    OpenResult clearLoginLocksAction();
    OpenResult clearModuleLocksAction();
    OpenResult popupAction(const Route& route, const QPoint& at);
    OpenResult enablingWizardAction(const Route& route);
    void databaseError(const QString& what, const std::exception& e);

    store::LoginContext& m_ctx;
    Tdm* m_dm;
    QPointer<QWidget> m_mainWindow;
    std::function<void()> m_relogin;
    QList<QPointer<QWidget>> m_open;
};

// Once `window` is gone (the navigator deletes a modal window after it closed), runs `then`
// with the navigator that opened it, if `*needed` was set meanwhile. Running after the
// window's own event loop has ended keeps the login dialog from opening inside it: the
// windows that end in a re-login (enabling, restore, month-end closing) use it.
void afterClose(QWidget* window, Navigator* opener, std::shared_ptr<bool> needed,
                std::function<void(Navigator*)> then);

// A factory's window that reads what it shows in load(QString* error): the window once it has
// loaded, or null after deleting it and showing the error (nothing opens then).
template <class Window> Window* loadedWindow(Window* window, QWidget* errorParent) {
    QString error;
    if (window->load(&error))
        return window;
    delete window;
    frame::ModalRunner::error(errorParent, error);
    return nullptr;
}

// The caption a route shows first (menus and prompts use it).
QString routeCaption(const Route& route);

} // namespace shell
