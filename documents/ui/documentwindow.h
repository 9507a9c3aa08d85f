#pragma once
// The document window: one class for every stock document kind, configured by the kind's
// descriptor (documents/kinds.h). It shows the document session (documents/session.h) and
// drives it from its controls; every rule - states, buttons, numbering, checks, line entry,
// postings - is the session's. The window adds what only a window can: the controls, the
// prompts and error boxes (through the modal seam), focus, the pickers, printing and the
// module lock.
//
// Layout (controls carry the names the kinds' windows have always had):
//   toolbar        LL 首条, l 前条, R 后条, RR 末条, ToolButton16 打印, ToolButton12 预览,
//                  ToolButton1 新增, ToolButton5 修改, ToolButton2 作废, ToolButton14 刷新,
//                  ToolButton3 保存, ToolButton4 取消, ToolButton8 增行, ToolButton10 删行,
//                  ToolButton7 预定, jstb 结算, ToolButton15 定位, ToolButton6 返回;
//                  the close label at the top right
//   header         DBEdit1 number, the date as year / month / day labels, the company name,
//                  DBEdit2 partner + Button2, DBEdit3 warehouse + Button1, DBEdit5 salesman
//                  + Button3, DBEdit6 status, DBEdit7 maker, DBEdit8 memo
//   strip          现存量 / 未结算 / 预付款
//   lines          headings, DBGrid1, footers
//   status bar     StatusBar1: the toolbar hints
// The frame around them (title band, side strips, status bar) is the document windows' frame,
// frame/ui/documentchrome.h.
//
// The window holds the kind's module lock from show to close. Closing it in the middle of
// an edit cancels the edit first. It is borderless and stays on top; the strips at its
// sides and its title band move it.

#include "documents/kinds.h"
#include "documents/session.h"
#include "documents/ui/documentreport.h"
#include "frame/core/result.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QStatusBar;
class QToolButton;
class QFrame;
class Tdm;

namespace frame {
class DocumentChrome;
class GridStrip;
}
namespace shell {
class ModuleLock;
}
namespace store {
class LoginContext;
}

