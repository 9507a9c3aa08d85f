#include "tools/harness/model.h"

#include "documents/returnable.h"
#include "period/rebuild.h"
#include "store/restoremark.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QSet>
#include <QSqlQuery>
#include <cmath>

namespace harness {
namespace {

using documents::KindId;

// Ledger columns as pairs of (quantity, amount) in Model::Values.
enum Column { NoColumn = -1, Opening = 0, Purchase = 1, Sales = 2, OtherIn = 3, OtherOut = 4 };
enum Partner { NoPartner = -1, Supplier = 0, Customer = 1 };

// What a document or voucher of each kind does, by the model's own table.
struct Effect {
    KindId kind;
    int headerStock; // +1 into the header's warehouse, -1 out of it, 0 none
    int sourceStock; // a transfer's source warehouse
    Column headerLedger;
    Column sourceLedger;
    Partner unsettled; // whose unsettled amount an open document's total joins
    Partner prepaid;   // whose prepaid amount a voucher's total joins
    // -1 for returns: their lines count negative in the ledger column of the movement they
    // reverse, and their totals lower the partner's unsettled amount (settled: raise the
    // prepaid one).
    int sign = +1;
};

const Effect kEffects[] = {
    {KindId::PurchaseInbound, +1, 0, Purchase, NoColumn, Supplier, NoPartner},
    {KindId::SalesOutbound, -1, 0, Sales, NoColumn, Customer, NoPartner},
    {KindId::OtherInbound, +1, 0, OtherIn, NoColumn, NoPartner, NoPartner},
    {KindId::OtherOutbound, -1, 0, OtherOut, NoColumn, NoPartner, NoPartner},
    {KindId::Transfer, +1, -1, OtherIn, OtherOut, NoPartner, NoPartner},
    {KindId::OpeningStock, +1, 0, Purchase, NoColumn, NoPartner, NoPartner},
    {KindId::PurchaseOrder, 0, 0, NoColumn, NoColumn, NoPartner, NoPartner},
    {KindId::SalesOrder, 0, 0, NoColumn, NoColumn, NoPartner, NoPartner},
    {KindId::PaymentVoucher, 0, 0, NoColumn, NoColumn, NoPartner, Supplier},
    {KindId::ReceiptVoucher, 0, 0, NoColumn, NoColumn, NoPartner, Customer},
    // A stocktake moves nothing itself: the two documents its posting writes do.
    {KindId::Stocktake, 0, 0, NoColumn, NoColumn, NoPartner, NoPartner},
    {KindId::PurchaseReturn, -1, 0, Purchase, NoColumn, Supplier, NoPartner, -1},
    {KindId::SalesReturn, +1, 0, Sales, NoColumn, Customer, NoPartner, -1},
};

const Effect& effectOf(KindId kind) {
    for (const Effect& e : kEffects)
        if (e.kind == kind)
            return e;
    static const Effect none{kind, 0, 0, NoColumn, NoColumn, NoPartner, NoPartner};
    return none;
}

bool isVoucher(KindId kind) {
    return kind == KindId::PaymentVoucher || kind == KindId::ReceiptVoucher;
}

QString tableOf(KindId kind) {
    return documents::kind(kind).headerTable;
}

// Where a document a settlement names is: a document of the settling kind, or one of its
// returns, which the settlement window lists with them.
template <typename Map> Model::Key settledKey(const Map& docs, KindId kind, const QString& number) {
    const Model::Key own{tableOf(kind), number};
    if (docs.count(own))
        return own;
    if (const documents::KindDescriptor* returns = documents::returnKindOf(documents::kind(kind)))
        if (const Model::Key key{returns->headerTable, number}; docs.count(key))
            return key;
    return own;
}

const char* const kValueNames[10] = {"qcsl", "qcje",   "rksl",   "rkje",   "xssl",
                                     "xsje", "qtrksl", "qtrkje", "qtcksl", "qtckje"};
const char* const kPartnerTables[2] = {"GonYinShang", "KeHu"};

QString number(double v) {
    return QString::number(v, 'g', 12);
}

bool sameValue(int column, double a, double b) {
    return column % 2 == 0 ? period::sameQuantity(a, b) : period::sameAmount(a, b);
}

// Zero as the program's SQL sees a sum of quantities (multiples of 0.5 here, added exactly).
bool isZero(double quantity) {
    return std::fabs(quantity) < 1e-9;
}

// What differs between the expected and the found document, empty when nothing.
QString differences(const DocState& expected, const DocState& found) {
    QStringList d;
    auto text = [&](const char* what, const QString& a, const QString& b) {
        if (a != b)
            d << QStringLiteral("%1 %2 (expected %3)")
                     .arg(QLatin1String(what), b.isEmpty() ? QStringLiteral("''") : b,
                          a.isEmpty() ? QStringLiteral("''") : a);
    };
    if (expected.kind != found.kind)
        d << QStringLiteral("kind %1 (expected %2)")
                 .arg(documents::kind(found.kind).caption, documents::kind(expected.kind).caption);
    text("partner", expected.gysid, found.gysid);
    text("warehouse", expected.ckid, found.ckid);
    text("source warehouse", expected.cckid, found.cckid);
    text("salesman", expected.ywyid, found.ywyid);
    text("memo", expected.memo, found.memo);
    text("date", expected.rq.toString(Qt::ISODate), found.rq.toString(Qt::ISODate));
    if (expected.zt != found.zt)
        d << QStringLiteral("ZT %1 (expected %2)").arg(found.zt).arg(expected.zt);
    if (expected.sfjs != found.sfjs)
        d << QStringLiteral("SFJS %1 (expected %2)").arg(found.sfjs).arg(expected.sfjs);
    text("original", expected.ydid, found.ydid);
    if (expected.sfjz != found.sfjz)
        d << QStringLiteral("posted %1 (expected %2)").arg(found.sfjz).arg(expected.sfjz);
    if (expected.lines.size() != found.lines.size()) {
        d << QStringLiteral("%1 lines (expected %2)")
                 .arg(found.lines.size())
                 .arg(expected.lines.size());
    } else {
        for (int i = 0; i < expected.lines.size(); ++i) {
            const DocLine& a = expected.lines.at(i);
            const DocLine& b = found.lines.at(i);
            if (a.spid != b.spid || !period::sameQuantity(a.sl, b.sl) ||
                !period::sameQuantity(a.jg, b.jg) || !period::sameAmount(a.je, b.je))
                d << QStringLiteral("line %1: %2 %3 x %4 = %5 (expected %6 %7 x %8 = %9)")
                         .arg(i + 1)
                         .arg(b.spid, number(b.sl), number(b.jg), number(b.je), a.spid,
                              number(a.sl), number(a.jg), number(a.je));
        }
    }
    return d.join(QStringLiteral("; "));
}

// The documents and vouchers of a file, and the documents transfers wrote, by transfer.
struct FileDocuments {
    std::map<Model::Key, DocState> docs;
    std::map<QString, QVector<DocState>> generatedIn, generatedOut;
    // The other inbound (surpluses) and outbound (shortages) a stocktake's posting wrote, by
    // stocktake.
    std::map<QString, QVector<DocState>> countedIn, countedOut;
};

KindId kindOf(const QString& table, int lx, bool* known) {
    for (const documents::KindDescriptor& k : documents::kinds())
        if (k.headerTable.compare(table, Qt::CaseInsensitive) == 0 && k.lx == lx) {
            *known = true;
            return k.id;
        }
    *known = false;
    return KindId::PurchaseInbound;
}

void readTable(const QSqlDatabase& db, const documents::KindDescriptor& k, FileDocuments* out) {
    const bool voucher = isVoucher(k.id);
    const bool transfer = k.transfer;
    const bool other = store::hasColumn(k.headerTable, QStringLiteral("ZKID"));
    const bool returns = store::hasColumn(k.headerTable, QStringLiteral("YDID"));
    const QString n = k.numberColumn;
    const QString headerSql =
        voucher
            ? QStringLiteral("SELECT %1, 0, RQ, '', '', GYSID, SKYID, MEMO, ZT, sfjs, 0, '', "
                             "'', '', 0 FROM %2")
                  .arg(n, k.headerTable)
            : QStringLiteral("SELECT %1, LX, RQ, CKID, %2, GYSID, YWYID, MEMO, ZT, SFJS, %3, %4, "
                             "%5, %6, %7 FROM %8")
                  .arg(n, transfer ? QStringLiteral("CCKID") : QStringLiteral("''"),
                       other ? QStringLiteral("QTRKcode") : QStringLiteral("0"),
                       other ? QStringLiteral("ZKID") : QStringLiteral("''"),
                       other ? QStringLiteral("PDID") : QStringLiteral("''"),
                       returns ? QStringLiteral("YDID") : QStringLiteral("''"),
                       k.stocktake ? QStringLiteral("SFJz") : QStringLiteral("0"), k.headerTable);
    std::map<QString, DocState> headers;
    struct Generated {
        QString zkid;
        bool inbound;
    };
    std::map<QString, Generated> generated, counted;
    QSqlQuery h = store::exec(db, headerSql);
    const int inCode = documents::kind(KindId::OtherInbound).generatedQtrkCode;
    const int outCode = documents::kind(KindId::OtherOutbound).generatedQtrkCode;
    const int surplusCode = documents::kind(KindId::OtherInbound).stocktakeQtrkCode;
    const int shortageCode = documents::kind(KindId::OtherOutbound).stocktakeQtrkCode;
    while (h.next()) {
        DocState s;
        bool known = false;
        s.kind = voucher ? k.id : kindOf(k.headerTable, h.value(1).toInt(), &known);
        if (!voucher && !known)
            continue;
        s.number = h.value(0).toString();
        s.rq = QDate::fromString(h.value(2).toString().left(10), Qt::ISODate);
        s.ckid = h.value(3).toString();
        s.cckid = h.value(4).toString();
        s.gysid = h.value(5).toString();
        s.ywyid = h.value(6).toString();
        s.memo = h.value(7).toString();
        s.zt = h.value(8).toInt();
        s.sfjs = h.value(9).toInt();
        const int code = h.value(10).toInt();
        const QString zkid = h.value(11).toString();
        const QString pdid = h.value(12).toString();
        s.ydid = h.value(13).toString();
        s.sfjz = h.value(14).toInt();
        if (!zkid.isEmpty() && ((code == inCode && s.kind == KindId::OtherInbound) ||
                                (code == outCode && s.kind == KindId::OtherOutbound)))
            generated[s.number] = {zkid, s.kind == KindId::OtherInbound};
        if (!pdid.isEmpty() && ((code == surplusCode && s.kind == KindId::OtherInbound) ||
                                (code == shortageCode && s.kind == KindId::OtherOutbound)))
            counted[s.number] = {pdid, s.kind == KindId::OtherInbound};
        headers.emplace(s.number, s);
    }
    QSqlQuery l = store::exec(
        db, voucher ? QStringLiteral("SELECT %1, FKXM, 0, 0, JE FROM %2 ORDER BY %1, HID")
                          .arg(n, k.lineTable)
                    : QStringLiteral("SELECT %1, SPID, SL, JG, JE FROM %2 ORDER BY %1, HID")
                          .arg(n, k.lineTable));
    while (l.next()) {
        const auto it = headers.find(l.value(0).toString());
        if (it != headers.end())
            it->second.lines.append({l.value(1).toString(), l.value(2).toDouble(),
                                     l.value(3).toDouble(), l.value(4).toDouble()});
    }
    for (auto& [number, s] : headers) {
        if (const auto c = counted.find(number); c != counted.end()) {
            (c->second.inbound ? out->countedIn : out->countedOut)[c->second.zkid].append(s);
            continue;
        }
        const auto g = generated.find(number);
        if (g == generated.end()) {
            out->docs.emplace(Model::Key{k.headerTable, number}, s);
            continue;
        }
        (g->second.inbound ? out->generatedIn : out->generatedOut)[g->second.zkid].append(s);
    }
}

FileDocuments readDocuments(const QSqlDatabase& db) {
    FileDocuments out;
    QSet<QString> seen;
    for (const documents::KindDescriptor& k : documents::kinds()) {
        if (k.lineTable.isEmpty() || seen.contains(k.headerTable.toLower()))
            continue;
        seen.insert(k.headerTable.toLower());
        readTable(db, k, &out);
    }
    return out;
}

// The document a transfer writes on one side, as the model expects it.
DocState generatedSide(const DocState& transfer, bool inbound) {
    DocState s;
    s.kind = inbound ? KindId::OtherInbound : KindId::OtherOutbound;
    s.ckid = inbound ? transfer.ckid : transfer.cckid;
    s.ywyid = transfer.ywyid;
    s.rq = transfer.rq;
    s.zt = transfer.zt;
    s.lines = transfer.lines;
    return s;
}

// The document a stocktake's posting writes on one side (surpluses in, shortages out), as
// the model expects it; no lines when it has no difference of that sign.
DocState countedSide(const DocState& stocktake, bool inbound) {
    DocState s;
    s.kind = inbound ? KindId::OtherInbound : KindId::OtherOutbound;
    s.ckid = stocktake.ckid;
    s.ywyid = stocktake.ywyid;
    s.rq = stocktake.rq;
    s.zt = stocktake.zt;
    for (const DocLine& l : stocktake.lines)
        if (inbound ? l.sl > 0 : l.sl < 0)
            s.lines.append({l.spid, std::fabs(l.sl), l.jg, std::fabs(l.sl) * l.jg});
    return s;
}

// The fields of a generated document the model expects: warehouse, salesman, date, status
// and lines (its number, memo and partner are the program's).
QString generatedDifferences(const DocState& expected, DocState found) {
    found.number = expected.number;
    found.memo = expected.memo;
    found.gysid = expected.gysid;
    found.cckid = expected.cckid;
    return differences(expected, found);
}

} // namespace

void Model::reset(const QSqlDatabase& db) {
    m_docs.clear();
    m_stock.clear();
    m_balances.clear();
    m_ledger.clear();
    for (auto& [key, state] : readDocuments(db).docs)
        m_docs[key] = {state, false, QStringLiteral("in the account set when the round began")};
    QSqlQuery stock = store::exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"));
    while (stock.next())
        m_stock[{stock.value(0).toString(), stock.value(1).toString()}] +=
            stock.value(2).toDouble();
    for (int p = 0; p < 2; ++p) {
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1")
                                          .arg(QLatin1String(kPartnerTables[p])));
        while (q.next())
            m_balances[{p, q.value(0).toString()}] = {q.value(1).toDouble(), q.value(2).toDouble()};
    }
    QStringList columns;
    for (const char* c : kValueNames)
        columns << QLatin1String(c);
    QSqlQuery ledger = store::exec(db, QStringLiteral("SELECT kjqj, ckid, spid, %1 FROM jxc")
                                           .arg(columns.join(QStringLiteral(", "))));
    while (ledger.next()) {
        Values& v = m_ledger[{ledger.value(0).toInt(),
                              {ledger.value(1).toString(), ledger.value(2).toString()}}];
        for (int i = 0; i < 10; ++i)
            v[size_t(i)] += ledger.value(3 + i).toDouble();
    }
    m_period = period::currentPeriod(db);
    m_mark = store::readRestoreMark(db);
    m_markAction.clear();
}

