// The invariant of the stock documents, orders, vouchers and settlement: whatever sequence of
// actions runs - opening stock before the account set is enabled, then purchase inbound,
// sales outbound, other inbound and outbound, transfers and the purchase and sales orders:
// save, modify and save, modify and cancel, a kill between modify and save, void, settle,
// importing an order, a failing save; payment and receipt vouchers through their session
// (save, modify and save or cancel or kill, void, a failing save); settlement of marked
// documents through the settlement window's session - current stock, the current period's
// ledger and every supplier's and customer's unsettled and prepaid amounts equal what the
// stored, non-void documents and vouchers imply (orders imply nothing), and each partner's
// statement closes on its unsettled less prepaid amount. The test computes that
// itself from the documents, the transfers' own lines standing for the documents they write, and
// also asks the rebuild formulas of period/rebuild.h, which count the transfers' documents instead:
// so a transfer counted twice or not at all shows either way. Every transfer must have exactly its
// two documents, with its lines and header, void exactly when it is. Checked after every action of
// many random sequences; a failure names the seed and the step.

#include "company/company.h"
#include "documents/session.h"
#include "funds/settlementsession.h"
#include "funds/vouchersession.h"
#include "period/rebuild.h"
#include "reports/statements.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tests/support/engines.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <array>
#include <iterator>
#include <map>
#include <memory>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

namespace {

using store::column;

constexpr int kSequences = 40;
constexpr int kOpeningSteps = 8;
constexpr int kSteps = 50;

const KindId kBusinessKinds[] = {
    KindId::PurchaseInbound, KindId::SalesOutbound, KindId::OtherInbound, KindId::OtherOutbound,
    KindId::Transfer,        KindId::PurchaseOrder, KindId::SalesOrder};

bool isOrder(KindId kind) {
    return kind == KindId::PurchaseOrder || kind == KindId::SalesOrder;
}

using Pair = std::pair<QString, QString>; // warehouse, product

// What the non-void documents imply, computed here from their lines: per (warehouse,
// product) the stock, and the ten ledger numbers of the current period (every document of
// the test is dated and posted in period 1).
struct Implied {
    std::map<Pair, double> stock;
    std::map<Pair, std::array<double, 10>> ledger; // qcsl, qcje, rksl, ..., qtckje
};

enum LedgerSlot { Opening = 0, Purchase = 2, Sales = 4, OtherIn = 6, OtherOut = 8 };

// Adds the lines of the non-void documents `from` (header alias a, lines b) at `warehouse`
// (a header column) with `sign` to stock and into `slot` of the ledger (-1: none).
void addLines(const QSqlDatabase& db, Implied& implied, const QString& from,
              const QString& warehouse, int sign, int slot) {
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT a.%1, b.SPID, b.SL, b.JE FROM %2 AND "
                                                 "a.ZT<>4")
                                      .arg(warehouse, from));
    while (q.next()) {
        const Pair key{q.value(0).toString(), q.value(1).toString()};
        const double sl = q.value(2).toDouble();
        const double je = q.value(3).toDouble();
        implied.stock[key] += sign * sl;
        if (slot < 0)
            continue;
        auto& row = implied.ledger[key];
        row[size_t(slot)] += sl;
        row[size_t(slot + 1)] += je;
    }
}

Implied implied(const QSqlDatabase& db) {
    Implied out;
    const QString in = QStringLiteral("rukudH a JOIN rukud b ON b.RKDID=a.RKDID WHERE ");
    const QString outLines = QStringLiteral("CuKudH a JOIN CuKuD b ON b.RKDID=a.RKDID WHERE ");
    const QString transfers =
        QStringLiteral("ZuanKudH a JOIN ZuanKuD b ON b.RKDID=a.RKDID WHERE a.LX=2");
    addLines(db, out, in + QStringLiteral("a.LX=3"), QStringLiteral("CKID"), +1, Opening);
    addLines(db, out, in + QStringLiteral("a.LX=1"), QStringLiteral("CKID"), +1, Purchase);
    addLines(db, out, in + QStringLiteral("a.LX=2 AND a.QTRKcode=11"), QStringLiteral("CKID"), +1,
             OtherIn);
    addLines(db, out, outLines + QStringLiteral("a.LX=1"), QStringLiteral("CKID"), -1, Sales);
    addLines(db, out, outLines + QStringLiteral("a.LX=2 AND a.QTRKcode=11"), QStringLiteral("CKID"),
             -1, OtherOut);
    addLines(db, out, transfers, QStringLiteral("CKID"), +1, OtherIn);
    addLines(db, out, transfers, QStringLiteral("CCKID"), -1, OtherOut);
    return out;
}

const char* const kLedgerColumns[10] = {"qcsl", "qcje",   "rksl",   "rkje",   "xssl",
                                        "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"};

// Differences between the stored stock and `implied`.
QStringList compareStock(const QSqlDatabase& db, const Implied& implied) {
    std::map<Pair, double> stored;
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"));
    while (q.next())
        stored[{q.value(0).toString(), q.value(1).toString()}] += q.value(2).toDouble();
    std::map<Pair, std::pair<double, double>> both;
    for (const auto& [key, v] : implied.stock)
        both[key].first = v;
    for (const auto& [key, v] : stored)
        both[key].second = v;
    QStringList out;
    for (const auto& [key, v] : both)
        if (!period::sameQuantity(v.first, v.second))
            out << QStringLiteral("stock %1/%2: implied %3, stored %4")
                       .arg(key.first, key.second)
                       .arg(v.first)
                       .arg(v.second);
    return out;
}

