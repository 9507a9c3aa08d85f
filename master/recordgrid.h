#pragma once
// The parts the category-tree browsers and the warehouse window share: the tool bar and the
// layout under it, the grid "dblist" over a paged model of the kind's records, finding and
// deleting the record of the current row, and the error box for a failed read or write.

#include <QStyle>
#include <exception>
#include <functional>

class QSqlDatabase;
class QString;
class QTableView;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace frame {
class DataGrid;
class PagedQueryModel;
} // namespace frame

namespace master {
struct MasterKind;

// The tool bar "ToolBar1" of a master window.
QToolBar* newToolBar(QWidget* window);
// A tool button of that bar: the text beside its icon, flat until pointed at.
QToolButton* toolButton(const QString& name, const QString& text, QStyle::StandardPixmap icon,
                        QWidget* parent);
// Gives the buttons of a record window's tool bar `bar` the keys every window shares
// (frame/ui/toolbuttons.h), by their captions: 新增 Ctrl+N, 修改 F2, 删除 Ctrl+D, 保存 Ctrl+S,
// 刷新 F5, 关闭 Esc. Esc closes only while `editing` (when given) answers false.
void bindRecordKeys(QWidget* window, QToolBar* bar, std::function<bool()> editing = {});
// Lays out `window` with `bar` across the top; returns the body below it, with margins of 8,
// for the window to fill.
QVBoxLayout* layOutUnderToolBar(QWidget* window, QToolBar* bar);

// The standard error box over `owner`: "`what`：" and the driver's text.
void showDatabaseError(QWidget* owner, const QString& what, const std::exception& e);

// The grid "dblist" showing `model`, which is set to the kind's records ("a", joined to their
// categories "b" when the kind has them) in code order: read-only, total rows in red, no title
// sorting (the rows stay in code order, which finding a record by its code relies on). A page that
// cannot be read while the grid scrolls is reported as "`readError`：<driver text>" over `owner`.
frame::DataGrid* recordGrid(const MasterKind& kind, frame::PagedQueryModel* model, QWidget* owner,
                            const QString& readError, QWidget* parent);
// The code of the grid's current row; empty when there is none.
QString currentRecordCode(const QTableView* grid, const frame::PagedQueryModel* model);
// Makes the row of `code` current and scrolls to it; false when it is not listed. A failed
// read is reported as `readError` over `owner`.
bool selectRecordRow(QWidget* owner, QTableView* grid, frame::PagedQueryModel* model,
                     const QString& code, const QString& readError);

// 删除 on the current record of the grid: a record in use (or no record) is refused with the
// kind's refusal, the user is asked, and the record is deleted in one transaction. True when
// it was deleted; `next` is then the code of the row to show instead (the one below, else the
// one above). `noun` names the records in the error messages ("记录", "仓库").
bool deleteCurrentRecord(QWidget* owner, const QSqlDatabase& db, const MasterKind& kind,
                         QTableView* grid, frame::PagedQueryModel* model, const QString& noun,
                         QString* next);

} // namespace master
