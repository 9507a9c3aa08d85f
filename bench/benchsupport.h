#pragma once
// What the benchmarks share: timing, and the options of the large account set they measure.

#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QDate>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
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

// The main of a benchmark on a large account set. The command line is
//     name [documents [lines]]                 a large set generated into a temporary folder
//     name --account-set PATH [arguments...]   an existing account set
// and `benchmark` gets the account set's path and the arguments after it (none for a
// generated set). Errors are told on stderr as "name: ...".
inline int largeSetMain(const char* name, const QStringList& args,
                        const std::function<int(const QString&, const QStringList&)>& benchmark) {
    try {
        if (args.size() > 2 && args[1] == QLatin1String("--account-set"))
            return benchmark(args[2], args.mid(3));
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
        return benchmark(path, {});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

} // namespace bench
