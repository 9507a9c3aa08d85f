// Cost of the purchase inbound actions on a large account set against a nearly empty one.
//
// Two account sets with the same master data are generated: a large one (by default 200,000
// documents with 2,000,000 lines) and one with a single business document. On each, with
// the program's own connection settings, the benchmark times (median of several rounds):
//   open    - what the window loads when it opens: the last document with its lines and
//             names, the buttons (cursor ends), the information strip, the next number;
//   entry   - 50 lines typed through the line model (product, quantity);
//   save    - 保存 of that 50-line document (checks, one transaction, re-read);
//   raw     - the same writes as raw SQL in one transaction (header, 50 lines, 50 stock and
//             50 ledger upserts, the supplier's balance), for comparison with save;
//   modify  - 修改, one quantity changed, 保存;
//   void    - 作废.
// It prints each time and the ratio large / empty (the goal is at most 1.3).
// Usage: bench_documents [documents [lines]]

#include "bench/benchsupport.h"
#include "documents/session.h"
#include "period/rebuild.h"
#include "store/dialect.h"
#include "store/logincontext.h"
#include "store/paths.h"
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
    QString supplier, warehouse, salesman;
    QStringList products;
};

Masters masters(const QSqlDatabase& db) {
    Masters m;
    m.supplier = store::scalar(db, QStringLiteral("SELECT MIN(GYSID) FROM GonYinShang")).toString();
    m.warehouse = store::scalar(db, QStringLiteral("SELECT MIN(CKID) FROM CHANGKU")).toString();
    m.salesman = store::scalar(db, QStringLiteral("SELECT MIN(ywyiD) FROM YEWUYUAN")).toString();
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT SpID FROM ShangPin ORDER BY SpID LIMIT ?"),
                              {kLines});
    while (q.next())
        m.products << q.value(0).toString();
    return m;
}

void enterLines(DocumentSession& s, const Masters& m) {
    require(s.newDocument(), "new");
    s.setPartner(m.supplier);
    s.setWarehouse(m.warehouse);
    s.setSalesman(m.salesman);
    require(s.enterLines(), "enter lines");
    LineModel* model = s.lines();
    for (int i = 0; i < kLines; ++i) {
        int row = -1;
        require(s.addLine(&row), "add line");
        model->setData(model->index(row, LineModel::Spid), m.products.at(i % m.products.size()));
        model->setData(model->index(row, LineModel::Sl), 1 + i % 7);
    }
}