// Differences between the stored ledger rows of period 1 and `implied` (opening values and
// movements), or - before enabling - `expected` as given.
QStringList compareLedger(const QSqlDatabase& db,
                          const std::map<Pair, std::array<double, 10>>& expected) {
    std::map<Pair, std::pair<std::array<double, 10>, std::array<double, 10>>> both;
    for (const auto& [key, v] : expected)
        both[key].first = v;
    QStringList columns;
    for (const char* c : kLedgerColumns)
        columns << QLatin1String(c);
    QSqlQuery q = store::exec(db, QStringLiteral("SELECT ckid, spid, %1 FROM jxc WHERE kjqj=1")
                                      .arg(columns.join(QStringLiteral(", "))));
    while (q.next()) {
        auto& stored = both[{q.value(0).toString(), q.value(1).toString()}].second;
        for (int i = 0; i < 10; ++i)
            stored[size_t(i)] += q.value(2 + i).toDouble();
    }
    QStringList out;
    for (const auto& [key, v] : both)
        for (int i = 0; i < 10; ++i) {
            const double a = v.first[size_t(i)], b = v.second[size_t(i)];
            if (i % 2 == 0 ? !period::sameQuantity(a, b) : !period::sameAmount(a, b))
                out << QStringLiteral("ledger %1/%2 %3: implied %4, stored %5")
                           .arg(key.first, key.second, columns[i])
                           .arg(a)
                           .arg(b);
        }
    return out;
}