void Model::contribute(const DocState& s, int period, int sign) {
    if (s.isVoid())
        return;
    if (s.kind == KindId::Stocktake && s.sfjz != 0) {
        contribute(countedSide(s, true), period, sign);
        contribute(countedSide(s, false), period, sign);
        return;
    }
    const Effect& e = effectOf(s.kind);
    for (const DocLine& l : s.lines) {
        if (e.headerStock != 0)
            m_stock[{s.ckid, l.spid}] += sign * e.headerStock * l.sl;
        if (e.sourceStock != 0)
            m_stock[{s.cckid, l.spid}] += sign * e.sourceStock * l.sl;
        auto post = [&](Column column, const QString& ckid) {
            if (column == NoColumn)
                return;
            Values& v = m_ledger[{period, {ckid, l.spid}}];
            v[size_t(2 * column)] += sign * e.sign * l.sl;
            v[size_t(2 * column + 1)] += sign * e.sign * l.je;
        };
        post(e.headerLedger, s.ckid);
        post(e.sourceLedger, s.cckid);
    }
    const double total = s.totalJE();
    if (e.unsettled != NoPartner) {
        std::pair<double, double>& b = m_balances[{int(e.unsettled), s.gysid}];
        if (s.sfjs == 0)
            b.first += sign * e.sign * total;
        else
            b.second -= sign * e.sign * total;
    }
    if (e.prepaid != NoPartner)
        m_balances[{int(e.prepaid), s.gysid}].second += sign * total;
}

