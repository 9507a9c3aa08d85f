/*
 * Provides the partner statement windows and the aging analysis, and registers both with the
 * shell. A statement window takes a partner code and a date range. It loads the statement and
 * company, fills the grid, and adds a letter head, addressee and signature bands to its printed
 * pages. The aging window takes a side, a cut-off date and three bucket edges. It queries on first
 * show and on a side change, retitles the bucket columns, charts the parts per partner, and opens
 * a row's statement through the navigator. Registration ties each statement kind to its window
 * class and to a 对帐单 action in its partner browser.
 */
#include "reports/ui/statementwindows.h"

#include "frame/ui/chartpane.h"
#include "frame/ui/datagrid.h"
#include "frame/ui/modal.h"
#include "master/categorybrowser.h"
#include "master/pickers.h"
#include "reports/ui/stockwindows.h"
#include "shell/navigator.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace reports {

namespace {

QDateEdit* dateEdit(const QString& name, const QDate& date, QWidget* parent) {
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return edit;
}

QString money(double v) {
    // Two fixed decimals, so 1234.5 prints as 1234.50.
    return QString::number(v, 'f', 2);
}

// The route of a statement window, by its class.
QString statementRoute(PartnerSide side) {
    // Route names passed to openRouteWith when the aging window opens a partner's statement.
    return side == PartnerSide::Supplier ? QStringLiteral("supplierStatement")
                                         : QStringLiteral("customerStatement");
}

} // namespace

// --- Statements ------------------------------------------------------------------------------

StatementWindow::StatementWindow(const StatementKind& kind, store::LoginContext& ctx,
                                 QWidget* parent)
    : frame::ReportWindow(statementReport(kind.side), ctx, parent), m_kind(kind) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("statementPanel"));
    partnerEdit = new QLineEdit(panel);
    partnerEdit->setObjectName(QStringLiteral("Edit1"));
    partnerEdit->setMaximumWidth(120);
    pickPartnerButton = new QToolButton(panel);
    pickPartnerButton->setObjectName(QStringLiteral("Button1"));
    pickPartnerButton->setText(QStringLiteral("…"));
    partnerNameLabel = new QLabel(panel);
    partnerNameLabel->setObjectName(QStringLiteral("Label4"));
    partnerNameLabel->setMinimumWidth(180);
    // Without a valid login date today is used. The range runs from the first of that month to
    // that day: a date on the 17th gives the 1st to the 17th.
    const QDate login = ctx.state.loginDate.isValid() ? ctx.state.loginDate : QDate::currentDate();
    fromEdit =
        dateEdit(QStringLiteral("DateTimePicker1"), QDate(login.year(), login.month(), 1), panel);
    toEdit = dateEdit(QStringLiteral("DateTimePicker2"), login, panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(new QLabel(kind.partnerTitle + QStringLiteral("编号:"), panel));
    layout->addWidget(partnerEdit);
    layout->addWidget(pickPartnerButton);
    layout->addWidget(partnerNameLabel);
    layout->addWidget(new QLabel(QStringLiteral("起始日期:"), panel));
    layout->addWidget(fromEdit);
    layout->addWidget(new QLabel(QStringLiteral("终止日期:"), panel));
    layout->addWidget(toEdit);
    layout->addStretch();
    placeAboveGrid(this, panel);
    connect(pickPartnerButton, &QToolButton::clicked, this, &StatementWindow::pickPartner);
    // Enter in the code field runs the query.
    connect(partnerEdit, &QLineEdit::returnPressed, this, &StatementWindow::query);
}

void StatementWindow::pickPartner() {
    // The cast gives the two picker types a common base, which the conditional operator needs.
    master::MasterPicker* picker =
        m_kind.side == PartnerSide::Supplier
            ? static_cast<master::MasterPicker*>(master::Tgyslf::instance())
            : master::Tfkhlf::instance();
    if (picker->pick(ctx().db()))
        partnerEdit->setText(picker->ChosenCode());
}

void StatementWindow::showPartner(const StatementRequest& request) {
    partnerEdit->setText(request.gysid);
    // Invalid dates in the request keep the dates already shown; the query always runs.
    if (request.from.isValid())
        fromEdit->setDate(request.from);
    if (request.to.isValid())
        toEdit->setDate(request.to);
    query();
}

