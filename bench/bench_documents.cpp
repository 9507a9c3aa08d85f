// Cost of the document actions of purchase inbound, sales outbound, transfer, purchase return
// and sales return on a large account set against a nearly empty one.
//
// Two account sets with the same master data are generated: a large one (by default 200,000
// documents with 2,000,000 lines) and one with a single business document. On each, with
// the program's own connection settings, the benchmark times for each of the five kinds
// (median of several rounds):
//   open    - what the window loads when it opens: the last document with its lines and
//             names, the buttons (cursor ends), the information strip, the next number;
//   entry   - 50 lines typed through the line model (product, quantity), with the information
//             strip the window reads for each (stock, balances, the last price of the
//             product with the partner);
//   last    - the last price of the 50 products with the partner (documents::lastPrice), and
//   lastraw - its statement (the program's own text) run raw, for comparison;
//   save    - 保存 of that 50-line document (checks, one transaction, re-read);
//   raw     - the same writes as raw SQL in one transaction, through the statement text the
//             save writes with (posting.h, stockledger.h), for comparison with save: the
//             header and 50 lines, a stock and a ledger upsert per line and warehouse, the
//             partner's balance; for a transfer also the other inbound and other outbound it
//             writes, with their 50 lines each; for a return its ledger movement counts
//             negative and its total lowers the partner's unsettled amount, as its save does;
//   modify  - 修改, one quantity changed, 保存;
//   void    - 作废.
//   log     - the audit log's share of a modifying save: what saveNumbered adds for the log
//             (the document read before and after, the difference, the entry written), by
//             the program's own calls, timed inside a write transaction that is then rolled
//             back; the large set's log holds a million entries beforehand. The save without
//             the log is modify - log.
// It prints each time and the ratio large / empty (the goal is at most 1.3), save / raw, and
// what the log adds to a save (the goal is at most 10 %).
// The products of the documents get ample stock in the two warehouses used first, so that
// the sales, purchase return and transfer quantity checks pass. The returns are entered
// without an original, as the other kinds are entered without an order.
// Usage: bench_documents [documents [lines]] | bench_documents --large FILE --empty FILE
//        [--csv FILE] [--server] [--kinds purchaseReturn,salesReturn,...] (the kinds by their
//        route names; default all five) (the convention in benchsupport.h; the benchmark works on
//        copies). With --server both account sets are restored into schemas of their own
//        (bench_large, bench_empty) on the PostgreSQL server that scripts/pg.sh describes
//        (VELMORA_PG_HOST, _PORT, _DB, _USER, _PASSWORD_FILE), and measured there.

#include "bench/benchsupport.h"
#include "documents/posting.h"
#include "documents/session.h"
#include "documents/stockledger.h"
#include "period/rebuild.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/location.h"
#include "store/logincontext.h"
#include "store/paths.h"
#include "store/serverset.h"
#include "store/sql.h"
#include "tools/demo/demogen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace documents;

namespace {

constexpr int kRounds = 31;
constexpr int kLines = 50;

using bench::millis;

void require(const frame::Result& o, const char* what) {
    if (!o.ok())
        throw std::runtime_error(std::string(what) + ": " +
                                 (o.prompt.detail + o.error + o.technical).toStdString());
}

struct Masters {
    QString supplier, customer, warehouse, destination, salesman;
    QStringList products;
};

Masters masters(const QSqlDatabase& db) {
    Masters m;
    m.supplier = store::scalar(db, QStringLiteral("SELECT MIN(GYSID) FROM GonYinShang")).toString();
    m.customer = store::scalar(db, QStringLiteral("SELECT MIN(GYSID) FROM KeHu")).toString();
    m.warehouse = store::scalar(db, QStringLiteral("SELECT MIN(CKID) FROM CHANGKU")).toString();
    m.destination = store::scalar(db, QStringLiteral("SELECT MIN(CKID) FROM CHANGKU WHERE CKID>?"),
                                  {m.warehouse})
                        .toString();
    m.salesman = store::scalar(db, QStringLiteral("SELECT MIN(ywyiD) FROM YEWUYUAN")).toString();
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT SpID FROM ShangPin ORDER BY SpID LIMIT ?"),
                              {kLines});
    while (q.next())
        m.products << q.value(0).toString();
    return m;
}

