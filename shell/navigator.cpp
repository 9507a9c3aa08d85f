/*
 * Keeps a process-wide table from window class to factory and opens functions through it. A route
 * id is looked up, its enabled and right checks run, and its action is dispatched. For a window
 * route, the module lock (if any) is taken just before the factory runs and is handed over in the
 * OpenContext. A LockHolder child of the window then keeps the lock until the window is destroyed.
 * Modal dialog routes run their own loop and are deleted afterwards unless long-lived; other
 * windows are shown, kept in m_open and announced by windowOpened, and any exception while opening
 * ends in one error box and Failed.
 */
#include "shell/navigator.h"

#include "frame/ui/modal.h"
#include "shell/promptwindow.h"
#include "shell/rights.h"
#include "store/sql.h"

#include <QAction>
#include <QCursor>
#include <QDialog>
#include <QHash>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace shell {
namespace {

struct Registration {
    WindowFactory factory;
    bool longLived = false;
};

// Built on first use and shared by every Navigator; registering the same class again replaces the
// earlier entry.
QHash<QString, Registration>& registry() {
    static QHash<QString, Registration> windows;
    return windows;
}

// Empty until setPopupRunner installs one; runPopup tests it as a bool.
Navigator::PopupRunner& popupRunner() {
    static Navigator::PopupRunner runner;
    return runner;
}

// An installed runner decides the choice; otherwise QMenu::exec runs at `at`, or at the mouse when
// `at` is the null point (0,0). The result is the chosen action's data, which popupAction sets to
// the item's window class, or empty when nothing was chosen.
QString runPopup(QMenu* menu, const QPoint& at) {
    if (Navigator::PopupRunner& runner = popupRunner())
        return runner(menu, at);
    QAction* chosen = menu->exec(at.isNull() ? QCursor::pos() : at);
    return chosen ? chosen->data().toString() : QString();
}

// Keeps a module lock for as long as the window it is tied to exists.
class LockHolder : public QObject {
public:
    // Parenting the holder to the window makes Qt delete it with the window, which destroys the
    // ModuleLock and so releases the lock.
    LockHolder(std::unique_ptr<ModuleLock> lock, QObject* window)
        : QObject(window), m_lock(std::move(lock)) {
        setObjectName(QStringLiteral("moduleLock"));
    }

private:
    std::unique_ptr<ModuleLock> m_lock;
};

// The caption users know a window by, for the "not available" prompt.
QString captionOfWindow(const QString& windowClass) {
    // Routes are searched in table order, each first by its own window class and then by its
    // pop-up items, so a list window reached only from a pop-up is named by its item caption. An
    // unknown class falls back to the class name itself.
    for (const Route& route : routes()) {
        if (route.windowClass == windowClass)
            return routeCaption(route);
        for (const PopupItem& item : route.popup)
            if (item.windowClass == windowClass)
                return item.caption;
    }
    return windowClass;
}

void tellBusy(const Route& route, const LockProbe& probe) {
    tellModuleBusy(route.promptTitle, route.lockKind, probe);
}

// A DbError carries the driver's text; any other exception shows what(), decoded as local 8-bit.
QString databaseText(const std::exception& e) {
    if (const auto* db = dynamic_cast<const store::DbError*>(&e))
        return db->driverText();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// --- Registry ------------------------------------------------------------------------------

void Routes::registerWindow(const QString& windowClass, WindowFactory factory, bool longLived) {
    registry().insert(windowClass, Registration{std::move(factory), longLived});
}

void Routes::unregisterWindow(const QString& windowClass) {
    registry().remove(windowClass);
}

bool Routes::isRegistered(const QString& windowClass) {
    // An empty class counts as unregistered, so a route that names no window ends in notAvailable.
    return !windowClass.isEmpty() && registry().contains(windowClass);
}

bool Routes::isLongLived(const QString& windowClass) {
    // For an unknown class, value() yields a default Registration: longLived false and an empty
    // factory.
    return registry().value(windowClass).longLived;
}

// An empty std::function throws std::bad_function_call when called, which is why every caller
// checks isRegistered first.
WindowFactory Routes::factory(const QString& windowClass) {
    return registry().value(windowClass).factory;
}

QString routeCaption(const Route& route) {
    // A route with no desktop caption is named by its id.
    return route.captions.isEmpty() ? route.id : route.captions.first().text;
}

// --- Checks --------------------------------------------------------------------------------

bool checkRight(const store::LoginContext& ctx, const QString& code) {
    bool granted = false;
    try {
        // The codes are tried in order and `||` stops querying once one grants, so "108,109" for a
        // user holding only 109 queries both. An empty code yields no pieces and is refused with
        // the rights prompt.
        for (const QString& one : code.split(QLatin1Char(','), Qt::SkipEmptyParts))
            granted = granted || hasRight(ctx.db(), ctx.state.userId, one);
    } catch (const store::DbError& e) {
        // A failed read shows the database error instead of the rights prompt and refuses.
        frame::ModalRunner::error(nullptr,
                                  QStringLiteral("无法读取操作权限：%1").arg(e.driverText()));
        return false;
    }
    if (!granted)
        tell(kWarningTitle, QStringLiteral("请与您的系统管理员联系"),
             QStringLiteral("注意：您没有此项操作的权限!"));
    return granted;
}

bool checkEnabled(const store::LoginContext& ctx, const QString& title) {
    // Reads the state cached in the login context; the database is not asked again.
    if (ctx.state.enabled)
        return true;
    tell(title, QStringLiteral("请单击欢迎使用-账套启用向导来启用帐套!"),
         QStringLiteral("账套还未启用!"));
    return false;
}

void tellModuleBusy(const QString& title, const QString& kind, const LockProbe& probe) {
    // A kind with no netkey row and a kind in use get different prompts; the holder is inserted as
    // read from sm, blanks included.
    if (!probe.known)
        tell(title, QStringLiteral("注意：帐套中缺少模块锁定记录“%1”").arg(kind),
             QStringLiteral("无法打开当前模块!"));
    else
        tell(title, QStringLiteral("注意：") + probe.holder + QStringLiteral(" 正在使用当前模块!"),
             QStringLiteral("请稍后再尝试使用!"));
}

// --- Navigator -----------------------------------------------------------------------------

Navigator::Navigator(store::LoginContext& ctx, Tdm* dm, QWidget* mainWindow, QObject* parent)
    : QObject(parent), m_ctx(ctx), m_dm(dm), m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Navigator"));
}

void Navigator::setPopupRunner(PopupRunner runner) {
    // Static, so one runner serves every Navigator.
    popupRunner() = std::move(runner);
}

QList<QWidget*> Navigator::openWindows() const {
    QList<QWidget*> out;
    // Windows deleted on close leave null QPointers in m_open and are skipped here.
    for (const QPointer<QWidget>& w : m_open)
        if (w)
            out << w.data();
    return out;
}

void Navigator::requestRelogin() {
    // Does nothing until the main window has installed its handler.
    if (m_relogin)
        m_relogin();
}

OpenResult Navigator::openRoute(const QString& id, const QPoint& popupAt) {
    return openChecked(id, popupAt, {});
}

OpenResult Navigator::openRouteWith(const QString& id, std::any request) {
    return openChecked(id, QPoint(), std::move(request));
}

// An unknown id only logs a warning and tells the user nothing. An exception from the checks, the
// lock or the factory becomes the error box, titled with the route's first caption.
OpenResult Navigator::openChecked(const QString& id, const QPoint& popupAt, std::any request) {
    const Route* route = findRoute(id);
    if (!route) {
        qWarning("no route %s", qPrintable(id));
        return OpenResult::Failed;
    }
    try {
        return runChecked(*route, popupAt, std::move(request));
    } catch (const std::exception& e) {
        databaseError(routeCaption(*route), e);
        return OpenResult::Failed;
    }
}

OpenResult Navigator::openWindow(const QString& windowClass, const Route* route,
                                 Qt::WindowModality modality) {
    try {
        // No enabled, right or lock check here; a non-null route is handed to the factory and
        // decides modality through route->modal.
        if (!Routes::isRegistered(windowClass))
            return notAvailable(captionOfWindow(windowClass));
        return showWindow(windowClass, route, nullptr, {}, modality);
    } catch (const std::exception& e) {
        databaseError(captionOfWindow(windowClass), e);
        return OpenResult::Failed;
    }
}

OpenResult Navigator::runChecked(const Route& route, const QPoint& popupAt, std::any request) {
    // The enabled check comes before the right check, and both run before any action, so re-login
    // and the lock-clearing actions are guarded like windows.
    if (route.enabledCheck && !checkEnabled(m_ctx, route.promptTitle))
        return OpenResult::Refused;
    if (!route.rightCode.isEmpty() && !checkRight(m_ctx, route.rightCode))
        return OpenResult::Refused;

    switch (route.action) {
    case RouteAction::Relogin:
        if (m_relogin)
            m_relogin();
        // Reported as Opened even when no re-login handler is installed.
        return OpenResult::Opened;
    case RouteAction::ClearLoginLocks:
        return clearLoginLocksAction();
    case RouteAction::ClearModuleLocks:
        return clearModuleLocksAction();
    case RouteAction::Popup:
        return popupAction(route, popupAt);
    case RouteAction::EnablingWizard:
        return enablingWizardAction(route);
    case RouteAction::Window:
        break;
    }

    if (route.lockKind.isEmpty()) {
        if (!Routes::isRegistered(route.windowClass))
            return notAvailable(routeCaption(route));
        return showWindow(route.windowClass, &route, nullptr, std::move(request));
    }

    LockProbe probe;
    // For a kind whose row is missing or busy, the lock prompt is shown before the not-available
    // prompt, just as it would be for a registered window.
    if (!Routes::isRegistered(route.windowClass)) {
        // Tell a busy kind as such, but never take a lock for a window that cannot open.
        probe = probeModuleLock(m_ctx.db(), route.lockKind);
        if (!probe.known || probe.busy) {
            tellBusy(route, probe);
            return OpenResult::Refused;
        }
        return notAvailable(routeCaption(route));
    }
    // take() fills probe when it refuses, so tellBusy can say whether the kind is busy or unknown.
    // On success, ownership moves into showWindow.
    std::unique_ptr<ModuleLock> lock = ModuleLock::take(m_ctx, route.lockKind, &probe);
    if (!lock) {
        tellBusy(route, probe);
        return OpenResult::Refused;
    }
    return showWindow(route.windowClass, &route, std::move(lock), std::move(request));
}

OpenResult Navigator::showWindow(const QString& windowClass, const Route* route,
                                 std::unique_ptr<ModuleLock> lock, std::any request,
                                 Qt::WindowModality modality) {
    // The lock moves into the context; a factory that wants to release it itself takes it out with
    // takeLock().
    OpenContext context{m_ctx,           m_dm, m_mainWindow.data(), route,
                        std::move(lock), this, std::move(request)};
    const WindowFactory factory = Routes::factory(windowClass);
    // A factory that throws or returns no window leaves the lock in the context, which
    // releases it on the way out.
    QPointer<QWidget> window = factory(context);
    // On a null window, the context is destroyed on return and releases a lock still inside it.
    if (!window)
        return OpenResult::Refused;
    // A lock still in the context means the window did not take it, so it is tied to the window.
    if (context.lock)
        new LockHolder(context.takeLock(), window);

    const bool longLived = Routes::isLongLived(windowClass);
    const bool modal = route ? route->modal : false;
    if (modal) {
        // The dialog runs its own loop. Because window is a QPointer, a dialog that deleted itself
        // meanwhile is not deleted twice. Such dialogs are neither kept in m_open nor announced,
        // and any answer counts as Opened.
        if (auto* dialog = qobject_cast<QDialog*>(window.data())) {
            frame::ModalRunner::exec(dialog);
            if (!longLived && window)
                delete window.data();
            return OpenResult::Opened;
        }
        // A modal function built as a plain window blocks the others while it is shown.
        window->setWindowModality(Qt::ApplicationModal);
    } else if (modality != Qt::NonModal && !window->isVisible()) {
        // Set before the first show: the window is mapped once, as modal.
        window->setWindowModality(modality);
    }
    // Closing such a window deletes it, which also destroys its LockHolder and releases the lock.
    if (!longLived)
        window->setAttribute(Qt::WA_DeleteOnClose, true);
    // A long-lived factory returns the same window each time, so it is listed only once.
    if (!m_open.contains(window))
        m_open << window;
    window->show();
    window->raise();
    window->activateWindow();
    Q_EMIT windowOpened(window);
    return OpenResult::Opened;
}

OpenResult Navigator::notAvailable(const QString& caption) {
    tell(kNoticeTitle, QStringLiteral("注意：“%1”在当前版本中尚未提供").arg(caption),
         QStringLiteral("该功能尚未提供!"));
    return OpenResult::NotAvailable;
}

OpenResult Navigator::clearLoginLocksAction() {
    // The current user's own login lock is kept. A DbError reaches openChecked's error box, and
    // the success prompt is skipped.
    clearLoginLocks(m_ctx.db(), m_ctx.state.userId);
    tell(kClearedTitle,
         QStringLiteral("注意：除了") + m_ctx.state.userName +
             QStringLiteral("之外其它的登录锁定已经清除"),
         QStringLiteral("操作已经成功完成!"));
    return OpenResult::Opened;
}

OpenResult Navigator::clearModuleLocksAction() {
    clearModuleLocks(m_ctx.db());
    tell(kClearedTitle, QStringLiteral("注意：功能锁定已经全部清除"),
         QStringLiteral("操作已经成功完成!"));
    return OpenResult::Opened;
}

OpenResult Navigator::popupAction(const Route& route, const QPoint& at) {
    // The menu lives on the stack and is destroyed when this returns. popupClosed is emitted
    // whether or not an item was chosen, and before the chosen window opens.
    QMenu menu(m_mainWindow.data());
    menu.setObjectName(QStringLiteral("PopupMenu_") + route.id);
    for (const PopupItem& item : route.popup)
        menu.addAction(item.caption)->setData(item.windowClass);
    const QString chosen = runPopup(&menu, at);
    Q_EMIT popupClosed(route.id);
    if (chosen.isEmpty())
        return OpenResult::Cancelled;
    // The chosen class is matched back to the first item carrying it; a class not among the items
    // counts as Cancelled. Items open with no route, so they get no checks, no lock and no
    // modality.
    for (const PopupItem& item : route.popup) {
        if (item.windowClass == chosen) {
            if (!Routes::isRegistered(chosen))
                return notAvailable(item.caption);
            return showWindow(chosen, nullptr, nullptr);
        }
    }
    return OpenResult::Cancelled;
}

OpenResult Navigator::enablingWizardAction(const Route& route) {
    // The reverse of the enabled check: once the account set is enabled, the wizard is refused.
    if (m_ctx.state.enabled) {
        tell(kNoticeTitle, QStringLiteral(" "), QStringLiteral("账套已经启用!"));
        return OpenResult::Refused;
    }
    if (!Routes::isRegistered(route.windowClass))
        return notAvailable(routeCaption(route));
    // Passing the route lets its modal flag apply to the wizard.
    return showWindow(route.windowClass, &route, nullptr);
}

void Navigator::databaseError(const QString& what, const std::exception& e) {
    // Parented on the main window; `what` names the function that failed to open.
    frame::ModalRunner::error(m_mainWindow.data(),
                              QStringLiteral("无法打开“%1”：%2").arg(what, databaseText(e)));
}

void afterClose(QWidget* window, Navigator* opener, std::shared_ptr<bool> needed,
                std::function<void(Navigator*)> then) {
    // `needed` is read only when the window is destroyed, so the window may set it at any time
    // before. The zero-delay timer runs `then` on a later pass of the event loop. It is bound to
    // the navigator, so it is dropped if the navigator has gone; the QPointer checks cover both
    // moments.
    QPointer<Navigator> navigator = opener;
    QObject::connect(window, &QObject::destroyed, [navigator, needed, then] {
        if (!*needed || !navigator)
            return;
        QTimer::singleShot(0, navigator.data(), [navigator, then] {
            if (navigator)
                then(navigator.data());
        });
    });
}

} // namespace shell