void StatementWindow::query() {
    // The code is trimmed, so a code of spaces counts as empty. A range whose start equals its end
    // is allowed.
    const QString gysid = partnerEdit->text().trimmed();
    if (gysid.isEmpty()) {
        frame::ModalRunner::error(this, QStringLiteral("请输入%1编号!").arg(m_kind.partnerTitle));
        return;
    }
    const QDate from = fromEdit->date();
    const QDate to = toEdit->date();
    if (from > to) {
        frame::ModalRunner::error(this, QStringLiteral("起始日期不能晚于终止日期!"));
        return;
    }
    try {
        Statement st = loadStatement(ctx().db(), m_kind, gysid, from, to);
        // An unknown partner clears the name label but keeps the previous statement and grid.
        if (!st.partner.found) {
            partnerNameLabel->clear();
            frame::ModalRunner::error(
                this, QStringLiteral("没有编号为“%1”的%2!").arg(gysid, m_kind.partnerTitle));
            return;
        }
        m_company = loadCompany(ctx().db());
        // The statement is stored only after the company also loaded, so a failure keeps both
        // previous values together.
        m_statement = std::move(st);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("对帐单读取失败：%1").arg(e.driverText()));
        return;
    }
    partnerNameLabel->setText(m_statement.partner.name);
    conditionLabel->setText(m_kind.partnerTitle + QStringLiteral(": ") + m_statement.partner.gysid +
                            QLatin1Char(' ') + m_statement.partner.name + QStringLiteral("  ") +
                            statementCondition(m_statement));
    resultModel->showRows(statementFields(), statementGridRows(m_statement));
}

frame::BandReport StatementWindow::printedPages() const {
    frame::BandReport report = frame::ReportWindow::printedPages();
    // Sizes are in millimetres with 6 mm text rows. The head is 20 mm: the name 8 mm high, the
    // contact line from 8 mm, the rule at 15 mm.
    const double width = report.pageLayout().paintRect(QPageLayout::Millimeter).width();
    const double line = 6;
    using frame::ReportItem;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;

    // The letter head: the company above the title, on the first page.
    frame::ReportBand head;
    head.name = QStringLiteral("letterHead");
    head.height = 3 * line + 2;
    head.items << ReportItem::label(QRectF(0, 0, width, line + 2), m_company.name, Qt::AlignCenter,
                                    14, true);
    QStringList contact;
    // Empty address or phone parts are left out, and the rest are joined by four spaces.
    if (!m_company.address.isEmpty())
        contact << QStringLiteral("地址：") + m_company.address;
    if (!m_company.phone.isEmpty())
        contact << QStringLiteral("电话：") + m_company.phone;
    head.items << ReportItem::label(QRectF(0, line + 2, width, line),
                                    contact.join(QStringLiteral("    ")), Qt::AlignCenter, 9);
    head.items << ReportItem::line(0, 2 * line + 3, width);

    // To whom, for which period, from which balance (in place of the condition line).
    const Statement& st = m_statement;
    frame::ReportBand to;
    to.name = QStringLiteral("addressee");
    // Three 6 mm rows in a 24 mm band. The period and the opening balance share the third row,
    // aligned left and right.
    to.height = 4 * line;
    to.items << ReportItem::label(
        QRectF(0, 0, width, line),
        QStringLiteral("致：%1（%2）").arg(st.partner.name, st.partner.gysid), left, 10, true);
    QStringList where;
    if (!st.partner.address.isEmpty())
        where << QStringLiteral("地址：") + st.partner.address;
    if (!st.partner.phone.isEmpty())
        where << QStringLiteral("电话：") + st.partner.phone;
    to.items << ReportItem::label(QRectF(0, line, width, line), where.join(QStringLiteral("    ")),
                                  left, 9);
    to.items << ReportItem::label(
        QRectF(0, 2 * line, width, line),
        QStringLiteral("对帐期间：%1 至 %2")
            .arg(st.from.toString(Qt::ISODate), st.to.toString(Qt::ISODate)),
        left, 10);
    to.items << ReportItem::label(QRectF(0, 2 * line, width, line),
                                  QStringLiteral("期初余额：%1 元").arg(money(st.opening)), right,
                                  10);
    // The addressee band replaces the second header band only when the base report has one.
    // Prepending the head then moves it to the third place.
    if (report.header.size() > 1)
        report.header[1] = to;
    report.header.prepend(head);

    // The closing balance, the request to confirm and the signature lines after the rows.
    frame::ReportBand close;
    close.name = QStringLiteral("signature");
    // A 54 mm band. The signature rules start at 39 mm and end 10 mm short of each half: a 190 mm
    // page gives two 85 mm rules.
    close.height = 9 * line;
    close.items << ReportItem::label(
        QRectF(0, line * 0.5, width, line),
        QStringLiteral("期末余额：%1 元（正数为%2）")
            .arg(money(st.closing), m_kind.side == PartnerSide::Supplier
                                        ? QStringLiteral("我方应付贵方")
                                        : QStringLiteral("贵方应付我方")),
        left, 10, true);
    close.items << ReportItem::label(
        QRectF(0, line * 2, width, line),
        QStringLiteral("以上往来明细请贵方核对，如有不符，请于收到本对帐单后七日内与我方联系。"),
        left, 9);
    const double half = width / 2;
    close.items << ReportItem::label(QRectF(0, line * 4, half, line),
                                     QStringLiteral("%1（盖章）：").arg(m_company.name), left, 10);
    close.items << ReportItem::label(QRectF(half, line * 4, half, line),
                                     QStringLiteral("%1确认（盖章）：").arg(m_kind.partnerTitle),
                                     left, 10);
    close.items << ReportItem::line(0, line * 6.5, half - 10)
                << ReportItem::line(half, line * 6.5, half - 10);
    close.items << ReportItem::label(QRectF(0, line * 7, half, line), QStringLiteral("日期："),
                                     left, 10);
    close.items << ReportItem::label(QRectF(half, line * 7, half, line), QStringLiteral("日期："),
                                     left, 10);
    report.summary << close;
    report.title = st.partner.name + QLatin1Char(' ') + m_kind.title;
    return report;
}

