// Cost of the nine document lists on a large account set against the same SQL run raw.
//
// A large account set is generated (by default 200,000 documents with 2,000,000 lines), or
// an existing one is read (--account-set PATH). For each list, with no condition and with a
// one-row condition (日期 大于等于 the first day of the last month with documents), the
// benchmark times (median of several rounds):
//   raw first - the statement as the builder assembles it (base query, condition line,
//               " order by rq"), run raw with its bound values, up to its first row;
//   raw all   - the same, every column of every row read;
//   shown     - what the list does before its first rows are shown: the keys in order (the
//               background query, on a connection of its own) and the first page by key;
//   all       - shown, then every other page fetched (what printing and export read);
//   sort      - a click on the 金额 title of the full list: the keys again in the engine's
//               order (in the background) and the first page.
// It prints each time and the ratios shown / raw all and all / raw all (the goal is at most
// 1.3 for shown: the list is usable after the same work the raw statement does).
// Usage: bench_lists [documents [lines]] | bench_lists --account-set PATH

#include "bench/benchsupport.h"
#include "frame/core/reportmodel.h"
#include "reports/conditionbuilder.h"
#include "reports/lists.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRounds = 5;

double medianOf(const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i)
        times.push_back(bench::millis(work));
    return bench::median(times);
}

// Waits for the model's background run to end; throws when it failed.
void waitFor(frame::ReportModel& model) {
    if (!model.isRunning())
        return;
    QEventLoop loop;
    QString failure;
    QObject::connect(&model, &frame::ReportModel::runFinished, &loop, &QEventLoop::quit);
    QObject::connect(&model, &frame::ReportModel::runFailed, &loop, [&](const QString& text) {
        failure = text;
        loop.quit();
    });
    loop.exec();
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
}

// The raw statement: every column of the first row, or of every row. Returns the rows read.
int runRaw(const QSqlDatabase& db, const frame::ReportStatement& statement, bool all) {
    QSqlQuery query = store::prepare(db, statement.text());
    query.setForwardOnly(true);
    for (const QVariant& v : statement.values)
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

frame::ReportStatement statementFor(const QSqlDatabase& db, const frame::ReportDescriptor& list,
                                    const QString& fromDate) {
    reports::ConditionModel rows;
    rows.load(db, list.family);
    if (!fromDate.isEmpty()) {
        rows.setData(rows.index(0, reports::ConditionModel::Field), QStringLiteral("日期"));
        rows.setData(rows.index(0, reports::ConditionModel::Comparison),
                     QStringLiteral("大于等于"));
        rows.setData(rows.index(0, reports::ConditionModel::Value), fromDate);
    }
    const auto built = rows.build(reports::BuilderStyle::List, reports::BuilderParts::of(list));
    if (!built.ok())
        throw std::runtime_error(built.result.prompt.detail.toStdString());
    return built.value.statement;
}

void printPlan(const QSqlDatabase& db, const QString& what, const frame::BoundStatement& s) {
    QSqlQuery plan = store::exec(db, QStringLiteral("EXPLAIN QUERY PLAN ") + s.sql, s.values);
    std::printf("  plan of %s:\n", qPrintable(what));
    while (plan.next())
        std::printf("    %s\n", qPrintable(plan.value(3).toString()));
}

int benchmark(const QString& path) {
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(path, &error)) {
        std::fprintf(stderr, "bench_lists: %s\n", qPrintable(error));
        return 1;
    }
    const QSqlDatabase db = ctx.db();
    const QString last =
        store::scalar(db, QStringLiteral("SELECT max(rq) FROM rukudh")).toString().left(7);
    const QString fromDate = last + QStringLiteral("-01");
    std::printf("%s, %.1f MB; condition: 日期 大于等于 %s; median of %d rounds, ms\n",
                qPrintable(QFileInfo(path).fileName()), QFileInfo(path).size() / 1048576.0,
                qPrintable(fromDate), kRounds);
    std::printf("%-12s %-9s %7s %9s %9s %9s %9s %9s %8s %8s\n", "list", "condition", "rows",
                "raw first", "raw all", "shown", "all", "sort", "shown/r", "all/r");

    bool planShown = false;
    for (const frame::ReportDescriptor& list : reports::listDescriptors()) {
        for (const QString& condition : {QString(), fromDate}) {
            const frame::ReportStatement statement = statementFor(db, list, condition);
            int rows = 0;
            const double rawFirst = medianOf([&] { runRaw(db, statement, false); });
            const double rawAll = medianOf([&] { rows = runRaw(db, statement, true); });

            frame::ReportModel model(list);
            model.setConnectionName(ctx.connectionName());
            const double shown = medianOf([&] {
                model.run(statement);
                waitFor(model);
            });
            const double all = medianOf([&] {
                model.run(statement);
                waitFor(model);
                model.fetchAll();
            });
            const int amount = list.columnOf(QStringLiteral("totalje"));
            const double sort = medianOf([&] {
                model.run(statement);
                waitFor(model);
                model.sort(amount, Qt::DescendingOrder);
                waitFor(model);
            });
            if (model.resultRows() != rows)
                throw std::runtime_error("the list and the raw statement disagree on the rows");
            std::printf("%-12s %-9s %7d %9.1f %9.1f %9.1f %9.1f %9.1f %8.2f %8.2f\n",
                        qPrintable(list.windowClass), condition.isEmpty() ? "none" : "date", rows,
                        rawFirst, rawAll, shown, all, sort, shown / rawAll, all / rawAll);
            if (!planShown) {
                planShown = true;
                model.run(statement);
                waitFor(model);
                QVariantList keys;
                for (int row = 0; row < 3 && row < model.resultRows(); ++row)
                    keys << model.keyAt(row);
                printPlan(db, QStringLiteral("a page of rows by key"), model.pageStatement(keys));
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::runOnLargeSet("bench_lists", app.arguments(), false, benchmark);
}
