// Generates a large account set (by default 200,000 documents with 2,000,000 lines) into a
// temporary folder and reports the time taken and the file size. It then times the
// invariant checks on it against the raw SQL of their biggest scan.
// Usage: bench_generate [documents [lines]] | bench_generate --large FILE [--empty FILE]
//        [--csv FILE] (the convention in benchsupport.h: measures those sets, no generating)

#include "bench/benchsupport.h"
#include "period/rebuild.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <functional>

namespace {

double seconds(const std::function<void()>& work) {
    return bench::millis(work) / 1000;
}

// The invariant checks of one account set against the raw SQL of their biggest scan.
// Returns the differences found.
int measure(const QString& path, const QString& set, bench::Csv& csv) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error))
        throw std::runtime_error(error.toStdString());
    const QSqlDatabase db = ctx.db();
    QStringList found;
    const double raw = seconds([&] {
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT CKID, SPID, SUM(SL) FROM rukud WHERE ZT<>4 GROUP BY "
                               "CKID, SPID"));
        while (q.next()) {
        }
        QSqlQuery r = store::exec(
            db, QStringLiteral("SELECT CKID, SPID, SUM(SL) FROM CuKuD WHERE ZT<>4 GROUP BY "
                               "CKID, SPID"));
        while (r.next()) {
        }
    });
    const double stock = seconds([&] { found += period::checkStock(db); });
    const double balances = seconds([&] { found += period::checkBalances(db); });
    const double ledger = seconds([&] { found += period::checkLedger(db, 6); });
    const double ledgers = seconds([&] { found += period::checkLedgers(db); });
    std::printf("%s: raw inbound/outbound sums %.2f s; checkStock %.2f s, checkBalances %.2f s, "
                "checkLedger(6) %.2f s, checkLedgers (12 periods) %.2f s; %lld differences\n",
                qPrintable(set), raw, stock, balances, ledger, ledgers,
                static_cast<long long>(found.size()));
    csv.row(QStringLiteral("checkStock"), set, stock * 1000, raw * 1000);
    csv.row(QStringLiteral("checkBalances"), set, balances * 1000);
    csv.row(QStringLiteral("checkLedger"), set, ledger * 1000);
    csv.row(QStringLiteral("checkLedgers"), set, ledgers * 1000);
    return int(found.size());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bench::Options given = bench::options(app.arguments());
    try {
        bench::Csv csv(QStringLiteral("bench_generate"), given.csv);
        if (!given.large.isEmpty()) {
            int differences = measure(given.large, QStringLiteral("large"), csv);
            if (!given.empty.isEmpty())
                differences += measure(given.empty, QStringLiteral("empty"), csv);
            return differences == 0 ? 0 : 1;
        }
        const demogen::Options options = bench::largeSetOptions(given.args);
        const QString problem = demogen::checkOptions(options);
        if (options.documents <= 0 || !problem.isEmpty()) {
            std::fprintf(stderr, "bench_generate: %s\n", qPrintable(problem));
            return 2;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.Kvz"));
        demogen::Summary summary;
        const double total =
            seconds([&] { summary = demogen::generate(store::templatePath(), path, options); });
        std::printf("generate %d documents, %lld lines (+%d opening-stock documents, %d "
                    "vouchers, transfer copies): %.2f s (filling %.2f s), file %.1f MB\n",
                    summary.documents, static_cast<long long>(summary.lines),
                    summary.openingDocuments, summary.vouchers, total,
                    summary.milliseconds / 1000.0, QFileInfo(path).size() / 1048576.0);
        csv.row(QStringLiteral("generate"), QStringLiteral("large"), total * 1000);
        return measure(path, QStringLiteral("large"), csv) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_generate: %s\n", e.what());
        return 1;
    }
}