// Ample stock of the documents' products in both warehouses.
void stockUp(const QSqlDatabase& db, const Masters& m) {
    store::UnitOfWork uow(db);
    QSqlQuery q = store::prepare(
        db, store::Dialect::of(db).upsert(
                QStringLiteral("KuCun"),
                {QStringLiteral("ckid"), QStringLiteral("spid"), QStringLiteral("kcs")},
                {QStringLiteral("ckid"), QStringLiteral("spid")}, {QStringLiteral("kcs")}));
    for (const QString& ckid : {m.warehouse, m.destination})
        for (const QString& spid : m.products) {
            q.bindValue(0, ckid);
            q.bindValue(1, spid);
            q.bindValue(2, 1e7);
            store::execPrepared(q);
        }
    uow.commit();
}

void enterLines(DocumentSession& s, const Masters& m) {
    require(s.newDocument(), "new");
    const KindDescriptor& k = s.kind();
    if (k.transfer) {
        s.setSourceWarehouse(m.warehouse);
        s.setWarehouse(m.destination);
    } else {
        s.setPartner(k.partner == PartnerTable::Customer ? m.customer : m.supplier);
        s.setWarehouse(m.warehouse);
    }
    s.setSalesman(m.salesman);
    require(s.enterLines(), "enter lines");
    LineModel* model = s.lines();
    for (int i = 0; i < kLines; ++i) {
        int row = -1;
        require(s.addLine(&row), "add line");
        model->setData(model->index(row, LineModel::Spid), m.products.at(i % m.products.size()));
        if (!model->setData(model->index(row, LineModel::Sl), 1 + i % 7))
            throw std::runtime_error("quantity refused: " + model->lastError().toStdString());
        const InfoStrip strip = s.info(row);
        Q_UNUSED(strip);
    }
}

// The partner of the kind's documents in the benchmark (empty for a transfer).
QString partnerOf(const KindDescriptor& k, const Masters& m) {
    switch (k.partner) {
    case PartnerTable::Supplier:
        return m.supplier;
    case PartnerTable::Customer:
        return m.customer;
    case PartnerTable::None:
        break;
    }
    return {};
}

// The last price of every product of the documents with the kind's partner.
void lastPrices(const QSqlDatabase& db, const KindDescriptor& k, const Masters& m) {
    for (const QString& spid : m.products) {
        const std::optional<LastPrice> last = lastPrice(db, k.partner, partnerOf(k, m), spid);
        Q_UNUSED(last);
    }
}

// The same, its statement run raw through the same engine calls.
void lastPricesRaw(const QSqlDatabase& db, const KindDescriptor& k, const Masters& m) {
    const KindDescriptor& source =
        kind(k.partner == PartnerTable::Customer ? KindId::SalesOutbound : KindId::PurchaseInbound);
    const QString statement = lastPriceStatement(k.partner);
    for (const QString& spid : m.products) {
        QSqlQuery q = store::exec(db, statement, {spid, partnerOf(k, m), source.lx, QString()});
        if (q.next())
            Q_UNUSED(q.value(0));
    }
}

