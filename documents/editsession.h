#pragma once
// EditSession: the one editing engine under the windows of the document family - stock
// documents and orders (DocumentSession, session.h) and payment and receipt vouchers
// (funds::VoucherSession). It owns what every record kind does alike:
//  - the header cursor (首条, 前条, 后条, 末条, 定位, 刷新) over the kind's header table,
//  - the window states and the state table of the buttons,
//  - entering the grid, 增行 and 删行 behind the header check,
//  - 保存's checks of the lines and 取消,
//  - the numbered save: one transaction that writes a record under a free number
//    (saveNumbered below).
// A family gives it what differs through the protected hooks (reading a record into
// memory, the header check, its line model, its extra buttons) and, for the save, a
// RecordAdapter. One window frame (documents/ui/editwindow.h) drives any session.
//
// Every action answers a frame::Result that the window shows (prompt window, error box, or
// nothing); none shows anything itself. Actions throw store::DbError only where they read
// (open, navigation); the window turns that into the error box.

#include "documents/kinds.h"
#include "frame/core/result.h"

#include "store/auditlog.h"
#include "store/logincontext.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QSqlDatabase>

namespace store {
class DbError;
}

namespace documents {

enum class SessionState { Browse, New, Modify, Line };

// Enabling of the toolbar and of the header edits (RefreshButtons and the state table).
struct ButtonStates {
    bool first = false, previous = false, next = false, last = false; // 首条 前条 后条 末条
    bool print = false, preview = false;                              // 打印 预览
    bool newDocument = false;                                         // 新增
    bool modify = false;                                              // 修改
    bool voidDocument = false;                                        // 作废
    bool refresh = false;                                             // 刷新
    bool save = false, cancel = false;                                // 保存 取消
    bool addLine = false, deleteLine = false;                         // 增行 删行
    bool importOrder = false;                                         // 预定
    bool importOriginal = false;                                      // 选原单 (returns)
    bool settle = false;                                              // 结算
    bool locate = false;                                              // 定位
    bool generate = false;       // 生成 (stocktakes): fill the lines with the book quantities
    bool post = false;           // 过帐 (stocktakes)
    bool headerWritable = false; // partner, warehouse, salesman, memo, status edits
    bool gridEditable = false;   // the grid may insert, change, delete, append
    bool pickersShown = false;   // the small picker buttons show while their edit has focus
};

// What a save delivers besides its result.
struct SavedAs {
    QString number;          // the number the record was saved under
    bool renumbered = false; // the proposed number had been taken by another workstation
};

// What one family of records gives the numbered save: the steps that read and write its
// own tables. The engine calls them inside one transaction, in this order:
//   beginAttempt → guard → (stored: checkStored → replaceStored | new: insertNew(number))
//   → postEffects
// and begins again (with the next free number) when the insert clashed with a number another
// workstation committed meanwhile. Steps throw store::DbError on a database error.
class RecordAdapter {
public:
    virtual ~RecordAdapter() = default;
    // The kind's tables and number form.
    virtual const KindDescriptor& rows() const = 0;
    // A new try: per-try state is dropped (nothing of an earlier try was committed).
    virtual void beginAttempt() {}
    // What refuses the save whatever the record is (after the closed-period guard). Done to
    // go on.
    virtual frame::Result guard(const QSqlDatabase&) { return frame::Result::done(); }
    // A stored record (修改 then 保存): reads what is stored now and answers Done when the
    // edit may still replace it - the record is still open and is what 修改 read -, else
    // the refusal (stale, or a record that may not change).
    virtual frame::Result checkStored(const QSqlDatabase& db) = 0;
    // Takes the stored record's effects out and writes the edited record over it.
    virtual void replaceStored(const QSqlDatabase& db) = 0;
    // Writes the new record's header and lines under `number`.
    virtual void insertNew(const QSqlDatabase& db, const QString& number) = 0;
    // Posts the effects of the record as written; a refusal rolls the whole save back.
    virtual frame::Result postEffects(const QSqlDatabase& db) = 0;
};

// The numbered save, as ONE store::UnitOfWork (`proposed` is taken as a copy: the adapter
// writes the number it is given into its record): the closed-period guard
// (period::checkLoginPeriod), adapter.guard, then for a stored record the stale check and
// the replacement, for a new one the number - `proposed` while it is free, else the kind's
// next free one (numbering.h) - and the insert; then the effects, and the commit. A unique
// violation of a new record's insert (another workstation took the number between the check
// and the insert) is tried again with the next free number, a few times. Failed with
// kNumbersExhausted when the counter space is used up, with the kind's saveError (or the
// database's text for kinds without one) on a database error. On success the number saved
// under and whether it differs from `proposed`.
frame::Valued<SavedAs> saveNumbered(const store::LoginContext& ctx, RecordAdapter& adapter,
                                    bool stored, QString proposed);

// Where the audit log reads a record of `rows` to compare it before and after a change.
store::RecordSpec auditSpec(const KindDescriptor& rows);
// Writes the log's entry of `action` on the record `number` of `rows` (no changed fields)
// inside the caller's transaction. Throws store::DbError.
void auditRecord(const store::LoginContext& ctx, const KindDescriptor& rows, const QString& action,
                 const QString& number, const QString& note = QString());

// The failure a database error gives an action of `kind`: `message`, or the error's own text
// for kinds that show it as it is (an empty message).
frame::Result databaseFailure(const QString& message, const store::DbError& e);

// The line grid's model of a family, as the engine drives it: the lines of the record in
// memory, changed only while editable.
class EditLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Whether lines may change (new, modify and line states). When false setData, appendLine
    // and removeLine do nothing.
    virtual void setEditable(bool editable) = 0;
    // Appends an empty line; its row, -1 when not editable.
    virtual int appendLine() = 0;
    // Deletes the line at `row`; false when not editable or no such row.
    virtual bool removeLine(int row) = 0;
    // 保存's checks on the lines, in order: blank lines are dropped from the last to the
    // first; then the first line that is not complete answers a prompt with its column and
    // row (empty when every line passes).
    virtual void purgeBlankLines() = 0;
    virtual frame::Prompt checkLines() const = 0;
};

