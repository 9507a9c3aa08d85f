// Generates a large account set (by default 200,000 documents with 2,000,000 lines) into a
// temporary folder and reports the time taken and the file size. It then times the
// invariant checks on it against the raw SQL of their biggest scan.
// Usage: bench_generate [documents [lines]]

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const demogen::Options options = bench::largeSetOptions(args);
    const QString problem = demogen::checkOptions(options);
    if (options.documents <= 0 || !problem.isEmpty()) {
        std::fprintf(stderr, "bench_generate: %s\n", qPrintable(problem));
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.Kvz"));
    try {
        demogen::Summary summary;
        const double total =
            seconds([&] { summary = demogen::generate(store::templatePath(), path, options); });
        std::printf("generate %d documents, %lld lines (+%d opening-stock documents, %d "
                    "vouchers, transfer copies): %.2f s (filling %.2f s), file %.1f MB\n",
                    summary.documents, static_cast<long long>(summary.lines),
                    summary.openingDocuments, summary.vouchers, total,
                    summary.milliseconds / 1000.0, QFileInfo(path).size() / 1048576.0);

        store::LoginContext ctx;
        QString error;
        if (!ctx.open(path, &error)) {
            std::fprintf(stderr, "bench_generate: %s\n", qPrintable(error));
            return 1;
        }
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
        std::printf("raw inbound/outbound sums %.2f s; checkStock %.2f s, checkBalances %.2f s, "
                    "checkLedger(6) %.2f s, checkLedgers (12 periods) %.2f s; %lld differences\n",
                    raw, stock, balances, ledger, ledgers, static_cast<long long>(found.size()));
        return found.isEmpty() ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_generate: %s\n", e.what());
        return 1;
    }
}
