#pragma once
// EditWindow: the frame and the behaviour every window of the document family shares - the
// stock documents and orders (DocumentWindow) and the payment and receipt vouchers
// (funds::VoucherWindow). It drives an EditSession (documents/editsession.h) and owns:
//
//   - the frame (frame::DocumentChrome: title band, side strips, status bar StatusBar1) and
//     the toolbar (DocumentToolbar: LL l R RR, ToolButton16 打印, ToolButton12 预览,
//     ToolButton1 新增, ToolButton5 修改, ToolButton2 作废, ToolButton14 刷新, ToolButton3
//     保存, ToolButton4 取消, ToolButton8 增行, ToolButton10 删行, ToolButton7 预定, jstb 结算,
//     ToolButton15 定位, ToolButton6 返回), with one handler per button, and the keys the
//     windows share (frame/ui/toolbuttons.h; Esc = 返回 only while nothing is edited);
//   - the body's common parts: the title, the date labels, the company's name CompanyLabel,
//     the information strip, the line grid DBGrid1 with its heading and footer strips;
//   - the header edits that open a picker (Enter, F4, Alt+Down, a double-click, or the small
//     button that shows while the edit has the focus in the states that allow it);
//   - the line that the keyboard appended and nothing was typed into: it goes when the grid
//     is left and before 保存;
//   - the module lock from show to close, the cancel of an open edit when the window closes,
//     and closeAsking() for re-login and exit.
//
// A subclass builds its header into body(), makes the grid with createLinesGrid(), lays the
// body out with finishFrame(), and supplies what differs: the printed record (report()), how
// the shown record is displayed (refreshShown(), applyButtons()), the edit a prompt points
// at (editFor()), and which appended line is still untouched (lineUntouched()).

#include "documents/editsession.h"
#include "documents/ui/documentparts.h"
#include "frame/ui/bandreport.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QStatusBar;
class QToolButton;
class Tdm;

namespace frame {
class DocumentChrome;
class GridStrip;
} // namespace frame
namespace shell {
class ModuleLock;
}
namespace store {
class LoginContext;
}

namespace documents {

class DigitGridDelegate;
class DocumentGrid;

class EditWindow : public QWidget, public ClosesAsking, public ToolbarButtons {
    Q_OBJECT
public:
    ~EditWindow() override;

    EditSession& editSession() { return *m_edit; }
    const EditSession& editSession() const { return *m_edit; }
    bool holdsLock() const { return bool(m_lock); }

    // Closes the window as 返回 does (an open edit is cancelled), but first asks whether the
    // edit may be dropped; false when the user keeps it (the window stays open).
    bool closeAsking() override;

    // The printed record.
    virtual frame::BandReport report() const = 0;

    // The toolbar: its buttons are the ToolbarButtons of this window.
    QLabel* closeLabel = nullptr; // CloseLabel the close label at the top right

    // Header parts every kind has.
    QLineEdit* numberEdit = nullptr; // DBEdit1 number
    QLineEdit* statusEdit = nullptr; // DBEdit6 status caption (the focus after 新增 and 保存)
    QLabel* companyLabel = nullptr;  // CompanyLabel
    QLabel* yearLabel = nullptr;     // YearLabel
    QLabel* monthLabel = nullptr;    // MonthLabel
    QLabel* dayLabel = nullptr;      // DayLabel

    // Lines.
    DocumentGrid* linesGrid = nullptr;        // DBGrid1
    frame::GridStrip* headingStrip = nullptr; // Headings
    frame::GridStrip* footerStrip = nullptr;  // Footers
    QStatusBar* statusBar = nullptr;          // StatusBar1

    // What the controls do, one function per control event.
    void showFirst();
    void showPrevious();
    void showNext();
    void showLast();
    void printDocument();       // 打印
    void previewDocument();     // 预览
    void newDocument();         // 新增
    void modifyDocument();      // 修改
    void voidDocument();        // 作废
    void refreshDocument();     // 刷新
    void saveDocument();        // 保存
    void cancelEdit();          // 取消
    void addLine();             // 增行
    void deleteLine();          // 删行
    void locateDocument();      // 定位
    virtual void closeWindow(); // 返回
    void gridEntered();         // the grid took the focus
    void gridLeft();            // the grid lost the focus

