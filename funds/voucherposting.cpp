/*
 * Saves and voids vouchers and keeps the party's prepaid amount in step with them. saveVoucher
 * totals the lines, refuses a zero total, and passes a VoucherAdapter to documents::saveNumbered;
 * the adapter re-checks and rewrites a modified voucher or inserts a new one, and adds the new
 * total to the party's prepaid amount. voidVoucher sets ZT = 4 and takes the total back off inside
 * one unit of work. ModificationMark keeps the old totals of vouchers under 修改 in a process-wide
 * map, keyed by account set, partner table and party, which heldPrepaid reads.
 */
#include "funds/voucherposting.h"

#include "documents/document.h"
#include "frame/core/money.h"
#include "period/closing.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlQuery>

namespace funds {
namespace {

// The old totals of the vouchers under 修改, by account set, partner table and party.
QMutex marksMutex;
// A function-local static; every access to it goes through marksMutex.
QHash<QString, double>& marks() {
    static QHash<QString, double> held;
    return held;
}

QString markKey(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid) {
    // A file by its absolute path; a server account set by server, database and schema (the
    // search path in the connection's options, however they are written).
    QString place;
    // A SQLite file is keyed by its absolute path, so two relative spellings of one file share a
    // key; other drivers are keyed by host, port, database and the schema captured from a
    // search_path option, which is empty when there is none.
    if (db.driverName() == QLatin1String("QSQLITE")) {
        place = QFileInfo(db.databaseName()).absoluteFilePath();
    } else {
        static const QRegularExpression searchPath(QStringLiteral("search_path\\s*=\\s*(\\w+)"));
        place = QStringList{db.hostName(), QString::number(db.port()), db.databaseName(),
                            searchPath.match(db.connectOptions()).captured(1)}
                    .join(QLatin1Char('/'));
    }
    // Parts are joined with U+001F rather than '/', which the place part already uses.
    return QStringList{db.driverName(), place, QString::number(int(partner)), gysid}.join(
        QChar(0x1f));
}

void insertLines(const QSqlDatabase& db, const documents::KindDescriptor& rows,
                 const QString& number, const QVector<VoucherLine>& lines) {
    QSqlQuery q = store::prepare(db, QStringLiteral("INSERT INTO %1 (FKDID, HID, FKXM, JE) "
                                                    "VALUES (?, ?, ?, ?)")
                                         .arg(store::Dialect::portableName(rows.lineTable)));
    for (const VoucherLine& line : lines) {
        q.bindValue(0, number);
        q.bindValue(1, line.hid);
        q.bindValue(2, line.fkxm);
        q.bindValue(3, line.je);
        store::execPrepared(q);
    }
}

void insertHeader(const QSqlDatabase& db, const documents::KindDescriptor& rows,
                  const VoucherHeader& h) {
    // The date is stored as ISO text, which loadVoucher reads back through its first ten
    // characters.
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, BZ, "
                               "MEMO, totalJE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                    .arg(store::Dialect::portableName(rows.headerTable)),
                {h.fkdid, h.gysid, h.rq.toString(Qt::ISODate), h.skyid, h.zdyid, h.zt, h.sfjs, h.bz,
                 h.memo, h.totalJE});
}

// A modified voucher: its header columns and its lines as edited.
void rewrite(const QSqlDatabase& db, const documents::KindDescriptor& rows, const VoucherHeader& h,
             const QVector<VoucherLine>& lines) {
    // Number, date, ZT and sfjs are not rewritten, so a modified voucher keeps its stored date and
    // status; its lines are replaced whole by delete and re-insert.
    store::exec(db,
                QStringLiteral("UPDATE %1 SET GYSID=?, SKYID=?, ZDYID=?, BZ=?, MEMO=?, totalJE=? "
                               "WHERE FKDID=?")
                    .arg(store::Dialect::portableName(rows.headerTable)),
                {h.gysid, h.skyid, h.zdyid, h.bz, h.memo, h.totalJE, h.fkdid});
    store::exec(db,
                QStringLiteral("DELETE FROM %1 WHERE FKDID=?")
                    .arg(store::Dialect::portableName(rows.lineTable)),
                {h.fkdid});
    insertLines(db, rows, h.fkdid, lines);
}

} // namespace