void Model::transition(const Key& key, const DocState* old, const DocState& now, int period) {
    Q_UNUSED(key);
    if (old)
        contribute(*old, period, -1);
    contribute(now, period, +1);
}

bool Model::settleOne(const Key& key, int period, const QString& action, QStringList* violations) {
    const auto it = m_docs.find(key);
    if (it == m_docs.end() || it->second.state.zt != 0 || it->second.state.sfjs != 0) {
        *violations << QStringLiteral("%1: %2 %3 was not open to be settled")
                           .arg(action, key.first, key.second);
        return false;
    }
    DocState now = it->second.state;
    now.zt = 1;
    now.sfjs = 1;
    transition(key, &it->second.state, now, period);
    it->second = {now, true, action};
    return true;
}

void Model::close(int n) {
    for (auto it = m_ledger.begin(); it != m_ledger.end();)
        it = it->first.first == n + 1 ? m_ledger.erase(it) : std::next(it);
    std::map<std::pair<int, std::pair<QString, QString>>, Values> carried;
    for (const auto& [key, v] : m_ledger) {
        if (key.first != n)
            continue;
        const double in = v[0] + v[2] + v[6];
        if (isZero(in))
            continue;
        const double qmsl = in - v[4] - v[8];
        if (isZero(qmsl))
            continue;
        Values opening{};
        opening[0] = qmsl;
        opening[1] = (v[1] + v[3] + v[7]) / in * qmsl;
        carried[{n + 1, key.second}] = opening;
    }
    m_ledger.insert(carried.begin(), carried.end());
    m_period = n + 1;
}