// --- Aging -----------------------------------------------------------------------------------

AgingWindow::AgingWindow(store::LoginContext& ctx, shell::Navigator* navigator, QWidget* parent)
    : frame::ReportWindow(agingReport(), ctx, parent), m_navigator(navigator) {
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("agingPanel"));
    sideBox = new QComboBox(panel);
    sideBox->setObjectName(QStringLiteral("ComboBox1"));
    sideBox->addItems({QStringLiteral("应付帐款（供应商）"), QStringLiteral("应收帐款（客户）")});
    // Customer is preselected before the signal is connected, so building the window runs no
    // query; the first one runs on show.
    sideBox->setCurrentIndex(1);
    const QDate login = ctx.state.loginDate.isValid() ? ctx.state.loginDate : QDate::currentDate();
    atEdit = dateEdit(QStringLiteral("DateTimePicker1"), login, panel);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(sideBox);
    layout->addWidget(new QLabel(QStringLiteral("截止日期:"), panel));
    layout->addWidget(atEdit);
    layout->addWidget(new QLabel(QStringLiteral("帐龄分段(天):"), panel));
    const AgingBuckets defaults;
    const int edges[3] = {defaults.first, defaults.second, defaults.third};
    for (int i = 0; i < 3; ++i) {
        edgeEdits[i] = new QSpinBox(panel);
        edgeEdits[i]->setObjectName(QStringLiteral("SpinEdit%1").arg(i + 1));
        // Each edge is 1 to 3650 days, starting from the AgingBuckets defaults.
        edgeEdits[i]->setRange(1, 3650);
        edgeEdits[i]->setValue(edges[i]);
        layout->addWidget(edgeEdits[i]);
    }
    layout->addStretch();
    placeAboveGrid(this, panel);
    connect(sideBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &AgingWindow::query);
    connect(resultGrid, &QAbstractItemView::doubleClicked, this, &AgingWindow::openDocument);
}

PartnerSide AgingWindow::side() const {
    // Combo index 0 is the supplier side and 1 the customer side, in the order the items were
    // added.
    return sideBox->currentIndex() == 0 ? PartnerSide::Supplier : PartnerSide::Customer;
}

void AgingWindow::setSide(PartnerSide side) {
    // Blocked so the change runs no query; the route sets the side before the window is shown and
    // its first query runs.
    const QSignalBlocker quiet(sideBox);
    sideBox->setCurrentIndex(side == PartnerSide::Supplier ? 0 : 1);
}

AgingBuckets AgingWindow::buckets() const {
    return {edgeEdits[0]->value(), edgeEdits[1]->value(), edgeEdits[2]->value()};
}

void AgingWindow::showEvent(QShowEvent* event) {
    frame::ReportWindow::showEvent(event);
    // The first show queries once; later shows keep the rows.
    if (!m_shown) {
        m_shown = true;
        query();
    }
}

