// Cost of the period functions on a large account set against the same SQL run raw.
//
// A large account set is generated (by default 200,000 documents with 2,000,000 lines), or a
// copy of an existing one is used (--account-set PATH; the benchmark writes, so never the
// file itself). The check runs on the set as generated (consistent, period 12 current);
// then period 11 is made the current period so that it can be closed. Each function is timed
// (median of several rounds) as the program runs it and as its SQL statements run raw in the
// same transaction, written out here:
//   rebuild stock    - KuCun from every inbound and outbound line;
//   rebuild balances - VJSJE and ZSKJE of every supplier and customer;
//   rebuild ledger   - the rows of period 11 from period 10 and the month's documents;
//   check            - the three computations and the stored stores read (raw: the
//                      statements read through, without comparing);
//   closing          - period 11 carried into period 12 and marked closed (the backup the
//                      window writes first is timed on its own); the period is opened again
//                      between rounds.
// It prints each time and the ratio program / raw (the goal is at most 1.3).
// Usage: bench_period [documents [lines]] | bench_period --account-set PATH

#include "bench/benchsupport.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "shell/loginrules.h"
#include "store/backup.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr int kPeriod = 11;

double medianOf(const std::function<void()>& work, const std::function<void()>& between = {}) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        times.push_back(bench::millis(work));
        if (between)
            between();
    }
    return bench::median(times);
}

// Runs `statements` raw in one write transaction, each read through.
void runRaw(const QSqlDatabase& db, const QVector<QPair<QString, QVariantList>>& statements,
            bool write) {
    if (write)
        store::exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    for (const auto& [sql, values] : statements) {
        QSqlQuery q = store::exec(db, sql, values);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                q.value(c);
    }
    if (write)
        store::exec(db, QStringLiteral("COMMIT"));
}

void check(const frame::Result& r, const char* what) {
    if (!r.ok())
        throw std::runtime_error(std::string(what) + ": " + r.error.toStdString() + " " +
                                 r.technical.toStdString() + r.prompt.main.toStdString());
}

const char* const kStock =
    "SELECT m.ckid AS ckid, m.spid AS spid, SUM(m.sl) AS kcs FROM ("
    "SELECT CKID AS ckid, SPID AS spid, SUM(SL) AS sl FROM rukud WHERE ZT<>4 GROUP BY CKID, SPID "
    "UNION ALL SELECT CKID, SPID, -SUM(SL) FROM CuKuD WHERE ZT<>4 GROUP BY CKID, SPID) m "
    "WHERE m.ckid IN (SELECT CKID FROM CHANGKU) AND m.spid IN (SELECT SpID FROM ShangPin) "
    "GROUP BY m.ckid, m.spid HAVING SUM(m.sl)<>0";

QString balanceUpdate(const char* partners, const char* documents, const char* vouchers) {
    return QStringLiteral(
               "UPDATE %1 SET VJSJE=COALESCE((SELECT SUM(h.totalJE) FROM %2 h WHERE "
               "h.GYSID=%1.GYSID AND h.ZT<>4 AND h.LX=1 AND h.SFJS=0), 0), "
               "ZSKJE=COALESCE((SELECT SUM(v.totalJE) FROM %3 v WHERE v.GYSID=%1.GYSID AND "
               "v.ZT<>4), 0) - COALESCE((SELECT SUM(h.totalJE) FROM %2 h WHERE h.GYSID=%1.GYSID "
               "AND h.ZT<>4 AND h.LX=1 AND h.SFJS=1), 0)")
        .arg(QLatin1String(partners), QLatin1String(documents), QLatin1String(vouchers));
}

QString balanceSelect(const char* partners, const char* documents, const char* vouchers) {
    return QStringLiteral(
               "SELECT p.GYSID, COALESCE((SELECT SUM(h.totalJE) FROM %2 h WHERE h.GYSID=p.GYSID "
               "AND h.ZT<>4 AND h.LX=1 AND h.SFJS=0), 0), COALESCE((SELECT SUM(v.totalJE) FROM "
               "%3 v WHERE v.GYSID=p.GYSID AND v.ZT<>4), 0) - COALESCE((SELECT SUM(h.totalJE) "
               "FROM %2 h WHERE h.GYSID=p.GYSID AND h.ZT<>4 AND h.LX=1 AND h.SFJS=1), 0) FROM %1 "
               "p ORDER BY p.GYSID")
        .arg(QLatin1String(partners), QLatin1String(documents), QLatin1String(vouchers));
}

