#include "frame/ui/chartpane.h"

#include "frame/core/money.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

namespace frame {

namespace {

// The charts' face: the Chinese face of the printed reports, so titles and categories print.
QFont chartFont(double pointSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// A value as the chart shows it on its bar or point: rounded to the fen, so the label reads as
// the grid's amount does ("1234.57", not "1234.5678").
double shownValue(double value) {
    return money::round(value);
}

// Printed charts are laid out at this many pixels across, then scaled to the page.
constexpr double kPrintPixelsWide = 720;
constexpr double kTitleHeightMm = 10;
constexpr double kTitlePoints = 12;

// A new chart of `data`, as `spec` asks. The caller owns it.
// `queried`: the figures come from a query (an empty result says so in the title).
QChart* makeChart(const ChartSpec& spec, const ChartData& data, bool queried = true) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitleFont(chartFont(11, true));
    chart->setTitle(data.isEmpty() && queried ? spec.title + QStringLiteral("（无数据）")
                                              : spec.title);
    chart->legend()->setFont(chartFont(9));
    chart->legend()->setVisible(spec.values.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (data.isEmpty())
        return chart;

    auto* categories = new QBarCategoryAxis;
    categories->append(data.categories);
    categories->setLabelsFont(chartFont(8));
    // Many categories stand upright, so a month (yyyy-mm) is read whole.
    if (data.categories.size() > 6)
        categories->setLabelsAngle(-90);
    auto* values = new QValueAxis;
    values->setLabelsFont(chartFont(8));
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setTitleText(spec.valueAxisTitle());
    values->setTitleFont(chartFont(8));
    chart->addAxis(categories, Qt::AlignBottom);
    chart->addAxis(values, Qt::AlignLeft);

    double low = 0;
    double high = 0;
    if (spec.stacked) {
        // Stacked bars reach the sum of their positive parts up and of their negative ones
        // down.
        for (int c = 0; c < data.categories.size(); ++c) {
            double up = 0, down = 0;
            for (const QVector<double>& series : data.series)
                (series.value(c) > 0 ? up : down) += series.value(c);
            low = std::min(low, down);
            high = std::max(high, up);
        }
    } else {
        for (const QVector<double>& series : data.series)
            for (double v : series) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
    }
    if (high == low)
        high = low + 1;
    values->setRange(low, high);
    values->applyNiceNumbers();
    // Whole numbers label a wide range; a narrow one (every figure 0, or a few yuan) has ticks
    // between whole numbers, which "%.0f" would label 0, 0, 0, 1, 1, 1.
    if (values->max() - values->min() < 10)
        values->setLabelFormat(QStringLiteral("%.2f"));

    if (spec.kind == ChartKind::Line) {
        for (int i = 0; i < spec.values.size(); ++i) {
            auto* line = new QLineSeries;
            line->setName(spec.values[i].title);
            line->setPointsVisible(true);
            line->setPointLabelsVisible(true);
            line->setPointLabelsFormat(QStringLiteral("@yPoint"));
            line->setPointLabelsFont(chartFont(7));
            line->setPointLabelsClipping(false);
            for (int c = 0; c < data.categories.size(); ++c)
                line->append(c, shownValue(data.series.value(i).value(c)));
            chart->addSeries(line);
            line->attachAxis(categories);
            line->attachAxis(values);
        }
        return chart;
    }
    QAbstractBarSeries* bars =
        spec.stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries) : new QBarSeries;
    for (int i = 0; i < spec.values.size(); ++i) {
        auto* set = new QBarSet(spec.values[i].title);
        for (int c = 0; c < data.categories.size(); ++c)
            set->append(shownValue(data.series.value(i).value(c)));
        set->setLabelFont(chartFont(7));
        set->setLabelColor(Qt::black);
        bars->append(set);
    }
    // Each bar carries its value, at the fen as the grid shows it.
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(spec.stacked ? QAbstractBarSeries::LabelsCenter
                                         : QAbstractBarSeries::LabelsOutsideEnd);
    bars->setLabelsFormat(QStringLiteral("@value"));
    bars->setLabelsPrecision(15);
    chart->addSeries(bars);
    bars->attachAxis(categories);
    bars->attachAxis(values);
    return chart;
}

// Paints a chart of `data` into `target`. Laid out at a fixed width, the chart's text keeps
// its size relative to the page.
void paintChart(const ChartSpec& spec, const ChartData& data, QPainter& painter,
                const QRectF& target) {
    if (target.isEmpty())
        return;
    const QSizeF size(kPrintPixelsWide, kPrintPixelsWide * target.height() / target.width());
    QGraphicsScene scene;
    QChart* chart = makeChart(spec, data);
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    scene.setSceneRect(QRectF(QPointF(0, 0), size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, target, scene.sceneRect(), Qt::KeepAspectRatio);
    painter.restore();
}

} // namespace

ChartPane::ChartPane(const ChartSpec& spec, QWidget* parent) : QWidget(parent), m_spec(spec) {
    setObjectName(QStringLiteral("chartPane"));
    m_view = new QChartView(makeChart(m_spec, m_data, false), this);
    m_view->setObjectName(QStringLiteral("chartView"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumWidth(240);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("chartState"));
    m_state->setAlignment(Qt::AlignCenter);
    m_state->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_state);
    layout->addWidget(m_view, 1);
}

QChart* ChartPane::chart() const {
    return m_view->chart();
}

void ChartPane::setData(const ChartData& data) {
    m_data = data;
    m_state->hide();
    QChart* old = m_view->chart();
    m_view->setChart(makeChart(m_spec, m_data));
    delete old;
}

void ChartPane::setNote(const QString& text) {
    m_state->setText(text);
    m_state->setVisible(!text.isEmpty());
}

QString ChartPane::note() const {
    return m_state->isVisible() ? m_state->text() : QString();
}

void ChartPane::paint(QPainter& painter, const QRectF& target) const {
    paintChart(m_spec, m_data, painter, target);
}

ReportBand ChartPane::printBand(const QString& title, double width, double height) const {
    ReportBand band;
    band.name = QStringLiteral("chart");
    band.height = height;
    band.items << ReportItem::label(QRectF(0, 0, width, kTitleHeightMm - 2), title, Qt::AlignCenter,
                                    kTitlePoints, true);
    // The figures are taken now: the printed chart is the one shown when printing began.
    band.items << ReportItem::painting(
        QRectF(0, kTitleHeightMm, width, std::max(0.0, height - kTitleHeightMm)),
        [spec = m_spec, data = m_data](QPainter& painter, const QRectF& rect) {
            paintChart(spec, data, painter, rect);
        });
    return band;
}

} // namespace frame