// Unsettled and prepaid amounts of suppliers (purchase inbound, payments) and customers
// (sales outbound, receipts) against their documents.
QStringList compareBalances(const QSqlDatabase& db) {
    QStringList out;
    const struct {
        const char *partners, *documents, *vouchers;
    } sides[] = {{"GonYinShang", "rukudH", "FuKuanDH"}, {"KeHu", "CuKudH", "ShouKuanDh"}};
    for (const auto& side : sides) {
        QSqlQuery q = store::exec(
            db,
            QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1").arg(QLatin1String(side.partners)));
        while (q.next()) {
            const QString who = q.value(0).toString();
            const auto sum = [&](const char* table, const char* where) {
                return store::scalar(db,
                                     QStringLiteral("SELECT SUM(totalJE) FROM %1 WHERE %2 AND "
                                                    "GYSID=?")
                                         .arg(QLatin1String(table), QLatin1String(where)),
                                     {who})
                    .toDouble();
            };
            const double open = sum(side.documents, "LX=1 AND ZT=0 AND SFJS=0");
            const double settled = sum(side.documents, "LX=1 AND ZT=1 AND SFJS=1");
            const double paid = sum(side.vouchers, "ZT<>4");
            if (!period::sameAmount(open, q.value(1).toDouble()))
                out << QStringLiteral("%1 %2 unsettled: implied %3, stored %4")
                           .arg(QLatin1String(side.partners), who)
                           .arg(open)
                           .arg(q.value(1).toDouble());
            if (!period::sameAmount(paid - settled, q.value(2).toDouble()))
                out << QStringLiteral("%1 %2 prepaid: implied %3, stored %4")
                           .arg(QLatin1String(side.partners), who)
                           .arg(paid - settled)
                           .arg(q.value(2).toDouble());
        }
    }
    return out;
}

// Every partner's statement over all dates closes on its stored unsettled less prepaid
// amount, and a statement split at a date opens where the first part closed.
QStringList compareStatements(const QSqlDatabase& db) {
    QStringList out;
    for (const reports::PartnerSide side :
         {reports::PartnerSide::Supplier, reports::PartnerSide::Customer}) {
        const reports::StatementKind& kind = reports::statementKind(side);
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT GYSID, VJSJE - ZSKJE FROM %1").arg(kind.partners));
        while (q.next()) {
            const QString who = q.value(0).toString();
            const double closing = reports::loadStatement(db, kind, who, {}, {}).closing;
            if (!period::sameAmount(closing, q.value(1).toDouble()))
                out << QStringLiteral("%1 %2 statement closes on %3, stored %4")
                           .arg(kind.partners, who)
                           .arg(closing)
                           .arg(q.value(1).toDouble());
            const QDate split(2026, 1, 15);
            const double before =
                reports::loadStatement(db, kind, who, {}, split.addDays(-1)).closing;
            const reports::Statement after = reports::loadStatement(db, kind, who, split, {});
            if (!period::sameAmount(before, after.opening) ||
                !period::sameAmount(after.closing, closing))
                out << QStringLiteral("%1 %2 statement split at %3: %4 then %5..%6")
                           .arg(kind.partners, who, split.toString(Qt::ISODate))
                           .arg(before)
                           .arg(after.opening)
                           .arg(after.closing);
        }
    }
    return out;
}

// Every voucher's total is the sum of its lines.
QStringList compareVoucherTotals(const QSqlDatabase& db) {
    QStringList out;
    for (const char* tables : {"FuKuanDH|FuKuanD", "ShouKuanDh|ShouKuanD"}) {
        const QStringList t = QString::fromLatin1(tables).split(QLatin1Char('|'));
        QSqlQuery q = store::exec(
            db, QStringLiteral("SELECT h.FKDID, h.totalJE, (SELECT SUM(l.JE) FROM %2 l WHERE "
                               "l.FKDID=h.FKDID) FROM %1 h")
                    .arg(t[0], t[1]));
        while (q.next())
            if (!period::sameAmount(q.value(1).toDouble(), q.value(2).toDouble()))
                out << QStringLiteral("voucher %1: total %2, lines %3")
                           .arg(q.value(0).toString())
                           .arg(q.value(1).toDouble())
                           .arg(q.value(2).toDouble());
    }
    return out;
}

// Every transfer has exactly one other inbound (code 12) into its destination and one other
// outbound (code 14) out of its source that name it, with its header and its lines (numbered
// from 0), void exactly when it is; and no such document names anything else.
QStringList compareTransferDocuments(const QSqlDatabase& db) {
    QStringList out;
    QSqlQuery t = store::exec(db, QStringLiteral("SELECT RKDID, RQ, CKID, CCKID, YWYID, ZDRID, "
                                                 "ZT, totalSL, totalJE FROM ZuanKudH"));
    while (t.next()) {
        const QString number = t.value(0).toString();
        const bool voided = t.value(6).toInt() == 4;
        QStringList lines;
        QSqlQuery l = store::exec(
            db, QStringLiteral("SELECT SPID, SL, JG, JE FROM ZuanKuD WHERE RKDID=? ORDER BY HID"),
            {number});
        while (l.next())
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(l.value(0).toString(), l.value(1).toString(), l.value(2).toString(),
                              l.value(3).toString());
        const struct {
            const char *headers, *lineTable;
            int code;
            int warehouse; // column of the transfer
        } sides[] = {{"rukudH", "rukud", 12, 2}, {"CuKudH", "CuKuD", 14, 3}};
        for (const auto& side : sides) {
            QSqlQuery g = store::exec(db,
                                      QStringLiteral("SELECT RKDID, LX, QTRKcode, RQ, CKID, YWYID, "
                                                     "ZDRID, ZT, MEMO, totalSL, totalJE FROM %1 "
                                                     "WHERE ZKID=?")
                                          .arg(QLatin1String(side.headers)),
                                      {number});
            int found = 0;
            while (g.next()) {
                ++found;
                const QString doc = g.value(0).toString();
                const QString warehouse = t.value(side.warehouse).toString();
                if (g.value(1).toInt() != 2 || g.value(2).toInt() != side.code ||
                    g.value(3).toString() != t.value(1).toString() ||
                    g.value(4).toString() != warehouse ||
                    g.value(5).toString() != t.value(4).toString() ||
                    g.value(6).toString() != t.value(5).toString() ||
                    (g.value(7).toInt() == 4) != voided ||
                    g.value(8).toString() != QStringLiteral("调拔单 ") + number ||
                    !period::sameQuantity(g.value(9).toDouble(), t.value(7).toDouble()) ||
                    !period::sameAmount(g.value(10).toDouble(), t.value(8).toDouble()))
                    out << QStringLiteral("%1 of %2: header differs").arg(doc, number);
                QStringList mirrored;
                QSqlQuery m = store::exec(db,
                                          QStringLiteral("SELECT HID, SPID, SL, JG, JE, CKID, ZT "
                                                         "FROM %1 WHERE RKDID=? ORDER BY HID")
                                              .arg(QLatin1String(side.lineTable)),
                                          {doc});
                int hid = 0;
                while (m.next()) {
                    if (m.value(0).toInt() != hid++ || m.value(5).toString() != warehouse ||
                        (m.value(6).toInt() == 4) != voided)
                        out << QStringLiteral("%1 of %2: line %3 differs")
                                   .arg(doc, number, m.value(0).toString());
                    mirrored << QStringLiteral("%1 %2 %3 %4")
                                    .arg(m.value(1).toString(), m.value(2).toString(),
                                         m.value(3).toString(), m.value(4).toString());
                }
                if (mirrored != lines)
                    out << QStringLiteral("%1 of %2: lines %3, transfer %4")
                               .arg(doc, number, mirrored.join(QLatin1Char(',')),
                                    lines.join(QLatin1Char(',')));
            }
            if (found != 1)
                out << QStringLiteral("%1 has %2 documents in %3")
                           .arg(number)
                           .arg(found)
                           .arg(QLatin1String(side.headers));
        }
    }
    for (const char* table : {"rukudH", "CuKudH"})
        for (const QString& stray :
             column(db, QStringLiteral("SELECT RKDID FROM %1 WHERE QTRKcode IN (12, 14) AND "
                                       "(ZKID IS NULL OR ZKID NOT IN (SELECT RKDID FROM "
                                       "ZuanKudH))")
                            .arg(QLatin1String(table))))
            out << QStringLiteral("%1 names no transfer").arg(stray);
    return out;
}

class Sequence {
public:
    Sequence(DocFixture& f, quint32 seed) : m_f(f), m_rng(seed) {
        testsupport::Builder(f.db())
            .customer(QStringLiteral("K2"), QStringLiteral("客户二"))
            .enabled(false);
        m_f.ctx().state.enabled = false;
        // Ledger rows that exist before enabling: opening stock changes only these.
        for (const char* pair : {"W1|P01", "W2|P03"}) {
            const QStringList p = QString::fromLatin1(pair).split(QLatin1Char('|'));
            store::exec(f.db(),
                        QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje) "
                                       "VALUES (1, ?, ?, 1, 2)"),
                        {p[0], p[1]});
        }
        restart();
    }

    // Runs one random action of the opening-stock phase, or of the business phase.
    QString openingStep();
    QString step();
    // Enables the account set, as the wizard does, and logs in again.
    bool enable() {
        if (!company::enableAccountSet(m_f.db()).ok())
            return false;
        m_f.ctx().state.enabled = true;
        restart();
        return true;
    }
    // Differences between the stored stores and what the documents imply.
    QStringList check() const;
    // Differences between the stored documents and what the sequence did.
    QStringList checkModel() const;

