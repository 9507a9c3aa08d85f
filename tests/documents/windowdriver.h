#pragma once
// Driving the document windows in GUI tests as a user does: pickers answered with a chosen
// code, cells typed key by key, the toolbar's enabling read as a string, pending events let
// through. Shared by the document window tests.

#include "documents/ui/documentwindow.h"
#include "tests/documents/docfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/workstation.h"

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <memory>

namespace documents {
class DocumentGrid;
}

namespace doctest {

// The main window of a workstation on the fixture's account set, and the dialog script that
// answers its prompts. Rows a test writes go in before logIn().
struct Desk {
    explicit Desk(DocFixture& fixture) : fx(fixture) {}

    bool logIn(const QString& user = QStringLiteral("system"), const QString& password = {});

    // Clicks the route's caption on the desktop and returns the window it opened (null when
    // none opened).
    QWidget* openWindow(const QString& routeId);
    template <typename W> W* open(const QString& routeId) {
        return qobject_cast<W*>(openWindow(routeId));
    }
    documents::DocumentWindow* open(const QString& routeId) {
        return open<documents::DocumentWindow>(routeId);
    }

    // Module locks taken.
    int busyLocks() const;

    DocFixture& fx;
    std::unique_ptr<testsupport::Workstation> ws;
    testsupport::DialogScript script;
};

// Lets the events queued so far run, and the windows closed meanwhile go.
void flushDeletes();

// The text of a PDF file as pdftotext reads it, without white space (empty when it fails).
QString pdfText(const QString& file);

// A picker handler that chooses the record whose code is `code`.
testsupport::DialogScript::Handler choose(const QString& code);

// Whether the module lock of `kind` is taken.
bool lockBusy(const QSqlDatabase& db, const QString& kind);

// The enabled buttons of the tool bar by name, space-separated in tool bar order (首条 前条
// 后条 末条 打印 预览 新增 修改 作废 刷新 保存 取消 增行 删行 预定 结算 定位): a failing
// comparison shows which button is on or off against the expectation.
QString enabledButtons(const documents::ToolbarButtons& w);
// The same among the buttons named in `among` only ("首条 前条 后条 末条").
QString enabledButtons(const documents::ToolbarButtons& w, const QString& among);

// Text as an input method delivers it (Chinese is typed that way).
void typeChinese(QWidget* target, const QString& text);

// VELMORA_SCREENSHOT_OUT=folder keeps pictures of the window to look at.
void snapshot(QWidget* widget, const QString& name);

// Lets the events queued so far run.
void settle();

// Leaves a window the desktop opened by its 返回 button. While open, the kind's module lock
// `lock` must be the one lock taken (none at all when `lock` is empty); after 返回 the window
// must be gone, no module lock taken, and no dialog shown that the test did not answer.
// Returns what differed, empty when all held.
QString closeFreesTheLock(Desk& desk, documents::EditWindow* w, const QString& lock);

// A re-login while `w` holds an unsaved document, answered 取消 at the question: the one prompt
// so far asks about the unsaved document, the window stays and nobody logs in again. Returns
// what differed, empty when all held.
QString reloginRefused(Desk& desk, QWidget* w);
// A re-login that goes through (the caller queues the answer when a question will come):
// the main window logs in again once, every window of `windows` is closed or gone and no
// module lock is left taken. Returns what differed, empty when all held.
QString reloginClosesWindows(Desk& desk, const QList<QPointer<QWidget>>& windows);

// Types `text` into the open editor of the grid's current cell and presses Enter; false when
// no editor is open.
bool typeIntoCell(documents::DocumentGrid* grid, const QString& text);

// Presses 增行 and then 保存 on a new document whose header is incomplete. Each must be refused
// by exactly one prompt titled "KVZ商务提示！" with `detail` and `main`, the focus moved to the
// edit whose objectName is `focus`, the document left new and without lines. Returns what
// differed, empty when both were refused so.
QString headerRefusal(documents::DocumentWindow& w, testsupport::DialogScript& script,
                      const QString& detail, const QString& main, const QString& focus);

} // namespace doctest
