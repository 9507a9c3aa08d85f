// Cost of the partner statements, the aging and the business overview on a large account set
// against the same SQL run raw.
//
// A large account set is generated (by default 200,000 documents with 2,000,000 lines), or an
// existing one is read (--account-set PATH). Cases:
//   statement - the supplier and the customer with the most documents, over the year up to
//               the set's date and over its last month (opening balance, rows, running
//               balance: reports::loadStatement) against its two statements run raw;
//   aging     - both sides at the set's date (reports::loadAging) against its statement raw;
//   overview  - the welcome page's figures (reports::loadOverview) against its statement raw.
// Program and raw rounds take turns (bench::pairedMedians); the raw statements are the
// program's own texts with their bound values. Beside the times: the rows, the ratio (the
// goal: at most 1.3, the overview at most 50 ms) and the process's peak resident memory
// after the case, which stays flat when nothing is held beyond a statement's rows.
// Usage: bench_statements [documents [lines]] | bench_statements --account-set PATH

#include "bench/benchsupport.h"
#include "reports/overview.h"
#include "reports/statements.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int kRounds = 15;
constexpr double kBudget = 1000;

// The process's peak resident memory so far, in megabytes.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

QString busiest(const QSqlDatabase& db, const reports::StatementKind& kind) {
    return store::scalar(db,
                         QStringLiteral("SELECT gysid FROM %1 WHERE lx=? AND zt<>4 GROUP BY "
                                        "gysid ORDER BY count(*) DESC, gysid")
                             .arg(kind.documents),
                         {kind.documentLx})
        .toString();
}

int benchmark(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::fprintf(stderr, "bench_statements: %s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    const QDate day = QDate::fromString(
        store::scalar(db, QStringLiteral("SELECT max(rq) FROM cukudh")).toString().left(10),
        Qt::ISODate);
    if (!day.isValid()) {
        std::fprintf(stderr, "bench_statements: the account set has no sales\n");
        return 1;
    }
    std::printf("%s, %.1f MB, at %s; median of at least %d rounds, ms\n",
                qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1048576.0,
                qPrintable(day.toString(Qt::ISODate)), kRounds);
    std::printf("%-34s %7s %9s %9s %8s %9s\n", "case", "rows", "raw", "program", "prog/raw",
                "peak MB");
    auto report = [&](const QString& what, int rows, double raw, double program) {
        csv.row(what, set, program, raw);
        std::printf("%-34s %7d %9.2f %9.2f %8.2f %9.1f\n", qPrintable(what), rows, raw, program,
                    program / raw, peakMegabytes());
        std::fflush(stdout);
    };

    for (const reports::PartnerSide side :
         {reports::PartnerSide::Supplier, reports::PartnerSide::Customer}) {
        const reports::StatementKind& kind = reports::statementKind(side);
        const QString gysid = busiest(db, kind);
        const struct {
            const char* name;
            QDate from;
        } ranges[] = {{"year", QDate(day.year(), 1, 1)}, {"month", day.addMonths(-1)}};
        for (const auto& range : ranges) {
            const frame::BoundStatement opening =
                reports::openingBalanceQuery(kind, gysid, range.from);
            const frame::BoundStatement rowsQuery =
                reports::statementRowsQuery(kind, gysid, range.from, day);
            int rows = 0;
            int shown = 0;
            const auto [raw, program] = bench::pairedMedians(
                kRounds, kBudget,
                [&] {
                    bench::readRaw(db, opening.sql, opening.values);
                    rows = bench::readRaw(db, rowsQuery.sql, rowsQuery.values);
                },
                [&] {
                    shown = reports::loadStatement(db, kind, gysid, range.from, day).entries.size();
                });
            if (rows != shown)
                throw std::runtime_error("the statement and its raw SQL disagree on the rows");
            report(
                QStringLiteral("%1 %2 %3").arg(kind.windowClass, gysid, QLatin1String(range.name)),
                rows, raw, program);
        }
        const frame::BoundStatement aging = reports::agingQuery(kind, day, {});
        int rows = 0;
        int shown = 0;
        const auto [raw, program] = bench::pairedMedians(
            kRounds, kBudget, [&] { rows = bench::readRaw(db, aging.sql, aging.values); },
            [&] { shown = reports::loadAging(db, kind, day, {}).size(); });
        if (rows != shown)
            throw std::runtime_error("the aging and its raw SQL disagree on the rows");
        report(reports::kAgingReport + QLatin1Char(' ') + kind.partnerTitle, rows, raw, program);
    }

    const frame::BoundStatement overview = reports::overviewQuery(day);
    const auto [raw, program] = bench::pairedMedians(
        kRounds, kBudget, [&] { bench::readRaw(db, overview.sql, overview.values); },
        [&] { reports::loadOverview(db, day); });
    report(QStringLiteral("overview"), 1, raw, program);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_statements", app.arguments(), benchmark);
}