void AgingWindow::query() {
    const AgingBuckets b = buckets();
    // Edges that do not increase are refused before any read.
    if (!b.isValid()) {
        frame::ModalRunner::error(this, QStringLiteral("帐龄分段须逐段增大，例如 30、60、90 天!"));
        return;
    }
    const StatementKind& kind = statementKind(side());
    const QDate at = atEdit->date();
    try {
        m_rows = loadAging(ctx().db(), kind, at, b);
    } catch (const store::DbError& e) {
        frame::ModalRunner::error(this, QStringLiteral("帐龄分析读取失败：%1").arg(e.driverText()));
        return;
    }
    const QStringList titles = b.titles();
    // Columns 2 to 5 take the four bucket titles and column 7 the side's prepaid title, so titles
    // must hold at least four entries.
    for (int i = 0; i < 4; ++i)
        resultModel->setColumnTitle(2 + i, titles[i]);
    resultModel->setColumnTitle(7, kind.prepaidTitle);
    conditionLabel->setText(
        QStringLiteral("%1  截止日期: %2").arg(sideBox->currentText(), at.toString(Qt::ISODate)));
    resultModel->showRows(agingFields(), agingGridRows(m_rows));
    if (chartPane) {
        frame::ChartData data;
        // One series per bucket and one category per partner, in the order of the rows.
        data.series.resize(4);
        for (const AgingRow& r : m_rows) {
            data.categories << r.name;
            for (int i = 0; i < 4; ++i)
                data.series[i] << r.parts[size_t(i)];
        }
        chartPane->setData(data);
    }
}

void AgingWindow::openDocument() {
    const int row = currentRow();
    // The row must index the loaded rows, so a row the grid shows past them opens nothing.
    if (row < 0 || row >= m_rows.size() || !m_navigator)
        return;
    const AgingRow& r = m_rows[row];
    QPointer<QWidget> opened;
    const QMetaObject::Connection watch = connect(m_navigator, &shell::Navigator::windowOpened,
                                                  this, [&opened](QWidget* w) { opened = w; });
    // The statement covers the partner's oldest date to the cut-off date.
    m_navigator->openRouteWith(statementRoute(side()),
                               StatementRequest{r.gysid, r.oldest, atEdit->date()});
    disconnect(watch);
    // Null when the route opened no window.
    m_opened = opened;
}

// --- Registration ----------------------------------------------------------------------------

void registerStatementWindows() {
    // The lambdas capture kind by reference, so they refer to the object statementKind returned.
    for (PartnerSide side : {PartnerSide::Supplier, PartnerSide::Customer}) {
        const StatementKind& kind = statementKind(side);
        shell::Routes::registerWindow(kind.windowClass, [&kind](shell::OpenContext& c) {
            auto* window = new StatementWindow(kind, c.ctx, c.mainWindow);
            // Opened without a StatementRequest, the window starts empty, and the pointer any_cast
            // gives null for any other request.
            if (const auto* request = std::any_cast<StatementRequest>(&c.request))
                window->showPartner(*request);
            return window;
        });
        // The partner browser's 对帐单: the current partner's statement of the login month,
        // above the browser, which is modal.
        const QString browser =
            side == PartnerSide::Supplier ? QStringLiteral("TFgysdaB") : QStringLiteral("TFkhdaB");
        master::addRecordAction(
            browser,
            {QStringLiteral("statementButton"), QStringLiteral("对帐单"),
             [&kind](master::CategoryBrowser* from, store::LoginContext& ctx, const QString& code) {
                 // Without the kind's right the button does nothing.
                 if (!shell::checkRight(ctx, kind.rightCode))
                     return;
                 auto* window = new StatementWindow(kind, ctx, from);
                 // Deleted on close and application modal, because the browser it opens from is
                 // modal.
                 window->setAttribute(Qt::WA_DeleteOnClose);
                 window->setWindowModality(Qt::ApplicationModal);
                 const QDate login = ctx.state.loginDate;
                 // Queries for the login month before showing, so an error box appears before the
                 // window.
                 window->showPartner({code, QDate(login.year(), login.month(), 1), login});
                 window->show();
             }});
    }
    shell::Routes::registerWindow(kAgingReport, [](shell::OpenContext& c) {
        auto* window = new AgingWindow(c.ctx, c.navigator, c.mainWindow);
        // A PartnerSide request sets the side before the first query on show.
        if (const auto* side = std::any_cast<PartnerSide>(&c.request))
            window->setSide(*side);
        return window;
    });
}

} // namespace reports
