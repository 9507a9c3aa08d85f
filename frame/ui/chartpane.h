#pragma once
// The chart pane of the report window: a bar or line chart beside the grid, configured by the
// report's descriptor, following the report's query and printed after its rows.
//
// How a report asks for a chart: it fills ReportDescriptor::chart
// (frame/core/reportdescriptor.h), nothing else:
//
//     d.chart.kind = frame::ChartKind::Bar;                            // or Line
//     d.chart.title = QStringLiteral("金额（按月）");
//     d.chart.category = QStringLiteral("rq");                         // the categories' field,
//     d.chart.grouping = frame::ChartGrouping::Month;                  // by month, or by Value
//     d.chart.values = {{QStringLiteral("je"), QStringLiteral("金额")}}; // summed per category
//     d.chart.baseQuery = ...; // optional: the same derived table and conditions with other
//                              // output columns (the summaries chart their lines by month)
//
// The report window (frame/ui/reportwindow.h) then shows this pane (chartPane, its view
// chartView) in a splitter beside the grid, reads the figures in the background each time the
// report runs a statement - 查询 and 刷新 (frame/core/reportchart.h) - and prints the chart on
// a page of its own after the rows: printing, preview and PDF alike. A descriptor without a
// chart kind gets no pane.

#include "frame/core/reportchart.h"
#include "frame/core/reportdescriptor.h"
#include "frame/ui/bandreport.h"

#include <QWidget>

class QLabel;
class QPainter;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace frame {

class ChartPane : public QWidget {
    Q_OBJECT
public:
    explicit ChartPane(const ChartSpec& spec, QWidget* parent = nullptr);

    const ChartSpec& spec() const { return m_spec; }
    // Shows `data` (an empty chart with "无数据" when it has no category).
    void setData(const ChartData& data);
    const ChartData& data() const { return m_data; }
    // A line over the chart until the next setData ("正在统计…", a failure); empty: none.
    void setNote(const QString& text);
    QString note() const;

    QChartView* chartView() const { return m_view; }
    // The chart shown (its series follow the figures).
    QChart* chart() const;

    // Paints the chart of the current figures into `target` of `painter` (printing).
    void paint(QPainter& painter, const QRectF& target) const;
    // The printed chart page: `title` at the top as the grid's pages have it, the chart under
    // it, on a printable area `width` x `height` millimetres.
    ReportBand printBand(const QString& title, double width, double height) const;

private:
    ChartSpec m_spec;
    ChartData m_data;
    QChartView* m_view = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace frame