private:
    void restart() {
        for (const KindId id : {KindId::OpeningStock, KindId::PurchaseInbound,
                                KindId::SalesOutbound, KindId::OtherInbound, KindId::OtherOutbound,
                                KindId::Transfer, KindId::PurchaseOrder, KindId::SalesOrder})
            m_sessions[id] = std::make_unique<DocumentSession>(kind(id), m_f.ctx());
        for (auto& [id, s] : m_sessions)
            s->open();
        for (const funds::VoucherKindId id :
             {funds::VoucherKindId::Payment, funds::VoucherKindId::Receipt}) {
            m_vouchers[id] =
                std::make_unique<funds::VoucherSession>(funds::voucherKind(id), m_f.ctx());
            m_vouchers[id]->open();
        }
    }
    DocumentSession& session() { return *m_sessions[m_kind]; }
    const KindDescriptor& current() const { return kind(m_kind); }
    QString pick(const QStringList& from) { return from.at(int(m_rng.bounded(from.size()))); }
    QString partner() { return partnerOf(current().partner); }
    QString partnerOf(PartnerTable table) {
        switch (table) {
        case PartnerTable::Supplier:
            return pick({QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")});
        case PartnerTable::Customer:
            return pick({QStringLiteral("K1"), QStringLiteral("K2")});
        case PartnerTable::None:
            break;
        }
        return {};
    }
    QString warehouse() {
        return pick({QStringLiteral("W1"), QStringLiteral("W2"), QStringLiteral("W3")});
    }
    QString product() {
        return pick({QStringLiteral("P01"), QStringLiteral("P02"), QStringLiteral("P03"),
                     QStringLiteral("P04"), QStringLiteral("P05")});
    }
    // Quantities with halves and an occasional return (a negative quantity), which the stock
    // check may refuse.
    double quantity() {
        if (m_rng.bounded(6) == 0)
            return -double(m_rng.bounded(1, 4));
        return double(m_rng.bounded(1, 41)) / 2;
    }
    double price() { return double(m_rng.bounded(1, 20001)) / 100; }
    QVector<LineInput> randomLines() {
        QVector<LineInput> lines;
        const int n = int(m_rng.bounded(1, 5));
        for (int i = 0; i < n; ++i)
            lines.append({product(), quantity(), m_rng.bounded(2) ? price() : -1});
        return lines;
    }
    // Adds lines one by one; a refused quantity is replaced by a small positive one, and the
    // line is dropped when that is refused too.
    void addLines(const QVector<LineInput>& lines) {
        for (LineInput line : lines) {
            if (doctest::addLines(session(), {line}).ok())
                continue;
            const int row = session().document().lines.size() - 1;
            if (!doctest::setCell(session(), row, LineModel::Sl, 0.5))
                session().deleteLine(row);
        }
    }
    // 新增 with a random header.
    void enterHeader() {
        DocumentSession& s = session();
        s.newDocument();
        if (current().transfer) {
            const QString source = warehouse();
            QString destination = warehouse();
            while (destination == source)
                destination = warehouse();
            s.setSourceWarehouse(source);
            s.setWarehouse(destination);
        } else {
            s.setPartner(partner());
            s.setWarehouse(warehouse());
        }
        s.setSalesman(QStringLiteral("Y1"));
        s.enterLines();
    }
    // A random open document of the current kind, made current; empty when there is none.
    QString openDocument() {
        QVariantList values{current().lx};
        QString where = QStringLiteral("LX=? AND ZT=0");
        if (current().qtrkCode != 0) {
            where += QStringLiteral(" AND QTRKcode=?");
            values << current().qtrkCode;
        }
        const QStringList open =
            column(m_f.db(),
                   QStringLiteral("SELECT RKDID FROM %1 WHERE %2 ORDER BY RKDID")
                       .arg(current().headerTable, where),
                   values);
        if (open.isEmpty())
            return {};
        const QString number = pick(open);
        session().locate(number);
        return session().document().header.rkdid == number ? number : QString();
    }
    // Random edits of the lines of the document being modified.
    void editLines() {
        DocumentSession& s = session();
        s.enterLines();
        const int edits = int(m_rng.bounded(1, 4));
        for (int i = 0; i < edits; ++i) {
            const int rows = s.document().lines.size();
            const int row = rows ? int(m_rng.bounded(rows)) : -1;
            switch (m_rng.bounded(5)) {
            case 0:
                if (row >= 0)
                    doctest::setCell(s, row, LineModel::Sl, quantity());
                break;
            case 1:
                if (row >= 0)
                    doctest::setCell(s, row, LineModel::Jg, price());
                break;
            case 2:
                if (rows > 1)
                    s.deleteLine(row);
                break;
            case 3:
                if (row >= 0)
                    doctest::setCell(s, row, LineModel::Spid, product());
                break;
            default:
                addLines({{product(), quantity(), -1}});
                break;
            }
        }
    }
    // An order for the current stock kind to import: an open one already stored half of the
    // time, else a new one saved through the order window's session.
    QString orderToImport() {
        const KindId orderKind =
            m_kind == KindId::PurchaseInbound ? KindId::PurchaseOrder : KindId::SalesOrder;
        const QStringList open =
            column(m_f.db(), QStringLiteral("SELECT RKDID FROM %1 WHERE ZT=0 ORDER BY RKDID")
                                 .arg(kind(orderKind).headerTable));
        if (!open.isEmpty() && m_rng.bounded(2))
            return pick(open);
        DocumentSession& s = *m_sessions[orderKind];
        s.newDocument();
        s.setPartner(partner());
        s.setWarehouse(warehouse());
        s.setSalesman(QStringLiteral("Y1"));
        const int n = int(m_rng.bounded(1, 4));
        for (int i = 0; i < n; ++i)
            doctest::addLines(s, {{product(), double(m_rng.bounded(1, 30)), price()}});
        if (!s.save().ok()) {
            s.cancel();
            return {};
        }
        m_orderStatus[s.document().header.rkdid] = 0;
        return s.document().header.rkdid;
    }
    void saved(const QStringList& orders) {
        for (const QString& o : orders)
            m_orderStatus[o] = 3;
        const Document& d = session().document();
        // Orders are followed by their status alone: they imply nothing else.
        if (isOrder(m_kind)) {
            m_orderStatus[d.header.rkdid] = 0;
            return;
        }
        m_docStatus[{current().headerTable, d.header.rkdid}] = 0;
        m_docTotal[{current().headerTable, d.header.rkdid}] = d.header.totalJE;
    }
    QString what(const QString& action) const {
        return current().caption + QLatin1Char(' ') + action;
    }
    // A payment (supplier) or receipt (customer) voucher of `amount`.
    void pay(const QString& who, double amount) { payTo(current().partner, who, amount); }
    // Saved through the voucher window's session, which numbers it among the others.
    void payTo(PartnerTable table, const QString& who, double amount) {
        funds::VoucherSession& s =
            *m_vouchers[table == PartnerTable::Customer ? funds::VoucherKindId::Receipt
                                                        : funds::VoucherKindId::Payment];
        s.newVoucher();
        s.setParty(who);
        s.setPerson(QStringLiteral("Y1"));
        s.enterLines();
        int row = -1;
        s.addLine(&row);
        s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Amount), amount);
        if (!s.save().ok()) {
            s.cancel();
            m_failedPayments << who;
        }
    }
    // Voucher amounts with cents, now and then a refund (a negative line).
    double amount() {
        const double a = double(m_rng.bounded(1, 100001)) / 100;
        return m_rng.bounded(8) == 0 ? -a : a;
    }
    // Appends `n` random lines to the voucher being edited.
    void addVoucherLines(funds::VoucherSession& s, int n) {
        for (int i = 0; i < n; ++i) {
            int row = -1;
            if (!s.addLine(&row).ok())
                return;
            s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Amount), amount());
        }
    }
    // A random voucher of `s` that is not void, made current; empty when there is none.
    QString openVoucher(funds::VoucherSession& s) {
        const documents::KindDescriptor& rows = s.kind().rows();
        const QStringList open =
            column(m_f.db(), QStringLiteral("SELECT FKDID FROM %1 WHERE ZT<>4 ORDER BY FKDID")
                                 .arg(rows.headerTable));
        if (open.isEmpty())
            return {};
        const QString number = pick(open);
        s.locate(number);
        return s.voucher().header.fkdid == number ? number : QString();
    }
    // Random edits of the lines of the voucher being modified.
    void editVoucherLines(funds::VoucherSession& s) {
        s.enterLines();
        const int rows = s.voucher().lines.size();
        const int row = rows ? int(m_rng.bounded(rows)) : -1;
        switch (m_rng.bounded(3)) {
        case 0:
            if (row >= 0)
                s.lines()->setData(s.lines()->index(row, funds::VoucherLineModel::Amount),
                                   amount());
            break;
        case 1:
            if (rows > 1)
                s.deleteLine(row);
            break;
        default:
            addVoucherLines(s, 1);
            break;
        }
    }
    QString businessStep();
    QString voucherStep();
    QString settlementStep();
    QString documentAction(quint32 action);
    QString saveNew();
    QString modifyAndSave();
    QString modifyAndCancel();
    QString modifyAndKill();
    QString voidOne();

    DocFixture& m_f;
    QRandomGenerator m_rng;
    std::map<KindId, std::unique_ptr<DocumentSession>> m_sessions;
    std::map<funds::VoucherKindId, std::unique_ptr<funds::VoucherSession>> m_vouchers;
    QStringList m_failedPayments; // parties a voucher could not be saved for
    KindId m_kind = KindId::OpeningStock;
    QMap<QString, int> m_orderStatus;
    QMap<std::pair<QString, QString>, int> m_docStatus;   // (header table, number)
    QMap<std::pair<QString, QString>, double> m_docTotal; // (header table, number)
};

