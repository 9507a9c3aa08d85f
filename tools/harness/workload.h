#pragma once
// A workstation doing random user actions through the program's core, as the windows do:
// 新增 then 保存, 修改 then 保存, 修改 then 取消, 作废 and 结算 through documents::DocumentSession,
// payment and receipt vouchers saved and voided and the settlement window's 结算 through
// funds/, and backup and restore through store/backup.h.
//
// The actions are a table of rows (action, kinds it applies to, weight) and the kinds a table
// of their own: a kind that becomes postable is one more entry in kindsCovered(), an action
// one more row in the action table of workload.cpp.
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
    QStringList m_suppliers, m_customers, m_warehouses, m_salesmen, m_products;
    QString m_partner;
};

} // namespace harness
