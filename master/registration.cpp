/*
 * Keeps one window per registered class name for the whole run. The opener stored for each class
 * returns the window it already has while the login context and Tdm are the same objects.
 * Otherwise it deletes that window and builds a new one through the class's creator.
 * registerWindows installs five openers and hooks destroyWindows to application quit once;
 * destroyWindows deletes every kept window and clears the table.
 */
#include "master/registration.h"

#include "master/categorybrowser.h"
#include "master/categorydialogs.h"
#include "master/pickers.h"
#include "master/warehousewindow.h"
#include "shell/navigator.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <functional>

namespace master {
namespace {

using Create = std::function<QWidget*(store::LoginContext&, Tdm*, QWidget*)>;

// QPointer turns null when the widget is deleted elsewhere, so a destroyed window is rebuilt
// rather than returned.
struct Kept {
    QPointer<QWidget> window;
    store::LoginContext* ctx = nullptr;
    Tdm* dm = nullptr;
};

QHash<QString, Kept>& kept() {
    static QHash<QString, Kept> windows;
    return windows;
}

void registerKept(const QString& windowClass, Create create) {
    shell::Routes::registerWindow(
        windowClass,
        [windowClass, create](shell::OpenContext& c) -> QWidget* {
            Kept& entry = kept()[windowClass];
            // A different LoginContext address, as after a new login, forces a new window even
            // when the old one still exists.
            if (entry.window && entry.ctx == &c.ctx && entry.dm == c.dm)
                return entry.window.data();
            delete entry.window.data();
            entry.window = create(c.ctx, c.dm, c.mainWindow);
            entry.ctx = &c.ctx;
            entry.dm = c.dm;
            return entry.window.data();
        },
        true);
}

template <class Window> Create creator() {
    return [](store::LoginContext& ctx, Tdm* dm, QWidget* parent) {
        return new Window(ctx, dm, parent);
    };
}

} // namespace

void registerWindows() {
    registerKept(QStringLiteral("TFrmspdaB"), creator<TFrmspdaB>());
    registerKept(QStringLiteral("TFkhdaB"), creator<TFkhdaB>());
    registerKept(QStringLiteral("TFgysdaB"), creator<TFgysdaB>());
    registerKept(QStringLiteral("TFckdaB"), creator<TFckdaB>());
    registerKept(QStringLiteral("TfywydaB"), creator<TfywydaB>());
    // The flag stops repeated calls from connecting twice; with no application object yet, the
    // hook waits for a later call.
    static bool cleanupConnected = false;
    if (!cleanupConnected && QCoreApplication::instance()) {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         &destroyWindows);
        cleanupConnected = true;
    }
}

void destroyWindows() {
    for (Kept& entry : kept())
        delete entry.window.data();
    kept().clear();
    TFdafl::destroyInstance();
    TsplLF::destroyInstance();
    destroyPickers();
}

} // namespace master
