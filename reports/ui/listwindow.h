#pragma once
// A document list (单据查询) or a summary or reconciliation report: the report window
// configured by one of the nine list descriptors (reports/lists.h) or the report descriptors
// (reports/summaries.h).
//
// " 查询 " opens the builder the descriptor names over its family: the lists' Tselect_cgrkF
// over list_cgrk, the reports' TFcghzb_rp_sel over the report's family. The reports have
// no 联查.
// 联查 opens the document of the current row in its document window: it is refused on an
// account set that is not enabled, without the list's right, and while the kind's module is
// in use (also by a window of the same user: the open window holds the lock), each with its
// prompt. The window is opened through the navigator by its class, as the desktop opens it
// (a window this version does not have is told as such), and then shows the chosen document:
// the window of the document family (stock documents, orders, vouchers) moves its session to
// the number. The window takes the module lock itself when shown.

#include "frame/ui/reportwindow.h"

#include <QPointer>

namespace shell {
class Navigator;
}

namespace reports {

class ListWindow : public frame::ReportWindow {
    Q_OBJECT
public:
    ListWindow(const frame::ReportDescriptor& descriptor, store::LoginContext& ctx,
               shell::Navigator* navigator, QWidget* parent = nullptr);

    void query() override;
    void openDocument() override;

    // The document window the last 联查 opened (null when closed or none).
    QWidget* lastOpened() const { return m_opened; }

protected:
    // 联查 of the document `number` of the kind whose right, module lock and window are
    // given, with the checks and prompts described above.
    void openDocumentIn(const QString& rightCode, const QString& moduleName,
                        const QString& windowClass, const QString& number);

private:
    QPointer<shell::Navigator> m_navigator;
    QPointer<QWidget> m_opened;
};

// 操作日志 (reports/auditlog.h): 联查 opens the document of the current entry in the window of
// its kind (the entry's object kind is the kind's caption); an entry of anything else
// (a master record, the account set) opens nothing.
class AuditLogWindow : public ListWindow {
    Q_OBJECT
public:
    AuditLogWindow(store::LoginContext& ctx, shell::Navigator* navigator,
                   QWidget* parent = nullptr);
    void openDocument() override;
};

// Shows the document `number` in `window`, a window just opened by 联查. False when the
// window cannot be positioned.
bool showDocument(QWidget* window, const QString& number);

} // namespace reports