void Model::apply(const ActionRecord& r, Report* report) {
    QStringList* violations = &report->violations;
    const QString action = r.describe();
    const bool writes = r.type != ActionType::Rebuild && r.type != ActionType::Restore;
    if (writes && r.period != m_period)
        *violations << QStringLiteral("%1: acknowledged while period %2 is current")
                           .arg(action)
                           .arg(m_period);
    switch (r.type) {
    case ActionType::SaveDocument:
    case ActionType::SaveVoucher: {
        DocState now = r.state;
        now.number = r.number;
        const Key key{tableOf(now.kind), now.number};
        const auto it = m_docs.find(key);
        if (now.number.isEmpty()) {
            *violations << action + QStringLiteral(": acknowledged without a number");
            return;
        }
        if (r.created && it != m_docs.end())
            (it->second.acknowledged ? report->lost : *violations)
                << QStringLiteral("%1 %2 (%3): its number was given again to %4")
                       .arg(key.first, key.second, it->second.action, action);
        if (!r.created && it == m_docs.end())
            *violations << action + QStringLiteral(": modified, but the model does not know it");
        transition(key, it != m_docs.end() ? &it->second.state : nullptr, now, r.period);
        m_docs[key] = {now, true, action};
        return;
    }
    case ActionType::VoidDocument:
    case ActionType::VoidVoucher: {
        const Key key{tableOf(r.kind), r.number};
        const auto it = m_docs.find(key);
        if (it == m_docs.end() || it->second.state.isVoid() || it->second.state.sfjs != 0) {
            *violations << action + QStringLiteral(": not an open one the model knows");
            return;
        }
        DocState now = it->second.state;
        now.zt = 4;
        transition(key, &it->second.state, now, r.period);
        it->second = {now, true, action};
        return;
    }
    case ActionType::SettleDocument:
        settleOne({tableOf(r.kind), r.number}, r.period, action, violations);
        return;
    case ActionType::Settlement:
        for (const QString& number : r.numbers)
            settleOne(settledKey(m_docs, r.kind, number), r.period, action, violations);
        return;
    case ActionType::PostStocktake: {
        const Key key{tableOf(KindId::Stocktake), r.number};
        const auto it = m_docs.find(key);
        if (it == m_docs.end() || it->second.state.isVoid() || it->second.state.sfjz != 0) {
            *violations << action +
                               QStringLiteral(": not an open, unposted stocktake the model knows");
            return;
        }
        DocState now = it->second.state;
        now.sfjz = 1;
        transition(key, &it->second.state, now, r.period);
        it->second = {now, true, action};
        return;
    }
    case ActionType::Closing:
        if (r.period == m_period)
            close(r.period);
        return;
    case ActionType::Rebuild:
        return;
    case ActionType::Restore:
        m_mark = r.mark;
        m_markAction = action;
        return;
    }
}