QString Sequence::saveNew() {
    enterHeader();
    addLines(randomLines());
    const frame::Result o = session().save();
    if (!o.ok()) {
        session().cancel();
        return what(QStringLiteral("save new refused: ")) + o.prompt.detail + o.error;
    }
    saved({});
    return what(QStringLiteral("save new ")) + session().document().header.rkdid;
}

QString Sequence::modifyAndSave() {
    const QString number = openDocument();
    if (number.isEmpty() || !session().modify().ok())
        return what(QStringLiteral("nothing to modify"));
    editLines();
    const frame::Result o = session().save();
    if (!o.ok()) {
        session().cancel();
        return what(QStringLiteral("modify %1 refused, cancelled").arg(number));
    }
    saved({});
    return what(QStringLiteral("modify and save ")) + number;
}

QString Sequence::modifyAndCancel() {
    const QString number = openDocument();
    if (number.isEmpty() || !session().modify().ok())
        return what(QStringLiteral("nothing to modify"));
    editLines();
    session().cancel();
    return what(QStringLiteral("modify and cancel ")) + number;
}

QString Sequence::modifyAndKill() {
    const QString number = openDocument();
    if (number.isEmpty() || !session().modify().ok())
        return what(QStringLiteral("nothing to modify"));
    editLines();
    restart();
    return what(QStringLiteral("modify and kill ")) + number;
}

