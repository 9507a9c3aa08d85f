#pragma once
// What the benchmarks share: timing, and the options of the large account set they measure.

#include "tools/demo/demogen.h"

#include <QDate>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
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

} // namespace bench