// The writes of a 50-line save as raw SQL in one transaction.
void rawSave(const QSqlDatabase& db, const Masters& m, const QString& number, int period) {
    store::UnitOfWork uow(db);
    store::exec(
        db,
        QStringLiteral("INSERT INTO rukudH (RKDID, LX, RQ, KJQJ, CKID, GYSID, YWYID, ZDRID, "
                       "ZT, SFJS, SFJz, MEMO, totalSL, totalJE) VALUES (?, 1, ?, ?, ?, ?, "
                       "?, '001', 0, 0, 0, '', ?, ?)"),
        {number, QStringLiteral("2026-12-15"), period, m.warehouse, m.supplier, m.salesman, 200.0,
         2000.0});
    QSqlQuery line = store::prepare(
        db, QStringLiteral("INSERT INTO rukud (RKDID, HID, SPID, CKID, SL, JG, JE, LX, KJQJ, ZT) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?, 0)"));
    const store::Dialect& dialect = store::Dialect::of(db);
    QSqlQuery stock = store::prepare(
        db,
        dialect.upsert(QStringLiteral("KuCun"),
                       {QStringLiteral("ckid"), QStringLiteral("spid"), QStringLiteral("kcs")},
                       {QStringLiteral("ckid"), QStringLiteral("spid")}, {QStringLiteral("kcs")}));
    const QStringList pair{QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")};
    QSqlQuery ledger = store::prepare(
        db, dialect.upsert(QStringLiteral("jxc"),
                           pair + QStringList{QStringLiteral("rksl"), QStringLiteral("rkje")}, pair,
                           {QStringLiteral("rksl"), QStringLiteral("rkje")}));
    for (int i = 0; i < kLines; ++i) {
        const QString spid = m.products.at(i % m.products.size());
        const double sl = 1 + i % 7;
        line.bindValue(0, number);
        line.bindValue(1, i + 1);
        line.bindValue(2, spid);
        line.bindValue(3, m.warehouse);
        line.bindValue(4, sl);
        line.bindValue(5, 10.0);
        line.bindValue(6, sl * 10);
        line.bindValue(7, period);
        store::execPrepared(line);
        stock.bindValue(0, m.warehouse);
        stock.bindValue(1, spid);
        stock.bindValue(2, sl);
        store::execPrepared(stock);
        ledger.bindValue(0, period);
        ledger.bindValue(1, m.warehouse);
        ledger.bindValue(2, spid);
        ledger.bindValue(3, sl);
        ledger.bindValue(4, sl * 10);
        store::execPrepared(ledger);
    }
    store::exec(db, QStringLiteral("UPDATE GonYinShang SET VJSJE=VJSJE+? WHERE GYSID=?"),
                {2000.0, m.supplier});
    uow.commit();
}

// One account set under measurement: its connection, masters and session, and the samples
// of every round.
class Bench {
public:
    explicit Bench(const QString& path) {
        QString error;
        if (!m_ctx.open(path, &error))
            throw std::runtime_error(error.toStdString());
        const QSqlDatabase db = m_ctx.db();
        m_ctx.state.userId = QStringLiteral("001");
        m_ctx.state.userName = QStringLiteral("system");
        m_ctx.state.period = period::currentPeriod(db);
        m_ctx.state.loginDate = QDate(2026, 12, 15);
        m_ctx.state.enabled = true;
        m_masters = masters(db);
        if (m_masters.products.isEmpty() || m_masters.supplier.isEmpty() ||
            m_masters.warehouse.isEmpty())
            throw std::runtime_error("the account set has no masters");
        m_session = std::make_unique<DocumentSession>(kind(KindId::PurchaseInbound), m_ctx);
        m_session->open();
    }

    void round(int round) {
        DocumentSession& session = *m_session;
        // Opening is fast: time ten openings and take the mean of them as one sample.
        m_samples["open"].push_back(millis([&] {
                                        for (int i = 0; i < 10; ++i) {
                                            DocumentSession s(kind(KindId::PurchaseInbound), m_ctx);
                                            s.open();
                                            const ButtonStates b = s.buttons();
                                            const InfoStrip strip =
                                                s.info(s.document().lines.isEmpty() ? -1 : 0);
                                            Q_UNUSED(b);
                                            Q_UNUSED(strip);
                                        }
                                    }) /
                                    10);
        m_samples["entry"].push_back(millis([&] { enterLines(session, m_masters); }));
        m_samples["save"].push_back(millis([&] { require(session.save(), "save"); }));
        m_samples["modify"].push_back(millis([&] {
            require(session.modify(), "modify");
            require(session.enterLines(), "enter lines");
            session.lines()->setData(session.lines()->index(3, LineModel::Sl), 2 + round % 5);
            require(session.save(), "modify save");
        }));
        m_samples["void"].push_back(millis([&] { require(session.voidDocument(), "void"); }));
        const QString rawNumber = QStringLiteral("bnch%1").arg(100000 + round);
        m_samples["raw"].push_back(
            millis([&] { rawSave(m_ctx.db(), m_masters, rawNumber, m_ctx.state.period); }));
    }

    double median(const char* name) const { return bench::median(m_samples.at(name)); }

private:
    store::LoginContext m_ctx;
    Masters m_masters;
    std::unique_ptr<DocumentSession> m_session;
    std::map<std::string, std::vector<double>> m_samples;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const demogen::Options large = bench::largeSetOptions(args);
    demogen::Options empty = large;
    empty.documents = 1;
    empty.lines = 1;
    const QString problem = demogen::checkOptions(large);
    if (large.documents <= 0 || !problem.isEmpty()) {
        std::fprintf(stderr, "bench_documents: %s\n", qPrintable(problem));
        return 2;
    }
    QTemporaryDir dir;
    try {
        const QString emptyPath = dir.filePath(QStringLiteral("empty.Kvz"));
        const QString largePath = dir.filePath(QStringLiteral("large.Kvz"));
        demogen::generate(store::templatePath(), emptyPath, empty);
        QElapsedTimer timer;
        timer.start();
        const demogen::Summary summary = demogen::generate(store::templatePath(), largePath, large);
        std::printf("large account set: %d documents, %lld lines (%.1f s, %.0f MB); empty: 1 "
                    "document; %d rounds, medians in ms\n",
                    summary.documents, static_cast<long long>(summary.lines),
                    timer.elapsed() / 1000.0, QFileInfo(largePath).size() / 1048576.0, kRounds);
        // The rounds alternate between the two account sets, so that a busy moment of the
        // machine hits both alike.
        Bench e(emptyPath);
        Bench l(largePath);
        for (int round = 0; round < kRounds; ++round) {
            e.round(round);
            l.round(round);
        }
        std::printf("%-8s %10s %10s %8s\n", "action", "empty", "large", "ratio");
        for (const char* name : {"open", "entry", "save", "modify", "void", "raw"}) {
            const double a = e.median(name), b = l.median(name);
            std::printf("%-8s %10.2f %10.2f %8.2f\n", name, a, b, a > 0 ? b / a : 0.0);
        }
        std::printf("save / raw SQL of the same writes: empty %.2f, large %.2f\n",
                    e.median("save") / e.median("raw"), l.median("save") / l.median("raw"));
        return 0;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "bench_documents: %s\n", ex.what());
        return 1;
    }
}
