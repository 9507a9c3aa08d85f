#pragma once
// DocumentSession: everything the document window does that is not a widget - the header
// cursor (navigation, 定位, 刷新), the window states, the buttons' enabling (RefreshButtons),
// numbering at 新增, the new-header defaults, header edits, CheckHeader, the line model,
// the actions 保存, 取消, 修改, 作废, 结算 and 预定, and the information strip.
//
// The window holds one session per open window, created with the kind descriptor and the
// login context, calls open() when it is shown, and drives it from its handlers. It shows
// what the session answers: a frame::Result (prompt window, error box, or nothing), the
// document() for its edits, lines() as the grid's model, buttons() for the toolbar,
// info() for the information strip. The session shows nothing itself.
//
// Typical window code:
//   session.open();                          // on show, after the module lock is taken
//   connect(&session, &DocumentSession::documentChanged, ...);   // refill the header edits
//   connect(&session, &DocumentSession::stateChanged, ...);      // apply buttons()
//   // 新增: show(session.newDocument())
//   // 保存: show(session.save())
//   // 作废: if (ask(session.voidQuestion())) show(session.voidDocument())
//   // 结算: frame::Result q = session.settleQuestion(); if (q.ok() && ask(q.prompt))
//   show(session.settle())
//   //       else show(q)
//   // 预定: chooser over session.openOrdersQuery(); on OK show(session.importOrder(code))
//   // entering the grid, 增行, 删行: show(session.enterLines()), addLine(), deleteLine(row)
//   // close: if (session.buttons().cancel) session.cancel();
//
// Nothing is written between 修改 and 保存: the undo of 修改 happens inside the save
// transaction (posting.h), and 取消 just reads the stored document again. While a stored
// document is modified the line checks and the information strip see stock and the
// partner's unsettled amount as if the old document were taken out.

#include "documents/document.h"
#include "documents/editsession.h"
#include "documents/kinds.h"
#include "documents/linemodel.h"
#include "documents/posting.h"
#include "frame/core/result.h"

#include "store/logincontext.h"

#include <QObject>

namespace documents {

// The information strip.
struct InfoStrip {
    double stock = 0;        // "现存量：" of the current line (its warehouse and product)
    double sourceStock = 0;  // a transfer's "出库仓库现存量："
    bool hasPartner = false; // the kind has a partner and the header names a known one
    double unsettled = 0;    // "未结算：" VJSJE
    double prepaid = 0;      // "预付款：" ZSKJE
};

class DocumentSession : public EditSession {
    Q_OBJECT
public:
    // `ctx` must stay open for the session's life; its state gives the user, the period,
    // the login date and the enabled flag.
    DocumentSession(const KindDescriptor& kind, const store::LoginContext& ctx,
                    QObject* parent = nullptr);
    ~DocumentSession() override;

    const KindDescriptor& kind() const { return m_kind; }
    SessionState state() const override { return m_state; }
    QString number() const override { return m_doc.header.rkdid; }
    QAbstractItemModel* lineModel() override;

    // The document shown: the current one of the header cursor, or the one being edited.
    // Empty (isEmpty()) when the kind has no document.
    const Document& document() const { return m_doc; }
    // The line grid's model over document().lines.
    LineModel* lines() { return m_lines; }

    // Opens the header cursor at the last document of the kind (what the window does on
    // show). Throws store::DbError.
    void open() override;

    // Header cursor, browse state only (Nothing otherwise). first/last/previous/next move
    // and return Done; at an end they stay.
    frame::Result first() override;
    frame::Result previous() override;
    frame::Result next() override;
    frame::Result last() override;
    // 定位: moves to the kind's document with exactly this number; an empty number, or one
    // that does not exist (or belongs to another kind), leaves the cursor where it is and
    // answers Nothing without a message.
    frame::Result locate(const QString& number) override;
    // 刷新: re-reads the current document (lines and header) from the account set.
    frame::Result refresh() override;
    bool atBeginning() const;
    bool atEnd() const;

    // 新增: the next number is proposed and a new header made (date = login date, LX, ZT 0,
    // SFJS 0, SFJz 0, KJQJ = current period, QTRKcode); state New. Refused while the kind's
    // counter space is used up.
    frame::Result newDocument();
    frame::Result create() override { return newDocument(); }

