/*
 * Builds the SQL for partner statements and aging, runs it, and turns the results into grid rows
 * and report descriptors. One StatementKind per side, built once and cached, supplies the side's
 * table names, lx codes and captions to every query. entries assembles the union of per-table
 * selects, appending its bound values into the caller's list in placeholder order;
 * statementRowsQuery and openingBalanceQuery wrap that union. loadStatement runs the opening query
 * first and then the rows, accumulating the running balance. agingQuery and loadAging do the same
 * for the aging. The descriptors, field lists and grid-row builders must keep one shared column
 * order.
 */
#include "reports/statements.h"

#include "reports/descriptorparts.h"
#include "store/sql.h"

#include <QSqlQuery>

namespace reports {

namespace {

// Only the side-dependent fields are set here; documentLx keeps its default of 1 on both sides.
StatementKind makeKind(PartnerSide side) {
    const bool supplier = side == PartnerSide::Supplier;
    // The supplier's text or the customer's.
    auto pick = [supplier](const char* ofSupplier, const char* ofCustomer) {
        return QString::fromUtf8(supplier ? ofSupplier : ofCustomer);
    };
    StatementKind k;
    k.side = side;
    k.windowClass = supplier ? kSupplierStatement : kCustomerStatement;
    k.title = pick("供应商对帐单", "客户对帐单");
    k.rightCode = pick("214", "215");
    k.partnerTitle = pick("供应商", "客户");
    k.partners = pick("gonyinshang", "kehu");
    k.documents = pick("rukudh", "cukudh");
    k.documentCaption = pick("采购入库单", "销售出库单");
    k.returns = pick("cukudh", "rukudh");
    // Returns live in the other side's header table: purchase returns in cukudh with lx 3, sales
    // returns in rukudh with lx 4.
    k.returnLx = supplier ? 3 : 4;
    k.returnCaption = pick("采购退货单", "销售退货单");
    k.vouchers = pick("fukuandh", "shoukuandh");
    k.voucherCaption = pick("付款单", "收款单");
    k.owedTitle = pick("应付", "应收");
    k.paidTitle = pick("已付", "已收");
    k.prepaidTitle = pick("预付款", "预收款");
    return k;
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// " and <expr>>=? and <expr><=?" for the ends of the range that are given.
QString range(const QString& expr, const QDate& from, const QDate& to, QVariantList* values) {
    QString out;
    // An invalid date drops that end of the range. For example, with only `from` valid the result
    // is " and rq>=?" with one value pushed; with neither valid it is empty and nothing is pushed.
    if (from.isValid()) {
        out += QStringLiteral(" and %1>=?").arg(expr);
        *values << iso(from);
    }
    if (to.isValid()) {
        out += QStringLiteral(" and %1<=?").arg(expr);
        *values << iso(to);
    }
    return out;
}

// The halves of a statement: documents, returns and vouchers (settlements too when asked),
// of one partner, within the range, as rows (rq, num, typ, owed, paid, settled, memo).
QString entries(const StatementKind& k, const QString& gysid, const QDate& from, const QDate& to,
                bool settlements, QVariantList* values) {
    QStringList parts;
    // The lambda pushes gysid, then the head values (the lx), then range appends the date values,
    // matching the order of the placeholders gysid=?, lx=? and the range.
    auto dated = [&](const QString& select, const QString& table, const QString& where,
                     const QString& date, QVariantList head) {
        *values << gysid << head;
        parts << QStringLiteral("%1 from %2 where gysid=?%3%4")
                     .arg(select, table, where, range(date, from, to, values));
    };
    const QString rq = QStringLiteral("rq");
    // The typ codes 1 to 4 match EntryType, and the first select names the columns for the whole
    // union. Returns enter with a negative owed amount; vouchers enter with their fkdid under num.
    dated(QStringLiteral("select rq, rkdid as num, 1 as typ, totalje as owed, 0 as paid, 0 as "
                         "settled, memo"),
          k.documents, QStringLiteral(" and lx=? and zt<>4"), rq, {k.documentLx});
    dated(QStringLiteral("select rq, rkdid, 2, -totalje, 0, 0, memo"), k.returns,
          QStringLiteral(" and lx=? and zt<>4"), rq, {k.returnLx});
    dated(QStringLiteral("select rq, fkdid, 3, 0, totalje, 0, memo"), k.vouchers,
          QStringLiteral(" and zt<>4"), rq, {});
    // Settlement rows are dated, and filtered by range, on coalesce(jsrq, rq), so a settlement
    // without a stored date falls on the document's own date.
    if (settlements) {
        const QString settledOn = QStringLiteral("coalesce(jsrq, rq)");
        dated(QStringLiteral("select %1, rkdid, 4, 0, 0, totalje, memo").arg(settledOn),
              k.documents, QStringLiteral(" and lx=? and zt<>4 and sfjs=1"), settledOn,
              {k.documentLx});
        dated(QStringLiteral("select %1, rkdid, 4, 0, 0, -totalje, memo").arg(settledOn), k.returns,
              QStringLiteral(" and lx=? and zt<>4 and sfjs=1"), settledOn, {k.returnLx});
    }
    // Three parts are joined without settlements and five with them; all of them share one values
    // list, already in order.
    return parts.join(QStringLiteral(" union all "));
}

// Only the first ten characters are parsed, so values carrying a time still yield their day.
// Unparsable text gives an invalid QDate.
QDate dateOf(const QVariant& v) {
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

} // namespace

// The function-local statics are built once, on the first call. The references returned here, and
// the pointers returned by findStatementKind, stay valid for the life of the program.
const StatementKind& statementKind(PartnerSide side) {
    static const StatementKind supplier = makeKind(PartnerSide::Supplier);
    static const StatementKind customer = makeKind(PartnerSide::Customer);
    return side == PartnerSide::Supplier ? supplier : customer;
}

const StatementKind* findStatementKind(const QString& windowClass) {
    for (PartnerSide side : {PartnerSide::Supplier, PartnerSide::Customer})
        if (statementKind(side).windowClass == windowClass)
            return &statementKind(side);
    return nullptr;
}

namespace {

// The name, phone and address of the first row of `sql`.
PartnerInfo readContact(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    PartnerInfo p;
    QSqlQuery q = store::exec(db, sql, values);
    // Only the first row is used. When there is none, found stays false and the text fields stay
    // empty.
    if (q.next()) {
        p.found = true;
        p.name = q.value(0).toString();
        p.phone = q.value(1).toString();
        p.address = q.value(2).toString();
    }
    return p;
}

} // namespace

PartnerInfo loadCompany(const QSqlDatabase& db) {
    return readContact(db, QStringLiteral("select gsqc, phone, address from gsxx"), {});
}

PartnerInfo loadPartner(const QSqlDatabase& db, const StatementKind& kind, const QString& gysid) {
    PartnerInfo p = readContact(
        db, QStringLiteral("select gysm, phone, address from %1 where gysid=?").arg(kind.partners),
        {gysid});
    // gysid is set even when the partner was not found.
    p.gysid = gysid;
    return p;
}

frame::BoundStatement statementRowsQuery(const StatementKind& kind, const QString& gysid,
                                         const QDate& from, const QDate& to) {
    frame::BoundStatement s;
    // Within one day, documents (typ 1) come before returns, vouchers and settlements, and each
    // type is ordered by number.
    s.sql = QStringLiteral("select rq, num, typ, owed, paid, settled, memo from (%1) s "
                           "order by rq, typ, num")
                .arg(entries(kind, gysid, from, to, true, &s.values));
    return s;
}

frame::BoundStatement openingBalanceQuery(const StatementKind& kind, const QString& gysid,
                                          const QDate& from) {
    frame::BoundStatement s;
    // Everything up to the day before `from`: the dates are whole days.
    s.sql = QStringLiteral("select coalesce(sum(owed), 0) - coalesce(sum(paid), 0) from (%1) s")
                .arg(entries(kind, gysid, QDate(), from.addDays(-1), false, &s.values));
    return s;
}

Statement loadStatement(const QSqlDatabase& db, const StatementKind& kind, const QString& gysid,
                        const QDate& from, const QDate& to) {
    Statement st;
    st.partner = loadPartner(db, kind, gysid);
    st.from = from;
    st.to = to;
    // With no `from`, the opening balance stays 0 and the statement starts from the first date.
    if (from.isValid()) {
        const frame::BoundStatement opening = openingBalanceQuery(kind, gysid, from);
        st.opening = store::scalar(db, opening.sql, opening.values).toDouble();
    }
    double balance = st.opening;
    const frame::BoundStatement rows = statementRowsQuery(kind, gysid, from, to);
    QSqlQuery q = store::exec(db, rows.sql, rows.values);
    // Each row moves the balance by owed less paid. For example, an opening of 100, then a
    // document of 50 gives 150, a voucher of 30 gives 120, and a settlement of 50 leaves 120.
    while (q.next()) {
        StatementEntry e;
        e.rq = dateOf(q.value(0));
        e.number = q.value(1).toString();
        e.type = EntryType(q.value(2).toInt());
        e.owed = q.value(3).toDouble();
        e.paid = q.value(4).toDouble();
        e.settled = q.value(5).toDouble();
        e.memo = q.value(6).toString();
        switch (e.type) {
        case EntryType::Document:
            e.caption = kind.documentCaption;
            break;
        case EntryType::Return:
            e.caption = kind.returnCaption;
            break;
        case EntryType::Voucher:
            e.caption = kind.voucherCaption;
            break;
        case EntryType::Settlement:
            e.caption = QStringLiteral("结算");
            break;
        }
        balance += e.owed - e.paid;
        e.balance = balance;
        st.owed += e.owed;
        st.paid += e.paid;
        st.settled += e.settled;
        st.entries.append(e);
    }
    // With no rows, closing equals opening.
    st.closing = balance;
    return st;
}

// Each range starts one day after the edge before it. For example, edges 10, 20 and 45 give
// "0-10天", "11-20天", "21-45天" and "45天以上".
QStringList AgingBuckets::titles() const {
    return {QStringLiteral("0-%1天").arg(first),
            QStringLiteral("%1-%2天").arg(first + 1).arg(second),
            QStringLiteral("%1-%2天").arg(second + 1).arg(third),
            QStringLiteral("%1天以上").arg(third)};
}

frame::BoundStatement agingQuery(const StatementKind& k, const QDate& at,
                                 const AgingBuckets& buckets) {
    frame::BoundStatement s;
    const QString date = iso(at);
    // A document is as old as the date less its own date: up to `first` days old means dated
    // on or after the date less `first` days.
    const QString edge1 = iso(at.addDays(-buckets.first));
    const QString edge2 = iso(at.addDays(-buckets.second));
    const QString edge3 = iso(at.addDays(-buckets.third));
    // The six case placeholders come first in the text: b1 tests edge1; b2 and b3 each take a
    // lower and an upper edge; b4 tests edge3.
    s.values << edge1 << edge1 << edge2 << edge2 << edge3 << edge3;
    // Unsettled at the date: not settled, or settled after it (one settled before settlement
    // dates were kept counts as settled on its own date, on or before this one). Each part
    // is read by its own index: the unsettled documents of a kind, the ones settled after the
    // date.
    const QString open =
        QStringLiteral("select gysid, rq, %1 as je from %2 where sfjs=0 and lx=? and zt<>4 and "
                       "rq<=? union all select gysid, rq, %1 from %2 where sfjs=1 and jsrq>? and "
                       "lx=? and zt<>4 and rq<=?");
    for (int lx : {k.documentLx, k.returnLx})
        s.values << lx << date << date << lx << date;
    // The prepaid amount at the date: the stored one less what came after the date - the
    // vouchers dated after it, less the documents settled after it, plus the returns settled
    // after it (those settled before settlement dates were kept: after their own date).
    const QString settledAfter =
        QStringLiteral("select gysid, %1 from %2 where sfjs=1 and jsrq>? and lx=? and zt<>4 "
                       "union all select gysid, %1 from %2 where sfjs=1 and jsrq is null and "
                       "rq>? and lx=? and zt<>4");
    // The bound value for the vouchers dated after `at` (%4), followed by date, lx, date, lx for
    // each settledAfter part, %5 and then %6.
    s.values << date;
    for (int lx : {k.documentLx, k.returnLx})
        s.values << date << lx << date << lx;
    // The inner join with u keeps only partners that have open documents or returns; a partner
    // with a null later sum keeps its stored zskje as the prepaid amount.
    s.sql =
        QStringLiteral(
            "select p.gysid, p.gysm, u.b1, u.b2, u.b3, u.b4, u.total, "
            "p.zskje - coalesce(a.later, 0) as prepaid, u.oldest "
            "from (select gysid, sum(case when rq>=? then je else 0 end) as b1, "
            "sum(case when rq<? and rq>=? then je else 0 end) as b2, "
            "sum(case when rq<? and rq>=? then je else 0 end) as b3, "
            "sum(case when rq<? then je else 0 end) as b4, sum(je) as total, min(rq) as oldest "
            "from (%1 union all %2) d group by gysid) u join %3 p on p.gysid=u.gysid "
            "left join (select gysid, sum(amount) as later from (select gysid, totalje as "
            "amount from %4 where rq>? and zt<>4 union all %5 union all %6) l group by gysid) a "
            "on a.gysid=p.gysid order by u.oldest, u.gysid")
            .arg(open.arg(QStringLiteral("totalje"), k.documents),
                 open.arg(QStringLiteral("-totalje"), k.returns), k.partners, k.vouchers,
                 settledAfter.arg(QStringLiteral("-totalje"), k.documents),
                 settledAfter.arg(QStringLiteral("totalje"), k.returns));
    return s;
}

QVector<AgingRow> loadAging(const QSqlDatabase& db, const StatementKind& kind, const QDate& at,
                            const AgingBuckets& buckets) {
    const frame::BoundStatement s = agingQuery(kind, at, buckets);
    // Columns are read by position: 0 gysid, 1 gysm, 2 to 5 the parts, 6 total, 7 prepaid, 8
    // oldest.
    QSqlQuery q = store::exec(db, s.sql, s.values);
    QVector<AgingRow> rows;
    while (q.next()) {
        AgingRow r;
        r.gysid = q.value(0).toString();
        r.name = q.value(1).toString();
        for (int i = 0; i < 4; ++i)
            r.parts[size_t(i)] = q.value(2 + i).toDouble();
        r.total = q.value(6).toDouble();
        r.prepaid = q.value(7).toDouble();
        r.oldest = dateOf(q.value(8));
        rows.append(r);
    }
    return rows;
}

namespace {

using frame::CellKind;
using frame::FooterKind;

frame::ReportDescriptor statementDescriptor(PartnerSide side) {
    const StatementKind& k = statementKind(side);
    frame::ReportDescriptor d;
    d.windowClass = k.windowClass;
    d.title = k.title;
    d.printTitle = k.title;
    d.exportTitle = k.title;
    d.functionCode = k.rightCode;
    // The side's titles are kept as UTF-8 byte arrays in locals, because reportColumn takes const
    // char* and these arrays stay alive while the columns are built.
    const QByteArray owed = k.owedTitle.toUtf8();
    const QByteArray paid = k.paidTitle.toUtf8();
    frame::GridColumn date = reportColumn("rq", "日期", CellKind::Date, 100, FooterKind::Caption);
    date.footerCaption = QStringLiteral("合计:");
    // The column fields follow statementFields and statementGridRows, position for position.
    d.columns = {date,
                 reportColumn("num", "单据号", CellKind::Text, 130),
                 reportColumn("caption", "类型", CellKind::Text, 90),
                 reportColumn("owed", owed.constData(), CellKind::Money, 110, FooterKind::Sum),
                 reportColumn("paid", paid.constData(), CellKind::Money, 110, FooterKind::Sum),
                 reportColumn("settled", "结算", CellKind::Money, 110, FooterKind::Sum),
                 reportColumn("balance", "余额", CellKind::Money, 120),
                 reportColumn("memo", "备注", CellKind::Text, 160)};
    d.footer = true;
    d.selection = 0x008040;
    return d;
}

frame::ReportDescriptor makeAgingDescriptor() {
    frame::ReportDescriptor d;
    d.windowClass = kAgingReport;
    d.title = QStringLiteral("帐龄分析");
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.functionCode = kAgingRight;
    frame::GridColumn code = reportColumn("gysid", "编号", CellKind::Text, 90, FooterKind::Caption);
    code.footerCaption = QStringLiteral("合计:");
    // The headings come from the default edges, so they read 0-30 to 90天以上 whatever buckets a
    // query later uses.
    const QStringList titles = AgingBuckets().titles();
    d.columns = {code, reportColumn("gysm", "名称", CellKind::Text, 180)};
    for (int i = 0; i < 4; ++i) {
        // The fields b1 to b4 match the column names that agingQuery selects and agingFields
        // lists.
        const QByteArray field = QStringLiteral("b%1").arg(i + 1).toLatin1();
        const QByteArray title = titles[i].toUtf8();
        d.columns << reportColumn(field.constData(), title.constData(), CellKind::Money, 110,
                                  FooterKind::Sum);
    }
    d.columns << reportColumn("total", "合计", CellKind::Money, 120, FooterKind::Sum)
              << reportColumn("prepaid", "预付款", CellKind::Money, 110, FooterKind::Sum)
              << reportColumn("oldest", "最早单据日期", CellKind::Date, 110);
    // 联查: the partner's statement.
    d.documentWindowClass = kSupplierStatement;
    d.footer = true;
    d.selection = 0x008040;
    d.chart.kind = frame::ChartKind::Bar;
    d.chart.stacked = true;
    d.chart.title = QStringLiteral("未结金额（按帐龄）");
    d.chart.category = QStringLiteral("gysm");
    // One stacked value per aging part, with the same fields and titles as the grid columns.
    for (int i = 0; i < 4; ++i)
        d.chart.values << frame::ChartValue{QStringLiteral("b%1").arg(i + 1), titles[i]};
    d.chart.unit = QStringLiteral("元");
    return d;
}

} // namespace

const frame::ReportDescriptor& statementReport(PartnerSide side) {
    // Built once on first use, like the kinds; the returned references stay valid.
    static const frame::ReportDescriptor supplier = statementDescriptor(PartnerSide::Supplier);
    static const frame::ReportDescriptor customer = statementDescriptor(PartnerSide::Customer);
    return side == PartnerSide::Supplier ? supplier : customer;
}

QStringList statementFields() {
    return {QStringLiteral("rq"),      QStringLiteral("num"),  QStringLiteral("caption"),
            QStringLiteral("owed"),    QStringLiteral("paid"), QStringLiteral("settled"),
            QStringLiteral("balance"), QStringLiteral("memo")};
}

QVector<QVector<QVariant>> statementGridRows(const Statement& st) {
    QVector<QVector<QVariant>> rows;
    const QVariant none;
    // The opening row carries the start date, or nothing when the range is open; of the numeric
    // cells only the balance is filled. An empty statement still yields this row and the closing
    // row.
    rows.append({st.from.isValid() ? QVariant(st.from) : none, none, QStringLiteral("期初余额"),
                 none, none, none, st.opening, none});
    for (const StatementEntry& e : st.entries)
        rows.append({e.rq, e.number, e.caption, e.owed, e.paid, e.settled, e.balance, e.memo});
    rows.append({st.to.isValid() ? QVariant(st.to) : none, none, QStringLiteral("期末余额"), none,
                 none, none, st.closing, none});
    return rows;
}

QString statementCondition(const Statement& st) {
    const auto day = [](const QDate& d) {
        return d.isValid() ? d.toString(Qt::ISODate) : QString();
    };
    // Invalid dates print as empty text, and both balances are shown with two decimals. For
    // example, 1234.5 shows as 1234.50.
    return QStringLiteral("期间: %1 至 %2  期初余额: %3  期末余额: %4")
        .arg(day(st.from), day(st.to), QString::number(st.opening, 'f', 2),
             QString::number(st.closing, 'f', 2));
}

const frame::ReportDescriptor& agingReport() {
    static const frame::ReportDescriptor d = makeAgingDescriptor();
    return d;
}

QStringList agingFields() {
    return {QStringLiteral("gysid"), QStringLiteral("gysm"),    QStringLiteral("b1"),
            QStringLiteral("b2"),    QStringLiteral("b3"),      QStringLiteral("b4"),
            QStringLiteral("total"), QStringLiteral("prepaid"), QStringLiteral("oldest")};
}

QVector<QVector<QVariant>> agingGridRows(const QVector<AgingRow>& rows) {
    QVector<QVector<QVariant>> out;
    // The cell order follows agingFields and the aging descriptor's columns.
    for (const AgingRow& r : rows)
        out.append({r.gysid, r.name, r.parts[0], r.parts[1], r.parts[2], r.parts[3], r.total,
                    r.prepaid, r.oldest});
    return out;
}

} // namespace reports