frame::Prompt zeroTotalPrompt() {
    return {documents::kBusinessTitle,
            QStringLiteral("注意：单据合计金额不能为零!"),
            QStringLiteral("合计金额为零，请检查金额!"),
            -1,
            -1,
            -1,
            true};
}

frame::Prompt spentPrepaidPrompt(const VoucherKind& kind, double prepaidNow, double minimumTotal) {
    // chopped(1) drops the trailing full-width colon of the label.
    const QString prepaid = kind.prepaidLabel.chopped(1); // "预付款" / "预收款"
    return {documents::kBusinessTitle,
            QStringLiteral("注意：该单据的原金额已有一部分用于结算，当前%1只有%2元!")
                .arg(prepaid, frame::money::text(prepaidNow)),
            QStringLiteral("修改后的金额不能少于%1元，否则%2将小于零!")
                .arg(frame::money::text(minimumTotal), prepaid),
            -1,
            -1,
            -1,
            true};
}

ModificationMark::ModificationMark(const QSqlDatabase& db, documents::PartnerTable partner,
                                   const QString& gysid, double oldTotal)
    : m_key(markKey(db, partner, gysid)), m_total(oldTotal) {
    // Marks add up: two open 修改s for the same party hold the sum of their old totals under one
    // key.
    QMutexLocker lock(&marksMutex);
    marks()[m_key] += m_total;
}

ModificationMark::~ModificationMark() {
    QMutexLocker lock(&marksMutex);
    auto it = marks().find(m_key);
    if (it == marks().end())
        return;
    it.value() -= m_total;
    // The entry is dropped once it is back to zero within money::isZero's tolerance, so rounding
    // leftovers do not keep a key alive.
    if (frame::money::isZero(it.value()))
        marks().erase(it);
}

double heldPrepaid(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid) {
    QMutexLocker lock(&marksMutex);
    return marks().value(markKey(db, partner, gysid), 0.0);
}

namespace {

// The vouchers' side of the numbered save: the stored voucher re-read and compared with what
// 修改 read, its total taken off the party's prepaid amount and its rows rewritten; a new
// one inserted; then the total added to the party's prepaid amount.
class VoucherAdapter : public documents::RecordAdapter {
public:
    VoucherAdapter(const VoucherKind& kind, Voucher& work, const Voucher& base)
        : m_kind(kind), m_work(work), m_base(base) {}