// The writes of a 50-line save of `id` as raw SQL in one transaction, through the statements
// the save itself writes with (posting.h, stockledger.h), without its checks and reads.
void rawSave(const QSqlDatabase& db, KindId id, const Masters& m, int round, int period) {
    const StockRule& rule = stockRule(id);
    const KindDescriptor& k = kind(id);
    const QString suffix = QString::number(100000 + round);
    // The returns share their tables with other kinds: numbers of their own.
    const QString tag = id == KindId::PurchaseReturn ? QStringLiteral("bnrp")
                        : id == KindId::SalesReturn  ? QStringLiteral("bnrs")
                                                     : QStringLiteral("bnch");
    const auto lines = [&](int lx, const QString& ckid, const QString& cckid) {
        QVector<DocumentLine> result;
        for (int i = 0; i < kLines; ++i) {
            DocumentLine line;
            line.hid = i + 1;
            line.spid = m.products.at(i % m.products.size());
            line.ckid = ckid;
            line.cckid = cckid;
            line.sl = 1 + i % 7;
            line.jg = 10;
            line.je = line.sl * 10;
            line.lx = lx;
            line.kjqj = period;
            result << line;
        }
        return result;
    };
    const auto header = [&](const KindDescriptor& of, const QString& number) {
        DocumentHeader h;
        h.rkdid = number;
        h.lx = of.lx;
        h.rq = QDate(2026, 12, 15);
        h.kjqj = period;
        h.ywyid = m.salesman;
        h.zdrid = QStringLiteral("001");
        h.totalSL = 200;
        h.totalJE = 2000;
        return h;
    };
    struct Written {
        const KindDescriptor* kind;
        DocumentHeader header;
        QVector<DocumentLine> lines;
    };
    QVector<Written> docs;
    DocumentHeader main = header(k, tag + suffix);
    main.ckid = k.transfer ? m.destination : m.warehouse;
    main.cckid = k.transfer ? m.warehouse : QString();
    main.gysid = k.partner == PartnerTable::Customer   ? m.customer
                 : k.partner == PartnerTable::Supplier ? m.supplier
                                                       : QString();
    docs << Written{&k, main, lines(k.lx, main.ckid, main.cckid)};
    if (k.transfer) {
        // The other inbound into the destination and the other outbound of the source.
        for (const auto& [side, prefix, code, ckid] :
             {std::tuple{KindId::OtherInbound, "bnci", 12, m.destination},
              std::tuple{KindId::OtherOutbound, "bnco", 14, m.warehouse}}) {
            DocumentHeader h = header(kind(side), QLatin1String(prefix) + suffix);
            h.ckid = ckid;
            h.qtrkcode = code;
            h.zkid = main.rkdid;
            docs << Written{&kind(side), h, lines(kind(side).lx, ckid, {})};
        }
    }
    store::UnitOfWork uow(db);
    for (const Written& d : docs) {
        const BoundStatement insert = headerInsert(*d.kind, d.header);
        store::exec(db, insert.text, insert.values);
        QSqlQuery line = store::prepare(db, lineInsertStatement(*d.kind));
        for (const DocumentLine& l : d.lines) {
            bindLineInsert(line, *d.kind, d.header.rkdid, l, d.header.gysid);
            store::execPrepared(line);
        }
    }
    QSqlQuery stock = store::prepare(db, stockUpsertStatement(db));
    const auto warehouseOf = [&](WarehouseRole role) {
        return role == WarehouseRole::Source ? main.cckid : main.ckid;
    };
    const QVector<DocumentLine>& written = docs.front().lines;
    for (const StockMove& move : rule.stock)
        for (const DocumentLine& l : written) {
            stock.bindValue(0, warehouseOf(move.warehouse));
            stock.bindValue(1, l.spid);
            stock.bindValue(2, move.sign * l.sl);
            store::execPrepared(stock);
        }
    for (const LedgerMove& move : rule.ledger) {
        const QString sl = ledgerQuantityColumn(move.columns);
        if (sl.isEmpty())
            continue;
        QSqlQuery ledger =
            store::prepare(db, ledgerPostStatement(db, sl, ledgerAmountColumn(move.columns),
                                                   rule.ledgerInsertsRows));
        const int key = rule.ledgerInsertsRows ? 0 : 2;
        const int amounts = rule.ledgerInsertsRows ? 3 : 0;
        for (const DocumentLine& l : written) {
            ledger.bindValue(key, period);
            ledger.bindValue(key + 1, warehouseOf(move.warehouse));
            ledger.bindValue(key + 2, l.spid);
            ledger.bindValue(amounts, move.sign * l.sl);
            ledger.bindValue(amounts + 1, move.sign * l.je);
            store::execPrepared(ledger);
        }
    }
    if (k.partner != PartnerTable::None)
        store::exec(db, partnerUnsettledStatement(k.partner), {k.partnerSign * 2000.0, main.gysid});
    uow.commit();
}

