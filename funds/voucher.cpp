/*
 * Builds the two voucher kinds and reads vouchers from the store. loadVoucher reads one header row
 * by number, fills its looked-up names through lookupVoucherNames, then reads the lines in HID
 * order. sameContent compares two such vouchers column by column, which the save path uses to tell
 * whether the stored voucher changed since 修改 read it.
 */
#include "funds/voucher.h"

#include "documents/document.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace funds {
namespace {

// Payment must come first and receipt second, because voucherKind picks by index 0 or 1; only the
// receipt kind sets fromSale.
QVector<VoucherKind> makeKinds() {
    const VoucherKind payment{VoucherKindId::Payment,          documents::KindId::PaymentVoucher,
                              QStringLiteral("付款人："),      QStringLiteral("收款单位(人)"),
                              QStringLiteral("付款单位："),    QStringLiteral("预付款："),
                              QStringLiteral("付款项目"),      QStringLiteral("付款单位:"),
                              QStringLiteral("收款单位(人);"), false};
    const VoucherKind receipt{VoucherKindId::Receipt,          documents::KindId::ReceiptVoucher,
                              QStringLiteral("收款人："),      QStringLiteral("付款单位(人)"),
                              QStringLiteral("收款单位："),    QStringLiteral("预收款："),
                              QStringLiteral("收款项目"),      QStringLiteral("收款单位:"),
                              QStringLiteral("付款单位(人):"), true};
    return {payment, receipt};
}

} // namespace

const VoucherKind& voucherKind(VoucherKindId id) {
    // Built once on the first call; the vector is never changed afterwards, so the references
    // handed out stay valid.
    static const QVector<VoucherKind> all = makeKinds();
    // Any id other than Payment maps to the receipt kind.
    return all.at(id == VoucherKindId::Payment ? 0 : 1);
}

bool sameContent(const Voucher& a, const Voucher& b) {
    const VoucherHeader& x = a.header;
    const VoucherHeader& y = b.header;
    // The looked-up names and the stored flag are not compared, and amounts are compared exactly
    // as doubles.
    if (x.fkdid != y.fkdid || x.gysid != y.gysid || x.rq != y.rq || x.skyid != y.skyid ||
        x.zdyid != y.zdyid || x.zt != y.zt || x.sfjs != y.sfjs || x.bz != y.bz ||
        x.memo != y.memo || x.totalJE != y.totalJE || a.lines.size() != b.lines.size())
        return false;
    // Lines compare by position, so the same lines in another order count as different content.
    for (int i = 0; i < a.lines.size(); ++i) {
        const VoucherLine& l = a.lines.at(i);
        const VoucherLine& m = b.lines.at(i);
        if (l.hid != m.hid || l.fkxm != m.fkxm || l.je != m.je)
            return false;
    }
    return true;
}

void lookupVoucherNames(const QSqlDatabase& db, const VoucherKind& kind, VoucherHeader& h) {
    // One SELECT of four scalar subqueries without FROM yields a single row; a code with no match
    // gives NULL, which reads as an empty string.
    QSqlQuery q = store::exec(db,
                              QStringLiteral("SELECT (SELECT GYSM FROM %1 WHERE GYSID=?), "
                                             "(SELECT ywyM FROM YEWUYUAN WHERE ywyiD=?), "
                                             "(SELECT USERM FROM Useright WHERE USERID=?), "
                                             "(SELECT mean FROM CODE WHERE code=?)")
                                  .arg(documents::partnerTableName(kind.rows().partner)),
                              {h.gysid, h.skyid, h.zdyid, h.zt});
    if (q.next()) {
        h.gysm = q.value(0).toString();
        h.skym = q.value(1).toString();
        h.zdym = q.value(2).toString();
        h.ztCaption = q.value(3).toString();
    }
}

std::optional<Voucher> loadVoucher(const QSqlDatabase& db, const VoucherKind& kind,
                                   const QString& number) {
    // An empty number returns nullopt without running a query.
    if (number.isEmpty())
        return std::nullopt;
    const documents::KindDescriptor& rows = kind.rows();
    QSqlQuery h = store::exec(db,
                              QStringLiteral("SELECT FKDID, GYSID, RQ, SKYID, ZDYID, ZT, sfjs, BZ, "
                                             "MEMO, totalJE FROM %1 WHERE FKDID=?")
                                  .arg(store::Dialect::portableName(rows.headerTable)),
                              {number});
    if (!h.next())
        return std::nullopt;
    Voucher v;
    v.stored = true;
    VoucherHeader& d = v.header;
    d.fkdid = h.value(0).toString();
    d.gysid = h.value(1).toString();
    // Only the first ten characters are parsed as an ISO date, so a stored value with a time part
    // still reads as its date; any other form gives an invalid QDate.
    d.rq = QDate::fromString(h.value(2).toString().left(10), Qt::ISODate);
    d.skyid = h.value(3).toString();
    d.zdyid = h.value(4).toString();
    d.zt = h.value(5).toInt();
    d.sfjs = h.value(6).toInt();
    d.bz = h.value(7).toString();
    d.memo = h.value(8).toString();
    d.totalJE = h.value(9).toDouble();
    // Releases the header query's result before the next statements run on the same connection.
    h.finish();
    lookupVoucherNames(db, kind, d);

    QSqlQuery l =
        store::exec(db,
                    QStringLiteral("SELECT HID, FKXM, JE FROM %1 WHERE FKDID=? ORDER BY HID")
                        .arg(store::Dialect::portableName(rows.lineTable)),
                    {d.fkdid});
    while (l.next())
        v.lines.append({l.value(0).toInt(), l.value(1).toString(), l.value(2).toDouble()});
    return v;
}

} // namespace funds
