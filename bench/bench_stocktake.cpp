// Cost of a stocktake of a large warehouse against the raw SQL of the same work.
//
// On a working copy of the account set a warehouse of 20,000 products with stock and a ledger
// row each in the current period is added. Then, program and raw rounds taking turns (median
// of the rounds, bench::pairedMedians):
//   生成   - generateStocktakeLines for the whole warehouse, against the raw read of the same
//            statement text (bookLinesSelect), every column of every row;
//   过帐   - postStocktake of a saved stocktake of the 20,000 lines (half a surplus of 1, half a
//            shortage of 1), against the same work as raw SQL in one transaction through the
//            program's statements: the lines and the warehouse's stock read, the other inbound
//            and outbound headers and their 10,000 lines each written, a stock and a ledger
//            upsert per line and the stocktake marked posted. Each round starts from a stocktake
//            saved anew (not timed); the raw round's rows are taken out again afterwards (not
//            timed).
// It prints program, raw and program / raw (the goal is at most 1.3).
// Usage: bench_stocktake [documents [lines]] | bench_stocktake --large FILE [--empty FILE]
//        [--csv FILE] (the convention in benchsupport.h; the benchmark works on a copy).

#include "bench/benchsupport.h"
#include "documents/posting.h"
#include "documents/stockledger.h"
#include "documents/stocktake.h"
#include "period/rebuild.h"
#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <tuple>

using namespace documents;

