#include "funds/voucherposting.h"

#include "documents/document.h"
#include "documents/numbering.h"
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
QHash<QString, double>& marks() {
    static QHash<QString, double> held;
    return held;
}

QString markKey(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid) {
    // A file by its absolute path; a server account set by server, database and schema (the
    // search path in the connection's options, however they are written).
    QString place;
    if (db.driverName() == QLatin1String("QSQLITE")) {
        place = QFileInfo(db.databaseName()).absoluteFilePath();
    } else {
        static const QRegularExpression searchPath(QStringLiteral("search_path\\s*=\\s*(\\w+)"));
        place = QStringList{db.hostName(), QString::number(db.port()), db.databaseName(),
                            searchPath.match(db.connectOptions()).captured(1)}
                    .join(QLatin1Char('/'));
    }
    return QStringList{db.driverName(), place, QString::number(int(partner)), gysid}.join(
        QChar(0x1f));
}

// How many times a new voucher's save is tried again after its number was taken.
constexpr int kNumberAttempts = 5;

// The number a new voucher is saved under: the proposed one while it is free, else the
// kind's next free one; empty when the counter space is used up. Called inside the save
// transaction, which holds the write lock, so a number found free stays free.
QString freeNumber(const QSqlDatabase& db, const documents::KindDescriptor& rows,
                   const QString& proposed, const QString& userId) {
    if (!proposed.isEmpty() && !documents::numberTaken(db, rows, proposed))
        return proposed;
    for (long long counter = documents::nextCounter(db, rows); counter >= 0; ++counter) {
        const QString number = documents::formatNumber(rows, counter, userId);
        if (documents::numberCounter(rows, number) != counter)
            return {}; // past the last counter
        if (!documents::numberTaken(db, rows, number))
            return number;
    }
    return {};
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
    QMutexLocker lock(&marksMutex);
    marks()[m_key] += m_total;
}

ModificationMark::~ModificationMark() {
    QMutexLocker lock(&marksMutex);
    auto it = marks().find(m_key);
    if (it == marks().end())
        return;
    it.value() -= m_total;
    if (frame::money::isZero(it.value()))
        marks().erase(it);
}

double heldPrepaid(const QSqlDatabase& db, documents::PartnerTable partner, const QString& gysid) {
    QMutexLocker lock(&marksMutex);
    return marks().value(markKey(db, partner, gysid), 0.0);
}

frame::Valued<documents::SavedAs> saveVoucher(const store::LoginContext& ctx,
                                              const VoucherKind& kind, Voucher& voucher,
                                              const Voucher& base) {
    const QSqlDatabase db = ctx.db();
    const documents::KindDescriptor& rows = kind.rows();
    frame::Valued<documents::SavedAs> result;
    Voucher work = voucher;
    work.header.zdyid = ctx.state.userId;
    work.header.totalJE = 0;
    for (const VoucherLine& line : work.lines)
        work.header.totalJE += line.je;
    if (frame::money::isZero(work.header.totalJE)) {
        result.result = frame::Result::refused(zeroTotalPrompt());
        return result;
    }
    const QString proposed = work.header.fkdid;

    for (int attempt = 0; attempt < kNumberAttempts; ++attempt) {
        try {
            store::UnitOfWork uow(db);
            if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok()) {
                result.result = open;
                return result;
            }
            if (work.stored) {
                // 修改 then 保存: the stored voucher must still be the one 修改 read.
                const std::optional<Voucher> stored = loadVoucher(db, kind, work.header.fkdid);
                if (!stored || stored->isVoid() || !sameContent(*stored, base)) {
                    result.result = frame::Result::failed(kStaleVoucher);
                    return result;
                }
                // The old total may have been spent by a settlement since 修改: the save
                // must not take the prepaid amount below zero.
                double prepaidNow = 0;
                documents::partnerBalances(db, rows.partner, stored->header.gysid, nullptr,
                                           &prepaidNow);
                const double added =
                    work.header.gysid == stored->header.gysid ? work.header.totalJE : 0.0;
                const double after = frame::money::add(
                    frame::money::subtract(prepaidNow, stored->header.totalJE), added);
                if (frame::money::less(after, 0) && frame::money::less(after, prepaidNow)) {
                    result.result = frame::Result::refused(spentPrepaidPrompt(
                        kind, prepaidNow,
                        frame::money::subtract(stored->header.totalJE, prepaidNow)));
                    return result;
                }
                documents::addPrepaid(db, rows.partner, stored->header.gysid,
                                      -stored->header.totalJE);
                rewrite(db, rows, work.header, work.lines);
            } else {
                work.header.fkdid =
                    freeNumber(db, rows, attempt == 0 ? proposed : QString(), ctx.state.userId);
                if (work.header.fkdid.isEmpty()) {
                    result.result = frame::Result::failed(documents::kNumbersExhausted);
                    return result;
                }
                insertHeader(db, rows, work.header);
                insertLines(db, rows, work.header.fkdid, work.lines);
            }
            documents::addPrepaid(db, rows.partner, work.header.gysid, work.header.totalJE);
            uow.commit();
        } catch (const store::DbError& e) {
            if (!work.stored && store::Dialect::of(db).isUniqueViolation(e) &&
                attempt + 1 < kNumberAttempts)
                continue;
            result.result = frame::Result::failed(rows.saveError, e.driverText());
            return result;
        }
        result.value.number = work.header.fkdid;
        result.value.renumbered = !proposed.isEmpty() && proposed != work.header.fkdid;
        work.stored = true;
        voucher = work;
        return result;
    }
    result.result = frame::Result::failed(rows.saveError);
    return result;
}

frame::Result voidVoucher(const store::LoginContext& ctx, const VoucherKind& kind,
                          const QString& number) {
    const QSqlDatabase db = ctx.db();
    const documents::KindDescriptor& rows = kind.rows();
    try {
        store::UnitOfWork uow(db);
        if (const frame::Result open = period::checkLoginPeriod(ctx); !open.ok())
            return open;
        const std::optional<Voucher> stored = loadVoucher(db, kind, number);
        if (!stored || stored->isVoid())
            return frame::Result::failed(kStaleVoucher);
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET ZT=4 WHERE FKDID=?")
                        .arg(store::Dialect::portableName(rows.headerTable)),
                    {number});
        documents::addPrepaid(db, rows.partner, stored->header.gysid, -stored->header.totalJE);
        uow.commit();
    } catch (const store::DbError& e) {
        return frame::Result::failed(rows.voidError, e.driverText());
    }
    return frame::Result::done();
}

} // namespace funds