    // The current line of the grid (-1: none).
    int currentRow() const;
    // The print window of the last preview (null when closed).
    QWidget* lastPreview() const { return m_preview; }

protected:
    // `lockName`: the kind's module lock (empty: none); `lock` the lock the navigator took
    // already, else the window takes it when shown (and closes with the busy prompt if
    // another user holds it).
    EditWindow(std::unique_ptr<EditSession> session, store::LoginContext& ctx, Tdm* dm,
               std::unique_ptr<shell::ModuleLock> lock, const QString& lockName, QWidget* parent);

    store::LoginContext& loginContext() const { return m_ctx; }
    // The body, parent of the subclass's header controls.
    QWidget* body() const { return m_body; }
    DocumentToolbar* toolbar() const { return m_toolbar; }

    // Construction helpers.
    QLineEdit* headerEdit(const QString& name);
    QToolButton* pickerButton(const QString& name);
    // An edit that opens a picker: `pick` runs on its small button, a double-click, Enter,
    // F4 and Alt+Down.
    void addPickerEdit(QLineEdit* edit, QToolButton* button, std::function<void()> pick);
    // Whether the small picker buttons ever show (some kinds never show them).
    void setPickerButtonsShown(bool shown) { m_pickerButtonsShown = shown; }
    // An edit and its picker button side by side; the button keeps its room while hidden.
    static QHBoxLayout* withButton(QLineEdit* edit, QToolButton* button);
    // The information strip: caption and value pairs in a row (the row in *row).
    QFrame* infoStrip(const QVector<QPair<QLabel*, QLabel*>>& pairs, QHBoxLayout** row = nullptr);
    // The line grid over the session's line model with `delegate`; Enter and Tab visit
    // `inputColumns`, the first of which takes a new line's cursor.
    DocumentGrid* createLinesGrid(DigitGridDelegate* delegate, const QVector<int>& inputColumns);
    // Lays the body out (title, date, `header`, `info`, headings, grid, footers) inside the
    // frame with `caption`, and sizes the window.
    void finishFrame(const QString& caption, const QString& title, QLayout* header, QWidget* info);
    // Shows the record's date in the date labels.
    void showDate(const QDate& date) { m_date->setDate(date); }
    // Shows `text` in a header edit, from its beginning when it is longer than the box.
    static void showText(QLineEdit* edit, const QString& text);
    // Marks an edit writable or read-only for the theme.
    static void setWritableLook(QWidget* edit, bool writable);

    // What differs between the kinds.
    virtual void refreshShown() = 0; // header, footers and strip after the record changed
    virtual void applyButtons(const ButtonStates& b) = 0; // header edits, kind's controls
    virtual QWidget* editFor(HeaderField field) const = 0;
    virtual bool lineUntouched(int row) const = 0; // still as the keyboard appended it
    virtual void layoutColumns() = 0;              // column widths for the grid's width
    virtual void currentLineChanged() {}           // another line became current
    virtual void opened() {}                       // the session opened on show

    void refreshButtons();
    // Shows what an action answered: nothing, a prompt (with beep and focus) or an error.
    void showOutcome(const frame::Result& outcome);
    // Runs `action`, turning a database error into the error box.
    template <typename F> void guarded(F action) { runGuarded(this, std::move(action)); }

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct PickerEdit {
        QLineEdit* edit;
        QToolButton* button;
        std::function<void()> pick;
    };
    const PickerEdit* pickerEditOf(const QObject* watched) const;
    void dropUntouchedLine();
    void dropIfUntouched();

    std::unique_ptr<EditSession> m_edit;
    store::LoginContext& m_ctx;
    QPointer<Tdm> m_dm;
    std::unique_ptr<shell::ModuleLock> m_lock;
    const QString m_lockName;
    DocumentToolbar* m_toolbar = nullptr;
    DateLabels* m_date = nullptr;
    QWidget* m_body = nullptr;
    frame::DocumentChrome* m_chrome = nullptr;
    QVector<PickerEdit> m_pickerEdits;
    bool m_pickerButtonsShown = true;
    QPointer<QWidget> m_preview;
    bool m_opened = false;
    bool m_closing = false;
    bool m_enteringGrid = false;
};

} // namespace documents