// The kinds measured.
const KindId kKinds[] = {KindId::PurchaseInbound, KindId::SalesOutbound, KindId::Transfer,
                         KindId::PurchaseReturn, KindId::SalesReturn};

// One account set under measurement: its connection, masters and a session per kind, and
// the samples of every round.
class Bench {
public:
    Bench(const store::AccountSetAccess& access, int logEntries) {
        QString error;
        if (!m_ctx.open(access, &error))
            throw std::runtime_error(error.toStdString());
        const QSqlDatabase db = m_ctx.db();
        m_ctx.state.userId = QStringLiteral("001");
        m_ctx.state.userName = QStringLiteral("system");
        m_ctx.state.period = period::currentPeriod(db);
        m_ctx.state.loginDate = QDate(2026, 12, 15);
        m_ctx.state.enabled = true;
        m_masters = masters(db);
        if (m_masters.products.isEmpty() || m_masters.supplier.isEmpty() ||
            m_masters.customer.isEmpty() || m_masters.warehouse.isEmpty() ||
            m_masters.destination.isEmpty())
            throw std::runtime_error("the account set has no masters");
        stockUp(db, m_masters);
        if (logEntries > 0)
            fillLog(db, logEntries);
        for (const KindId id : kKinds) {
            m_sessions[id] = std::make_unique<DocumentSession>(kind(id), m_ctx);
            m_sessions[id]->open();
        }
    }

    void round(KindId id, int round) {
        DocumentSession& session = *m_sessions.at(id);
        std::map<std::string, std::vector<double>>& samples = m_samples[id];
        // Opening is fast: time ten openings and take the mean of them as one sample.
        samples["open"].push_back(millis([&] {
                                      for (int i = 0; i < 10; ++i) {
                                          DocumentSession s(kind(id), m_ctx);
                                          s.open();
                                          const ButtonStates b = s.buttons();
                                          const InfoStrip strip =
                                              s.info(s.document().lines.isEmpty() ? -1 : 0);
                                          Q_UNUSED(b);
                                          Q_UNUSED(strip);
                                      }
                                  }) /
                                  10);
        samples["entry"].push_back(millis([&] { enterLines(session, m_masters); }));
        if (kind(id).partner != PartnerTable::None) {
            samples["last"].push_back(millis([&] { lastPrices(m_ctx.db(), kind(id), m_masters); }));
            samples["lastraw"].push_back(
                millis([&] { lastPricesRaw(m_ctx.db(), kind(id), m_masters); }));
        }
        samples["save"].push_back(millis([&] { require(session.save(), "save"); }));
        samples["modify"].push_back(millis([&] {
            require(session.modify(), "modify");
            require(session.enterLines(), "enter lines");
            session.lines()->setData(session.lines()->index(3, LineModel::Sl), 2 + round % 5);
            require(session.save(), "modify save");
        }));
        samples["log"].push_back(logShare(kind(id), session.number()));
        samples["void"].push_back(millis([&] { require(session.voidDocument(), "void"); }));
        samples["raw"].push_back(
            millis([&] { rawSave(m_ctx.db(), id, m_masters, round, m_ctx.state.period); }));
    }

    // The time of what the log adds to the save of the stored document `number`, inside a
    // write transaction (begun before the clock starts, as the save's is) that is rolled back.
    double logShare(const KindDescriptor& k, const QString& number) {
        const QSqlDatabase db = m_ctx.db();
        store::UnitOfWork uow(db);
        return millis([&] {
            const store::RecordImage before = store::readRecordImage(db, auditSpec(k), number);
            store::AuditEntry entry{store::audit::kModify, k.caption, number, {}, {}};
            entry.changes =
                store::diffImages(before, store::readRecordImage(db, auditSpec(k), number));
            store::writeAudit(m_ctx, entry);
        });
    }

