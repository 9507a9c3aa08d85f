/*
 * Runs the consistency check inside the shared report window. query() gathers the stock,
 * partner-balance and ledger differences from the period module and turns each one into a grid row
 * with readable captions. It then counts the rows per store and writes a summary into the banner.
 * A bar of three rebuild buttons sits above the result grid, and each button is enabled only while
 * its store has differences. A click opens the matching rebuild route through the navigator and,
 * once that route has opened, checks again. m_differences is the state the two share: query()
 * fills it and rebuild() reads it to pick the ledger month.
 */
#include "period/ui/consistencywindow.h"

#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "frame/ui/waitcursor.h"
#include "shell/navigator.h"
#include "store/sql.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace periodui {
namespace {

// Caption of the 项目 column. Balance rows split by partner kind: Supplier reads 供应商往来 and any other
// kind 客户往来. Ledger, and any value the switch does not list, falls through to 购销调存表.
QString storeCaption(const period::Difference& d) {
    switch (d.store) {
    case period::Store::Stock:
        return QStringLiteral("现存量");
    case period::Store::Balance:
        return d.partnerKind == period::PartnerKind::Supplier ? QStringLiteral("供应商往来")
                                                              : QStringLiteral("客户往来");
    case period::Store::Ledger:
        break;
    }
    return QStringLiteral("购销调存表");
}

// Gives the 栏目 caption of a difference's column. zskje is handled before the table because its
// caption depends on the partner kind. A name the table lacks is shown as it stands, so an
// unlisted column "abc" reads "abc".
QString columnCaption(const period::Difference& d) {
    // Static, so the table is built on the first call only and shared by every later one.
    static const QHash<QString, QString> captions{
        {QStringLiteral("kcs"), QStringLiteral("现存量")},
        {QStringLiteral("vjsje"), QStringLiteral("未结金额")},
        {QStringLiteral("qcsl"), QStringLiteral("期初数量")},
        {QStringLiteral("qcje"), QStringLiteral("期初金额")},
        {QStringLiteral("rksl"), QStringLiteral("采购入库数量")},
        {QStringLiteral("rkje"), QStringLiteral("采购入库金额")},
        {QStringLiteral("xssl"), QStringLiteral("销售出库数量")},
        {QStringLiteral("xsje"), QStringLiteral("销售出库金额")},
        {QStringLiteral("qtrksl"), QStringLiteral("其它入库数量")},
        {QStringLiteral("qtrkje"), QStringLiteral("其它入库金额")},
        {QStringLiteral("qtcksl"), QStringLiteral("其它出库数量")},
        {QStringLiteral("qtckje"), QStringLiteral("其它出库金额")}};
    if (d.column == QLatin1String("zskje"))
        return d.partnerKind == period::PartnerKind::Supplier ? QStringLiteral("预付款")
                                                              : QStringLiteral("预收款");
    return captions.value(d.column, d.column);
}

// The same title serves the window, printing and export. queryButton gives the " 查询 " button that
// calls query().
frame::ReportDescriptor makeDescriptor() {
    frame::ReportDescriptor d;
    d.windowClass = QStringLiteral("TFzljc_sys");
    d.title = QStringLiteral("数据一致性检查");
    d.printTitle = d.title;
    d.exportTitle = d.title;
    d.queryButton = true;
    d.selection = 0x008040;
    using frame::CellKind;
    auto column = [](const char* field, const char* title, CellKind kind = CellKind::Text,
                     int width = 0) {
        frame::GridColumn c;
        c.field = QString::fromLatin1(field);
        c.title = QString::fromUtf8(title);
        c.kind = kind;
        c.width = width;
        return c;
    };
    // Quantities and amounts share the number columns: four decimals show both.
    d.columns = {column("xm", "项目", CellKind::Text, 90),
                 column("qj", "营业期", CellKind::Number),
                 column("ckid", "仓库"),
                 column("spid", "商品", CellKind::Text, 90),
                 column("gysid", "往来单位", CellKind::Text, 80),
                 column("lm", "栏目", CellKind::Text, 110),
                 column("zcs", "帐存数", CellKind::Fixed4, 120),
                 column("yys", "应有数", CellKind::Fixed4, 120),
                 column("ce", "差额", CellKind::Fixed4, 120)};
    return d;
}

// Field names of a row, in grid order. They must follow the columns of makeDescriptor and the
// order of the QVariant vector built in query(), because showRows pairs fields and values by
// position.
const QStringList kFields{QStringLiteral("xm"),   QStringLiteral("qj"),    QStringLiteral("ckid"),
                          QStringLiteral("spid"), QStringLiteral("gysid"), QStringLiteral("lm"),
                          QStringLiteral("zcs"),  QStringLiteral("yys"),   QStringLiteral("ce")};

} // namespace

// A function-local static: built once and shared by every window. The base class receives it by
// reference, so it has to live as long as the program does.
const frame::ReportDescriptor& TFzljc_sys::descriptorOf() {
    static const frame::ReportDescriptor d = makeDescriptor();
    return d;
}

