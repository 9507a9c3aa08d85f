/*
 * Builds a fresh account set with a few master records, logs one context in and gives the document
 * tests small readers and writers around it. The constructor fills the masters and logs ctx() in;
 * workstation() logs in further contexts with the same date and period, and moveToPeriod() changes
 * both for ctx() and for every later login. The read helpers each run one scalar query against
 * db(). The free helpers drive a DocumentSession step by step and stop at the first failed Result,
 * returning it to the caller.
 */
#include "tests/documents/docfixture.h"

#include "documents/linemodel.h"
#include "documents/posting.h"
#include "period/rebuild.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSqlQuery>

using documents::LineModel;
using frame::Result;

namespace doctest {

// With an invalid set nothing is built or logged in, so callers must check isValid() (or
// REQUIRE_ACCOUNT_SET) before using any helper.
DocFixture::DocFixture(testsupport::Engine engine) : m_set(engine) {
    if (!m_set.isValid())
        return;
    testsupport::Builder b(db());
    // Period 1 is current, which matches the m_period and m_loginDate defaults used by login().
    b.periods(2026, 1).enabled(true);
    // The fifth and sixth arguments are the purchase and the sales price: the audit test reads
    // P01's sales price as 15.
    b.product(QStringLiteral("P01"), QStringLiteral("钢笔"), {}, QStringLiteral("支"), 10, 15)
        .product(QStringLiteral("P02"), QStringLiteral("墨水"), {}, QStringLiteral("瓶"), 20, 28)
        .product(QStringLiteral("P03"), QStringLiteral("铅笔"), {}, QStringLiteral("支"), 2.5, 4)
        .product(QStringLiteral("P04"), QStringLiteral("计算器"), {}, QStringLiteral("台"), 100,
                 150)
        .product(QStringLiteral("P05"), QStringLiteral("回形针"), {}, QStringLiteral("盒"), 0.1,
                 0.3);
    b.supplier(QStringLiteral("S1"), QStringLiteral("文具一厂"))
        .supplier(QStringLiteral("S2"), QStringLiteral("文具二厂"))
        .supplier(QStringLiteral("S3"), QStringLiteral("纸品公司"));
    b.customer(QStringLiteral("K1"), QStringLiteral("客户一"));
    b.warehouse(QStringLiteral("W1"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("W2"), QStringLiteral("二号库"))
        .warehouse(QStringLiteral("W3"), QStringLiteral("三号库"));
    b.salesman(QStringLiteral("Y1"), QStringLiteral("张三"));
    // ctx() is logged in last, after the masters exist, with the default login date.
    login(ctx(), m_loginDate);
}

// A second connection to the same account set; when connect() yields null, nothing is logged in
// and null is returned.
std::unique_ptr<store::LoginContext> DocFixture::workstation() {
    auto ctx = m_set.connect();
    if (ctx)
        login(*ctx, m_loginDate);
    return ctx;
}

void DocFixture::login(store::LoginContext& ctx, const QDate& date) {
    testsupport::logInAsSystem(ctx, date, m_period);
}

// The periods are moved before the fields change and ctx() logs in again, so ctx() and any later
// workstation() share one period. For example, period 3 gives a login date on day 15 of month 3.
void DocFixture::moveToPeriod(int period) {
    testsupport::Builder(db()).periods(2026, period);
    m_period = period;
    m_loginDate = QDate(2026, period, 15);
    login(ctx(), m_loginDate);
}

double DocFixture::stock(const QString& ckid, const QString& spid) const {
    return documents::stockOf(db(), ckid, spid);
}

// stockOf() reports through the out flag whether a row exists, so a product with zero stock can be
// told apart from one that has never had a row.
bool DocFixture::hasStockRow(const QString& ckid, const QString& spid) const {
    bool row = false;
    documents::stockOf(db(), ckid, spid, &row);
    return row;
}

// The column is put into the SQL text because a column name cannot be a bound parameter;
// portableName() adapts it to the engine. A missing row converts to 0.
double DocFixture::ledger(int period, const QString& ckid, const QString& spid,
                          const QString& column) const {
    return store::scalar(db(),
                         QStringLiteral("SELECT %1 FROM jxc WHERE kjqj=? AND ckid=? AND spid=?")
                             .arg(store::Dialect::portableName(column)),
                         {period, ckid, spid})
        .toDouble();
}

int DocFixture::ledgerRows(int period, const QString& ckid, const QString& spid) const {
    return store::scalar(
               db(), QStringLiteral("SELECT COUNT(*) FROM jxc WHERE kjqj=? AND ckid=? AND spid=?"),
               {period, ckid, spid})
        .toInt();
}

double DocFixture::unsettled(const QString& gysid) const {
    return store::scalar(db(), QStringLiteral("SELECT VJSJE FROM GonYinShang WHERE GYSID=?"),
                         {gysid})
        .toDouble();
}

double DocFixture::prepaid(const QString& gysid) const {
    return store::scalar(db(), QStringLiteral("SELECT ZSKJE FROM GonYinShang WHERE GYSID=?"),
                         {gysid})
        .toDouble();
}

// A number is looked up among inbound headers first, then among order headers; when both lookups
// give no value, -1 is returned.
int DocFixture::status(const QString& number) const {
    QVariant v =
        store::scalar(db(), QStringLiteral("SELECT ZT FROM rukudH WHERE RKDID=?"), {number});
    if (!v.isValid())
        v = store::scalar(db(), QStringLiteral("SELECT ZT FROM YuRuKuH WHERE RKDID=?"), {number});
    return v.isValid() ? v.toInt() : -1;
}

namespace {

// A voucher with one line "商品款" and its prepaid update, in one transaction.
void writeVoucher(const QSqlDatabase& db, const QString& header, const QString& lines,
                  documents::PartnerTable partner, const QString& number, const QString& gysid,
                  const QDate& date, double amount) {
    store::UnitOfWork uow(db);
    // The header is open (ZT 0, sfjs 0), its total equals its single line, and the date is stored
    // as ISO text.
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, ZT, sfjs, totalJE) "
                               "VALUES (?, ?, ?, 0, 0, ?)")
                    .arg(header),
                {number, gysid, date.toString(Qt::ISODate), amount});
    store::exec(
        db, QStringLiteral("INSERT INTO %1 (FKDID, HID, FKXM, JE) VALUES (?, 1, ?, ?)").arg(lines),
        {number, QStringLiteral("商品款"), amount});
    documents::addPrepaid(db, partner, gysid, amount);
    uow.commit();
}

} // namespace

