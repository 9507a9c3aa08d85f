#pragma once
// A workstation doing random user actions through the program's core, as the windows do:
//  - documents of every kind in kindsCovered() (purchase inbound, sales outbound, other
//    inbound and outbound, transfers, purchase and sales orders, purchase and sales returns):
//    新增 then 保存, 修改 then 保存, 修改 then 取消, 作废, and 结算 of the settling kinds,
//    through documents::DocumentSession; half of the new returns are entered from an
//    original (选原单);
//  - stocktakes: 生成 and 保存, 过帐 (at once or later), 作废;
//  - payment and receipt vouchers saved and voided, and the settlement window's 结算, through
//    funds/;
//  - backup, and backup followed by restore, through store/backup.h;
//  - month-end closing of the current period as the closing window does it (its backup
//    beside the account set, then period::closePeriod), after which the workstation logs in
//    again to the new current period;
//  - the three rebuilds of period/rebuild.h: current stock, the partners' balances and the
//    ledger of a month (the current one half of the time, else any month of the year).
// Documents dominate: the account-set actions (backup, restore, closing, rebuilds) together
// take about one step in nineteen, the stocktakes about one in twenty. A workstation may be given
// only some of them (Duties), as when several work on one account set and one of them closes the
// months.
//
// Modifications, voids and settlements pick an open document of the current period mostly,
// and one of an earlier, closed period one time in four, as a clerk may correct an old
// document; its ledger movement then goes into the current period.
//
// Another workstation's month-end closing or restore is noticed as the program tells it: a
// write refused with "第 N 期已经结转" (periodClosedPrompt) makes the workstation log in again
// to the new current period; one failed with the restored account set's text
// (store::restoredText()) makes it open the account set again and log in. Then it goes on.
//
// An ActionObserver, when set, is told about every write before it is made and about its
// outcome afterwards, with what was entered (journal.h's ActionRecord): the crash driver
// journals it.
//
// The actions are two tables of rows: actions on a document kind (action, kinds it applies
// to, weight), with the kinds a table of their own, and actions on the whole account set
// (action, weight). A kind that becomes postable is one more entry in kindsCovered(), an
// action one more row in a table of workload.cpp.
//
// Every action leaves the account set consistent when it returns, whether it succeeded,
// was refused by a check or failed on a database error; a process killed in the middle of
// one must leave it consistent too (tools/harness/crash.cpp checks that).

#include "documents/kinds.h"
#include "frame/core/result.h"
#include "store/logincontext.h"
#include "tools/harness/journal.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace documents {
class DocumentSession;
struct Document;
} // namespace documents

namespace harness {

// The kinds the workload enters, modifies, voids and settles.
const QVector<documents::KindId>& kindsCovered();

// Fills the login state of an open context as a login of `userId` would (user name from
// Useright, the current period, a login date inside it, the enabled flag), without taking
// the login lock, so that a process killed while logged in leaves no lock behind.
void fillLoginState(store::LoginContext& ctx, const QString& userId = QStringLiteral("001"));

// Told about each action that writes: intend() right before its write, then done() with
// what it wrote when the program answered done, or notDone() with the program's answer.
class ActionObserver {
public:
    virtual ~ActionObserver() = default;
    virtual void intend(const ActionRecord& record) = 0;
    virtual void done(const ActionRecord& record) = 0;
    virtual void notDone(const QString& outcome) = 0;
};

// The actions on the whole account set a workstation takes part in.
struct Duties {
    bool backups = true;
    bool restores = true;
    bool closings = true;
    bool rebuilds = true;
    bool stocktakes = true;
};

// The document and voucher states the journal records, from what the program holds in memory.
DocState stateOf(const documents::Document& doc, documents::KindId kind);

class Workload {
public:
    // `ctx` is open and logged in (fillLoginState or shell::login). `backupFolder` receives
    // the backups; empty: no backup and no restore.
    Workload(store::LoginContext& ctx, quint32 seed, const QString& backupFolder = QString());

    // One random action; answers what it did, for logs. Throws store::DbError only when
    // reading masters fails; failures of the actions themselves are answers.
    QString step();