TFzljc_sys::TFzljc_sys(store::LoginContext& ctx, shell::Navigator* navigator, QWidget* parent)
    : frame::ReportWindow(descriptorOf(), ctx, parent), m_navigator(navigator) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("rebuildBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 2, 8, 2);
    row->addWidget(new QLabel(QStringLiteral("按检查结果整理："), bar));
    // Each button captures its own route id by value, so a click rebuilds exactly that store.
    auto button = [&](const char* name, const char* text, const char* route) {
        auto* b = new QPushButton(QString::fromUtf8(text), bar);
        b->setObjectName(QString::fromLatin1(name));
        const QString id = QString::fromLatin1(route);
        connect(b, &QPushButton::clicked, this, [this, id] { rebuild(id); });
        row->addWidget(b);
        return b;
    };
    rebuildStockButton = button("rebuildStockButton", "整理现存量", "rebuildStock");
    rebuildBalancesButton =
        button("rebuildBalancesButton", "整理未结预收预付款", "rebuildBalances");
    rebuildLedgerButton = button("rebuildLedgerButton", "整理购销调存表", "rebuildLedger");
    row->addStretch();
    // When the window's layout is a box layout, the bar takes the grid's index, which puts it
    // directly above the grid and moves the grid down one place.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(box->indexOf(resultGrid), bar);
    // Runs the first check while the window is being built, so it opens with its rows, banner and
    // button states already set.
    query();
}

void TFzljc_sys::query() {
    QVector<QVector<QVariant>> rows;
    // All three checks share one try. If any of them throws, no partial list is kept: the
    // differences and the grid are emptied and the driver's text is shown.
    try {
        const frame::WaitCursor wait;
        const QSqlDatabase db = ctx().db();
        // Stock differences come first, then balances, then the ledger, and the rows keep that
        // order.
        m_differences = period::stockDifferences(db);
        m_differences << period::balanceDifferences(db) << period::allLedgerDifferences(db);
    } catch (const store::DbError& e) {
        m_differences.clear();
        resultModel->showRows(kFields, {});
        frame::ModalRunner::error(this, QStringLiteral("检查失败：%1").arg(e.driverText()));
        return;
    }
    int stock = 0, balances = 0, ledger = 0;
    // Anything that is not Stock or Balance counts as ledger. The period cell is filled only for
    // ledger rows. The difference is computed minus stored: stored 10 and computed 12 show 2.
    for (const period::Difference& d : m_differences) {
        (d.store == period::Store::Stock     ? stock
         : d.store == period::Store::Balance ? balances
                                             : ledger)++;
        rows << QVector<QVariant>{storeCaption(d),
                                  d.store == period::Store::Ledger ? QVariant(d.period)
                                                                   : QVariant(),
                                  d.ckid,
                                  d.spid,
                                  d.gysid,
                                  columnCaption(d),
                                  d.stored,
                                  d.computed,
                                  d.computed - d.stored};
    }
    resultModel->showRows(kFields, rows);
    QStringList parts;
    // Only stores that have differences are named. For example, 3 stock rows and 1 ledger row give
    // "发现 4 处不一致：现存量 3 处，购销调存表 1 处。".
    for (const auto& [count, what] : {std::pair{stock, QStringLiteral("现存量")},
                                      std::pair{balances, QStringLiteral("未结预收预付款")},
                                      std::pair{ledger, QStringLiteral("购销调存表")}})
        if (count > 0)
            parts << QStringLiteral("%1 %2 处").arg(what).arg(count);
    conditionLabel->setText(
        m_differences.isEmpty()
            ? QStringLiteral("帐套数据一致：现存量、未结预收预付款和购销调存表都与单据相符。")
            : QStringLiteral("发现 %1 处不一致：%2。")
                  .arg(m_differences.size())
                  .arg(parts.join(QStringLiteral("，"))));
    // A rebuild button is enabled only when its store has at least one difference.
    rebuildStockButton->setEnabled(stock > 0);
    rebuildBalancesButton->setEnabled(balances > 0);
    rebuildLedgerButton->setEnabled(ledger > 0);
}

void TFzljc_sys::rebuild(const QString& routeId) {
    if (!m_navigator)
        return;
    // The ledger is rebuilt from the first month that differs on: its list starts there.
    int month = 0;
    // Takes the smallest ledger period: differences in periods 5, 2 and 7 give 2. With no ledger
    // rows, month stays 0, and the rebuild window reads 0 as the current period.
    for (const period::Difference& d : m_differences)
        if (d.store == period::Store::Ledger && (month == 0 || d.period < month))
            month = d.period;
    // Only the ledger route is given a month; the other two open with no request.
    const shell::OpenResult opened = routeId == QLatin1String("rebuildLedger")
                                         ? m_navigator->openRouteWith(routeId, month)
                                         : m_navigator->openRoute(routeId);
    // The check runs again only when the route actually opened.
    if (opened == shell::OpenResult::Opened)
        query();
}

} // namespace periodui