// Numbers count up per fixture from fkd100000, so every payment in one fixture gets its own
// number; receipts use a separate counter and the seven-digit skd base.
void DocFixture::pay(const QString& gysid, double amount) {
    writeVoucher(db(), QStringLiteral("FuKuanDH"), QStringLiteral("FuKuanD"),
                 documents::PartnerTable::Supplier,
                 QStringLiteral("fkd%1").arg(100000 + m_vouchers++), gysid, m_loginDate, amount);
}

void DocFixture::receive(const QString& gysid, double amount) {
    writeVoucher(db(), QStringLiteral("ShouKuanDh"), QStringLiteral("ShouKuanD"),
                 documents::PartnerTable::Customer,
                 QStringLiteral("skd%1").arg(1000000 + m_receipts++), gysid, m_loginDate, amount);
}

// Unlike addLines(), a negative jg is written as price 0 here: {P01, 5} with jg -1 becomes a line
// of 5 at 0, because raw rows take no price from the product.
void DocFixture::order(const QString& number, const QString& gysid, const QString& ckid,
                       const QVector<LineInput>& lines) {
    testsupport::DocumentSpec spec;
    spec.headerTable = QStringLiteral("YuRuKuH");
    spec.lineTable = QStringLiteral("YuRuKud");
    spec.number = number;
    spec.lx = 1;
    spec.date = m_loginDate;
    spec.period = m_period;
    spec.ckid = ckid;
    spec.gysid = gysid;
    spec.ywyid = QStringLiteral("Y1");
    for (const LineInput& l : lines)
        spec.lines.append({l.spid, l.sl, l.jg < 0 ? 0 : l.jg});
    testsupport::Builder(db()).document(spec);
}

bool setCell(documents::DocumentSession& s, int row, int column, const QVariant& value) {
    LineModel* m = s.lines();
    return m->setData(m->index(row, column), value, Qt::EditRole);
}

// The product is set before the price, so that a given jg replaces the price the product brings
// in. Quantity goes last, and only its setData answer is checked. When a line fails, the lines
// already added stay in the session.
frame::Result addLines(documents::DocumentSession& s, const QVector<LineInput>& lines) {
    for (const LineInput& l : lines) {
        int row = -1;
        const frame::Result added = s.addLine(&row);
        if (!added.ok())
            return added;
        setCell(s, row, LineModel::Spid, l.spid);
        if (l.jg >= 0)
            setCell(s, row, LineModel::Jg, l.jg);
        if (!setCell(s, row, LineModel::Sl, l.sl))
            return frame::Result::failed(s.lines()->lastError());
    }
    return frame::Result::done();
}

// Same order as the window: new document, then header, then line entry, then lines. If
// newDocument() or enterLines() fails, nothing after it runs.
frame::Result enterDocument(documents::DocumentSession& s, const QString& gysid,
                            const QString& ckid, const QVector<LineInput>& lines) {
    const frame::Result created = s.newDocument();
    if (!created.ok())
        return created;
    s.setPartner(gysid);
    s.setWarehouse(ckid);
    s.setSalesman(QStringLiteral("Y1"));
    const frame::Result entered = s.enterLines();
    if (!entered.ok())
        return entered;
    return addLines(s, lines);
}

frame::Result saveNew(documents::DocumentSession& s, const QString& gysid, const QString& ckid,
                      const QVector<LineInput>& lines) {
    const frame::Result entered = enterDocument(s, gysid, ckid, lines);
    if (!entered.ok())
        return entered;
    return s.save();
}

// Stock, partner balances and the current period's ledger are each checked and their messages are
// joined; the list is empty only when all three agree.
QStringList inconsistencies(const QSqlDatabase& db) {
    return period::checkStock(db) + period::checkBalances(db) +
           period::checkLedger(db, period::currentPeriod(db));
}

} // namespace doctest
