#pragma once
// A document list (单据查询): the report window configured by one of the nine list
// descriptors (reports/lists.h).
//
// " 查询 " opens the lists' condition builder Tselect_cgrkF over the family list_cgrk.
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

private:
    QPointer<shell::Navigator> m_navigator;
    QPointer<QWidget> m_opened;
};

// Shows the document `number` in `window`, a window just opened by 联查. False when the
// window cannot be positioned.
bool showDocument(QWidget* window, const QString& number);

} // namespace reports
