#include "reports/ui/listwindow.h"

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
    if (resultModel->rowCount() == 0 || number.isEmpty())
        return;
    const frame::ReportDescriptor& d = descriptor();
    if (!shell::checkEnabled(ctx(), shell::kQuillmarkTitle))
        return;
    if (!shell::checkRight(ctx(), d.functionCode))
        return;
    // The lock is only read here; the document window takes it when it is shown.
    try {
        const shell::LockProbe probe = shell::probeModuleLock(ctx().db(), d.moduleName);
        if (!probe.known || probe.busy) {
            shell::tellModuleBusy(shell::kQuillmarkTitle, d.moduleName, probe);
            return;
        }
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("无法读取模块锁定：%1").arg(e.driverText()));
        return;
    }
    if (!m_navigator)
        return;
    QPointer<QWidget> opened;
    const QMetaObject::Connection watch = connect(m_navigator, &shell::Navigator::windowOpened,
                                                  this, [&opened](QWidget* w) { opened = w; });
    const shell::OpenResult result = m_navigator->openWindow(d.documentWindowClass);
    disconnect(watch);
    if (result != shell::OpenResult::Opened || !opened)
        return;
    m_opened = opened;
    showDocument(opened, number);
}

bool showDocument(QWidget* window, const QString& number) {
    if (auto* document = qobject_cast<documents::EditWindow*>(window)) {
        // A window that could not take its lock closes again without opening its session.
        if (!document->holdsLock())
            return false;
        try {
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