QString Sequence::voidOne() {
    const QString number = openDocument();
    if (number.isEmpty())
        return what(QStringLiteral("nothing to void"));
    if (!session().voidDocument().ok())
        return QStringLiteral("WRONG ") + what(QStringLiteral("void failed ")) + number;
    if (isOrder(m_kind))
        m_orderStatus[number] = 4;
    else
        m_docStatus[{current().headerTable, number}] = 4;
    return what(QStringLiteral("void ")) + number;
}

// The actions every stock kind has, by number 0 to 5.
QString Sequence::documentAction(quint32 action) {
    switch (action) {
    case 0:
    case 1:
        return saveNew();
    case 2:
        return modifyAndSave();
    case 3:
        return modifyAndCancel();
    case 4:
        return modifyAndKill();
    default:
        return voidOne();
    }
}

QString Sequence::openingStep() {
    m_kind = KindId::OpeningStock;
    return documentAction(m_rng.bounded(6));
}

// A payment or receipt voucher through the voucher window's session: save a new one, modify
// and save, modify and cancel, modify and kill, void, or a save that fails half way.
QString Sequence::voucherStep() {
    const bool payment = m_rng.bounded(2);
    funds::VoucherSession& s =
        *m_vouchers[payment ? funds::VoucherKindId::Payment : funds::VoucherKindId::Receipt];
    const QString name = s.kind().rows().caption + QLatin1Char(' ');
    const PartnerTable table = payment ? PartnerTable::Supplier : PartnerTable::Customer;
    switch (m_rng.bounded(6)) {
    case 0:
    case 1: {
        s.newVoucher();
        s.setParty(partnerOf(table));
        s.setPerson(QStringLiteral("Y1"));
        s.enterLines();
        addVoucherLines(s, int(m_rng.bounded(1, 4)));
        const frame::Result o = s.save();
        if (!o.ok()) {
            s.cancel();
            return name + QStringLiteral("save new refused: ") + o.prompt.detail + o.error;
        }
        return name + QStringLiteral("save new ") + s.voucher().header.fkdid;
    }
    case 2:
    case 3: { // modify, then save, cancel or kill
        const QString number = openVoucher(s);
        if (number.isEmpty() || !s.modify().ok())
            return name + QStringLiteral("nothing to modify");
        editVoucherLines(s);
        switch (m_rng.bounded(3)) {
        case 0:
            s.cancel();
            return name + QStringLiteral("modify and cancel ") + number;
        case 1:
            restart();
            return name + QStringLiteral("modify and kill ") + number;
        default:
            break;
        }
        if (!s.save().ok()) {
            s.cancel();
            return name + QStringLiteral("modify %1 refused, cancelled").arg(number);
        }
        return name + QStringLiteral("modify and save ") + number;
    }
    case 4: {
        const QString number = openVoucher(s);
        if (number.isEmpty())
            return name + QStringLiteral("nothing to void");
        if (!s.voidVoucher().ok())
            return QStringLiteral("WRONG ") + name + QStringLiteral("void failed ") + number;
        return name + QStringLiteral("void ") + number;
    }
    default: { // a save that fails half way changes nothing
        const bool modifying = m_rng.bounded(2) && !openVoucher(s).isEmpty() && s.modify().ok();
        const documents::KindDescriptor& rows = s.kind().rows();
        const QString failing =
            pick({rows.headerTable, rows.lineTable, partnerTableName(rows.partner)});
        if (modifying) {
            editVoucherLines(s);
        } else {
            s.newVoucher();
            s.setParty(partnerOf(table));
            s.setPerson(QStringLiteral("Y1"));
            s.enterLines();
            addVoucherLines(s, int(m_rng.bounded(1, 4)));
        }
        const frame::Result o = [&] {
            const testsupport::FailingTable guard(m_f.db(), failing);
            return s.save();
        }();
        if (!o.ok())
            s.cancel();
        return (o.ok() ? QStringLiteral("WRONG ") : QString()) + name +
               QStringLiteral("failing save (%1)").arg(failing);
    }
    }
}

// The settlement window's session: a random party, some of its documents marked (all, or a
// random few), mostly with the missing prepaid money paid first; 结算 must be refused
// exactly when the prepaid amount falls short or nothing is marked.
QString Sequence::settlementStep() {
    const bool purchase = m_rng.bounded(2);
    const funds::SettlementKind& k = funds::settlementKind(
        purchase ? funds::SettlementKindId::Purchase : funds::SettlementKindId::Sales);
    const QString name = k.caption + QLatin1Char(' ');
    funds::SettlementSession s(k, m_f.ctx());
    s.open();
    const int parties = s.parties()->rowCount();
    if (parties == 0)
        return name + QStringLiteral("no party");
    s.setCurrentParty(int(m_rng.bounded(parties)));
    const int documents = s.documents()->rowCount();
    if (m_rng.bounded(2) == 0) {
        s.markAll();
    } else {
        for (int row = 0; row < documents; ++row)
            if (m_rng.bounded(2))
                s.toggle(row);
    }
    const QString who = s.party()->gysid;
    const double total = s.selectedTotal();
    double prepaid = s.party()->prepaid;
    if (m_rng.bounded(4) != 0 && prepaid < total) {
        payTo(k.documents().partner, who, total - prepaid);
        prepaid = total;
    }
    const bool settles = prepaid + 0.005 >= total && total > 0.005;
    const frame::Result q = s.settleQuestion();
    if (q.ok() != settles)
        return QStringLiteral("WRONG ") + name +
               QStringLiteral("question for %1 (%2 of %3)").arg(who).arg(total).arg(prepaid);
    if (!q.ok())
        return name + QStringLiteral("refused for ") + who;
    QStringList settled;
    for (const funds::OpenDocument& d : s.documents()->rows())
        if (d.marked)
            settled << d.rkdid;
    if (!s.settle().ok())
        return QStringLiteral("WRONG ") + name + QStringLiteral("failed for ") + who;
    for (const QString& number : settled)
        m_docStatus[{k.documents().headerTable, number}] = 1;
    return name + who + QLatin1Char(' ') + settled.join(QLatin1Char(','));
}

