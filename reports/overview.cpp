/*
 * Builds, runs and reads the single statement behind the desktop overview. overviewQuery
 * cross-joins several one-row derived tables: sales and purchase totals, receivables and payables
 * with their part older than 90 days, the stock alarm count and the unsettled document count. It
 * appends the bound values in the same order as their placeholders appear in the text.
 * loadOverview runs the statement, copies the first row, and overviewFrom maps its twelve columns
 * by position onto OverviewFigures. overviewTables lists the tables whose changes should trigger a
 * new load.
 */
#include "reports/overview.h"

#include "reports/stockreports.h"
#include "store/sql.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace reports {

namespace {

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

} // namespace

frame::BoundStatement overviewQuery(const QDate& day) {
    frame::BoundStatement s;
    // For any day in a month, monthStart is the 1st of that month, monthEnd is its last day and
    // lastStart is the 1st of the month before. The scan from lastStart to monthEnd therefore
    // covers exactly two whole months, including any days after `day`.
    const QDate monthStart(day.year(), day.month(), 1);
    const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
    const QDate lastStart = monthStart.addMonths(-1);
    // The totals of one kind: of the day, of the month, of the month before. The two months
    // are found by the date's index: "+lx" keeps the kind's index, which holds every document
    // of the kind, from being chosen instead (a unary plus, valid on both engines).
    const QString totals =
        QStringLiteral("(select coalesce(sum(case when rq=? then totalje else 0 end), 0) as day, "
                       "coalesce(sum(case when rq>=? then totalje else 0 end), 0) as month, "
                       "coalesce(sum(case when rq<? then totalje else 0 end), 0) as last "
                       "from %1 where +lx=1 and zt<>4 and rq>=? and rq<=?) %2");
    auto addTotals = [&] {
        // Five values, in the order of the totals' placeholders: rq=day, rq>=monthStart for the
        // month, rq<monthStart for the month before, and the outer range lastStart to monthEnd.
        s.values << iso(day) << iso(monthStart) << iso(monthStart) << iso(lastStart)
                 << iso(monthEnd);
    };
    // What the partners owe (are owed): unsettled documents less unsettled returns up to the
    // day, and the part dated before the day less 90 days.
    const QString owed =
        QStringLiteral("(select coalesce(sum(je), 0) as total, "
                       "coalesce(sum(case when rq<? then je else 0 end), 0) as old from "
                       "(select rq, totalje as je from %1 where lx=1 and zt<>4 and sfjs=0 and "
                       "rq<=? union all select rq, -totalje from %2 where lx=? and zt<>4 and "
                       "sfjs=0 and rq<=?) o) %3");
    // The cut for the part that counts as older than 90 days. A document dated exactly 90 days
    // back is not counted as old, because the test is a strict "<".
    const QString old = iso(day.addDays(-90));
    // Four values, in the order of the owed placeholders: the old cut, the documents' end date,
    // the returns' lx, and the returns' end date.
    auto addOwed = [&](int returnLx) { s.values << old << iso(day) << returnLx << iso(day); };
    // The alarm's SQL becomes the last derived table (%5), so its bound values must come after all
    // the others.
    const frame::ReportStatement alarm = stockAlarmStatement(AlarmKind::Lower);
    // Every derived table yields exactly one row, so the cross join yields one row of twelve
    // columns, matching overviewFrom's positions.
    s.sql =
        QStringLiteral("select sa.day, sa.month, sa.last, pu.day, pu.month, pu.last, "
                       "ar.total, ar.old, ap.total, ap.old, al.n, un.n from %1, %2, %3, %4, "
                       "(select count(*) as n from (%5) a) al, "
                       "(select (select count(*) from cukudh where lx=1 and zt<>4 and sfjs=0) "
                       "+ (select count(*) from rukudh where lx=1 and zt<>4 and sfjs=0) as n) un")
            .arg(totals.arg(QStringLiteral("cukudh"), QStringLiteral("sa")),
                 totals.arg(QStringLiteral("rukudh"), QStringLiteral("pu")),
                 owed.arg(QStringLiteral("cukudh"), QStringLiteral("rukudh"), QStringLiteral("ar")),
                 owed.arg(QStringLiteral("rukudh"), QStringLiteral("cukudh"), QStringLiteral("ap")),
                 alarm.body + QLatin1Char(' ') + alarm.tail);
    addTotals();
    addTotals();
    // Receivables: sales outbound documents in cukudh less sales returns, which are stored in
    // rukudh with lx 4. These two calls must follow %3 and then %4.
    addOwed(4);
    // Payables: purchase inbound documents in rukudh less purchase returns, which are stored in
    // cukudh with lx 3.
    addOwed(3);
    s.values << alarm.values;
    return s;
}

OverviewFigures overviewFrom(const QVector<QVariant>& row) {
    OverviewFigures f;
    // When no row is returned, loadOverview passes an empty vector, so every figure stays 0.
    if (row.size() < 12)
        return f;
    f.salesToday = row[0].toDouble();
    f.salesMonth = row[1].toDouble();
    f.salesLastMonth = row[2].toDouble();
    f.purchasesToday = row[3].toDouble();
    f.purchasesMonth = row[4].toDouble();
    f.purchasesLastMonth = row[5].toDouble();
    f.receivable = row[6].toDouble();
    f.receivableOver90 = row[7].toDouble();
    f.payable = row[8].toDouble();
    f.payableOver90 = row[9].toDouble();
    f.productsUnderAlarm = row[10].toLongLong();
    f.unsettledDocuments = row[11].toLongLong();
    return f;
}

OverviewFigures loadOverview(const QSqlDatabase& db, const QDate& day) {
    const frame::BoundStatement s = overviewQuery(day);
    QSqlQuery q = store::exec(db, s.sql, s.values);
    QVector<QVariant> row;
    // Only the first row is read; the statement yields no more than one.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
    return overviewFrom(row);
}

QStringList overviewTables() {
    return {QStringLiteral("cukudh"),   QStringLiteral("rukudh"),   QStringLiteral("kucun"),
            QStringLiteral("shangpin"), QStringLiteral("fukuandh"), QStringLiteral("shoukuandh")};
}

} // namespace reports