    // The actions one by one (each picks its document at random). Each answers what it did.
    QString saveNew(documents::KindId kind);
    QString modifyAndSave(documents::KindId kind);
    QString modifyAndCancel(documents::KindId kind);
    QString voidOne(documents::KindId kind);
    QString settleOne(documents::KindId kind);
    // Payment or receipt vouchers and the settlement window, for the party of a settling
    // kind (purchase inbound: suppliers, sales outbound: customers).
    QString pay(documents::KindId kind);
    QString voidVoucher(documents::KindId kind);
    QString settleInWindow(documents::KindId kind);
    QString backup();
    QString backupAndRestore();
    // 月末结转 of the login's current period; when it is done, the login follows the new
    // current period (fillLoginState), as the window's 请重新登录帐套 asks. Refused by the
    // program in the last period of the year.
    QString closeMonth();
    QString rebuildStock();
    QString rebuildBalances();
    QString rebuildLedger();
    // Stocktakes: 新增 with 生成 of a random warehouse, a few counted quantities typed, 保存
    // (and half of the time 过帐 at once); 过帐 of a saved, unposted one (refused when stock
    // moved since 生成); 作废 of an open one, posted or not.
    QString takeStock();
    QString postStocktake();
    QString voidStocktake();

    // Called with the name of the action a step is about to run, before it writes anything.
    void setBeginning(std::function<void(const QString&)> beginning) {
        m_beginning = std::move(beginning);
    }

    // Documents of kinds with a partner name `partner` from now on; empty: a random one.
    void setPartner(const QString& partner) { m_partner = partner; }

    // Called with the connection after the context was opened again (a restore closes it).
    void setReopened(std::function<void()> reopened) { m_reopened = std::move(reopened); }

    void setObserver(ActionObserver* observer) { m_observer = observer; }
    // Whether takeStock() posts the stocktake at once half of the time (the default), or
    // leaves every one saved only.
    void setPostAtOnce(bool postAtOnce) { m_postAtOnce = postAtOnce; }
    // Only month-end closings and rebuilds from now on (of the duties), or every action again.
    void setPeriodActionsOnly(bool only) { m_periodActionsOnly = only; }
    void setDuties(const Duties& duties) { m_duties = duties; }

    // How often this workstation logged in again after another one closed the month, and
    // opened the account set again after another one restored it.
    int loginsAfterClosing() const { return m_loginsAfterClosing; }
    int opensAfterRestore() const { return m_opensAfterRestore; }

    // A number of a random open document of `kind` (ZT = 0, not closed, not written by a
    // transfer) of the current period, or one time in four of an earlier one; empty when
    // there is none.
    QString randomOpenDocument(const documents::KindDescriptor& kind);

private:
    QString pick(const QStringList& from);
    QString partnerOf(const documents::KindDescriptor& kind);
    // Opens `s` on a random open document (randomOpenDocument), with 修改 when `modify`;
    // answers its number, or an empty string when there is none.
    QString showRandomOpen(documents::DocumentSession& s, bool modify);
    bool fillLines(documents::DocumentSession& s, const documents::KindDescriptor& kind);
    // 保存 of the new document `s` holds, journaled.
    QString saveFilled(documents::DocumentSession& s, const documents::KindDescriptor& kind);
    // 过帐 of the stocktake `s` shows, journaled.
    QString post(documents::DocumentSession& s);
    // The program's answer as text; notes a refusal for a closed period and a failure on a
    // restored account set, which the step answers by logging in or opening again.
    QString answer(const frame::Result& r);
    // The observer's calls; without an observer they do nothing.
    void intend(const ActionRecord& record);
    void settle(const frame::Result& r, const ActionRecord& written);
    ActionRecord record(ActionType type, documents::KindId kind, const QString& number = {}) const;
    // What a step does after its action when the program told it to log in or open again.
    QString followUp();
    QString runStep();

    store::LoginContext& m_ctx;
    QRandomGenerator m_rng;
    QString m_backupFolder;
    std::function<void()> m_reopened;
    std::function<void(const QString&)> m_beginning;
    QStringList m_suppliers, m_customers, m_warehouses, m_salesmen, m_products;
    QString m_partner;
    ActionObserver* m_observer = nullptr;
    Duties m_duties;
    bool m_periodActionsOnly = false;
    bool m_postAtOnce = true;
    bool m_loginAgain = false;
    bool m_openAgain = false;
    int m_loginsAfterClosing = 0;
    int m_opensAfterRestore = 0;
};

} // namespace harness
