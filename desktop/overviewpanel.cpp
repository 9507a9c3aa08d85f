/*
 * Builds the welcome page's business overview (a heading, a state line and six link buttons, two
 * to a row) and fills it from a background query. follow sets the login context and, while one is
 * set, subscribes to table-change notices that each call refresh. refresh starts the query, and
 * its finished signal lands in showFigures, which turns the first result row into figures and
 * writes them into the buttons. A click on a button emits routeRequested with that button's route
 * and aging side. figuresRead follows every finished or failed read, but not a cancelled one.
 */
#include "desktop/overviewpanel.h"

#include "frame/core/backgroundquery.h"
#include "frame/core/changes.h"
#include "frame/ui/theme.h"
#include "store/logincontext.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace {

// Two decimals in the Chinese locale, with its digit grouping; e.g. 12345.6 shows as 12,345.60.
QString yuan(double v) {
    return QLocale(QLocale::Chinese, QLocale::China).toString(v, 'f', 2);
}

// A flat, left-aligned button that widens with its grid cell. route and side are captured by
// value, so each click emits exactly the pair given here; side -1 means no aging side.
QToolButton* figure(const QString& name, const QString& route, OverviewPanel* panel,
                    int side = -1) {
    auto* b = new QToolButton(panel);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->setStyleSheet(QStringLiteral("QToolButton { text-align: left; padding: 6px 10px; }"));
    QObject::connect(b, &QToolButton::clicked, panel,
                     [panel, route, side] { Q_EMIT panel->routeRequested(route, side); });
    return b;
}

} // namespace

OverviewPanel::OverviewPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("overviewPanel"));
    auto* heading = new QLabel(QStringLiteral("经营概况"), this);
    heading->setObjectName(QStringLiteral("overviewHeading"));
    QFont font = heading->font();
    font.setPointSize(13);
    font.setBold(true);
    heading->setFont(font);
    frame::setRole(heading, QStringLiteral("title"));
    stateLabel = new QLabel(this);
    stateLabel->setObjectName(QStringLiteral("overviewState"));
    frame::setRole(stateLabel, QStringLiteral("muted"));
    salesFigure =
        figure(QStringLiteral("salesFigure"), QStringLiteral("salesSummaryByProduct"), this);
    purchasesFigure =
        figure(QStringLiteral("purchasesFigure"), QStringLiteral("purchaseInboundSummary"), this);
    // Receivables and payables open the same aging route, told apart by side: 1 for customers, 0
    // for suppliers. The unsettled count opens it too, with no side.
    receivableFigure = figure(QStringLiteral("receivableFigure"), QStringLiteral("aging"), this, 1);
    payableFigure = figure(QStringLiteral("payableFigure"), QStringLiteral("aging"), this, 0);
    alarmFigure = figure(QStringLiteral("alarmFigure"), QStringLiteral("stockAlarm"), this);
    unsettledFigure = figure(QStringLiteral("unsettledFigure"), QStringLiteral("aging"), this);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(2);
    layout->addWidget(heading, 0, 0);
    layout->addWidget(stateLabel, 0, 1, Qt::AlignRight);
    layout->addWidget(salesFigure, 1, 0);
    layout->addWidget(purchasesFigure, 1, 1);
    layout->addWidget(receivableFigure, 2, 0);
    layout->addWidget(payableFigure, 2, 1);
    layout->addWidget(alarmFigure, 3, 0);
    layout->addWidget(unsettledFigure, 3, 1);
    m_query = new frame::BackgroundQuery(this);
    connect(m_query, &frame::BackgroundQuery::finished, this, &OverviewPanel::showFigures);
    // Runs showFigures once on a default result so the buttons carry text before any login. With
    // m_ctx still null, the state line is left empty.
    showFigures(frame::BackgroundResult());
}

void OverviewPanel::follow(store::LoginContext* ctx) {
    m_ctx = ctx;
    // The old subscription goes first, so switching context never leaves two subscriptions both
    // calling refresh.
    disconnect(m_changes);
    if (ctx)
        // Queued: the commit's caller is still on the stack when the notice comes.
        m_changes = frame::onTablesChanged(
            ctx->connectionName(), reports::overviewTables(), this, [this] { refresh(); },
            Qt::QueuedConnection);
    // Also runs for a null ctx, where refresh returns at once and the last figures stay shown.
    refresh();
}

bool OverviewPanel::isReading() const {
    return m_query->isRunning();
}

void OverviewPanel::refresh() {
    // Without a logged-in context on an open database nothing is read, and the state line keeps
    // its text.
    if (!m_ctx || !m_ctx->state.loggedIn || !m_ctx->db().isOpen())
        return;
    stateLabel->setText(QStringLiteral("正在统计…"));
    // A read still going is dropped for this one.
    m_query->start(m_ctx->db(), reports::overviewQuery(m_ctx->state.loginDate));
}

// A cancelled read changes nothing and signals nothing. On error, the buttons keep their previous
// figures.
void OverviewPanel::showFigures(const frame::BackgroundResult& result) {
    if (result.cancelled)
        return;
    if (!result.error.isEmpty()) {
        stateLabel->setText(QStringLiteral("经营概况读取失败：%1").arg(result.error));
        Q_EMIT figuresRead();
        return;
    }
    // Only the first row counts, taken column by column; no rows gives an empty vector, handed to
    // overviewFrom as it is.
    QVector<QVariant> row;
    if (!result.rows.isEmpty())
        for (int c = 0; c < result.columns.size(); ++c)
            row << result.rows.at(0, c);
    m_figures = reports::overviewFrom(row);
    const reports::OverviewFigures& f = m_figures;
    // The date shown is the login date the query was given in refresh.
    stateLabel->setText(m_ctx ? QStringLiteral("截至 %1").arg(
                                    m_ctx->state.loginDate.toString(QStringLiteral("yyyy-MM-dd")))
                              : QString());
    salesFigure->setText(QStringLiteral("今日销售 %1 元\n本月 %2 元 / 上月 %3 元")
                             .arg(yuan(f.salesToday), yuan(f.salesMonth), yuan(f.salesLastMonth)));
    purchasesFigure->setText(
        QStringLiteral("今日采购 %1 元\n本月 %2 元 / 上月 %3 元")
            .arg(yuan(f.purchasesToday), yuan(f.purchasesMonth), yuan(f.purchasesLastMonth)));
    receivableFigure->setText(QStringLiteral("应收帐款 %1 元\n其中超过90天 %2 元")
                                  .arg(yuan(f.receivable), yuan(f.receivableOver90)));
    payableFigure->setText(QStringLiteral("应付帐款 %1 元\n其中超过90天 %2 元")
                               .arg(yuan(f.payable), yuan(f.payableOver90)));
    alarmFigure->setText(QStringLiteral("低于库存下限的商品 %1 种").arg(f.productsUnderAlarm));
    unsettledFigure->setText(QStringLiteral("未结算单据 %1 张").arg(f.unsettledDocuments));
    Q_EMIT figuresRead();
}