const char* const kClosing =
    "SELECT ckid, spid, (qcsl+rksl+qtrksl-xssl-qtcksl) AS qmsl, "
    "(qcje+rkje+qtrkje)/(qcsl+rksl+qtrksl)*(qcsl+rksl+qtrksl-xssl-qtcksl) AS qmje "
    "FROM jxc WHERE (qcsl+rksl+qtrksl)<>0 AND kjqj=?";

QString movement(const char* header, const char* lines, int lx, int slot) {
    QStringList cols;
    for (int i = 0; i < 4; ++i)
        cols << (i == slot ? QStringLiteral("SUM(b.SL), SUM(b.JE)") : QStringLiteral("0, 0"));
    return QStringLiteral("SELECT a.CKID, b.SPID, 0, 0, %1 FROM %2 a JOIN %3 b ON "
                          "b.RKDID=a.RKDID WHERE a.LX=%4 AND a.ZT<>4 AND a.RQ>=? AND a.RQ<? "
                          "GROUP BY a.CKID, b.SPID")
        .arg(cols.join(QStringLiteral(", ")), QLatin1String(header), QLatin1String(lines))
        .arg(lx);
}

// The postings recorded into another period than their document's date, into the period
// and (taken back out) out of it.
const char* const kShifted =
    "SELECT ckid, spid, 0, 0, SUM(rksl), SUM(rkje), SUM(xssl), SUM(xsje), SUM(qtrksl), "
    "SUM(qtrkje), SUM(qtcksl), SUM(qtckje) FROM jxckq WHERE kjqj=? GROUP BY ckid, spid "
    "UNION ALL SELECT ckid, spid, 0, 0, -SUM(rksl), -SUM(rkje), -SUM(xssl), -SUM(xsje), "
    "-SUM(qtrksl), -SUM(qtrkje), -SUM(qtcksl), -SUM(qtckje) FROM jxckq WHERE djqj=? "
    "GROUP BY ckid, spid";

QPair<QString, QVariantList> ledgerSelect(int period, const QString& begin, const QString& end) {
    const QString sql =
        QStringLiteral(
            "SELECT m.ckid AS ckid, m.spid AS spid, SUM(m.qcsl) AS qcsl, SUM(m.qcje) AS qcje, "
            "SUM(m.rksl) AS rksl, SUM(m.rkje) AS rkje, SUM(m.xssl) AS xssl, SUM(m.xsje) AS xsje, "
            "SUM(m.qtrksl) AS qtrksl, SUM(m.qtrkje) AS qtrkje, SUM(m.qtcksl) AS qtcksl, "
            "SUM(m.qtckje) AS qtckje FROM (SELECT c.ckid AS ckid, c.spid AS spid, c.qmsl AS "
            "qcsl, c.qmje AS qcje, 0 AS rksl, 0 AS rkje, 0 AS xssl, 0 AS xsje, 0 AS qtrksl, 0 "
            "AS qtrkje, 0 AS qtcksl, 0 AS qtckje FROM (%1) c UNION ALL %2 UNION ALL %3 UNION "
            "ALL %4 UNION ALL %5 UNION ALL %6) m WHERE m.ckid IN (SELECT CKID FROM CHANGKU) AND "
            "m.spid IN (SELECT SpID FROM ShangPin) GROUP BY m.ckid, m.spid HAVING "
            "SUM(m.qcsl)<>0 OR SUM(m.qcje)<>0 OR SUM(m.rksl)<>0 OR SUM(m.rkje)<>0 OR "
            "SUM(m.xssl)<>0 OR SUM(m.xsje)<>0 OR SUM(m.qtrksl)<>0 OR SUM(m.qtrkje)<>0 OR "
            "SUM(m.qtcksl)<>0 OR SUM(m.qtckje)<>0")
            .arg(QLatin1String(kClosing), movement("rukudH", "rukud", 1, 0),
                 movement("CuKudH", "CuKuD", 1, 1), movement("rukudH", "rukud", 2, 2),
                 movement("CuKudH", "CuKuD", 2, 3), QLatin1String(kShifted));
    QVariantList values{period - 1};
    for (int i = 0; i < 4; ++i)
        values << begin << end;
    values << period << period;
    return {sql, values};
}