    // Header edits, New state only (false otherwise). Names are looked up; a changed
    // warehouse is written into the lines (kinds that copy it).
    bool setPartner(const QString& gysid);
    bool setWarehouse(const QString& ckid);
    bool setSourceWarehouse(const QString& cckid); // transfers
    bool setSalesman(const QString& ywyid);
    // Refused (false, nothing changed) outside the new state and for a memo longer than the
    // header table's MEMO column.
    bool setMemo(const QString& memo);
    // The characters the memo column holds (0: no limit known).
    int memoWidth() const;

    // CheckHeader: the kind's checks in order; the first failure as a prompt (title
    // "KVZ商务提示！", detail, main, focus), an empty prompt when the header passes.
    frame::Prompt checkHeader() const;

    // Entering the grid: in New or Modify with an accepted header, state Line. Refused with
    // CheckHeader's prompt; Nothing in Browse.
    frame::Result enterLines() override;
    // 增行: appends an empty line (after CheckHeader); does not change the state. The new
    // row is in *row.
    frame::Result addLine(int* row = nullptr) override;
    // 删行: deletes the line at `row` (after CheckHeader).
    frame::Result deleteLine(int row) override;

    // 保存: CheckHeader, "缺少商品明细", blank-line purge, the line checks, then the
    // transaction (posting.h). Done: state Browse, the saved document shown. Refused or
    // Failed: the state and the edited document stay.
    frame::Result save() override;
    // The number the last successful save used differs from the one proposed at 新增
    // (another workstation took it).
    bool lastSaveRenumbered() const override { return m_renumbered; }

    // 取消: drops the edit; after 修改 the stored document is shown again (nothing to write
    // back). State Browse.
    frame::Result cancel() override;

    // Whether 修改 and 作废 may change the current document: Refused with the prompt
    // "警告！" / "注意：转库生成的单据不能修改!" for a document a transfer wrote (other inbound
    // QTRKcode 12, other outbound 14), with carriedDocumentPrompt() for a document carried
    // from last year; Done otherwise. The window asks it before the void confirmation;
    // modify() and voidDocument() check it too.
    frame::Result checkChangeable() const override;

    // 修改 (ZT = 0, SFJz = 0, browse): state Modify on the current document, after checking
    // that the stored document is still open. Writes nothing.
    frame::Result modify() override;

    // 作废: the confirmation prompt to show first ("警告！" / "注意：作废后该单据再不能修改!"
    // / "真的要作废该单据吗？ 请确认!"); then voidDocument() after OK.
    frame::Prompt voidQuestion() const override;
    frame::Result voidDocument();
    frame::Result voidRecord() override { return voidDocument(); }

    // 结算: settleQuestion() answers Refused (short prepaid) or Done with the confirmation
    // prompt to ask; settle() after OK.
    frame::Result settleQuestion() const;
    frame::Result settle();

    // 预定 (New, Modify, Line): the chooser's query text, and the import of the chosen open
    // order: partner, salesman and warehouse from the order, its lines appended (quantity
    // checks apply; the import stops at a refused line, keeping the lines before it), the
    // totals recomputed. The order is remembered with the document and marked taken over
    // (ZT = 3) only when the document is saved. Nothing for an empty number.
    QString openOrdersQuery() const;
    frame::Result importOrder(const QString& orderNumber);

    // The document shown was carried from last year by the year-end rollover (posting.h):
    // a header without lines that may be settled and nothing else - 修改 and 作废 stay off.
    bool isCarried() const;

    // RefreshButtons and the state table.
    ButtonStates buttons() const override;

    // The information strip for the line at `row` (-1: no current line), read afresh at each
    // call; the window asks again when a commit wrote stock or partner balances
    // (frame::ChangeNotifier).
    InfoStrip info(int row) const;

signals:
    // The document shown changed (moved, reloaded, header edited, totals changed).
    void documentChanged();

private:
    void show(const QString& number);
    void setState(SessionState state);
    frame::Prompt headerPrompt(const HeaderCheck& check) const;

    const KindDescriptor& m_kind;
    const store::LoginContext& m_ctx;
    Document m_doc;
    LineModel* m_lines = nullptr;
    SessionState m_state = SessionState::Browse;
    QString m_browseNumber; // the header cursor's document while not browsing
    QDate m_firstStart;     // first day of the account set's first period (read at open)
    double m_oldTotal = 0;  // total of the stored document being modified
    QString m_oldPartner;
    bool m_renumbered = false;
};

} // namespace documents
