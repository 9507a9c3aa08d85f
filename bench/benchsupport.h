#pragma once
// What the benchmarks share: timing, the options of the large account set they measure, and
// the command-line convention through which scripts/bench.sh runs every bench binary.
//
// Convention (every bench_* program follows it, so that scripts/bench.sh runs it and puts its
// figures in the one table):
//   bench_NAME --large FILE --empty FILE --csv FILE
//     --large FILE  an account set made beforehand (scripts/bench.sh makes it once with
//                   mkdemo) that is measured instead of one the benchmark generates itself;
//                   a benchmark that writes works on a copy (bench::workingCopy);
//     --empty FILE  a nearly empty account set with the same master data, measured the same
//                   way where the benchmark compares large against empty;
//     --csv FILE    appends one row per operation and account set (bench::Csv):
//                     benchmark,operation,set,program_ms,raw_ms
//                   set is "large" or "empty"; raw_ms is the time of the same work as raw
//                   SQL, left empty where the operation has none.
//   Without --large the benchmark generates its own large set from "[documents [lines]]"
//   (bench::largeSetOptions) and prints its own table, as when run by hand.

#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The time `work` takes, in milliseconds.
inline double millis(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The large account set of a benchmark's command line "[documents [lines]]": dated
// 2026-12-15, by default 200,000 documents with ten lines each. Check the result with
// demogen::checkOptions and for documents > 0.
inline demogen::Options largeSetOptions(const QStringList& args) {
    demogen::Options options;
    options.date = QDate(2026, 12, 15);
    options.documents = args.size() > 1 ? args[1].toInt() : 200000;
    options.lines = args.size() > 2 ? args[2].toLongLong() : qint64(options.documents) * 10;
    return options;
}

// The median time of `rounds` runs of `work`, in milliseconds.
inline double medianOf(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i)
        times.push_back(millis(work));
    return median(times);
}

// The median times of `a` and `b`, in milliseconds, run in turns: at least `rounds` times
// each, and for short work on until both together took `budget` milliseconds (at most 1000
// rounds). Taking turns keeps a change in the machine's speed (another process waking up)
// out of the ratio of the two, and the extra rounds of a short statement keep one slow round
// from deciding its median.
inline std::pair<double, double> pairedMedians(int rounds, double budget,
                                               const std::function<void()>& a,
                                               const std::function<void()>& b) {
    std::vector<double> first;
    std::vector<double> second;
    double spent = 0;
    while (first.size() < size_t(rounds) || (spent < budget && first.size() < 1000)) {
        first.push_back(millis(a));
        second.push_back(millis(b));
        spent += first.back() + second.back();
    }
    return {median(first), median(second)};
}

// Runs `sql` raw with `values` bound, reading every column of the first row or of every row.
// Returns the rows read. Throws store::DbError.
inline int readRaw(const QSqlDatabase& db, const QString& sql, const QVariantList& values,
                   bool all = true) {
    QSqlQuery query = store::prepare(db, sql);
    query.setForwardOnly(true);
    for (const QVariant& v : values)
        query.addBindValue(v);
    store::execPrepared(query);
    const int columns = query.record().count();
    int rows = 0;
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            query.value(c);
        ++rows;
        if (!all)
            break;
    }
    return rows;
}

// The options of the convention above, taken out of the command line; `args` keeps the rest
// (program name first), for largeSetOptions.
struct Options {
    QString large, empty, csv;
    QStringList args;
};

inline Options options(QStringList args) {
    Options o;
    for (const auto& [flag, target] : {std::pair<const char*, QString*>{"--large", &o.large},
                                       {"--empty", &o.empty},
                                       {"--csv", &o.csv}}) {
        const int at = args.indexOf(QLatin1String(flag));
        if (at > 0 && at + 1 < args.size()) {
            *target = args.at(at + 1);
            args.remove(at, 2);
        }
    }
    o.args = args;
    return o;
}

// The rows a benchmark appends to the --csv file (nothing when there is none).
class Csv {
public:
    Csv(const QString& benchmark, const QString& path) : m_benchmark(benchmark), m_file(path) {
        if (!path.isEmpty() && !m_file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error("cannot write " + path.toStdString());
    }
    // rawMs < 0: the operation has no raw SQL counterpart.
    void row(const QString& operation, const QString& set, double programMs, double rawMs = -1) {
        if (!m_file.isOpen())
            return;
        QString op = operation;
        op.replace(QLatin1Char(','), QLatin1Char(' '));
        m_file.write(QStringLiteral("%1,%2,%3,%4,%5\n")
                         .arg(m_benchmark, op, set)
                         .arg(programMs, 0, 'f', 3)
                         .arg(rawMs < 0 ? QString() : QString::number(rawMs, 'f', 3))
                         .toUtf8());
        m_file.flush();
    }

private:
    QString m_benchmark;
    QFile m_file;
};

// The main of a benchmark on account sets. The command line is
//     name --large FILE [--empty FILE] [--csv FILE] [arguments...]   the convention above
//     name --account-set PATH [arguments...]                         an existing account set
//     name [documents [lines]]                 a large set generated into a temporary folder
// and `benchmark` gets, for each account set, its path, its name in the table ("large" or
// "empty"), the CSV the rows go to (a no-op without --csv) and the arguments after the
// options (none for a generated set). Errors are told on stderr as "name: ...".
using SetBenchmark = std::function<int(const QString& path, const QString& set, Csv& csv,
                                       const QStringList& arguments)>;
inline int largeSetMain(const char* name, const QStringList& arguments,
                        const SetBenchmark& benchmark) {
    try {
        const Options given = options(arguments);
        const QStringList& args = given.args;
        Csv csv(QString::fromLatin1(name), given.csv);
        if (!given.large.isEmpty()) {
            int failed = benchmark(given.large, QStringLiteral("large"), csv, args.mid(1));
            if (!given.empty.isEmpty())
                failed += benchmark(given.empty, QStringLiteral("empty"), csv, args.mid(1));
            return failed ? 1 : 0;
        }
        if (args.size() > 2 && args[1] == QLatin1String("--account-set"))
            return benchmark(args[2], QStringLiteral("large"), csv, args.mid(3));
        const demogen::Options options = largeSetOptions(args);
        const QString problem = demogen::checkOptions(options);
        if (options.documents <= 0 || !problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(problem));
            return 2;
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.Kvz"));
        const demogen::Summary summary = demogen::generate(store::templatePath(), path, options);
        std::printf("generated %d documents with %lld lines in %.1f s\n", summary.documents,
                    static_cast<long long>(summary.lines), summary.milliseconds / 1000.0);
        return benchmark(path, QStringLiteral("large"), csv, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

// A copy of the account set `path` in `folder`, for a benchmark that writes, so that the set
// scripts/bench.sh made stays as it was for the next benchmark.
inline QString workingCopy(const QString& path, const QString& folder, const QString& name) {
    const QString copy = QDir(folder).filePath(name);
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        throw std::runtime_error("cannot copy " + path.toStdString());
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

} // namespace bench
