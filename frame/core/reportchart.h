#pragma once
// The figures of a report window's chart (configured by the descriptor's ChartSpec in
// frame/core/reportdescriptor.h; the pane in frame/ui/chartpane.h): the chart's values totalled per
// category over the rows that the report's current statement selects, read in the background
// whenever the report runs a statement (查询, 刷新), so the chart always shows the query the grid
// shows.
//
// The statement wraps the report's own:
//
//     SELECT <category> AS category, sum(<value 1>) AS v0, ... FROM (<rows>) c
//     GROUP BY <category> ORDER BY <category>
//
// where <rows> is the report's statement without its order (body and tail), or - when the
// chart has a base query of its own - that base query followed by the report's condition
// lines, without the report's tail. <category> is the category field, or its month (the
// dialect's monthOf) when the chart groups by month. The conditions' values are bound again.

#include "frame/core/backgroundquery.h"
#include "frame/core/reportdescriptor.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVector>

namespace store {
class Dialect;
}

namespace frame {

struct ChartData {
    QStringList categories;
    QVector<QVector<double>> series; // one per ChartSpec::values, a value per category

    bool isEmpty() const { return categories.isEmpty(); }
};

// The chart's statement for the report statement `statement` (see above); empty when the
// descriptor has no chart or the statement is empty.
BoundStatement chartStatement(const ReportDescriptor& descriptor, const ReportStatement& statement,
                              const store::Dialect& dialect);

// A chart by value shows at most this many categories.
constexpr int kChartCategories = 30;

// The figures of the chart statement's rows (category, then one sum per value); an empty
// category reads "(空)", an empty sum 0. A chart by value with more categories than
// kChartCategories keeps the largest (by the first value, in their order) and sums the rest
// into a last category "其他"; months are all shown.
ChartData chartDataOf(const ChartSpec& spec, const RowTable& rows);

class ChartQuery : public QObject {
    Q_OBJECT
public:
    explicit ChartQuery(const ReportDescriptor& descriptor, QObject* parent = nullptr);

    // Reads the figures of `statement` in the background on a connection like `like`, or at
    // once on `like` itself when they are read within kAtOnceBudget (AtOnceReader); the figures of
    // an earlier run are dropped at once (changed() comes when the new ones are there, before run()
    // returns for an empty statement or figures read at once).
    void run(const QSqlDatabase& like, const ReportStatement& statement);
    void cancel();
    bool isRunning() const { return m_query->isRunning(); }
    const ChartData& data() const { return m_data; }

Q_SIGNALS:
    // data() holds new figures (also empty ones: no statement, no rows).
    void changed();
    void failed(const QString& driverText);

private:
    ReportDescriptor m_descriptor;
    BackgroundQuery* m_query;
    AtOnceReader m_atOnce;
    ChartData m_data;
};

} // namespace frame