    const documents::KindDescriptor& rows() const override { return m_kind.rows(); }
    // Each attempt re-reads the stored voucher; replaceStored relies on checkStored having set
    // m_stored in the same attempt.
    void beginAttempt() override { m_stored.reset(); }
    frame::Result checkStored(const QSqlDatabase& db) override {
        // 修改 then 保存: the stored voucher must still be the one 修改 read.
        m_stored = loadVoucher(db, m_kind, m_work.header.fkdid);
        // A voucher that is gone, void, or differs from base (the copy 修改 read) fails as stale.
        if (!m_stored || m_stored->isVoid() || !sameContent(*m_stored, m_base))
            return frame::Result::failed(kStaleVoucher);
        // The old total may have been spent by a settlement since 修改: the save must not
        // take the prepaid amount below zero.
        double prepaidNow = 0;
        documents::partnerBalances(db, rows().partner, m_stored->header.gysid, nullptr,
                                   &prepaidNow);
        // The new total counts toward the old party only when the party is unchanged; a move to
        // another party leaves the old party with just its old total removed.
        const double added =
            m_work.header.gysid == m_stored->header.gysid ? m_work.header.totalJE : 0.0;
        const double after =
            frame::money::add(frame::money::subtract(prepaidNow, m_stored->header.totalJE), added);
        // Refused only when the result is below zero and below the current amount. Example:
        // prepaid 100, stored total 300, new total 150 gives 100 - 300 + 150 = -50, which is
        // refused with a minimum of 300 - 100 = 200. A balance already at -20 with an unchanged
        // 300 stays at -20 and passes.
        if (frame::money::less(after, 0) && frame::money::less(after, prepaidNow))
            return frame::Result::refused(spentPrepaidPrompt(
                m_kind, prepaidNow, frame::money::subtract(m_stored->header.totalJE, prepaidNow)));
        return frame::Result::done();
    }
    void replaceStored(const QSqlDatabase& db) override {
        // The old total comes off the stored voucher's party; postEffects then adds the new total
        // to the edited party.
        documents::addPrepaid(db, rows().partner, m_stored->header.gysid,
                              -m_stored->header.totalJE);
        rewrite(db, rows(), m_work.header, m_work.lines);
    }
    void insertNew(const QSqlDatabase& db, const QString& number) override {
        m_work.header.fkdid = number;
        insertHeader(db, rows(), m_work.header);
        insertLines(db, rows(), number, m_work.lines);
    }
    frame::Result postEffects(const QSqlDatabase& db) override {
        documents::addPrepaid(db, rows().partner, m_work.header.gysid, m_work.header.totalJE);
        return frame::Result::done();
    }

private:
    const VoucherKind& m_kind;
    Voucher& m_work;
    const Voucher& m_base;
    std::optional<Voucher> m_stored;
};

} // namespace

frame::Valued<documents::SavedAs> saveVoucher(const store::LoginContext& ctx,
                                              const VoucherKind& kind, Voucher& voucher,
                                              const Voucher& base) {
    Voucher work = voucher;
    // The maker and the total are set on the copy, so the caller's voucher is changed only if the
    // save succeeds.
    work.header.zdyid = ctx.state.userId;
    work.header.totalJE = 0;
    for (const VoucherLine& line : work.lines)
        work.header.totalJE += line.je;
    // A zero total is refused before any store access.
    if (frame::money::isZero(work.header.totalJE)) {
        frame::Valued<documents::SavedAs> refused;
        refused.result = frame::Result::refused(zeroTotalPrompt());
        return refused;
    }
    VoucherAdapter adapter(kind, work, base);
    const frame::Valued<documents::SavedAs> result =
        documents::saveNumbered(ctx, adapter, work.stored, work.header.fkdid);
    if (result.ok()) {
        // On success, the copy, with the number from saveNumbered and stored set, replaces the
        // caller's voucher; base is left as it was.
        work.header.fkdid = result.value.number;
        work.stored = true;
        voucher = work;
    }
    return result;
}

frame::Result voidVoucher(const store::LoginContext& ctx, const VoucherKind& kind,
                          const QString& number) {
    const QSqlDatabase db = ctx.db();
    const documents::KindDescriptor& rows = kind.rows();
    try {
        store::UnitOfWork uow(db);
        // A failed login-period check is returned before anything is written.
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok())
            return open;
        const std::optional<Voucher> stored = loadVoucher(db, kind, number);
        // A missing or already void voucher fails as stale, so voiding twice never takes the total
        // off twice.
        if (!stored || stored->isVoid())
            return frame::Result::failed(kStaleVoucher);
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET ZT=4 WHERE FKDID=?")
                        .arg(store::Dialect::portableName(rows.headerTable)),
                    {number});
        documents::addPrepaid(db, rows.partner, stored->header.gysid, -stored->header.totalJE);
        documents::auditRecord(ctx, rows, store::audit::kVoid, number);
        uow.commit();
    } catch (const store::DbError& e) {
        // Any store error reports the kind's void text together with the driver's message.
        return frame::Result::failed(rows.voidError, e.driverText());
    }
    return frame::Result::done();
}

} // namespace funds
