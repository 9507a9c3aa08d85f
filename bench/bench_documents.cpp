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
//   raw     - the same writes as raw SQL in one transaction, for comparison with save: the
//             header and 50 lines, a stock and a ledger upsert per line and warehouse, the
//             partner's balance; for a transfer also the other inbound and other outbound it
//             writes, with their 50 lines each; for a return its ledger movement counts
//             negative and its total lowers the partner's unsettled amount, as its save does;
//   modify  - 修改, one quantity changed, 保存;
//   void    - 作废.
// It prints each time and the ratio large / empty (the goal is at most 1.3), and save / raw.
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
#include "documents/session.h"
#include "period/rebuild.h"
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

// One document as the raw save writes it: its tables, kind, type code and warehouses.
struct RawDocument {
    QString header, lines, number;
    int lx = 1;
    int code = 0; // QTRKcode, 0: none
    QString ckid, cckid;
};

// The writes of a 50-line save of `id` as raw SQL in one transaction.
void rawSave(const QSqlDatabase& db, KindId id, const Masters& m, int round, int period) {
    const StockRule& rule = stockRule(id);
    const KindDescriptor& k = kind(id);
    const QString suffix = QString::number(100000 + round);
    // The returns share their tables with other kinds: numbers of their own.
    const QString tag = id == KindId::PurchaseReturn ? QStringLiteral("bnrp")
                        : id == KindId::SalesReturn  ? QStringLiteral("bnrs")
                                                     : QStringLiteral("bnch");
    QVector<RawDocument> docs{{k.headerTable, k.lineTable, tag + suffix, k.lx, 0,
                               k.transfer ? m.destination : m.warehouse,
                               k.transfer ? m.warehouse : QString()}};
    if (k.transfer)
        docs << RawDocument{QStringLiteral("rukudH"),
                            QStringLiteral("rukud"),
                            QStringLiteral("bnci") + suffix,
                            2,
                            12,
                            m.destination,
                            {}}
             << RawDocument{QStringLiteral("CuKudH"),
                            QStringLiteral("CuKuD"),
                            QStringLiteral("bnco") + suffix,
                            2,
                            14,
                            m.warehouse,
                            {}};
    const QString partner = k.partner == PartnerTable::Customer ? m.customer : m.supplier;
    store::UnitOfWork uow(db);
    for (const RawDocument& d : docs) {
        const bool source = !d.cckid.isEmpty();
        store::exec(db,
                    QStringLiteral("INSERT INTO %1 (RKDID, LX, RQ, KJQJ, CKID, %2GYSID, YWYID, "
                                   "ZDRID, ZT, SFJS, SFJz, %3MEMO, totalSL, totalJE) VALUES (?, ?, "
                                   "?, ?, ?, %4?, ?, '001', 0, 0, 0, %5'', ?, ?)")
                        .arg(d.header, source ? QStringLiteral("CCKID, ") : QString(),
                             d.code ? QStringLiteral("QTRKcode, ") : QString(),
                             source ? QStringLiteral("?, ") : QString(),
                             d.code ? QString::number(d.code) + QStringLiteral(", ") : QString()),
                    source
                        ? QVariantList{d.number, d.lx, QStringLiteral("2026-12-15"), period, d.ckid,
                                       d.cckid, QString(), m.salesman, 200.0, 2000.0}
                        : QVariantList{d.number, d.lx, QStringLiteral("2026-12-15"), period, d.ckid,
                                       d.code ? QString() : partner, m.salesman, 200.0, 2000.0});
        const bool party = store::hasColumn(d.lines, QStringLiteral("GYSID"));
        QSqlQuery line = store::prepare(
            db, QStringLiteral("INSERT INTO %1 (RKDID, HID, SPID, CKID, %2SL, JG, JE, LX, KJQJ, "
                               "ZT%4) VALUES (?, ?, ?, ?, %3?, ?, ?, ?, ?, 0%5)")
                    .arg(d.lines, source ? QStringLiteral("CCKID, ") : QString(),
                         source ? QStringLiteral("?, ") : QString(),
                         party ? QStringLiteral(", GYSID") : QString(),
                         party ? QStringLiteral(", ?") : QString()));
        for (int i = 0; i < kLines; ++i) {
            const double sl = 1 + i % 7;
            QVariantList values{d.number, i + 1, m.products.at(i % m.products.size()), d.ckid};
            if (source)
                values << d.cckid;
            values << sl << 10.0 << sl * 10 << d.lx << period;
            if (party)
                values << (source || d.code ? QVariant(QMetaType(QMetaType::QString))
                                            : QVariant(partner));
            for (int v = 0; v < values.size(); ++v)
                line.bindValue(v, values.at(v));
            store::execPrepared(line);
        }
    }
    const store::Dialect& dialect = store::Dialect::of(db);
    QSqlQuery stock = store::prepare(
        db,
        dialect.upsert(QStringLiteral("KuCun"),
                       {QStringLiteral("ckid"), QStringLiteral("spid"), QStringLiteral("kcs")},
                       {QStringLiteral("ckid"), QStringLiteral("spid")}, {QStringLiteral("kcs")}));
    const auto warehouseOf = [&](WarehouseRole role) {
        return role == WarehouseRole::Source ? docs.front().cckid : docs.front().ckid;
    };
    for (const StockMove& move : rule.stock)
        for (int i = 0; i < kLines; ++i) {
            stock.bindValue(0, warehouseOf(move.warehouse));
            stock.bindValue(1, m.products.at(i % m.products.size()));
            stock.bindValue(2, move.sign * (1 + i % 7));
            store::execPrepared(stock);
        }
    const QStringList pair{QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")};
    for (const LedgerMove& move : rule.ledger) {
        const QStringList columns{ledgerQuantityColumn(move.columns),
                                  ledgerAmountColumn(move.columns)};
        QSqlQuery ledger = store::prepare(
            db, dialect.upsert(QStringLiteral("jxc"), pair + columns, pair, columns));
        for (int i = 0; i < kLines; ++i) {
            const double sl = 1 + i % 7;
            ledger.bindValue(0, period);
            ledger.bindValue(1, warehouseOf(move.warehouse));
            ledger.bindValue(2, m.products.at(i % m.products.size()));
            ledger.bindValue(3, move.sign * sl);
            ledger.bindValue(4, move.sign * sl * 10);
            store::execPrepared(ledger);
        }
    }
    if (k.partner != PartnerTable::None)
        store::exec(db,
                    QStringLiteral("UPDATE %1 SET VJSJE=VJSJE+? WHERE GYSID=?")
                        .arg(partnerTableName(k.partner)),
                    {k.partnerSign * 2000.0, partner});
    uow.commit();
}

// The kinds measured.
const KindId kKinds[] = {KindId::PurchaseInbound, KindId::SalesOutbound, KindId::Transfer,
                         KindId::PurchaseReturn, KindId::SalesReturn};

// One account set under measurement: its connection, masters and a session per kind, and
// the samples of every round.
class Bench {
public:
    explicit Bench(const store::AccountSetAccess& access) {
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
        samples["void"].push_back(millis([&] { require(session.voidDocument(), "void"); }));
        samples["raw"].push_back(
            millis([&] { rawSave(m_ctx.db(), id, m_masters, round, m_ctx.state.period); }));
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
        Bench e(emptySet);
        Bench l(largeSet);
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
                 {"open", "entry", "save", "modify", "void", "raw", "last", "lastraw"}) {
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
            // The table's rows: the raw SQL beside the save it does the writes of.
            for (const char* name : {"open", "entry", "save", "modify", "void"}) {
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
