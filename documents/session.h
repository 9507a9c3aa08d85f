#pragma once
// DocumentSession: the documents' side of the editing engine (editsession.h), for the stock
// documents and the orders. The engine holds the header cursor, the states, the shared
// button table, the lines' actions, 保存 and 取消; this session adds what only documents
// have: 新增's header defaults, the header edits, CheckHeader, 修改 and 作废 with their
// guards (transfers' documents, documents carried from last year, opening stock), 结算,
// 预定 and the information strip. Its save is saveDocument (posting.h).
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
#include "documents/stocktake.h"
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
    // "上次进价：" / "上次售价：" the last price of the current line's product with the
    // header's partner (documents::lastPrice); none without a partner, a product or such a
    // document.
    std::optional<LastPrice> lastPrice;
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
    QString number() const override { return m_doc.header.rkdid; }

    // The document shown: the current one of the header cursor, or the one being edited.
    // Empty (isEmpty()) when the kind has no document.
    const Document& document() const { return m_doc; }
    // The line grid's model over document().lines.
    LineModel* lines() { return m_lines; }

    // The header cursor (首条 … 定位, 刷新), entering the grid, 增行, 删行, 保存 and 取消
    // are the engine's (editsession.h).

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
    frame::Prompt checkHeader() const override;

    // Whether 修改 and 作废 may change the current document: Refused with the prompt
    // "警告！" / "注意：转库生成的单据不能修改!" for a document a transfer wrote (other inbound
    // QTRKcode 12, other outbound 14), with carriedDocumentPrompt() for a document carried
    // from last year; Done otherwise. The window asks it before the void confirmation;
    // modify() and voidDocument() check it too.
    frame::Result checkChangeable() const override;

    // 修改 (ZT = 0, SFJz = 0, browse): state Modify on the current document, after checking
    // that the stored document is still open. Writes nothing.
    frame::Result modify() override;

    // 作废: voidQuestion() is the confirmation prompt to show first ("警告！" /
    // "注意：作废后该单据再不能修改!" / "真的要作废该单据吗？ 请确认!"); then voidDocument()
    // after OK.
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

    // Stocktakes (documents/stocktake.h).
    // 生成 (New, Modify, Line, after the header check): the lines become the products of the
    // header's warehouse - of category `splid` and its subcategories when not empty - with
    // their book quantities; the category is kept in the header. Refused with the header
    // check's prompt; Nothing outside a stocktake's edit.
    frame::Result generateLines(const QString& splid = {});
    // 过帐 (browse, a saved stocktake not yet posted): postStocktake; the stocktake is shown
    // again. Refused with the movements when stock moved since 生成.
    frame::Valued<StocktakePosting> post();
    // 刷新帐面数量 after a refused 过帐: refreshStocktakeBook, then the stocktake shown again.
    frame::Result refreshBook();
    // 选原单 (returns; New, Modify, Line): the chooser's query text (the partner's originals
    // when the header names a partner - one placeholder, bound to originalsPartner() - else
    // all) and the copy of the chosen original: partner, salesman and warehouse from it, the
    // link to it (YDID), and its lines in place of the return's, each product once with the
    // quantity still returnable and the original's price (products fully returned are left
    // out; quantity checks apply, the copy stops at a refused line). Nothing for an empty
    // number.
    QString originalsQuery() const;
    QString originalsPartner() const;
    frame::Result importOriginal(const QString& originalNumber);

    // The document shown was carried from last year by the year-end rollover (posting.h):
    // a header without lines that may be settled and nothing else - 修改 and 作废 stay off.
    bool isCarried() const;

    // The information strip for the line at `row` (-1: no current line), read afresh at each
    // call; the window asks again when a commit wrote stock or partner balances
    // (frame::ChangeNotifier).
    InfoStrip info(int row) const;

    // F8: the line at `row` takes the last price of its product with the header's partner
    // (info(row).lastPrice) as its price, through the line model's rules (JE follows). False
    // when there is no such price, the lines may not change, or the model refused the price
    // (its entryRefused tells why).
    bool takeLastPrice(int row);

signals:
    // The document shown changed (moved, reloaded, header edited, totals changed).
    void documentChanged();

protected:
    void showRecord(const QString& number) override;
    bool hasRecord() const override { return !m_doc.isEmpty(); }
    void opening() override;
    void completeButtons(ButtonStates& b) const override;
    frame::Prompt noLinesPrompt() const override;
    frame::Valued<SavedAs> writeRecord() override;

private:
    frame::Prompt headerPrompt(const HeaderCheck& check) const;

    const KindDescriptor& m_kind;
    const store::LoginContext& m_ctx;
    Document m_doc;
    LineModel* m_lines = nullptr;
    QDate m_firstStart;    // first day of the account set's first period (read at open)
    double m_oldTotal = 0; // total of the stored document being modified
    QString m_oldPartner;
};

} // namespace documents
