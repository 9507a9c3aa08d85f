#pragma once
// The crash harness's own model of an account set, kept from the journal of acknowledged
// actions (tools/harness/journal.h) and compared with the file after every kill.
//
// It starts from what the account set holds when a round of work begins (its documents and
// vouchers, current stock, the partners' unsettled and prepaid amounts, the ledger of every
// period, the current period) and then applies each acknowledged action in journal order,
// by rules of its own rather than the program's SQL:
//  - a document or voucher is what the workstation entered: its latest acknowledged state
//    (saved, void, settled);
//  - stock: each line of a non-void document moves its quantity in or out at the header's
//    warehouse (a transfer: into its destination and out of its source; a purchase return
//    out, a sales return in);
//  - a partner's unsettled amount holds the totals of its open purchase inbound (sales
//    outbound) documents less those of its open returns; settling one moves its total off
//    both the unsettled and the prepaid amount (a return's: back onto both); a payment
//    (receipt) voucher adds to the prepaid amount;
//  - a stocktake moves nothing until it is posted; then it stands for an other inbound of
//    its surpluses and an other outbound of its shortages, at its warehouse, date and
//    salesman, at the lines' cost; voiding it voids them;
//  - the ledger: an action posts into the period its login was in, the movement of the
//    document's new content minus that of its old one (a void: minus the old; a return
//    counts negative in the purchases or sales it reverses), whatever the
//    document's date - so a document of a closed period modified later moves the current
//    period; month-end closing carries each row's closing (the quantity, valued at the
//    average cost of the opening and what came in) into the next period as its opening.
//
// A restore of a backup made right before changes none of that, only the account set's
// restore mark (store/restoremark.h), which the model keeps as the restoring workstation
// found it afterwards.
//
// compare() answers, for the file as it is now:
//  - lost: acknowledged actions whose document or voucher is not in the file as recorded,
//    and an acknowledged restore whose mark is not the file's;
//  - violations: documents nobody reported, half-done actions, the generated documents of a
//    transfer or a posted stocktake that do not follow it, returns that take back more of a
//    product than their original holds or name a missing or void original, and stock,
//    balances, ledger or current period that differ from the model;
// after taking each action a kill left unknown (an I line without its D) as in or out, as
// the file shows it - an action that is neither is a violation.
//
// Amounts are equal at the fen and quantities within 1e-6 (period::sameAmount,
// sameQuantity), as the program's running totals add doubles in another order.

#include "tools/harness/journal.h"

#include <QSqlDatabase>
#include <QStringList>
#include <array>
#include <map>
#include <utility>

namespace harness {

class Model {
public:
    // Starts from the account set `db` as it is. Throws store::DbError.
    void reset(const QSqlDatabase& db);

    struct Report {
        QStringList lost;
        QStringList violations;
        QStringList underWayIn;  // actions of killed drivers found done
        QStringList underWayOut; // and found not done
        bool clean() const { return lost.isEmpty() && violations.isEmpty(); }
    };

    // An acknowledged action, in journal order. What cannot be applied (a void of a document
    // the model does not know, a posting into a closed period) is a violation; a new document
    // under the number of an acknowledged one means that one was lost.
    void apply(const ActionRecord& record, Report* report);
    // Compares the account set `db` with the model, after taking each action of `underWay`
    // as in or out. Throws store::DbError.
    Report compare(const QSqlDatabase& db, const QVector<ActionRecord>& underWay);

    int currentPeriod() const { return m_period; }
    int documents() const { return int(m_docs.size()); }

    // One document or voucher of the model or of a file: the header table and its number.
    using Key = std::pair<QString, QString>;
    using Values = std::array<double, 10>; // qcsl, qcje, rksl, rkje, xssl, xsje, qtrk.., qtck..

private:
    struct Entry {
        DocState state;
        bool acknowledged = false; // its latest state came from an acknowledged action
        QString action;            // that action, for reports
    };
    // Moves stock, balances and the ledger of `period` by `sign` times what `s` contributes.
    void contribute(const DocState& s, int period, int sign);
    void transition(const Key& key, const DocState* old, const DocState& now, int period);
    bool settleOne(const Key& key, int period, const QString& action, QStringList* violations);
    void close(int period);

    std::map<Key, Entry> m_docs;
    std::map<std::pair<QString, QString>, double> m_stock;
    std::map<std::pair<int, QString>, std::pair<double, double>> m_balances; // unsettled, prepaid
    std::map<std::pair<int, std::pair<QString, QString>>, Values> m_ledger;
    int m_period = 0;
    QString m_mark;       // the restore mark
    QString m_markAction; // the acknowledged restore that gave it; empty: none yet
};

} // namespace harness
