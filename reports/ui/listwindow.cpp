/*
 * Shows the query results of a document list and opens a row's document in its own window.
 * openDocument reads the current row's key and passes the descriptor's right code, module name and
 * window class to openDocumentIn. That checks the account set, the right and the module lock, then
 * asks the navigator to open the window class. The window opened is caught from the navigator's
 * windowOpened signal during that call, then given to showDocument. AuditLogWindow finds the
 * document kind from the log entry's caption instead of the descriptor.
 */
#include "reports/ui/listwindow.h"

#include "documents/kinds.h"
#include "reports/auditlog.h"

#include "documents/ui/editwindow.h"
#include "frame/ui/modal.h"
#include "reports/ui/conditiondialog.h"
#include "shell/locks.h"
#include "shell/navigator.h"
#include "shell/promptwindow.h"
#include "store/logincontext.h"
#include "store/sql.h"

namespace reports {

ListWindow::ListWindow(const frame::ReportDescriptor& descriptor, store::LoginContext& ctx,
                       shell::Navigator* navigator, QWidget* parent)
    : frame::ReportWindow(descriptor, ctx, parent), m_navigator(navigator) {}

void ListWindow::query() {
    queryThroughBuilder(*this);
}

void ListWindow::openDocument() {
    const int row = currentRow();
    const QString number = resultModel->keyAt(row);
    // An empty result or a row without a key opens nothing.
    if (resultModel->rowCount() == 0 || number.isEmpty())
        return;
    const frame::ReportDescriptor& d = descriptor();
    openDocumentIn(d.functionCode, d.moduleName, d.documentWindowClass, number);
}

void ListWindow::openDocumentIn(const QString& rightCode, const QString& moduleName,
                                const QString& windowClass, const QString& number) {
    // The account set, the right and the module lock are checked in that order; the first to
    // refuse ends 联查.
    if (!shell::checkEnabled(ctx(), shell::kQuillmarkTitle))
        return;
    if (!shell::checkRight(ctx(), rightCode))
        return;
    // The lock is only read here; the document window takes it when it is shown.
    try {
        const shell::LockProbe probe = shell::probeModuleLock(ctx().db(), moduleName);
        // A probe that could not tell the lock state is refused like a busy module.
        if (!probe.known || probe.busy) {
            shell::tellModuleBusy(shell::kQuillmarkTitle, moduleName, probe);
            return;
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取模块锁定：%1").arg(e.driverText()));
        return;
    }
    if (!m_navigator)
        return;
    QPointer<QWidget> opened;
    // The signal is watched only for the duration of openWindow. opened therefore receives only
    // the window this call opened, and the connection is gone before the local it writes goes out
    // of scope.
    const QMetaObject::Connection watch = connect(m_navigator, &shell::Navigator::windowOpened,
                                                  this, [&opened](QWidget* w) { opened = w; });
    const shell::OpenResult result = m_navigator->openWindow(windowClass);
    disconnect(watch);
    // Opened alone is not enough: no signal, or a window already destroyed (the QPointer clears),
    // leaves nothing to show.
    if (result != shell::OpenResult::Opened || !opened)
        return;
    // Recorded even when showDocument then fails.
    m_opened = opened;
    showDocument(opened, number);
}

AuditLogWindow::AuditLogWindow(store::LoginContext& ctx, shell::Navigator* navigator,
                               QWidget* parent)
    : ListWindow(auditLogDescriptor(), ctx, navigator, parent) {}

void AuditLogWindow::openDocument() {
    const int row = currentRow();
    if (row < 0 || resultModel->rowCount() == 0)
        return;
    const frame::ReportDescriptor& d = descriptor();
    const auto text = [&](const char* field) {
        return resultModel->data(resultModel->index(row, d.columnOf(QString::fromLatin1(field))))
            .toString();
    };
    // The log stores the kind by its caption and the number as text; the first kind whose caption
    // matches supplies its right, lock name and window class.
    const QString kindCaption = text("dxlx");
    const QString number = text("dxid");
    for (const documents::KindDescriptor& k : documents::kinds())
        if (k.caption == kindCaption && !number.isEmpty()) {
            openDocumentIn(k.rightCode, k.lockName, k.windowClass, number);
            return;
        }
    // Also reached for a known kind with an empty number.
    shell::tell(shell::kQuillmarkTitle, QStringLiteral("“%1”不是单据。").arg(kindCaption),
                QStringLiteral("只有单据可以联查!"));
}

bool showDocument(QWidget* window, const QString& number) {
    // Only a document edit window can be positioned; any other window gives false.
    if (auto* document = qobject_cast<documents::EditWindow*>(window)) {
        // A window that could not take its lock closes again without opening its session.
        if (!document->holdsLock())
            return false;
        try {
            // True only when the session found the number; a read failure is shown and gives
            // false.
            return document->editSession().locate(number).ok();
        } catch (const store::DbError& e) {
            frame::ModalRunner::error(window,
                                      QStringLiteral("单据读取失败：%1").arg(e.driverText()));
            return false;
        }
    }
    return false;
}

} // namespace reports