    // A log of `count` entries, as years of work leave it.
    static void fillLog(const QSqlDatabase& db, int count) {
        store::UnitOfWork uow(db);
        store::exec(db,
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                   "WHERE i<?) INSERT INTO CZRZ (ID, SJ, USERID, USERM, HOST, DZ, "
                                   "DXLX, DXID, NR, BZ) SELECT i, '2026-01-01 08:00:00', '001', "
                                   "'system', 'pc', '修改', '采购入库', 'cgrk' || i, "
                                   "'第1行 数量：1 → 2', '' FROM n"),
                    {count});
        uow.commit();
    }

    double median(KindId id, const char* name) const {
        return bench::median(m_samples.at(id).at(name));
    }

private:
    store::LoginContext m_ctx;
    Masters m_masters;
    std::map<KindId, std::unique_ptr<DocumentSession>> m_sessions;
    std::map<KindId, std::map<std::string, std::vector<double>>> m_samples;
};

// The account-set file `path` restored into the schema `schema` of the server that
// scripts/pg.sh describes (replacing an account set there).
store::AccountSetAccess onServer(const QString& path, const QString& schema) {
    store::ServerAddress address;
    address.host = qEnvironmentVariable("VELMORA_PG_HOST");
    address.port = qEnvironmentVariable("VELMORA_PG_PORT").toInt();
    address.database = qEnvironmentVariable("VELMORA_PG_DB");
    address.user = qEnvironmentVariable("VELMORA_PG_USER");
    address.schema = schema;
    QFile passwordFile(qEnvironmentVariable("VELMORA_PG_PASSWORD_FILE"));
    if (!passwordFile.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            "--server: no server configured (eval \"$(scripts/pg.sh start)\")");
    const store::AccountSetAccess access{store::serverLocation(address),
                                         QString::fromUtf8(passwordFile.readAll()).trimmed()};
    QString error;
    store::LoginContext ctx;
    if (!store::createServerAccountSet(access, true, &error) || !ctx.open(access, &error) ||
        !store::replaceServerFromFile(ctx.db(), path, &error))
        throw std::runtime_error(error.toStdString());
    return access;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const bool server = arguments.removeAll(QStringLiteral("--server")) > 0;
    std::vector<KindId> measured(std::begin(kKinds), std::end(kKinds));
    if (const int at = int(arguments.indexOf(QStringLiteral("--kinds")));
        at >= 0 && at + 1 < arguments.size()) {
        const QStringList names = arguments.at(at + 1).split(QLatin1Char(','));
        measured.erase(std::remove_if(measured.begin(), measured.end(),
                                      [&](KindId id) { return !names.contains(kind(id).routeId); }),
                       measured.end());
        arguments.remove(at, 2);
        if (measured.empty()) {
            std::fprintf(stderr, "bench_documents: --kinds names none of the kinds measured\n");
            return 2;
        }
    }
    const bench::Options given = bench::options(arguments);
    QTemporaryDir dir;
    try {
        bench::Csv csv(QStringLiteral("bench_documents"), given.csv);
        const QString emptyPath = dir.filePath(QStringLiteral("empty.Kvz"));
        const QString largePath = dir.filePath(QStringLiteral("large.Kvz"));
        if (!given.large.isEmpty()) {
            // The benchmark writes: it works on copies of the sets it was given.
            if (given.empty.isEmpty())
                throw std::runtime_error("--large needs --empty");
            bench::workingCopy(given.large, dir.path(), QStringLiteral("large.Kvz"));
            bench::workingCopy(given.empty, dir.path(), QStringLiteral("empty.Kvz"));
            std::printf("large account set %s (%.0f MB), empty %s; %d rounds, medians in ms\n",
                        qPrintable(given.large), QFileInfo(largePath).size() / 1048576.0,
                        qPrintable(given.empty), kRounds);
        } else {
            const demogen::Options large = bench::largeSetOptions(given.args);
            demogen::Options empty = large;
            empty.documents = 1;
            empty.lines = 1;
            const QString problem = demogen::checkOptions(large);
            if (large.documents <= 0 || !problem.isEmpty()) {
                std::fprintf(stderr, "bench_documents: %s\n", qPrintable(problem));
                return 2;
            }
            demogen::generate(store::templatePath(), emptyPath, empty);
            QElapsedTimer timer;
            timer.start();
            const demogen::Summary summary =
                demogen::generate(store::templatePath(), largePath, large);
            std::printf("large account set: %d documents, %lld lines (%.1f s, %.0f MB); empty: 1 "
                        "document; %d rounds, medians in ms\n",
                        summary.documents, static_cast<long long>(summary.lines),
                        timer.elapsed() / 1000.0, QFileInfo(largePath).size() / 1048576.0, kRounds);
        }
        // The rounds alternate between the two account sets, so that a busy moment of the
        // machine hits both alike.
        store::AccountSetAccess emptySet{emptyPath, {}};
        store::AccountSetAccess largeSet{largePath, {}};
        if (server) {
            QElapsedTimer timer;
            timer.start();
            emptySet = onServer(emptyPath, QStringLiteral("bench_empty"));
            largeSet = onServer(largePath, QStringLiteral("bench_large"));
            std::printf("on the server: %s and %s (restored in %.1f s)\n",
                        qPrintable(emptySet.location), qPrintable(largeSet.location),
                        timer.elapsed() / 1000.0);
        }
        Bench e(emptySet, 0);
        Bench l(largeSet, 1000000);
        for (int round = 0; round < kRounds; ++round)
            for (const KindId id : measured) {
                e.round(id, round);
                l.round(id, round);
            }
        for (const KindId id : measured) {
            const QString caption = kind(id).caption;
            std::printf("\n%s\n%-8s %10s %10s %8s\n", qPrintable(caption), "action", "empty",
                        "large", "ratio");
            const bool partner = kind(id).partner != PartnerTable::None;
            for (const char* name :
                 {"open", "entry", "save", "modify", "log", "void", "raw", "last", "lastraw"}) {
                if (!partner && std::string(name).rfind("last", 0) == 0)
                    continue;
                const double a = e.median(id, name), b = l.median(id, name);
                std::printf("%-8s %10.2f %10.2f %8.2f\n", name, a, b, a > 0 ? b / a : 0.0);
            }
            if (partner)
                std::printf("last price / raw statement: empty %.2f, large %.2f\n",
                            e.median(id, "last") / e.median(id, "lastraw"),
                            l.median(id, "last") / l.median(id, "lastraw"));
            std::printf("save / raw SQL of the same writes: empty %.2f, large %.2f\n",
                        e.median(id, "save") / e.median(id, "raw"),
                        l.median(id, "save") / l.median(id, "raw"));
            const auto logAdds = [&](const Bench& b) {
                const double with = b.median(id, "modify"), log = b.median(id, "log");
                return with > log ? 100.0 * log / (with - log) : 0.0;
            };
            std::printf("the audit log adds to a modifying save: empty %.1f %%, large %.1f %%\n",
                        logAdds(e), logAdds(l));
            // The table's rows: the raw SQL beside the save it does the writes of.
            for (const char* name : {"open", "entry", "save", "modify", "log", "void"}) {
                const bool save = std::string(name) == "save";
                const QString operation = caption + QLatin1Char(' ') + QLatin1String(name);
                csv.row(operation, QStringLiteral("large"), l.median(id, name),
                        save ? l.median(id, "raw") : -1);
                csv.row(operation, QStringLiteral("empty"), e.median(id, name),
                        save ? e.median(id, "raw") : -1);
            }
            if (partner) {
                const QString operation = caption + QStringLiteral(" last price");
                csv.row(operation, QStringLiteral("large"), l.median(id, "last"),
                        l.median(id, "lastraw"));
                csv.row(operation, QStringLiteral("empty"), e.median(id, "last"),
                        e.median(id, "lastraw"));
            }
        }
        return 0;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_documents: %s\n", ex.what());
        return 1;
    }
}
