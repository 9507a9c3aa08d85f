#pragma once
// The navigation table of the program, free of widgets.
//
// Every function the user can open is one row of routes(): its desktop captions (with the
// page each sits on), the checks applied before it opens (enabled flag, function right,
// module lock), the window it opens and whether that window is modal. The desktop captions,
// the menu items and the tool buttons all name a row by its id, and the navigator
// (shell/navigator.h) applies the row's checks in one place. A document kind finds its window
// class, module-lock name and right code here, by its route id: they are written once.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace shell {

// Titles of the prompts the navigation shows.
inline const QString kQuillmarkTitle = QStringLiteral("Quillmark提示 ！");
inline const QString kOrvantaTitle = QStringLiteral("Orvanta提示 ！");
inline const QString kWarningTitle = QStringLiteral("警告！");
inline const QString kNoticeTitle = QStringLiteral("提示！");
inline const QString kClearedTitle = QStringLiteral("Orvanta！");

// Pages of the desktop, numbered as the section captions carry them.
enum DesktopPage {
    PagePurchase = 0,
    PageSales = 1,
    PageStock = 2,
    PageMasters = 3,
    PageSystem = 4,
    PageWelcome = 5,
    PageFunds = 6,
    PageReports = 7,
};
constexpr int kDesktopPageCount = 8;

struct SectionCaption {
    QString text;
    int page;
};
// The eight section captions, top to bottom as the desktop lists them.
const QVector<SectionCaption>& sectionCaptions();

// What a route does once its checks pass.
enum class RouteAction {
    Window,           // opens windowClass (from the window registry)
    Popup,            // a "单据查询" caption: a pop-up menu of list windows at the mouse
    Relogin,          // re-login, run by the main window
    ClearLoginLocks,  // 306
    ClearModuleLocks, // 307
    EnablingWizard,   // refuses when the account set is enabled, else opens TFztqyxd
};

struct DesktopCaption {
    QString text;
    int page;
};

struct PopupItem {
    QString caption;
    QString windowClass;
};

struct Route {
    QString id;       // stable name used by menus, tool buttons and tests
    QString function; // what the function is, in a few words
    QVector<DesktopCaption> captions;
    bool enabledCheck = false; // E: refused while the account set is not enabled
    QString rightCode;         // R: function right checked; empty for none; "308,309,310":
                               // any one of them
    QString lockKind;          // L: netkey kind taken while the window is open; empty for none
    RouteAction action = RouteAction::Window;
    QString windowClass; // for RouteAction::Window (and the wizard)
    bool modal = false;
    QString promptTitle = kQuillmarkTitle; // title of the enabled and module-lock prompts
    QVector<PopupItem> popup;              // for RouteAction::Popup

    // The codes of rightCode, one each (any one of them grants).
    QStringList rightCodes() const { return rightCode.split(QLatin1Char(','), Qt::SkipEmptyParts); }
};

// The navigation table, one row per function.
const QVector<Route>& routes();
// The row of that id, or nullptr.
const Route* findRoute(const QString& id);
// The rows whose desktop captions sit on `page`, paired with the caption text shown there.
QVector<QPair<const Route*, QString>> routesOnPage(int page);
// The classes of the document windows that hold a module lock (every row with L).
QStringList lockingWindowClasses();
// The window names the exit closes: the document windows' object names as other parts of the
// program may give them (class name, or class name without the leading T in lower case).
bool isDocumentWindowName(const QString& objectName);

} // namespace shell
