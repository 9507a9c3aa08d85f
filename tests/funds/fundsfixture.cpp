/*
 * Drives a funds::VoucherSession through the steps the voucher window takes, and reads the
 * parties' amounts back. enterVoucher calls newVoucher, sets party and person, calls enterLines
 * and then addVoucherLines; saveNewVoucher adds save on top. At the first step whose Result is not
 * ok, that Result is returned and the later steps are skipped. prepaidOf and unsettledOf both call
 * documents::partnerBalances, asking for one output and passing nullptr for the other. snapshot
 * and inconsistencies hand the database to shared helpers for before-and-after comparisons.
 */
#include "tests/funds/fundsfixture.h"

#include "documents/document.h"
#include "period/rebuild.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace fundstest {

using funds::VoucherLineModel;

frame::Result addVoucherLines(funds::VoucherSession& s, const VoucherLines& lines) {
    VoucherLineModel* m = s.lines();
    for (const auto& [item, amount] : lines) {
        int row = -1;
        // addLine reports the new line's row through the out parameter, and that row addresses the
        // model cells below.
        const frame::Result added = s.addLine(&row);
        if (!added.ok())
            return added;
        // Item is set before Amount. A refused value turns the model's lastError into the failure,
        // and lines added before it stay in the voucher.
        if (!m->setData(m->index(row, VoucherLineModel::Item), item) ||
            !m->setData(m->index(row, VoucherLineModel::Amount), amount))
            return frame::Result::failed(m->lastError());
    }
    return frame::Result::done();
}

frame::Result enterVoucher(funds::VoucherSession& s, const QString& party, const QString& person,
                           const VoucherLines& lines) {
    const frame::Result created = s.newVoucher();
    if (!created.ok())
        return created;
    s.setParty(party);
    s.setPerson(person);
    const frame::Result entered = s.enterLines();
    if (!entered.ok())
        return entered;
    return addVoucherLines(s, lines);
}

frame::Result saveNewVoucher(funds::VoucherSession& s, const QString& party,
                             const VoucherLines& lines) {
    // Every voucher saved this way has Y1 as its person.
    const frame::Result entered = enterVoucher(s, party, QStringLiteral("Y1"), lines);
    return entered.ok() ? s.save() : entered;
}

// Starts at 0, so the result is 0 if partnerBalances leaves the output unwritten.
double prepaidOf(const QSqlDatabase& db, documents::PartnerTable table, const QString& gysid) {
    double prepaid = 0;
    documents::partnerBalances(db, table, gysid, nullptr, &prepaid);
    return prepaid;
}

double unsettledOf(const QSqlDatabase& db, documents::PartnerTable table, const QString& gysid) {
    double unsettled = 0;
    documents::partnerBalances(db, table, gysid, &unsettled, nullptr);
    return unsettled;
}

QString snapshot(const QSqlDatabase& db) {
    // Each query is ordered by its key, so two snapshots of the same data compare equal as text.
    return testsupport::snapshotOf(
        db, {QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM GonYinShang ORDER BY GYSID"),
             QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM KeHu ORDER BY GYSID"),
             QStringLiteral("SELECT * FROM FuKuanDH ORDER BY FKDID"),
             QStringLiteral("SELECT * FROM FuKuanD ORDER BY FKDID, HID"),
             QStringLiteral("SELECT * FROM ShouKuanDh ORDER BY FKDID"),
             QStringLiteral("SELECT * FROM ShouKuanD ORDER BY FKDID, HID"),
             QStringLiteral("SELECT RKDID, LX, ZT, SFJS, totalJE FROM rukudH ORDER BY RKDID"),
             QStringLiteral("SELECT RKDID, LX, ZT, SFJS, totalJE FROM CuKudH ORDER BY RKDID")});
}

QStringList inconsistencies(const QSqlDatabase& db) {
    return period::checkBalances(db);
}

} // namespace fundstest
