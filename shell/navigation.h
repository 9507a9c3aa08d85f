#pragma once
// The navigation table of the program and the lock protocol between workstations, free of
// widgets.
//
// Every function the user can open is one row of routes(): its desktop captions (with the
// page each sits on), the checks applied before it opens (enabled flag, function right,
// module lock), the window it opens and whether that window is modal. The desktop captions,
// the menu items and the tool buttons all name a row by its id, and the UI layer
// (shell/routes.h) applies the row's checks in one place.
//
// Locks: the login lock is the column dl of the user's Useright row; a module lock is the
// netkey row of a document kind (sy = in use, sm = " " + holder's user name + " "). Taking a
// module lock is one conditional UPDATE, so of two workstations that ask at the same moment
// exactly one gets it.

#include "store/logincontext.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <memory>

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
    QString rightCode;         // R: function right checked; empty for none
    QString lockKind;          // L: netkey kind taken while the window is open; empty for none
    RouteAction action = RouteAction::Window;
    QString windowClass; // for RouteAction::Window (and the wizard)
    bool modal = false;
    QString promptTitle = kQuillmarkTitle; // title of the enabled and module-lock prompts
    QVector<PopupItem> popup;              // for RouteAction::Popup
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

// The rights tree of the rights window: five groups of leaves, each leaf a caption and the
// function code it grants. The captions of 108, 109, 203 and 204 name the functions the
// navigation guards with those codes (108 payment voucher and purchase settlement, 109
// receipt voucher and sales settlement, 203 sales summary by product, 204 sales order
// summary), so that granting a leaf grants what its caption says.
struct RightLeaf {
    QString caption;
    QString code;
};
struct RightGroup {
    QString caption;
    QVector<RightLeaf> leaves;
};
inline const QString kRightsTreeRoot = QStringLiteral("所有权限");
const QVector<RightGroup>& rightsTree();

// --- Rights -------------------------------------------------------------------------------

// Reads the current value of the user's right `code` (a column of Useright). False when the
// code is not a function-right column, the user has no row or the value is null. Throws
// store::DbError when the query fails.
bool hasRight(const QSqlDatabase& db, const QString& userId, const QString& code);

// --- Module locks --------------------------------------------------------------------------

// The owner text written into netkey.sm: one blank, the user name, one blank.
QString lockOwnerText(const QString& userName);

struct LockProbe {
    bool known = false; // false when the account set has no netkey row of the kind
    bool busy = false;
    QString holder; // sm while busy
};

// Reads the lock of `kind` without taking it. Throws store::DbError.
LockProbe probeModuleLock(const QSqlDatabase& db, const QString& kind);

// A module lock held by this workstation. It releases the lock when destroyed: the window
// that opened under it owns it, so closing the window - also in the middle of an edit -
// frees the kind for the other workstations.
class ModuleLock {
public:
    ~ModuleLock();
    ModuleLock(const ModuleLock&) = delete;
    ModuleLock& operator=(const ModuleLock&) = delete;

    // Checks and takes the lock of `kind` for the context's user in one conditional
    // statement. Returns the lock, or nullptr with *probe telling why (busy with its holder,
    // or a kind the account set does not know). Throws store::DbError.
    static std::unique_ptr<ModuleLock> take(const store::LoginContext& ctx, const QString& kind,
                                            LockProbe* probe = nullptr);

    const QString& kind() const { return m_kind; }
    const QString& owner() const { return m_owner; }

    // Releases now (the destructor then does nothing). Only a lock still carrying this
    // owner is released, so a lock that was cleared and taken by somebody else stays theirs.
    void release();

private:
    ModuleLock(QString connectionName, QString file, QString kind, QString owner);

    QString m_connectionName;
    QString m_file;
    QString m_kind;
    QString m_owner;
    bool m_held = true;
};

// Re-login and exit: releases every module lock held by `userName`
// ("update netkey set sy=false where sm=:sm") and the user's login lock
// ("update useright set dl=false where userm=:userm"), in one transaction. Throws DbError.
void releaseUserLocks(const QSqlDatabase& db, const QString& userName);

// 306: clears the login lock of every user except `keepUserId`. Throws DbError.
void clearLoginLocks(const QSqlDatabase& db, const QString& keepUserId);
// 307: clears every module lock. Throws DbError.
void clearModuleLocks(const QSqlDatabase& db);

} // namespace shell