// The first day of period `k` and the day after its last, as the ledger selects by them.
QPair<QString, QString> periodDates(const QSqlDatabase& db, int k) {
    QSqlQuery p = store::exec(db, QStringLiteral("SELECT QSRQ, JSRQ FROM KJQJ WHERE QJ=?"), {k});
    p.next();
    return {p.value(0).toString().left(10),
            QDate::fromString(p.value(1).toString().left(10), Qt::ISODate)
                .addDays(1)
                .toString(Qt::ISODate)};
}

// Where report() also writes its rows: the CSV of the benchmark command and the set's name.
struct Table {
    bench::Csv* csv = nullptr;
    QString set;
} table;

void report(const char* what, double program, double raw) {
    if (table.csv)
        table.csv->row(QString::fromUtf8(what).trimmed(), table.set, program, raw);
    std::printf("%-18s program %9.1f ms   raw %9.1f ms   ratio %.2f\n", what, program, raw,
                raw > 0 ? program / raw : 0.0);
}

int benchmark(const QString& path) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::fprintf(stderr, "bench_period: %s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    // The check first, on the account set as it was generated: consistent, the last
    // period current.
    int found = 0;
    const double checkProgram = medianOf([&] {
        found = int(period::stockDifferences(db).size() + period::balanceDifferences(db).size() +
                    period::allLedgerDifferences(db).size());
    });
    const double checkRaw = medianOf([&] {
        QVector<QPair<QString, QVariantList>> statements{
            {QLatin1String(kStock), {}},
            {QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"), {}},
            {balanceSelect("GonYinShang", "rukudH", "FuKuanDH"), {}},
            {QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM GonYinShang"), {}},
            {balanceSelect("KeHu", "CuKudH", "ShouKuanDh"), {}},
            {QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM KeHu"), {}}};
        for (int k = 1; k <= 12; ++k) {
            const auto [b, e] = periodDates(db, k);
            if (k == 1) {
                QVariantList values;
                for (int i = 0; i < 4; ++i)
                    values << b << e;
                values << k << k;
                statements.append(
                    {QStringLiteral("SELECT CKID, SPID, SUM(SL), SUM(JE) FROM rukud WHERE LX=3 "
                                    "AND ZT<>4 GROUP BY CKID, SPID"),
                     {}});
                QStringList m{movement("rukudH", "rukud", 1, 0), movement("CuKudH", "CuKuD", 1, 1),
                              movement("rukudH", "rukud", 2, 2), movement("CuKudH", "CuKuD", 2, 3),
                              QLatin1String(kShifted)};
                statements.append({m.join(QStringLiteral(" UNION ALL ")), values});
            } else if (k <= 12) {
                statements.append(ledgerSelect(k, b, e));
            }
            statements.append(
                {QStringLiteral("SELECT ckid, spid, qcsl, qcje, rksl, rkje, xssl, xsje, qtrksl, "
                                "qtrkje, qtcksl, qtckje FROM jxc WHERE kjqj=?"),
                 {k}});
        }
        runRaw(db, statements, false);
    });
    report("check", checkProgram, checkRaw);
    std::printf("  (%d differences found)\n", found);

    // Period 11 current, so that it can be closed.
    store::exec(db, QStringLiteral("UPDATE KJQJ SET JZ=CASE WHEN QJ<? THEN 1 ELSE 0 END"),
                {kPeriod});
    ctx.state.period = kPeriod;
    ctx.state.userId = QStringLiteral("001");
    const auto [begin, end] = periodDates(db, kPeriod);
    std::printf("%lld stock lines, %lld ledger rows, period %d from %s\n",
                static_cast<long long>(
                    store::scalar(db, QStringLiteral("SELECT (SELECT COUNT(*) FROM rukud) + "
                                                     "(SELECT COUNT(*) FROM CuKuD)"))
                        .toLongLong()),
                static_cast<long long>(
                    store::scalar(db, QStringLiteral("SELECT COUNT(*) FROM jxc")).toLongLong()),
                kPeriod, qPrintable(begin));
    // The ledger of the benchmarked month as its rebuild leaves it, so that every round does
    // the same work.
    check(period::rebuildLedger(db, kPeriod), "rebuild ledger");

    const double stockProgram = medianOf([&] { check(period::rebuildStock(db), "rebuild stock"); });
    const double stockRaw = medianOf([&] {
        runRaw(db,
               {{QStringLiteral("DELETE FROM KuCun"), {}},
                {QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) SELECT s.ckid, s.spid, "
                                "s.kcs FROM (%1) s")
                     .arg(QLatin1String(kStock)),
                 {}}},
               true);
    });
    report("rebuild stock", stockProgram, stockRaw);

    const double balancesProgram =
        medianOf([&] { check(period::rebuildBalances(db), "rebuild balances"); });
    const double balancesRaw = medianOf([&] {
        runRaw(db,
               {{balanceUpdate("GonYinShang", "rukudH", "FuKuanDH"), {}},
                {balanceUpdate("KeHu", "CuKudH", "ShouKuanDh"), {}}},
               true);
    });
    report("rebuild balances", balancesProgram, balancesRaw);

    const auto ledger = ledgerSelect(kPeriod, begin, end);
    const double ledgerProgram =
        medianOf([&] { check(period::rebuildLedger(db, kPeriod), "rebuild ledger"); });
    const double ledgerRaw = medianOf([&] {
        QVariantList values{kPeriod};
        values << ledger.second;
        runRaw(db,
               {{QStringLiteral("DELETE FROM jxc WHERE kjqj=?"), {kPeriod}},
                {QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje, rksl, rkje, xssl, "
                                "xsje, qtrksl, qtrkje, qtcksl, qtckje) SELECT ?, l.ckid, l.spid, "
                                "l.qcsl, l.qcje, l.rksl, l.rkje, l.xssl, l.xsje, l.qtrksl, "
                                "l.qtrkje, l.qtcksl, l.qtckje FROM (%1) l")
                     .arg(ledger.first),
                 values}},
               true);
    });
    report("rebuild ledger", ledgerProgram, ledgerRaw);

    const auto reopen = [&] {
        store::exec(db, QStringLiteral("UPDATE KJQJ SET JZ=0 WHERE QJ=?"), {kPeriod});
    };
    const double closingProgram =
        medianOf([&] { check(period::closePeriod(ctx, QString()).result, "closing"); }, reopen);
    const double closingRaw = medianOf(
        [&] {
            runRaw(db,
                   {{shell::currentPeriodNumberQuery(), {}},
                    {QStringLiteral("DELETE FROM jxc WHERE kjqj=?"), {kPeriod + 1}},
                    {QStringLiteral("INSERT INTO jxc (spid, ckid, kjqj, qcsl, qcje) SELECT "
                                    "c.spid, c.ckid, ?, c.qmsl, c.qmje FROM (%1) c WHERE "
                                    "c.qmsl<>0")
                         .arg(QLatin1String(kClosing)),
                     {kPeriod + 1, kPeriod}},
                    {QStringLiteral("UPDATE KJQJ SET JZ=1 WHERE QJ=?"), {kPeriod}}},
                   true);
        },
        reopen);
    report("closing", closingProgram, closingRaw);

    const QString backup = path + QStringLiteral(".dbk");
    const double backupTime = bench::millis([&] {
        QString e;
        if (!store::backupAccountSet({path, {}}, backup, &e) || !store::verifyBackup(backup, &e))
            throw std::runtime_error(e.toStdString());
    });
    std::printf("%-18s %9.1f ms (the backup before a closing, written and verified; %.1f MB)\n",
                "backup", backupTime, QFile(backup).size() / 1e6);
    QFile::remove(backup);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The benchmark writes: it works on a copy, so that the set it was given stays as it was.
    return bench::largeSetMain(
        "bench_period", app.arguments(),
        [](const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
            QTemporaryDir dir;
            table = {&csv, set};
            return benchmark(bench::workingCopy(path, dir.path(), QStringLiteral("bench.Kvz")));
        });
}
