#pragma once
// What the benchmarks share: timing, and the options of the large account set they measure.

#include "store/paths.h"
#include "tools/demo/demogen.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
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

// The body of a benchmark's main: the account set of the command line "[documents [lines]]"
// generated into a temporary folder, or "--account-set PATH" (copied there first when
// `copyGiven`: a benchmark that writes must not change the file it was given); then
// `benchmark` on it. Errors go to stderr, prefixed with `name`.
inline int runOnLargeSet(const char* name, const QStringList& args, bool copyGiven,
                         const std::function<int(const QString&)>& benchmark) {
    try {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.Kvz"));
        if (args.size() > 2 && args[1] == QLatin1String("--account-set")) {
            if (!copyGiven)
                return benchmark(args[2]);
            if (!QFile::copy(args[2], path)) {
                std::fprintf(stderr, "%s: cannot copy %s\n", name, qPrintable(args[2]));
                return 1;
            }
            return benchmark(path);
        }
        const demogen::Options options = largeSetOptions(args);
        const QString problem = demogen::checkOptions(options);
        if (options.documents <= 0 || !problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(problem));
            return 2;
        }
        const demogen::Summary summary = demogen::generate(store::templatePath(), path, options);
        std::printf("generated %d documents with %lld lines in %.1f s\n", summary.documents,
                    static_cast<long long>(summary.lines), summary.milliseconds / 1000.0);
        return benchmark(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        return 1;
    }
}

} // namespace bench