class EditSession : public QObject {
    Q_OBJECT
public:
    // `rows` is the kind whose header table the cursor walks and whose numbers the save
    // hands out; `ctx` must stay open for the session's life.
    EditSession(const KindDescriptor& rows, const store::LoginContext& ctx,
                QObject* parent = nullptr);

    // Opens the header cursor at the last record (on show). Throws store::DbError.
    void open();

    SessionState state() const { return m_state; }
    // RefreshButtons and the state table: what every kind shares, completed by the family
    // (completeButtons).
    ButtonStates buttons() const;
    // The number of the record shown (empty when there is none).
    virtual QString number() const = 0;
    // The line grid's model.
    EditLineModel* lineModel() { return m_lines; }

    // Header cursor, browse state only (Nothing otherwise): moves and answers Done; at an
    // end it stays and answers Nothing.
    frame::Result first();
    frame::Result previous();
    frame::Result next();
    frame::Result last();
    // 定位: moves to the kind's record with exactly this number; an empty number, or one that
    // does not exist (or belongs to another kind), leaves the cursor where it is and answers
    // Nothing without a message.
    frame::Result locate(const QString& number);
    // 刷新: re-reads the current record (lines and header); a record deleted meanwhile
    // shows the last one.
    frame::Result refresh();
    bool atBeginning() const;
    bool atEnd() const;

    virtual frame::Result create() = 0; // 新增
    virtual frame::Result modify() = 0; // 修改
    // Whether 修改 and 作废 may change the record at all (asked before the void's
    // confirmation); Done unless a kind says otherwise.
    virtual frame::Result checkChangeable() const { return frame::Result::done(); }
    virtual frame::Prompt voidQuestion() const;
    virtual frame::Result voidRecord() = 0; // 作废, after the confirmation

    // 保存: the header check, the missing-lines prompt, the blank-line purge, the line
    // checks, then the family's transaction (writeRecord). Done: state Browse, the saved
    // record shown. Refused or Failed: the state and the edit stay.
    frame::Result save();
    // The last successful save used another number than the one proposed at 新增.
    bool lastSaveRenumbered() const { return m_renumbered; }
    // 取消: drops the edit; after 修改 the stored record is shown again (nothing to write
    // back). State Browse.
    frame::Result cancel();

    // The header check: the first failure as a prompt, empty when the header passes.
    virtual frame::Prompt checkHeader() const = 0;
    // Entering the grid: in New or Modify with an accepted header, state Line. Refused with
    // the header check's prompt; Nothing in Browse.
    frame::Result enterLines();
    // 增行: appends an empty line (after the header check); the state stays. The new row in
    // *row.
    frame::Result addLine(int* row = nullptr);
    // 删行: deletes the line at `row` (after the header check).
    frame::Result deleteLine(int row);

signals:
    // The state changed; buttons() may differ.
    void stateChanged();

protected:
    // Reads the record `number` of the kind into memory (none for an empty or unknown
    // number) and tells the window.
    virtual void showRecord(const QString& number) = 0;
    virtual bool hasRecord() const = 0;
    // Called by open() before the cursor is placed.
    virtual void opening() {}
    // The family's part of the buttons, on top of what buttons() set.
    virtual void completeButtons(ButtonStates&) const {}
    // The state changed; the line model already follows it.
    virtual void stateEntered(SessionState) {}
    // The prompt when a record has no lines to save.
    virtual frame::Prompt noLinesPrompt() const = 0;
    // The family's save transaction (usually through saveNumbered).
    virtual frame::Valued<SavedAs> writeRecord() = 0;

    // The family's line model, set once by its constructor.
    void attachLines(EditLineModel* lines) { m_lines = lines; }
    const KindDescriptor& rows() const { return m_rows; }
    const store::LoginContext& context() const { return m_ctx; }
    void setState(SessionState state);
    // Shows the cursor's record again, or the last one when it is gone meanwhile.
    void showCursor();
    // The record being edited is new: the cursor moves to the last record, as numbering
    // does, and the renumbered flag is reset.
    void beginNew();
    // Shows `number` (a record of the kind) in the browse state and answers Done; Nothing
    // outside browse or for an empty number.
    frame::Result moveTo(const QString& number);
    // Whether the lines may change: Nothing while browsing, the header check's refusal, or
    // Done.
    frame::Result linesAllowed() const;
    // The cursor's record while not browsing.
    QString m_browseNumber;

private:
    const KindDescriptor& m_rows;
    const store::LoginContext& m_ctx;
    EditLineModel* m_lines = nullptr;
    SessionState m_state = SessionState::Browse;
    bool m_renumbered = false;
};

} // namespace documents
