/*
 * Seeds one database with four sample documents for every list kind and offers helpers that build,
 * run and read list reports. The constructor walks kinds() in order and writes each document of
 * kDocuments under each kind, using numbers from numberOf, inside one unit of work, then logs in.
 * Voucher kinds (lx 0) get a raw header row, all others go through the builder with one line each.
 * Tests then use statementOf, runAndWait and keysOf or columnTexts to compare rows against
 * listedNumbers.
 */
#include "tests/reports/listfixture.h"

#include "reports/lists.h"
#include "store/sql.h"

#include <QSignalSpy>
#include <QTest>

namespace liststest {

namespace {

// A sample document, written once per kind; zt goes to the ZT column or spec field unchanged.
struct Document {
    char letter;
    QDate date;
    double amount;
    QString salesman;
    int zt;
};

// Dates are deliberately out of letter order; 'b' alone has a non-zero zt and 'd' alone names a
// salesman that the constructor never creates.
const Document kDocuments[] = {
    {'a', QDate(2026, 1, 20), 300, QStringLiteral("Y1"), 0},
    {'b', QDate(2026, 1, 5), 100, QStringLiteral("Y2"), 4},
    {'c', QDate(2026, 1, 10), 200, QStringLiteral("Y3"), 0},
    {'d', QDate(2026, 1, 12), 400, QStringLiteral("NOPE"), 0},
};

// Inserts a header row only, with no lines, for kinds whose lx is 0; the bound values follow the
// column list one for one.
void writeVoucher(const QSqlDatabase& db, const Kind& kind, const QString& number,
                  const Document& doc) {
    store::exec(db,
                QStringLiteral("INSERT INTO %1 (FKDID, GYSID, RQ, SKYID, ZDYID, ZT, totalJE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?)")
                    .arg(kind.table),
                {number, kind.partner, doc.date.toString(Qt::ISODate), doc.salesman,
                 QStringLiteral("001"), doc.zt, doc.amount});
}

void writeDocument(testsupport::Builder& b, const Kind& kind, int lx, const QString& number,
                   const Document& doc) {
    testsupport::DocumentSpec spec;
    spec.headerTable = kind.table;
    spec.lineTable = kind.lineTable;
    spec.number = number;
    spec.lx = lx;
    spec.date = doc.date;
    spec.ckid = QStringLiteral("W1");
    // Only the transfer table takes a second warehouse; the match ignores case.
    if (kind.table.compare(QStringLiteral("ZuanKudH"), Qt::CaseInsensitive) == 0)
        spec.cckid = QStringLiteral("W2");
    spec.gysid = kind.partner;
    spec.ywyid = doc.salesman;
    spec.zt = doc.zt;
    spec.memo = QStringLiteral("备注") + QLatin1Char(doc.letter);
    // Every document has a single line for product P01, so the amount alone distinguishes
    // documents.
    spec.lines = {{QStringLiteral("P01"), 1, doc.amount}};
    b.document(spec);
}

} // namespace

const QVector<Kind>& kinds() {
    // Built once on first call and shared by every caller. Several kinds share a table pair and
    // are told apart by lx and prefix, so their numbers never collide.
    static const QVector<Kind> all = {
        {reports::kPurchaseInboundList, QStringLiteral("rukudH"), QStringLiteral("rukud"), 1,
         QStringLiteral("cgrk"), QStringLiteral("S1")},
        {reports::kPurchaseOrderList, QStringLiteral("YuRuKuH"), QStringLiteral("YuRuKud"), 1,
         QStringLiteral("cgyd"), QStringLiteral("S2")},
        {reports::kSalesOrderList, QStringLiteral("YuCuKuH"), QStringLiteral("YuCuKuD"), 1,
         QStringLiteral("xsyd"), QStringLiteral("K1")},
        {reports::kSalesOutboundList, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 1,
         QStringLiteral("xsck"), QStringLiteral("K2")},
        {reports::kTransferList, QStringLiteral("ZuanKudH"), QStringLiteral("ZuanKuD"), 2,
         QStringLiteral("zk"), QString()},
        {reports::kOtherInboundList, QStringLiteral("rukudH"), QStringLiteral("rukud"), 2,
         QStringLiteral("qtrk"), QString()},
        {reports::kOtherOutboundList, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 2,
         QStringLiteral("qtck"), QString()},
        {reports::kPaymentList, QStringLiteral("FuKuanDH"), QString(), 0, QStringLiteral("fkd"),
         QStringLiteral("S1")},
        {reports::kReceiptList, QStringLiteral("ShouKuanDh"), QString(), 0, QStringLiteral("skd"),
         QStringLiteral("K1")},
        // Cases pick kinds by their place: a new one goes last.
        // The returns share the tables of the documents they reverse, under their own kinds.
        {reports::kPurchaseReturnList, QStringLiteral("CuKudH"), QStringLiteral("CuKuD"), 3,
         QStringLiteral("cgth"), QStringLiteral("S2")},
        {reports::kSalesReturnList, QStringLiteral("rukudH"), QStringLiteral("rukud"), 4,
         QStringLiteral("xsth"), QStringLiteral("K2")},
        {reports::kStocktakeList, QStringLiteral("PanDianH"), QStringLiteral("PanDianD"), 1,
         QStringLiteral("pd"), QString()},
    };
    return all;
}

QString numberOf(const Kind& kind, char letter) {
    // Letters map from 1, so 'c' with prefix "cgrk" gives "cgrk100003"; letters past 'i' would
    // give a seven-digit suffix.
    const int index = letter - 'a' + 1;
    return kind.prefix + QStringLiteral("10000%1").arg(index);
}

QStringList listedNumbers(const Kind& kind) {
    // Omits 'd' and lists b, c, a, which is ascending date order (5, 10, 20 January).
    return {numberOf(kind, 'b'), numberOf(kind, 'c'), numberOf(kind, 'a')};
}

ListFixture::ListFixture(testsupport::Engine engine) : m_set(engine) {
    // An invalid set leaves the database empty and skips the login.
    if (!m_set.isValid())
        return;
    // One transaction: the file is synced once, not after every row.
    store::UnitOfWork work(db());
    testsupport::Builder b(db());
    b.periods(2026, 1).enabled(true);
    b.product(QStringLiteral("P01"), QStringLiteral("钢笔"), {}, QStringLiteral("支"), 10, 15);
    // These names contain a comma, double quotes, an apostrophe and the characters % and _, as
    // stored text.
    b.supplier(QStringLiteral("S1"), QStringLiteral("文具一厂"))
        .supplier(QStringLiteral("S2"), QStringLiteral("纸品,\"大\"公司"));
    b.customer(QStringLiteral("K1"), QStringLiteral("客户一"))
        .customer(QStringLiteral("K2"), QStringLiteral("\"大\"客户"));
    b.warehouse(QStringLiteral("W1"), QStringLiteral("一号库"))
        .warehouse(QStringLiteral("W2"), QStringLiteral("二号库"));
    b.salesman(QStringLiteral("Y1"), QStringLiteral("张三"))
        .salesman(QStringLiteral("Y2"), QStringLiteral("O'Brien"))
        .salesman(QStringLiteral("Y3"), QStringLiteral("x%_y"));
    // Writes kinds() × kDocuments, that is 12 × 4 = 48 documents.
    for (const Kind& kind : kinds()) {
        for (const Document& doc : kDocuments) {
            const QString number = numberOf(kind, doc.letter);
            if (kind.lx == 0)
                writeVoucher(db(), kind, number, doc);
            else
                writeDocument(b, kind, kind.lx, number, doc);
        }
    }
    // Commit must come before login so the session sees the seeded rows.
    work.commit();
    login(ctx());
}

void login(store::LoginContext& ctx) {
    testsupport::logInAsSystem(ctx, QDate(2026, 1, 15), 1);
}

frame::ReportStatement statementOf(const frame::ReportDescriptor& descriptor,
                                   const reports::ConditionModel* model, const QSqlDatabase& db) {
    reports::ConditionModel blank;
    // With no model, a blank one loaded for the descriptor's family is used; it lives only inside
    // this call, but the statement is returned by value.
    if (!model) {
        blank.load(db, descriptor.family);
        model = &blank;
    }
    // Only a Report builder gets the Report style; every other builder kind is built as a List.
    const reports::BuilderStyle style = descriptor.builder == frame::BuilderKind::Report
                                            ? reports::BuilderStyle::Report
                                            : reports::BuilderStyle::List;
    const frame::Valued<reports::BuiltQuery> built =
        model->build(style, reports::BuilderParts::of(descriptor));
    // A refusal is only logged; the statement held by the result is returned either way.
    if (!built.ok())
        qWarning("refused: %s %s", qPrintable(built.result.prompt.detail),
                 qPrintable(built.result.prompt.main));
    return built.value.statement;
}

bool waitForRun(frame::ReportModel& model) {
    // A model that is not running counts as done.
    if (!model.isRunning())
        return true;
    QSignalSpy finished(&model, &frame::ReportModel::runFinished);
    QSignalSpy failed(&model, &frame::ReportModel::runFailed);
    QSignalSpy cancelled(&model, &frame::ReportModel::runCancelled);
    // Polls at most 200 × 25 ms, about five seconds, while events are processed.
    for (int i = 0; i < 200 && model.isRunning(); ++i)
        QTest::qWait(25);
    if (!failed.isEmpty())
        qWarning("run failed: %s", qPrintable(failed.first().first().toString()));
    // True only if runFinished was seen; a timeout or failure gives false.
    return !finished.isEmpty();
}

bool runAndWait(frame::ReportModel& model, const frame::ReportStatement& statement) {
    model.run(statement);
    return waitForRun(model);
}

QStringList keysOf(frame::ReportModel& model) {
    // All rows are loaded before rowCount is read, so the keys cover the whole result.
    model.fetchAll();
    QStringList keys;
    for (int row = 0; row < model.rowCount(); ++row)
        keys << model.keyAt(row);
    return keys;
}

QStringList columnTexts(const frame::ReportModel& model, const QString& field) {
    // Unlike keysOf, this does not call fetchAll and reads only the rows the model already holds,
    // as display text.
    const int column = model.descriptor().columnOf(field);
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace liststest
