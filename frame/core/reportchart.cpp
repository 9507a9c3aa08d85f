/*
 * Turns a report's current statement into the chart's grouping statement and that statement's rows
 * into ChartData. chartStatement wraps the report's rows (or the chart's own base query in front
 * of the same condition lines) in a GROUP BY over the category; chartDataOf reads category and
 * sums per row and folds the smallest categories into one when there are too many. ChartQuery
 * drops the old figures, starts the statement in the background and tries an immediate read beside
 * it; whichever gives rows first sets m_data and emits changed, errors come out as failed.
 */
#include "frame/core/reportchart.h"

#include "store/dialect.h"
#include "store/sql.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace frame {

BoundStatement chartStatement(const ReportDescriptor& descriptor, const ReportStatement& statement,
                              const store::Dialect& dialect) {
    const ChartSpec& spec = descriptor.chart;
    if (spec.isEmpty() || statement.isEmpty())
        return {};
    // The builder puts the base query first, the condition lines after it: the chart's own
    // base query takes its place in front of the same lines.
    QString rows;
    // The swap needs the body to begin with the report's base query. Base "SELECT .. FROM a", body
    // "SELECT .. FROM a\n where x = ?" and chart base "SELECT d, amt FROM a" give "SELECT d, amt
    // FROM a\n where x = ?"; the placeholders stay, so the report's values bind unchanged, and the
    // report's tail is left out.
    if (!spec.baseQuery.isEmpty() && !descriptor.baseQuery.isEmpty() &&
        statement.body.startsWith(descriptor.baseQuery))
        rows = spec.baseQuery + statement.body.mid(descriptor.baseQuery.size());
    else
        rows = statement.tail.isEmpty() ? statement.body
                                        : statement.body + QLatin1Char('\n') + statement.tail;
    const QString category =
        spec.grouping == ChartGrouping::Month ? dialect.monthOf(spec.category) : spec.category;
    QStringList sums;
    // Sums are named v0, v1, ...: value i of the spec is column i + 1 of each result row.
    for (int i = 0; i < spec.values.size(); ++i)
        sums << QStringLiteral("sum(%1) AS v%2").arg(spec.values[i].field).arg(i);
    return {QStringLiteral("SELECT %1 AS category, %2 FROM (\n%3\n) c GROUP BY %1 ORDER BY %1")
                .arg(category, sums.join(QStringLiteral(", ")), rows),
            statement.values};
}

ChartData chartDataOf(const ChartSpec& spec, const RowTable& rows) {
    ChartData data;
    data.series.resize(spec.values.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const RowView row = rows.row(r);
        const QVariant category = row.value(0);
        // Null or empty categories share the label "(空)".
        data.categories << (category.isNull() || category.toString().isEmpty()
                                ? QStringLiteral("(空)")
                                : category.toString());
        for (int i = 0; i < spec.values.size(); ++i)
            data.series[i] << row.value(i + 1).toDouble();
    }
    // Months, few categories and charts without values come back as read.
    if (spec.grouping != ChartGrouping::Value || data.categories.size() <= kChartCategories ||
        data.series.isEmpty())
        return data;
    // Too many to read: the largest by the first value keep their place, the rest are one
    // category at the end.
    QVector<int> order(data.categories.size());
    std::iota(order.begin(), order.end(), 0);
    const QVector<double>& first = data.series.first();
    // Stable sort by the size of the first value, largest first; ties keep the statement's
    // category order. Only kChartCategories - 1 are kept so that "其他" makes the total
    // kChartCategories: 45 categories keep 29 and fold 16.
    std::stable_sort(order.begin(), order.end(),
                     [&first](int a, int b) { return std::abs(first[a]) > std::abs(first[b]); });
    QVector<bool> kept(data.categories.size(), false);
    for (int i = 0; i < kChartCategories - 1; ++i)
        kept[order[i]] = true;
    ChartData shown;
    shown.series.resize(data.series.size());
    QVector<double> rest(data.series.size(), 0.0);
    // The kept categories stay in category order, not in order of size.
    for (int c = 0; c < data.categories.size(); ++c) {
        for (int i = 0; i < data.series.size(); ++i) {
            if (kept[c])
                shown.series[i] << data.series[i][c];
            else
                rest[i] += data.series[i][c];
        }
        if (kept[c])
            shown.categories << data.categories[c];
    }
    shown.categories << QStringLiteral("其他");
    for (int i = 0; i < data.series.size(); ++i)
        shown.series[i] << rest[i];
    return shown;
}

ChartQuery::ChartQuery(const ReportDescriptor& descriptor, QObject* parent)
    : QObject(parent), m_descriptor(descriptor), m_query(new BackgroundQuery(this)) {
    connect(m_query, &BackgroundQuery::finished, this, [this](const BackgroundResult& result) {
        // A cancelled read sets nothing and emits nothing.
        if (result.cancelled)
            return;
        if (!result.error.isEmpty()) {
            Q_EMIT failed(result.error);
            return;
        }
        m_data = chartDataOf(m_descriptor.chart, result.rows);
        Q_EMIT changed();
    });
}

void ChartQuery::run(const QSqlDatabase& like, const ReportStatement& statement) {
    // The earlier figures go first, so a failure or an empty statement leaves no stale chart.
    m_data = ChartData();
    BoundStatement chart;
    try {
        chart = chartStatement(m_descriptor, statement, store::Dialect::of(like));
    } catch (const store::DbError& e) {
        Q_EMIT failed(e.driverText());
        return;
    }
    // No chart statement: a read still going is cancelled and changed() reports the empty figures.
    if (chart.isEmpty()) {
        m_query->cancel();
        Q_EMIT changed();
        return;
    }
    // As a report does: the background read starts, and a small result is read at once
    // beside it.
    m_query->start(like, chart);
    BackgroundResult result;
    // When the immediate read succeeds its rows are used and the background query is abandoned.
    if (m_atOnce.read(like, chart, &result)) {
        m_query->abandon();
        m_data = chartDataOf(m_descriptor.chart, result.rows);
        Q_EMIT changed();
    }
}

void ChartQuery::cancel() {
    m_query->cancel();
}

} // namespace frame