Model::Report Model::compare(const QSqlDatabase& db, const QVector<ActionRecord>& underWay) {
    Report report;
    FileDocuments file = readDocuments(db);
    const int filePeriod = period::currentPeriod(db);
    const QString fileMark = store::readRestoreMark(db);

    // The actions a kill left unknown: in or out, as the file shows them, never half.
    for (const ActionRecord& u : underWay) {
        bool in = false, out = false;
        ActionRecord done = u;
        switch (u.type) {
        case ActionType::SaveDocument:
        case ActionType::SaveVoucher: {
            const QString table = tableOf(u.state.kind);
            if (!u.created) {
                const auto f = file.docs.find({table, u.number});
                const auto m = m_docs.find({table, u.number});
                DocState expected = u.state;
                expected.number = u.number;
                in = f != file.docs.end() && differences(expected, f->second).isEmpty();
                out = f != file.docs.end() && m != m_docs.end() &&
                      differences(m->second.state, f->second).isEmpty();
                break;
            }
            QVector<Key> fresh;
            for (const auto& [key, s] : file.docs)
                if (key.first == table && s.kind == u.state.kind && !m_docs.count(key))
                    fresh << key;
            out = fresh.isEmpty();
            if (fresh.size() == 1) {
                done.number = fresh.first().second;
                DocState expected = u.state;
                expected.number = done.number;
                in = differences(expected, file.docs.at(fresh.first())).isEmpty();
            }
            break;
        }
        case ActionType::VoidDocument:
        case ActionType::VoidVoucher: {
            const auto f = file.docs.find({tableOf(u.kind), u.number});
            in = f != file.docs.end() && f->second.isVoid();
            out = !in;
            break;
        }
        case ActionType::SettleDocument:
        case ActionType::Settlement: {
            const QStringList numbers =
                u.type == ActionType::Settlement ? u.numbers : QStringList{u.number};
            int settled = 0;
            for (const QString& number : numbers) {
                const auto f = file.docs.find(settledKey(file.docs, u.kind, number));
                settled += f != file.docs.end() && f->second.sfjs == 1;
            }
            in = settled == numbers.size();
            out = settled == 0;
            break;
        }
        case ActionType::Closing:
            in = filePeriod == u.period + 1 && m_period == u.period;
            out = !in;
            break;
        case ActionType::Restore:
            in = fileMark != m_mark;
            out = !in;
            done.mark = fileMark;
            break;
        case ActionType::PostStocktake: {
            const auto f = file.docs.find({tableOf(KindId::Stocktake), u.number});
            in = f != file.docs.end() && f->second.sfjz != 0;
            out = !in && !file.countedIn.count(u.number) && !file.countedOut.count(u.number);
            break;
        }
        case ActionType::Rebuild:
            continue; // nothing of the model's changes either way
        }
        if (in) {
            apply(done, &report);
            report.underWayIn << done.describe();
        } else if (out) {
            report.underWayOut << u.describe();
        } else {
            report.violations << QStringLiteral("half done by a killed workstation: ") +
                                     u.describe();
        }
    }

    // Documents and vouchers.
    for (const auto& [key, e] : m_docs) {
        const auto f = file.docs.find(key);
        const QString found = f == file.docs.end() ? QStringLiteral("not in the file")
                                                   : differences(e.state, f->second);
        if (!found.isEmpty())
            (e.acknowledged ? report.lost : report.violations)
                << QStringLiteral("%1 %2 (%3): %4").arg(key.first, key.second, e.action, found);
        if (e.state.kind == KindId::Stocktake) {
            // A posted stocktake has the document of each side that has differences, and
            // only those; an unposted one has none.
            for (const bool inbound : {true, false}) {
                const auto& sides = inbound ? file.countedIn : file.countedOut;
                const auto g = sides.find(key.second);
                const int found = g == sides.end() ? 0 : int(g->second.size());
                const DocState expected = countedSide(e.state, inbound);
                const int wanted = e.state.sfjz != 0 && !expected.lines.isEmpty() ? 1 : 0;
                const QString side =
                    inbound ? QStringLiteral("surplus") : QStringLiteral("shortage");
                if (found != wanted) {
                    report.violations
                        << QStringLiteral("stocktake %1 (posted %2): %3 %4 documents, expected %5")
                               .arg(key.second)
                               .arg(e.state.sfjz)
                               .arg(found)
                               .arg(side)
                               .arg(wanted);
                    continue;
                }
                if (found == 0)
                    continue;
                const QString d = generatedDifferences(expected, g->second.first());
                if (!d.isEmpty())
                    report.violations << QStringLiteral("stocktake %1: its %2 document %3: %4")
                                             .arg(key.second, side, g->second.first().number, d);
            }
            continue;
        }
        if (e.state.kind != KindId::Transfer)
            continue;
        // The two documents the transfer wrote follow it.
        for (const bool inbound : {true, false}) {
            const auto& sides = inbound ? file.generatedIn : file.generatedOut;
            const auto g = sides.find(key.second);
            const DocState expected = generatedSide(e.state, inbound);
            const QString side = inbound ? QStringLiteral("inbound") : QStringLiteral("outbound");
            if (g == sides.end() || g->second.size() != 1) {
                report.violations << QStringLiteral("transfer %1: %2 documents of its %3 side")
                                         .arg(key.second)
                                         .arg(g == sides.end() ? 0 : g->second.size())
                                         .arg(side);
                continue;
            }
            const QString d = generatedDifferences(expected, g->second.first());
            if (!d.isEmpty())
                report.violations << QStringLiteral("transfer %1: its %2 document %3: %4")
                                         .arg(key.second, side, g->second.first().number, d);
        }
    }
    for (const auto& [key, s] : file.docs)
        if (!m_docs.count(key))
            report.violations << QStringLiteral(
                                     "%1 %2: in the file, but no workstation reported it")
                                     .arg(key.first, key.second);
    for (const auto* sides : {&file.generatedIn, &file.generatedOut})
        for (const auto& [zkid, docs] : *sides)
            if (!m_docs.count({tableOf(KindId::Transfer), zkid}))
                report.violations
                    << QStringLiteral("documents of transfer %1, which is not known").arg(zkid);

    for (const auto* sides : {&file.countedIn, &file.countedOut})
        for (const auto& [pdid, docs] : *sides)
            if (!m_docs.count({tableOf(KindId::Stocktake), pdid}))
                report.violations
                    << QStringLiteral("documents of stocktake %1, which is not known").arg(pdid);

    // Returns: of each product, the non-void returns of one original together take back no
    // more than it holds, and they name an original of their partner that is not void.
    std::map<Key, std::map<QString, double>> returned;
    std::map<Key, QString> returnedBy;
    for (const auto& [key, s] : file.docs) {
        const documents::KindDescriptor& k = documents::kind(s.kind);
        if (!k.hasOriginal || s.ydid.isEmpty() || s.isVoid())
            continue;
        const Key original{tableOf(k.originalKind), s.ydid};
        const auto o = file.docs.find(original);
        if (o == file.docs.end() || o->second.kind != k.originalKind || o->second.isVoid() ||
            o->second.gysid != s.gysid) {
            report.violations
                << QStringLiteral("%1 %2: its original %3 is missing, void or of another partner")
                       .arg(k.caption, s.number, s.ydid);
            continue;
        }
        for (const DocLine& l : s.lines)
            returned[original][l.spid] += l.sl;
        returnedBy[original] += QLatin1Char(' ') + s.number;
    }
    for (const auto& [original, products] : returned) {
        std::map<QString, double> held;
        for (const DocLine& l : file.docs.at(original).lines)
            held[l.spid] += l.sl;
        for (const auto& [spid, quantity] : products)
            if (quantity > held[spid] + 1e-6)
                report.violations << QStringLiteral(
                                         "%1 %2: returns%3 take back %4 of %5, it holds %6")
                                         .arg(original.first, original.second, returnedBy[original],
                                              number(quantity), spid, number(held[spid]));
    }

    // The restore mark: the last acknowledged restore's, or the one of the start.
    if (fileMark != m_mark)
        (m_markAction.isEmpty() ? report.violations : report.lost)
            << QStringLiteral("%1: the account set's restore mark is %2, expected %3")
                   .arg(m_markAction.isEmpty() ? QStringLiteral("no restore acknowledged")
                                               : m_markAction,
                        fileMark, m_mark);

    // Current stock.
    std::map<std::pair<QString, QString>, std::pair<double, double>> stock; // model, file
    for (const auto& [key, kcs] : m_stock)
        stock[key].first = kcs;
    QSqlQuery kucun = store::exec(db, QStringLiteral("SELECT ckid, spid, kcs FROM KuCun"));
    while (kucun.next())
        stock[{kucun.value(0).toString(), kucun.value(1).toString()}].second +=
            kucun.value(2).toDouble();
    for (const auto& [key, v] : stock)
        if (!period::sameQuantity(v.first, v.second))
            report.violations << QStringLiteral("stock of %1 in %2: %3, the model says %4")
                                     .arg(key.second, key.first, number(v.second), number(v.first));

    // Unsettled and prepaid amounts.
    std::map<std::pair<int, QString>,
             std::pair<std::pair<double, double>, std::pair<double, double>>>
        balances;
    for (const auto& [key, b] : m_balances)
        balances[key].first = b;
    for (int p = 0; p < 2; ++p) {
        QSqlQuery q = store::exec(db, QStringLiteral("SELECT GYSID, VJSJE, ZSKJE FROM %1")
                                          .arg(QLatin1String(kPartnerTables[p])));
        while (q.next())
            balances[{p, q.value(0).toString()}].second = {q.value(1).toDouble(),
                                                           q.value(2).toDouble()};
    }
    for (const auto& [key, b] : balances) {
        const QString who =
            QLatin1String(kPartnerTables[key.first]) + QLatin1Char(' ') + key.second;
        if (!period::sameAmount(b.first.first, b.second.first))
            report.violations << QStringLiteral("unsettled amount of %1: %2, the model says %3")
                                     .arg(who, number(b.second.first), number(b.first.first));
        if (!period::sameAmount(b.first.second, b.second.second))
            report.violations << QStringLiteral("prepaid amount of %1: %2, the model says %3")
                                     .arg(who, number(b.second.second), number(b.first.second));
    }

    // The ledger of every period begun, and the current period.
    if (filePeriod != m_period)
        report.violations << QStringLiteral("period %1 is current, the model says %2")
                                 .arg(filePeriod)
                                 .arg(m_period);
    const int last = m_period > 0 ? m_period : 12;
    std::map<std::pair<int, std::pair<QString, QString>>, std::pair<Values, Values>> ledger;
    for (const auto& [key, v] : m_ledger)
        if (key.first <= last)
            ledger[key].first = v;
    QStringList columns;
    for (const char* c : kValueNames)
        columns << QLatin1String(c);
    QSqlQuery jxc = store::exec(db,
                                QStringLiteral("SELECT kjqj, ckid, spid, %1 FROM jxc WHERE kjqj<=?")
                                    .arg(columns.join(QStringLiteral(", "))),
                                {last});
    while (jxc.next()) {
        Values& v =
            ledger[{jxc.value(0).toInt(), {jxc.value(1).toString(), jxc.value(2).toString()}}]
                .second;
        for (int i = 0; i < 10; ++i)
            v[size_t(i)] += jxc.value(3 + i).toDouble();
    }
    for (const auto& [key, v] : ledger)
        for (int i = 0; i < 10; ++i)
            if (!sameValue(i, v.first[size_t(i)], v.second[size_t(i)]))
                report.violations << QStringLiteral(
                                         "ledger of period %1, %2 in %3: %4 %5, the model says %6")
                                         .arg(key.first)
                                         .arg(key.second.second, key.second.first,
                                              QLatin1String(kValueNames[i]),
                                              number(v.second[size_t(i)]),
                                              number(v.first[size_t(i)]));
    return report;
}

} // namespace harness
