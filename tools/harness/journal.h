#pragma once
// The crash harness's journal of acknowledged work.
//
// Every driver (tools/harness/crash.cpp) appends to one journal file, shared by all drivers
// of a run, one line of JSON per event, each written with write(2) and fdatasync before the
// driver goes on:
//   I  an action is about to write: what it means to write (ActionRecord);
//   D  the program answered done: what it wrote, as the driver entered it - never read back
//      from the account set;
//   F  the program answered anything else (refused, failed) after an I.
// The lines of all drivers come in the order of their write transactions: a driver holds an
// advisory lock on the journal file (flock) from the moment one of its connections goes
// for the write lock of the account set (faultvfs.h, setLockHooks) until the action's D or F
// is written. So a D line stands where its action's commit stands among the commits of the
// other drivers, and a parent holding that lock sees an account set that has exactly the
// actions of the lines so far - except one action of a killed driver that wrote its I and
// died before its D, which may be in or out.
//
// The records carry what a model of the account set needs (tools/harness/model.h): for a
// saved document its kind, number, partner, warehouses, date and every line's product,
// quantity, price and amount; for a void, a settlement or a voucher the numbers and the
// totals the workstation saw; and the period the login posted into.

#include "documents/kinds.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace harness {

// One line of a document or voucher: product (a voucher: its item), quantity, price, amount.
struct DocLine {
    QString spid;
    double sl = 0;
    double jg = 0;
    double je = 0;
};

// A document or voucher as the harness expects to find it: header and lines. Totals are the
// sums of the lines.
struct DocState {
    documents::KindId kind = documents::KindId::PurchaseInbound;
    QString number;
    QString gysid; // partner (empty for kinds without one)
    QString ckid;  // warehouse (a transfer's destination); vouchers: none
    QString cckid; // a transfer's source warehouse
    QString ywyid; // salesman (a voucher's SKYID)
    QString memo;
    QDate rq;
    int zt = 0;   // 0 open, 1 settled, 4 void
    int sfjs = 0; // settled flag
    QString ydid; // a return: the document its goods came with (empty: none)
    int sfjz = 0; // a stocktake: 1 once posted
    QVector<DocLine> lines;

    double totalSL() const;
    double totalJE() const;
    bool isVoid() const { return zt == 4; }
};

enum class ActionType {
    SaveDocument,   // new or modified: `state` is what was saved
    VoidDocument,   // `kind`, `number`
    SettleDocument, // 结算 of one document: `kind`, `number`
    SaveVoucher,    // `state`
    VoidVoucher,    // `kind`, `number`
    Settlement,     // the settlement window: documents `numbers` of `kind` for `party`
    Closing,        // month-end closing of `period`
    Rebuild,        // `what`: stock, balances, ledger (of `month`)
    Restore,        // a backup made right before, restored
    PostStocktake,  // 过帐 of stocktake `number`; done: `numbers` = its inbound, outbound
};

struct ActionRecord {
    ActionType type = ActionType::SaveDocument;
    int period = 0; // the login's period: where the action's ledger movements go
    documents::KindId kind = documents::KindId::PurchaseInbound;
    QString number;       // the document or voucher; empty for a new one not numbered yet
    bool created = false; // SaveDocument / SaveVoucher: a new one
    DocState state;       // SaveDocument / SaveVoucher
    QString party;        // Settlement
    QStringList numbers;  // Settlement
    double total = 0;     // void, settle, settlement: the total the workstation saw
    QString what;         // Rebuild
    int month = 0;        // Rebuild of the ledger
    QString mark;         // Restore: the account set's restore mark after it

    // One line of text for logs and reports.
    QString describe() const;
};

QJsonObject toJson(const ActionRecord& record);
ActionRecord recordFromJson(const QJsonObject& object);

// One journal line as read back.
struct JournalEntry {
    qint64 driver = 0; // the driver's process id
    qint64 action = 0; // the driver's action counter
    char event = 0;    // 'I', 'D', 'F'
    ActionRecord record;
    QString outcome; // F: what the program answered
};

// The driver's side: appends the lines through a descriptor opened with O_APPEND by the
// parent and inherited (so that a lock held by a killed driver stays held until the parent
// lets it go), and takes and gives back the lock on it (flock).
class JournalWriter {
public:
    JournalWriter(int fd, qint64 driver);

    // The action about to run: takes the lock (waiting up to two seconds; a month-end
    // closing waits for its write instead) and writes its I line.
    void begin(const ActionRecord& intended);
    // Called from the fault VFS's lock hooks: the lock is taken, without waiting, when a
    // connection goes for the write lock (then the I line of an action not written yet), and
    // given back when no connection holds it any longer, unless an action is under way.
    bool raise();
    void lower();
    // The action's outcome: D with what was written, or F; either gives back the lock.
    void done(const ActionRecord& written);
    void notDone(const QString& outcome);
    // An action has begun and has no outcome yet.
    bool pending() const { return m_pending; }

private:
    void append(char event, const QJsonObject& body);
    void acquireBlocking();
    void release();

    int m_fd;
    qint64 m_driver;
    qint64 m_action = 0;
    bool m_held = false;
    bool m_pending = false;
    bool m_intentWritten = false;
    ActionRecord m_intended;
};

// The parent's side: the complete lines appended since the last call.
class JournalReader {
public:
    explicit JournalReader(const QString& path) : m_path(path) {}
    // Ends a line a killed driver left unfinished, so that the next driver's line does not
    // continue it. Only while no driver can write (the parent holds the lock).
    void sealCutLine();
    QVector<JournalEntry> readNew(QStringList* problems);
    // Lines cut short by a kill, read so far.
    int cutLines() const { return m_cut; }

private:
    QString m_path;
    qint64 m_offset = 0;
    int m_cut = 0;
};

} // namespace harness
