// Generates a large account set (by default 200,000 documents with 2,000,000 lines) into a
// temporary folder and reports the time taken and the file size. It then times the
// invariant checks on it against the raw SQL of their biggest scan.
// Usage: bench_generate [documents [lines]] [--csv FILE] [--large FILE [--empty FILE]]

#include "period/rebuild.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <functional>
#include <utility>

namespace {

double seconds(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Options shared by the benchmarks (scripts/bench.sh): --large FILE and --empty FILE name
    // account sets made beforehand, which are then measured instead of generating one;
    // --csv FILE appends one row per operation and set:
    // benchmark,operation,set,program_ms,raw_ms (raw_ms empty where there is no raw SQL).
    QStringList args = app.arguments();
    QString csvPath, largePath, emptyPath;
    for (const auto& [flag, target] : {std::pair<const char*, QString*>{"--csv", &csvPath},
                                       {"--large", &largePath},
                                       {"--empty", &emptyPath}}) {
        const int at = args.indexOf(QLatin1String(flag));
        if (at > 0 && at + 1 < args.size()) {
            *target = args.at(at + 1);
            args.remove(at, 2);
        }
    }
    QFile csv(csvPath);
    if (!csvPath.isEmpty() && !csv.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "bench_generate: cannot write %s\n", qPrintable(csvPath));
        return 2;
    }
    auto row = [&csv](const char* operation, const char* set, double programMs, double rawMs) {
        if (!csv.isOpen())
            return;
        csv.write(QStringLiteral("bench_generate,%1,%2,%3,%4\n")
                      .arg(QLatin1String(operation), QLatin1String(set))
                      .arg(programMs, 0, 'f', 3)
                      .arg(rawMs < 0 ? QString() : QString::number(rawMs, 'f', 3))
                      .toUtf8());
    };
    // The invariant checks of one account set against the raw SQL of their biggest scan.
    auto measure = [&row](const QString& path, const char* set) {
        store::LoginContext ctx;
        QString error;
        if (!ctx.open(path, &error)) {
            std::fprintf(stderr, "bench_generate: %s\n", qPrintable(error));
            return -1;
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
        std::printf("%s: raw inbound/outbound sums %.2f s; checkStock %.2f s, checkBalances "
                    "%.2f s, checkLedger(6) %.2f s, checkLedgers (12 periods) %.2f s; %lld "
                    "differences\n",
                    set, raw, stock, balances, ledger, ledgers,
                    static_cast<long long>(found.size()));
        row("checkStock", set, stock * 1000, raw * 1000);
        row("checkBalances", set, balances * 1000, -1);
        row("checkLedger", set, ledger * 1000, -1);
        row("checkLedgers", set, ledgers * 1000, -1);
        return int(found.size());
    };
    try {
        if (!largePath.isEmpty()) {
            int differences = measure(largePath, "large");
            if (!emptyPath.isEmpty())
                differences += qMax(0, measure(emptyPath, "empty"));
            return differences == 0 ? 0 : 1;
        }
        demogen::Options options;
        options.date = QDate(2026, 12, 15);
        options.documents = args.size() > 1 ? args[1].toInt() : 200000;
        options.lines = args.size() > 2 ? args[2].toLongLong() : qint64(options.documents) * 10;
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
        row("generate", "large", total * 1000, -1);
        return measure(path, "large") == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_generate: %s\n", e.what());
        return 1;
    }
}
