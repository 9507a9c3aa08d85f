// Cost of the summary and reconciliation reports on a large account set against the same
// SQL run raw in the same run.
//
// A large account set is generated (by default 200,000 documents with 2,000,000 lines), or
// an existing one is read (--account-set PATH). For each report, with no condition and with a
// one-row condition (by default 日期 大于等于 the first day of the last month with documents),
// the benchmark times (median of several rounds, raw and program in turns):
//   raw    - the statement as the builder assembles it (base query, condition lines, tail,
//            order), run raw with its bound values, every column of every row read;
//   shown  - what the report window does: the report model runs the statement in the
//            background and holds its rows;
//   chart  - for a report with a chart, the chart's statement through the chart query as
//            the window runs it, and raw (chart raw);
// and prints the ratios shown / raw and chart / chart raw (the goal is at most 1.3).
// Usage: bench_reports [documents [lines]] | bench_reports --account-set PATH [report...]
// (report: a window class, to measure only those reports)
//
// The reports measured are listed in measuredReports(): one line per report descriptor.

#include "bench/benchsupport.h"
#include "frame/core/reportchart.h"
#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/summaries.h"
#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRounds = 5;
// Milliseconds a short statement's rounds go on for (see bench::pairedMedians).
constexpr double kBudget = 1000;

// A report and its one-row condition: a column's caption (选项), a comparison (比较) and a
// value, where "{month}" reads the first day of the last month with documents.
struct Measured {
    const frame::ReportDescriptor* report;
    QString field = QStringLiteral("日期");
    QString comparison = QStringLiteral("大于等于");
    QString value = QStringLiteral("{month}");
};

std::vector<Measured> measuredReports() {
    std::vector<Measured> all;
    for (const frame::ReportDescriptor& d : reports::reportDescriptors())
        all.push_back({&d});
    // Further reports, one line each, e.g.:
    // all.push_back({reports::findStockReport(...), QStringLiteral("仓库"), QStringLiteral("等于"),
    // "01"});
    return all;
}

// Raw and through the program, in turns (see bench::pairedMedians).
std::pair<double, double> pairedMedians(const std::function<void()>& raw,
                                        const std::function<void()>& program) {
    return bench::pairedMedians(kRounds, kBudget, raw, program);
}

// Runs `start` and waits for one of the signals `done`/`failed` of `sender`; throws on failure.
template <typename Sender, typename Done, typename Failed>
void waitFor(Sender* sender, Done done, Failed failed, const std::function<void()>& start) {
    QEventLoop loop;
    QString failure;
    QObject::connect(sender, done, &loop, &QEventLoop::quit);
    QObject::connect(sender, failed, &loop, [&](const QString& text) {
        failure = text;
        loop.quit();
    });
    start();
    if (sender->isRunning())
        loop.exec();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

// Every column of every row of the statement; returns the rows read.
int runRaw(const QSqlDatabase& db, const frame::BoundStatement& statement) {
    return bench::readRaw(db, statement.sql, statement.values);
}

frame::ReportStatement statementFor(const QSqlDatabase& db, const Measured& m,
                                    const QString& value) {
    reports::ConditionModel rows;
    rows.load(db, m.report->family);
    if (!value.isEmpty()) {
        rows.setData(rows.index(0, reports::ConditionModel::Field), m.field);
        rows.setData(rows.index(0, reports::ConditionModel::Comparison), m.comparison);
        rows.setData(rows.index(0, reports::ConditionModel::Value), value);
    }
    const auto built =
        rows.build(reports::BuilderStyle::Report, reports::BuilderParts::of(*m.report));
    if (!built.ok())
        throw std::runtime_error(built.result.prompt.detail.toStdString());
    return built.value.statement;
}

// Measures the reports named in `only` (window classes), every report when empty.
int benchmark(const QString& path, const QString& set, bench::Csv& csv, const QStringList& only) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::fprintf(stderr, "bench_reports: %s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    const QString month =
        store::scalar(db, QStringLiteral("SELECT max(rq) FROM rukudh")).toString().left(7) +
        QStringLiteral("-01");
    std::printf("%s, %.1f MB; {month} = %s; median of at least %d rounds, ms\n",
                qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1048576.0,
                qPrintable(month), kRounds);
    std::printf("%-16s %-9s %8s %9s %9s %8s %9s %9s %8s\n", "report", "condition", "rows", "raw",
                "shown", "shown/r", "chart raw", "chart", "chart/r");

    for (const Measured& m : measuredReports()) {
        const frame::ReportDescriptor& d = *m.report;
        if (!only.isEmpty() && !only.contains(d.windowClass))
            continue;
        QString value = m.value;
        value.replace(QStringLiteral("{month}"), month);
        for (const QString& condition : {QString(), value}) {
            const frame::ReportStatement statement = statementFor(db, m, condition);
            const frame::BoundStatement raw{statement.text(), statement.values};
            int rows = 0;
            frame::ReportModel model(d);
            model.setConnectionName(ctx.connectionName());
            const auto [rawTime, shown] = pairedMedians(
                [&] { rows = runRaw(db, raw); },
                [&] {
                    waitFor(&model, &frame::ReportModel::runFinished,
                            &frame::ReportModel::runFailed, [&] { model.run(statement); });
                });
            if (model.resultRows() != rows)
                throw std::runtime_error("the report and the raw statement disagree on the rows");

            double chartRaw = 0;
            double chart = 0;
            if (!d.chart.isEmpty()) {
                const frame::BoundStatement chartStatement =
                    frame::chartStatement(d, statement, store::Dialect::of(db));
                frame::ChartQuery query(d);
                std::tie(chartRaw, chart) = pairedMedians(
                    [&] { runRaw(db, chartStatement); },
                    [&] {
                        waitFor(&query, &frame::ChartQuery::changed, &frame::ChartQuery::failed,
                                [&] { query.run(db, statement); });
                    });
            }
            const QString operation =
                d.windowClass +
                (condition.isEmpty() ? QStringLiteral(" none") : QStringLiteral(" one row"));
            csv.row(operation, set, shown, rawTime);
            if (chartRaw > 0)
                csv.row(operation + QStringLiteral(" chart"), set, chart, chartRaw);
            std::printf("%-16s %-9s %8d %9.1f %9.1f %8.2f", qPrintable(d.windowClass),
                        condition.isEmpty() ? "none" : "one row", rows, rawTime, shown,
                        shown / rawTime);
            if (chartRaw > 0)
                std::printf(" %9.1f %9.1f %8.2f\n", chartRaw, chart, chart / chartRaw);
            else
                std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_reports", app.arguments(), benchmark);
}