namespace documents {

class DigitGridDelegate;
class DocumentGrid;

class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    // `lock`: the kind's module lock, already taken by the navigator; when null the window
    // takes it itself when shown (and closes with the busy prompt if another user holds it).
    DocumentWindow(const KindDescriptor& kind, store::LoginContext& ctx, Tdm* dm,
                   std::unique_ptr<shell::ModuleLock> lock, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    DocumentSession& session() { return *m_session; }
    const KindDescriptor& kind() const { return m_kind; }
    bool holdsLock() const { return bool(m_lock); }

    // What the printed document shows (the report's band values).
    virtual PrintedDocument printedDocument() const;
    frame::BandReport report() const;

    // Toolbar.
    QToolButton* LL = nullptr;
    QToolButton* l = nullptr;
    QToolButton* R = nullptr;
    QToolButton* RR = nullptr;
    QToolButton* ToolButton16 = nullptr; // 打印
    QToolButton* ToolButton12 = nullptr; // 预览
    QToolButton* ToolButton1 = nullptr;  // 新增
    QToolButton* ToolButton5 = nullptr;  // 修改
    QToolButton* ToolButton2 = nullptr;  // 作废
    QToolButton* ToolButton14 = nullptr; // 刷新
    QToolButton* ToolButton3 = nullptr;  // 保存
    QToolButton* ToolButton4 = nullptr;  // 取消
    QToolButton* ToolButton8 = nullptr;  // 增行
    QToolButton* ToolButton10 = nullptr; // 删行
    QToolButton* ToolButton7 = nullptr;  // 预定
    QToolButton* jstb = nullptr;         // 结算
    QToolButton* ToolButton15 = nullptr; // 定位
    QToolButton* ToolButton6 = nullptr;  // 返回
    QLabel* CloseLabel = nullptr;        // the close label at the top right

    // Header.
    QLineEdit* DBEdit1 = nullptr;   // number
    QLineEdit* DBEdit2 = nullptr;   // partner name
    QLineEdit* DBEdit3 = nullptr;   // warehouse name
    QLineEdit* DBEdit4 = nullptr;   // date (hidden)
    QLineEdit* DBEdit5 = nullptr;   // salesman name
    QLineEdit* DBEdit6 = nullptr;   // status caption
    QLineEdit* DBEdit7 = nullptr;   // maker
    QLineEdit* DBEdit8 = nullptr;   // memo
    QToolButton* Button1 = nullptr; // warehouse picker
    QToolButton* Button2 = nullptr; // partner picker
    QToolButton* Button3 = nullptr; // salesman picker
    QLabel* YearLabel = nullptr;
    QLabel* MonthLabel = nullptr;
    QLabel* DayLabel = nullptr;
    QLabel* CompanyLabel = nullptr;

    // Information strip.
    QLabel* StockValue = nullptr;     // 现存量
    QLabel* UnsettledValue = nullptr; // 未结算
    QLabel* PrepaidValue = nullptr;   // 预付款

    // Lines.
    DocumentGrid* DBGrid1 = nullptr;
    frame::GridStrip* Headings = nullptr;
    frame::GridStrip* Footers = nullptr;
    QStatusBar* StatusBar1 = nullptr;

    // Handlers, one per control event.
    void LLClick();
    void lClick();
    void RClick();
    void RRClick();
    void ToolButton16Click();      // 打印
    void ToolButton12Click();      // 预览
    void ToolButton1Click();       // 新增
    void ToolButton5Click();       // 修改
    void ToolButton2Click();       // 作废
    void ToolButton14Click();      // 刷新
    void ToolButton3Click();       // 保存
    void ToolButton4Click();       // 取消
    void ToolButton8Click();       // 增行
    void ToolButton10Click();      // 删行
    void ToolButton7Click();       // 预定
    void jstbClick();              // 结算
    void ToolButton15Click();      // 定位
    void ToolButton6Click();       // 返回
    void Button1Click();           // warehouse picker
    void Button2Click();           // partner picker
    void Button3Click();           // salesman picker
    void DBGrid1EditButtonClick(); // product picker
    void DBGrid1Enter();           // the grid took the focus
    void DBGrid1Exit();            // the grid lost the focus

    // The window's edit that a header field names (for the focus after a prompt).
    QWidget* editFor(HeaderField field) const;
    // The current line of the grid (-1: none).
    int currentRow() const;
    // The print window of the last preview (null when closed).
    QWidget* lastPreview() const { return m_preview; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Shows what an action answered: nothing, a prompt (with beep and focus) or an error.
    void showOutcome(const frame::Result& outcome);
    // Runs `action`, turning a database error into the error box.
    template <typename F> void guarded(F action);

private:
    void buildUi();
    QToolButton* toolButton(const QString& name, const QString& caption, const QString& hint,
                            int icon);
    QLineEdit* headerEdit(const QString& name);
    QToolButton* pickerButton(const QString& name);
    void refreshButtons();
    void refreshHeader();
    void refreshInfo();
    void refreshFooters();
    void pickHeader(int which);
    void layoutColumns();
    bool takeLockOnShow();
    void dropUntouchedLine();

    const KindDescriptor& m_kind;
    store::LoginContext& m_ctx;
    QPointer<Tdm> m_dm;
    std::unique_ptr<shell::ModuleLock> m_lock;
    std::unique_ptr<DocumentSession> m_session;
    DigitGridDelegate* m_delegate = nullptr;
    frame::DocumentChrome* m_chrome = nullptr; // title band, side strips, status bar
    QLabel* m_partnerLabel = nullptr;
    QLabel* m_unsettledLabel = nullptr;
    QLabel* m_prepaidLabel = nullptr;
    QPointer<QWidget> m_preview;
    bool m_opened = false;
    bool m_closing = false;
    bool m_enteringGrid = false;
};

} // namespace documents