QString Sequence::step() {
    const QString done = businessStep();
    if (m_failedPayments.isEmpty())
        return done;
    const QString failed = m_failedPayments.join(QLatin1Char(','));
    m_failedPayments.clear();
    return QStringLiteral("WRONG payment not saved for %1 in: %2").arg(failed, done);
}

QString Sequence::businessStep() {
    const quint32 roll = m_rng.bounded(16);
    if (roll >= 12)
        return roll == 15 ? settlementStep() : voucherStep();
    m_kind = kBusinessKinds[m_rng.bounded(int(std::size(kBusinessKinds)))];
    const bool hasPartner = current().partner != PartnerTable::None;
    const quint32 action = m_rng.bounded(10);
    switch (action) {
    case 6: { // 结算
        if (!current().settles)
            return what(QStringLiteral("cannot settle"));
        const QString number = openDocument();
        if (number.isEmpty())
            return what(QStringLiteral("nothing to settle"));
        const QString who = session().document().header.gysid;
        const double total = session().document().header.totalJE;
        double prepaid = 0;
        partnerBalances(m_f.db(), current().partner, who, nullptr, &prepaid);
        // Half of the time the partner first gets exactly what is missing.
        if (m_rng.bounded(2) && prepaid < total) {
            pay(who, total - prepaid);
            prepaid = total;
        }
        const bool covered = prepaid + 1e-6 >= total;
        const frame::Result q = session().settleQuestion();
        if (q.ok() != covered)
            return QStringLiteral("WRONG ") + what(QStringLiteral("settle question for ")) + number;
        if (!q.ok())
            return what(QStringLiteral("settle refused ")) + number;
        if (!session().settle().ok())
            return QStringLiteral("WRONG ") + what(QStringLiteral("settle failed ")) + number;
        m_docStatus[{current().headerTable, number}] = 1;
        return what(QStringLiteral("settle ")) + number;
    }
    case 7: { // 预定 into a new or a modified document, then save, cancel or kill
        if (!current().importsOrders)
            return what(QStringLiteral("cannot import"));
        const QString order = orderToImport();
        if (order.isEmpty())
            return QStringLiteral("WRONG ") + what(QStringLiteral("order not saved"));
        const bool modifying =
            m_rng.bounded(3) == 0 && !openDocument().isEmpty() && session().modify().ok();
        if (!modifying)
            session().newDocument();
        session().importOrder(order);
        if (m_rng.bounded(2))
            addLines({{product(), quantity(), -1}});
        switch (m_rng.bounded(3)) {
        case 0:
            session().cancel();
            return what(QStringLiteral("import %1 and cancel").arg(order));
        case 1:
            restart();
            return what(QStringLiteral("import %1 and kill").arg(order));
        default:
            break;
        }
        const frame::Result o = session().save();
        if (!o.ok()) {
            session().cancel();
            return what(QStringLiteral("import %1 refused").arg(order));
        }
        saved({order});
        return what(QStringLiteral("import %1 and save").arg(order));
    }
    case 8: { // a payment or receipt voucher adds to the prepaid amount
        if (!hasPartner)
            return what(QStringLiteral("has no partner to pay"));
        const QString who = partner();
        pay(who, double(m_rng.bounded(1, 500001)) / 100);
        return what(QStringLiteral("pay ")) + who;
    }
    case 9: { // a save that fails half way changes nothing
        const bool modifying =
            m_rng.bounded(2) && !openDocument().isEmpty() && session().modify().ok();
        // Tables every save of the kind writes; the document's own tables, and those of a
        // transfer's documents, only when it is new. An order writes its own tables alone:
        // its header at every save, its lines when it is new.
        QStringList tables{QStringLiteral("KuCun"), QStringLiteral("jxc")};
        if (hasPartner)
            tables << partnerTableName(current().partner);
        if (isOrder(m_kind))
            tables = QStringList{current().headerTable};
        if (!modifying) {
            tables << current().headerTable << current().lineTable;
            if (current().transfer)
                tables << QStringLiteral("rukudH") << QStringLiteral("rukud")
                       << QStringLiteral("CuKudH") << QStringLiteral("CuKuD");
        }
        const QString table = pick(tables);
        if (modifying) {
            editLines();
        } else {
            enterHeader();
            addLines(randomLines());
        }
        const frame::Result o = [&] {
            const testsupport::FailingTable guard(m_f.db(), table);
            return session().save();
        }();
        const bool failed = o.status == frame::Result::Status::Failed;
        if (o.ok())
            saved({});
        else
            session().cancel();
        return (o.ok() ? QStringLiteral("WRONG ") : QString()) +
               what(QStringLiteral("failing save (%1, %2)")
                        .arg(table, failed ? QStringLiteral("failed") : QStringLiteral("refused")));
    }
    default:
        return documentAction(action);
    }
}

