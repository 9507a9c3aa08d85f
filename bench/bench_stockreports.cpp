// Cost of the stock report, the stock alarm and the purchase-sale-transfer-stock table on a
// large account set against the same SQL run raw.
//
// A large account set is generated (by default 200,000 documents with 2,000,000 lines), or
// an existing one is read (--account-set PATH). For each report, without a condition and
// with a one-row condition (the stock report: 仓库 等于 the first warehouse; the table: that
// warehouse over the periods up to the current one; the alarm: its two kinds), the
// benchmark times (median of several rounds, raw and program in turns):
//   raw   - the statement as the window assembles it, run raw with its bound values, every
//           column of every row read;
//   shown - what the window does before its rows are shown: the report model runs the
//           statement in the background, on a connection of its own, and takes the rows
//           (with the computed footer);
//   chart - for the stock report and the table, the chart's statement through the chart
//           query as the window runs it, and raw (chart raw).
// It prints the times and the ratios shown / raw and chart / chart raw (the goal is at most
// 1.3).
// Usage: bench_stockreports [documents [lines]] | bench_stockreports --account-set PATH

#include "bench/benchsupport.h"
#include "frame/core/reportchart.h"
#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/stockreports.h"
#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRounds = 15;
// Milliseconds a short statement's rounds go on for (see bench::pairedMedians).
constexpr double kBudget = 1000;

// Raw and through the program, in turns (see bench::pairedMedians).
std::pair<double, double> pairedMedians(const std::function<void()>& raw,
                                        const std::function<void()>& program) {
    return bench::pairedMedians(kRounds, kBudget, raw, program);
}

// Lets the events through until `running` says the background read has ended.
void settle(const std::function<bool()>& running) {
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The stock report's statement, with 仓库 等于 `warehouse` when given.
frame::ReportStatement stockStatement(const QSqlDatabase& db, const QString& warehouse) {
    const frame::ReportDescriptor& d = reports::stockReport();
    reports::ConditionModel rows;
    rows.load(db, d.family);
    if (!warehouse.isEmpty()) {
        rows.setData(rows.index(0, reports::ConditionModel::Field), QStringLiteral("仓库"));
        rows.setData(rows.index(0, reports::ConditionModel::Comparison), QStringLiteral("等于"));
        rows.setData(rows.index(0, reports::ConditionModel::Value), warehouse);
    }
    const auto built = rows.build(reports::BuilderStyle::Report, reports::BuilderParts::of(d));
    if (!built.ok())
        throw std::runtime_error(built.result.prompt.detail.toStdString());
    return built.value.statement;
}

void printPlan(const QSqlDatabase& db, const QString& what, const frame::ReportStatement& s) {
    QSqlQuery plan = store::exec(db, QStringLiteral("EXPLAIN QUERY PLAN ") + s.text(), s.values);
    std::printf("  plan of %s:\n", qPrintable(what));
    while (plan.next())
        std::printf("    %s\n", qPrintable(plan.value(3).toString()));
}

int benchmark(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::fprintf(stderr, "bench_stockreports: %s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    const QString warehouse =
        store::scalar(db, QStringLiteral("SELECT min(ckid) FROM changku")).toString();
    int period =
        store::scalar(db, QStringLiteral("SELECT min(qj) FROM kjqj WHERE jz IS NULL OR jz<>1"))
            .toInt();
    if (period <= 0)
        period = 12;
    const qint64 ledgerRows =
        store::scalar(db, QStringLiteral("SELECT count(*) FROM jxc")).toLongLong();
    const qint64 stockRows =
        store::scalar(db, QStringLiteral("SELECT count(*) FROM kucun")).toLongLong();
    std::printf("%s, %.1f MB; %lld stock rows, %lld ledger rows; warehouse %s, periods 1 to %d; "
                "median of at least %d rounds, ms\n",
                qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1048576.0,
                static_cast<long long>(stockRows), static_cast<long long>(ledgerRows),
                qPrintable(warehouse), period, kRounds);
    std::printf("%-10s %-14s %6s %9s %9s %8s %9s %9s %8s\n", "report", "condition", "rows", "raw",
                "shown", "shown/r", "chart raw", "chart", "chart/r");

    struct Case {
        const frame::ReportDescriptor* report;
        QString condition;
        frame::ReportStatement statement;
    };
    const std::vector<Case> cases = {
        {&reports::stockReport(), QStringLiteral("none"), stockStatement(db, QString())},
        {&reports::stockReport(), QStringLiteral("warehouse"), stockStatement(db, warehouse)},
        {&reports::stockAlarm(), QStringLiteral("lower"),
         reports::stockAlarmStatement(reports::AlarmKind::Lower)},
        {&reports::stockAlarm(), QStringLiteral("upper"),
         reports::stockAlarmStatement(reports::AlarmKind::Upper)},
        {&reports::stockFlowTable(), QStringLiteral("all, 1-") + QString::number(period),
         reports::stockFlowStatement({1, period, QString()})},
        {&reports::stockFlowTable(), QStringLiteral("warehouse"),
         reports::stockFlowStatement({1, period, warehouse})},
    };
    for (const Case& c : cases) {
        int rows = 0;
        QString failure;
        frame::ReportModel model(*c.report);
        model.setConnectionName(ctx.connectionName());
        QObject::connect(&model, &frame::ReportModel::runFailed,
                         [&](const QString& text) { failure = text; });
        const auto [raw, shown] = pairedMedians(
            [&] { rows = bench::readRaw(db, c.statement.text(), c.statement.values); },
            [&] {
                model.run(c.statement);
                settle([&] { return model.isRunning(); });
            });
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        if (model.resultRows() != rows)
            throw std::runtime_error("the report and the raw statement disagree on the rows");
        const QString operation = c.report->windowClass + QLatin1Char(' ') + c.condition;
        csv.row(operation, set, shown, raw);
        std::printf("%-10s %-14s %6d %9.2f %9.2f %8.2f", qPrintable(c.report->windowClass),
                    qPrintable(c.condition), rows, raw, shown, shown / raw);
        if (!c.report->chart.isEmpty()) {
            const frame::BoundStatement chart =
                frame::chartStatement(*c.report, c.statement, store::Dialect::of(db));
            frame::ChartQuery query(*c.report);
            QObject::connect(&query, &frame::ChartQuery::failed,
                             [&](const QString& text) { failure = text; });
            const auto [chartRaw, chartShown] =
                pairedMedians([&] { bench::readRaw(db, chart.sql, chart.values); },
                              [&] {
                                  query.run(db, c.statement);
                                  settle([&] { return query.isRunning(); });
                              });
            if (!failure.isEmpty())
                throw std::runtime_error(failure.toStdString());
            csv.row(operation + QStringLiteral(" chart"), set, chartShown, chartRaw);
            std::printf(" %9.2f %9.2f %8.2f", chartRaw, chartShown, chartShown / chartRaw);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    printPlan(db, QStringLiteral("the stock report on one warehouse"), cases[1].statement);
    printPlan(db, QStringLiteral("the table on one warehouse"), cases[5].statement);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_stockreports", app.arguments(), benchmark);
}
