#pragma once
// Pieces shared by the windows of the document family - stock documents, orders, payment and
// receipt vouchers - so that they look and behave alike: the toolbar, the date shown as year,
// month and day labels, the module lock held from show to close, the question before an open
// edit is dropped, and the error box for an action that failed in the database.
//
// The toolbar: eighteen buttons in five groups, each with its objectName, caption, icon and
// hint, enabled from the session's ButtonStates. A window shows the buttons its kind has
// (the orders and vouchers have no 预定 and no 结算) and connects the clicks itself.
//
//   LL 首条, l 前条, R 后条, RR 末条 | ToolButton16 打印, ToolButton12 预览 |
//   ToolButton1 新增, ToolButton5 修改, ToolButton2 作废, ToolButton14 刷新, ToolButton3 保存,
//   ToolButton4 取消 | ToolButton8 增行, ToolButton10 删行, ToolButton7 预定, jstb 结算 |
//   ToolButton15 定位, ToolButton6 返回
//
// A hint "short|long" gives the tool tip (the caption when short is empty) and the text the
// window's status bar shows while the pointer is over the button.

#include "documents/session.h"
#include "frame/ui/modal.h"
#include "store/sql.h"

#include <QDate>
#include <QFrame>
#include <QTimer>
#include <memory>

class QLabel;
class QStatusBar;
class QToolButton;

namespace frame {
struct BandReport;
}
namespace shell {
class ModuleLock;
}
namespace store {
class LoginContext;
}

namespace documents {

// The toolbar's buttons (the objectNames beside them), as the toolbar and the windows that
// carry it hold them.
struct ToolbarButtons {
    QToolButton* firstButton = nullptr;          // LL
    QToolButton* previousButton = nullptr;       // l
    QToolButton* nextButton = nullptr;           // R
    QToolButton* lastButton = nullptr;           // RR
    QToolButton* printButton = nullptr;          // ToolButton16 打印
    QToolButton* previewButton = nullptr;        // ToolButton12 预览
    QToolButton* newButton = nullptr;            // ToolButton1 新增
    QToolButton* modifyButton = nullptr;         // ToolButton5 修改
    QToolButton* voidButton = nullptr;           // ToolButton2 作废
    QToolButton* refreshButton = nullptr;        // ToolButton14 刷新
    QToolButton* saveButton = nullptr;           // ToolButton3 保存
    QToolButton* cancelButton = nullptr;         // ToolButton4 取消
    QToolButton* addLineButton = nullptr;        // ToolButton8 增行
    QToolButton* deleteLineButton = nullptr;     // ToolButton10 删行
    QToolButton* importOrderButton = nullptr;    // ToolButton7 预定
    QToolButton* importOriginalButton = nullptr; // Button4 选原单 (returns only)
    QToolButton* settleButton = nullptr;         // jstb 结算
    QToolButton* generateButton = nullptr;       // Button4 生成 (stocktakes only)
    QToolButton* postButton = nullptr;           // PostButton 过帐 (stocktakes only)
    QToolButton* locateButton = nullptr;         // ToolButton15 定位
    QToolButton* closeButton = nullptr;          // ToolButton6 返回
};

class DocumentToolbar : public QFrame, public ToolbarButtons {
    Q_OBJECT
public:
    explicit DocumentToolbar(QWidget* parent = nullptr);

    // Enables every button as `b` says.
    void apply(const ButtonStates& b);

private:
    QToolButton* toolButton(const QString& name, const QString& caption, const QString& hint,
                            int icon);
};

// The date as three labels, year / month / day, each followed by its caption "年" "月" "日"
// (objectNames YearLabel, MonthLabel, DayLabel); not editable.
class DateLabels : public QWidget {
    Q_OBJECT
public:
    explicit DateLabels(QWidget* parent = nullptr);
    // Shows `date` as "yyyy", "MM", "dd"; an invalid date shows nothing.
    void setDate(const QDate& date);

    QLabel* yearLabel = nullptr;  // YearLabel
    QLabel* monthLabel = nullptr; // MonthLabel
    QLabel* dayLabel = nullptr;   // DayLabel
};

// The module lock `name` of a window being shown: taken unless `lock` holds it already or the
// name is empty. False - after the prompt "注意：<holder> 正在使用当前模块!" / "请稍后再尝试使
// 用!", or the error box on a database error - when the window must close again.
bool takeLockOnShow(store::LoginContext& ctx, const QString& name,
                    std::unique_ptr<shell::ModuleLock>& lock, QWidget* parent);
// Releases the lock of a window that closes (a database error is only logged: the shell
// releases the user's locks at re-login and exit anyway).
void releaseLock(std::unique_ptr<shell::ModuleLock>& lock);

// Asks whether the open edit of a window that is asked to close may be dropped
// ("注意：当前单据尚未保存!" / "关闭窗口将放弃本单据的修改，确定要关闭吗？").
bool askDropEdit();

// 定位: the input box "请输入单据号！"; the number typed, trimmed (empty when cancelled).
QString askDocumentNumber(QWidget* parent);

// 打印: prints `report` at once and tells in `statusBar` where it went; the error box when
// the printer could not start. Nothing when the user cancelled the printer choice.
void printAtOnce(const frame::BandReport& report, QWidget* parent, QStatusBar* statusBar);

// Runs a window's action, turning a database error, or any other failure, into the error box.
template <typename F> void runGuarded(QWidget* parent, F&& action) {
    try {
        action();
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(parent, QStringLiteral("数据库操作失败：%1").arg(e.driverText()));
    } catch (const std::exception& e) {
        frame::ModalRunner::error(parent,
                                  QStringLiteral("操作失败：%1").arg(QString::fromUtf8(e.what())));
    }
}

// Reads what a window shows when it is first shown (`open`); a failure shows the error box
// "单据读取失败：…" and closes the window again. False on failure.
template <typename F> bool openOnShow(QWidget* window, F&& open) {
    try {
        open();
        return true;
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const store::DbError*>(&e);
        frame::ModalRunner::error(window,
                                  QStringLiteral("单据读取失败：%1")
                                      .arg(db ? db->driverText() : QString::fromUtf8(e.what())));
        QTimer::singleShot(0, window, &QWidget::close);
        return false;
    }
}

// A window of the document family that holds an edit: re-login and exit close it through
// closeAsking(), which asks before an open edit is dropped and answers false when the user
// keeps it (the window then stays open). Windows without an edit just close.
class ClosesAsking {
public:
    virtual ~ClosesAsking() = default;
    virtual bool closeAsking() = 0;
};

} // namespace documents