QStringList Sequence::check() const {
    const QSqlDatabase db = m_f.db();
    const Implied now = implied(db);
    QStringList out = compareStock(db, now) + compareBalances(db) + compareTransferDocuments(db) +
                      compareVoucherTotals(db) + compareStatements(db);
    if (m_f.ctx().state.enabled) {
        out << compareLedger(db, now.ledger);
        // The rebuild formulas, which count the transfers' documents, agree as well.
        out << period::checkStock(db) << period::checkBalances(db) << period::checkLedger(db, 1);
    } else {
        // Before enabling, opening stock adds to the purchase columns of the rows that exist,
        // and creates none.
        std::map<Pair, std::array<double, 10>> expected;
        for (const char* pair : {"W1|P01", "W2|P03"}) {
            const QStringList p = QString::fromLatin1(pair).split(QLatin1Char('|'));
            auto& row = expected[{p[0], p[1]}];
            row.fill(0);
            row[0] = 1;
            row[1] = 2;
            const auto it = now.ledger.find({p[0], p[1]});
            if (it != now.ledger.end()) {
                row[Purchase] = it->second[Opening];
                row[Purchase + 1] = it->second[Opening + 1];
            }
        }
        out << compareLedger(db, expected);
    }
    return out;
}

QStringList Sequence::checkModel() const {
    QStringList differences;
    for (auto it = m_orderStatus.cbegin(); it != m_orderStatus.cend(); ++it) {
        const QString table = it.key().startsWith(QLatin1String("cgyd"))
                                  ? QStringLiteral("YuRuKuH")
                                  : QStringLiteral("YuCuKuH");
        const int status =
            store::scalar(m_f.db(), QStringLiteral("SELECT ZT FROM %1 WHERE RKDID=?").arg(table),
                          {it.key()})
                .toInt();
        if (status != it.value())
            differences << QStringLiteral("order %1: status %2, expected %3")
                               .arg(it.key())
                               .arg(status)
                               .arg(it.value());
    }
    for (auto it = m_docStatus.cbegin(); it != m_docStatus.cend(); ++it) {
        const QString& table = it.key().first;
        const QString& number = it.key().second;
        const QString lines = table == QLatin1String("rukudH")   ? QStringLiteral("rukud")
                              : table == QLatin1String("CuKudH") ? QStringLiteral("CuKuD")
                                                                 : QStringLiteral("ZuanKuD");
        QSqlQuery h = store::exec(
            m_f.db(), QStringLiteral("SELECT ZT, totalJE FROM %1 WHERE RKDID=?").arg(table),
            {number});
        if (!h.next()) {
            differences << QStringLiteral("document %1 missing").arg(number);
            continue;
        }
        if (h.value(0).toInt() != it.value())
            differences << QStringLiteral("document %1: status %2, expected %3")
                               .arg(number)
                               .arg(h.value(0).toInt())
                               .arg(it.value());
        const double total = h.value(1).toDouble();
        if (!period::sameAmount(total, m_docTotal.value(it.key())))
            differences << QStringLiteral("document %1: total %2, expected %3")
                               .arg(number)
                               .arg(total)
                               .arg(m_docTotal.value(it.key()));
        const double sum =
            store::scalar(m_f.db(),
                          QStringLiteral("SELECT SUM(JE) FROM %1 WHERE RKDID=?").arg(lines),
                          {number})
                .toDouble();
        if (!period::sameAmount(total, sum))
            differences << QStringLiteral("document %1: total %2, lines %3")
                               .arg(number)
                               .arg(total)
                               .arg(sum);
    }
    // Documents stored beside those the sequence saved: only the transfers' own.
    const int stored =
        store::scalar(m_f.db(),
                      QStringLiteral("SELECT (SELECT COUNT(*) FROM rukudH) + (SELECT COUNT(*) "
                                     "FROM CuKudH) + (SELECT COUNT(*) FROM ZuanKudH)"))
            .toInt();
    const int transfers =
        store::scalar(m_f.db(), QStringLiteral("SELECT COUNT(*) FROM ZuanKudH")).toInt();
    if (stored != m_docStatus.size() + 2 * transfers)
        differences << QStringLiteral("%1 documents stored, %2 saved and %3 transfers")
                           .arg(stored)
                           .arg(m_docStatus.size())
                           .arg(transfers);
    return differences;
}

} // namespace

class TestInvariant : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data();
    void randomSequences_data();
    void randomSequences();
};

// One row per seed: each sequence is a test of its own (and gets its own time limit).
void TestInvariant::initTestCase_data() {
    testsupport::addEngineRows();
}

void TestInvariant::randomSequences_data() {
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= kSequences; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestInvariant::randomSequences() {
    QFETCH(quint32, seed);
    {
        DocFixture f(testsupport::globalEngine());
        REQUIRE_ACCOUNT_SET(f);
        Sequence sequence(f, seed);
        QStringList done;
        for (int i = 0; i < kOpeningSteps + 1 + kSteps; ++i) {
            QString what;
            if (i < kOpeningSteps)
                what = sequence.openingStep();
            else if (i == kOpeningSteps)
                what = sequence.enable() ? QStringLiteral("enable")
                                         : QStringLiteral("WRONG enable failed");
            else
                what = sequence.step();
            done << what;
            QVERIFY2(!what.startsWith(QLatin1String("WRONG")),
                     qPrintable(QStringLiteral("seed %1 step %2: %3").arg(seed).arg(i).arg(what)));
            const QStringList differences = sequence.check();
            QVERIFY2(differences.isEmpty(),
                     qPrintable(QStringLiteral("seed %1 after step %2 (%3):\n%4\nsteps: %5")
                                    .arg(seed)
                                    .arg(i)
                                    .arg(what, differences.join(QLatin1Char('\n')),
                                         done.join(QStringLiteral("; ")))));
        }
        const QStringList model = sequence.checkModel();
        QVERIFY2(
            model.isEmpty(),
            qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(model.join(QLatin1Char('\n')))));
    }
}

QTEST_GUILESS_MAIN(TestInvariant)
#include "tst_invariant.moc"
