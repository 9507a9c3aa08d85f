#pragma once
// A workstation doing random user actions through the program's core, as the windows do:
//  - documents of every kind in kindsCovered() (purchase inbound, sales outbound, other
//    inbound and outbound, transfers, purchase and sales orders): 新增 then 保存, 修改 then
//    保存, 修改 then 取消, 作废, and 结算 of the settling kinds, through
//    documents::DocumentSession;
//  - payment and receipt vouchers saved and voided, and the settlement window's 结算, through
//    funds/;
//  - backup, and backup followed by restore, through store/backup.h;
//  - month-end closing of the current period as the closing window does it (its backup
//    beside the account set, then period::closePeriod), after which the workstation logs in
//    again to the new current period;
//  - the three rebuilds of period/rebuild.h: current stock, the partners' balances and the
//    ledger of a month (the current one half of the time, else any month of the year).
// Documents dominate: the account-set actions (backup, restore, closing, rebuilds) together
// take about one step in thirteen.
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
#include "store/logincontext.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace documents {
class DocumentSession;
}

namespace harness {

// The kinds the workload enters, modifies, voids and settles.
const QVector<documents::KindId>& kindsCovered();

// Fills the login state of an open context as a login of `userId` would (user name from
// Useright, the current period, a login date inside it, the enabled flag), without taking
// the login lock, so that a process killed while logged in leaves no lock behind.
void fillLoginState(store::LoginContext& ctx, const QString& userId = QStringLiteral("001"));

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

    // Called with the name of the action a step is about to run, before it writes anything.
    void setBeginning(std::function<void(const QString&)> beginning) {
        m_beginning = std::move(beginning);
    }

    // Documents of kinds with a partner name `partner` from now on; empty: a random one.
    void setPartner(const QString& partner) { m_partner = partner; }

    // Called with the connection after the context was opened again (a restore closes it).
    void setReopened(std::function<void()> reopened) { m_reopened = std::move(reopened); }

    // A number of a random open document of `kind` (ZT = 0, not closed, not written by a
    // transfer); empty when there is none.
    QString randomOpenDocument(const documents::KindDescriptor& kind);

private:
    QString pick(const QStringList& from);
    QString partnerOf(const documents::KindDescriptor& kind);
    // Opens `s` on a random open document (randomOpenDocument), with 修改 when `modify`;
    // answers its number, or an empty string when there is none.
    QString showRandomOpen(documents::DocumentSession& s, bool modify);
    bool fillLines(documents::DocumentSession& s, const documents::KindDescriptor& kind);

    store::LoginContext& m_ctx;
    QRandomGenerator m_rng;
    QString m_backupFolder;
    std::function<void()> m_reopened;
    std::function<void(const QString&)> m_beginning;
    QStringList m_suppliers, m_customers, m_warehouses, m_salesmen, m_products;
    QString m_partner;
};

} // namespace harness