namespace {

constexpr int kProducts = 20000;
constexpr int kRounds = 5;
const QString kWarehouse = QStringLiteral("PDBENCH");

void require(const frame::Result& o, const char* what) {
    if (!o.ok())
        throw std::runtime_error(
            std::string(what) + ": " +
            (o.prompt.detail + o.prompt.main + o.error + o.technical).toStdString());
}

QString productCode(int i) {
    return QStringLiteral("PDB%1").arg(i, 6, 10, QLatin1Char('0'));
}

// The warehouse of the benchmark: its products, 100 of each in stock at a cost of 3.
void addWarehouse(const QSqlDatabase& db, int period) {
    store::UnitOfWork uow(db);
    store::exec(db, QStringLiteral("INSERT INTO CHANGKU (CKID, CKMC) VALUES (?, ?)"),
                {kWarehouse, QStringLiteral("盘点测试库")});
    QSqlQuery product = store::prepare(
        db, QStringLiteral("INSERT INTO ShangPin (SpID, SPLID, SPM, JLDW, JG, XSJG) VALUES (?, '', "
                           "?, '个', 3, 4)"));
    QSqlQuery stock = store::prepare(
        db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES (?, ?, 100)"));
    QSqlQuery ledger = store::prepare(
        db, QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje) VALUES (?, ?, ?, 100, "
                           "300)"));
    for (int i = 0; i < kProducts; ++i) {
        const QString code = productCode(i);
        product.bindValue(0, code);
        product.bindValue(1, QStringLiteral("盘点商品") + code);
        store::execPrepared(product);
        stock.bindValue(0, kWarehouse);
        stock.bindValue(1, code);
        store::execPrepared(stock);
        ledger.bindValue(0, period);
        ledger.bindValue(1, kWarehouse);
        ledger.bindValue(2, code);
        store::execPrepared(ledger);
    }
    uow.commit();
}

// A stocktake of the whole warehouse saved with a difference of +1 or -1 on every line.
QString savedStocktake(const store::LoginContext& ctx) {
    Document doc;
    doc.header.lx = 1;
    doc.header.rq = ctx.state.loginDate;
    doc.header.kjqj = ctx.state.period;
    doc.header.ckid = kWarehouse;
    doc.header.ywyid =
        store::scalar(ctx.db(), QStringLiteral("SELECT MIN(ywyiD) FROM YEWUYUAN")).toString();
    doc.lines = generateStocktakeLines(ctx.db(), kWarehouse, {}, ctx.state.period);
    for (int i = 0; i < doc.lines.size(); ++i)
        setCounted(doc.lines[i], doc.lines[i].zmsl + (i % 2 ? -1 : 1));
    const frame::Valued<SavedAs> saved = saveDocument(ctx, kind(KindId::Stocktake), doc);
    require(saved.result, "save");
    return saved.value.number;
}

// The reads and writes of 过帐 of `number` as raw SQL in one transaction, through the
// statements the program runs (the stocktake's lines, the stock of its scope, the header and
// line inserts, the stock and ledger upserts, the posted mark); `suffix` keeps the numbers of
// the rounds apart.
void rawPost(const store::LoginContext& ctx, const QString& number, int suffix) {
    const QSqlDatabase db = ctx.db();
    const int period = ctx.state.period;
    store::UnitOfWork uow(db);
    struct Line {
        QString spid;
        double sl, jg;
    };
    QVector<Line> lines;
    {
        QSqlQuery q = store::exec(db, documentLinesSelect(kind(KindId::Stocktake)), {number});
        while (q.next())
            lines.append({q.value(1).toString(), q.value(4).toDouble(), q.value(5).toDouble()});
    }
    bench::readRaw(db, scopeStockSelect(0), {kWarehouse});
    QSqlQuery stock = store::prepare(db, stockUpsertStatement(db));
    for (const auto& [side, prefix, sign, code, columns] :
         {std::tuple{KindId::OtherInbound, "bpdi", 1, 21, LedgerColumns::OtherIn},
          std::tuple{KindId::OtherOutbound, "bpdo", -1, 22, LedgerColumns::OtherOut}}) {
        const KindDescriptor& k = kind(side);
        DocumentHeader h;
        h.rkdid = QLatin1String(prefix) + QString::number(100000 + suffix);
        h.lx = k.lx;
        h.rq = ctx.state.loginDate;
        h.kjqj = period;
        h.ckid = kWarehouse;
        h.zdrid = QStringLiteral("001");
        h.qtrkcode = code;
        h.pdid = number;
        h.memo = stocktakeMemo(number);
        h.totalSL = kProducts / 2;
        h.totalJE = 3.0 * (kProducts / 2);
        const BoundStatement header = headerInsert(k, h);
        store::exec(db, header.text, header.values);
        QSqlQuery line = store::prepare(db, lineInsertStatement(k));
        QSqlQuery ledger = store::prepare(
            db, ledgerPostStatement(db, ledgerQuantityColumn(columns), ledgerAmountColumn(columns),
                                    stockRule(side).ledgerInsertsRows));
        const int key = stockRule(side).ledgerInsertsRows ? 0 : 2;
        const int amounts = stockRule(side).ledgerInsertsRows ? 3 : 0;
        int hid = 0;
        for (const Line& l : lines) {
            if (l.sl * sign <= 0)
                continue;
            DocumentLine d;
            d.hid = ++hid;
            d.spid = l.spid;
            d.ckid = kWarehouse;
            d.sl = l.sl * sign;
            d.jg = l.jg;
            d.je = d.sl * d.jg;
            d.lx = k.lx;
            d.kjqj = period;
            bindLineInsert(line, k, h.rkdid, d);
            store::execPrepared(line);
            stock.bindValue(0, kWarehouse);
            stock.bindValue(1, d.spid);
            stock.bindValue(2, sign * d.sl);
            store::execPrepared(stock);
            ledger.bindValue(key, period);
            ledger.bindValue(key + 1, kWarehouse);
            ledger.bindValue(key + 2, d.spid);
            ledger.bindValue(amounts, d.sl);
            ledger.bindValue(amounts + 1, d.je);
            store::execPrepared(ledger);
        }
    }
    store::exec(db, stocktakePostedStatement(), {number});
    uow.commit();
}

// Takes a raw round's rows out again, so that every round starts alike (not timed).
void undoRawPost(const store::LoginContext& ctx, const QString& number, int suffix) {
    const QSqlDatabase db = ctx.db();
    store::UnitOfWork uow(db);
    store::exec(db, QStringLiteral("UPDATE KuCun SET kcs=100 WHERE ckid=?"), {kWarehouse});
    store::exec(db,
                QStringLiteral("UPDATE jxc SET qtrksl=0, qtrkje=0, qtcksl=0, qtckje=0 WHERE "
                               "kjqj=? AND ckid=?"),
                {ctx.state.period, kWarehouse});
    for (const auto& [header, lineTable, prefix] :
         {std::tuple{"rukudH", "rukud", "bpdi"}, std::tuple{"CuKudH", "CuKuD", "bpdo"}}) {
        const QString doc = QLatin1String(prefix) + QString::number(100000 + suffix);
        store::exec(db,
                    QStringLiteral("DELETE FROM %1 WHERE RKDID=?").arg(QLatin1String(lineTable)),
                    {doc});
        store::exec(db, QStringLiteral("DELETE FROM %1 WHERE RKDID=?").arg(QLatin1String(header)),
                    {doc});
    }
    store::exec(db, QStringLiteral("UPDATE PanDianH SET ZT=4 WHERE RKDID=?"), {number});
    uow.commit();
}

int measure(const QString& path, const QString& set, bench::Csv& csv, const QStringList&) {
    QTemporaryDir dir;
    const QString copy = bench::workingCopy(path, dir.path(), QStringLiteral("stocktake.Kvz"));
    store::LoginContext ctx;
    QString error;
    if (!ctx.open(store::AccountSetAccess{copy, {}}, &error))
        throw std::runtime_error(error.toStdString());
    ctx.state.userId = QStringLiteral("001");
    ctx.state.userName = QStringLiteral("system");
    ctx.state.period = period::currentPeriod(ctx.db());
    ctx.state.loginDate = QDate(2026, 12, 15);
    ctx.state.enabled = true;
    addWarehouse(ctx.db(), ctx.state.period);

    const auto [generate, generateRaw] = bench::pairedMedians(
        kRounds, 5000,
        [&] {
            if (generateStocktakeLines(ctx.db(), kWarehouse, {}, ctx.state.period).size() !=
                kProducts)
                throw std::runtime_error("生成 read another number of lines");
        },
        [&] {
            bench::readRaw(ctx.db(), bookLinesSelect(0), {ctx.state.period, kWarehouse});
        });

    std::vector<double> post, postRaw;
    for (int round = 0; round < kRounds; ++round) {
        const QString programmed = savedStocktake(ctx);
        post.push_back(bench::millis([&] {
            const frame::Valued<StocktakePosting> posted = postStocktake(ctx, programmed);
            require(posted.result, "post");
        }));
        require(voidDocument(ctx, kind(KindId::Stocktake), programmed), "void");
        const QString raw = savedStocktake(ctx);
        postRaw.push_back(bench::millis([&] { rawPost(ctx, raw, round); }));
        undoRawPost(ctx, raw, round);
    }
    const double p = bench::median(post), r = bench::median(postRaw);
    std::printf("%s: %d products\n%-8s %10s %10s %8s\n", qPrintable(set), kProducts, "action",
                "program", "raw", "ratio");
    std::printf("%-8s %10.1f %10.1f %8.2f\n", "生成", generate, generateRaw,
                generate / generateRaw);
    std::printf("%-8s %10.1f %10.1f %8.2f\n", "过帐", p, r, p / r);
    csv.row(QStringLiteral("生成 20000"), set, generate, generateRaw);
    csv.row(QStringLiteral("过帐 20000"), set, p, r);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return bench::largeSetMain("bench_stocktake", app.arguments(), measure);
}
