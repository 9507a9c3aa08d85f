// The invariant of the stock documents: whatever sequence of purchase-inbound actions runs -
// save, modify and save, modify and cancel, a kill between modify and save, void, settle,
// importing an order, a failing save, payments added to prepaid amounts - current stock, the
// current period's ledger and every supplier's unsettled and prepaid amounts equal what the
// stored documents and vouchers imply (the rebuild formulas of period/rebuild.h). Checked
// after every action of many random sequences; a failure names the seed and the step.

#include "documents/session.h"
#include "period/rebuild.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"

#include <QMap>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace documents;
using doctest::DocFixture;
using doctest::LineInput;

namespace {

constexpr int kSequences = 40;
constexpr int kSteps = 30;

class Sequence {
public:
    Sequence(DocFixture& f, quint32 seed) : m_f(f), m_rng(seed), m_seed(seed) { restart(); }

    // Runs one random action; returns a description of it for failure messages.
    QString step();
    // Differences between the stored documents and what the sequence did.
    QStringList checkModel() const;

private:
    void restart() {
        m_session = std::make_unique<DocumentSession>(kind(KindId::PurchaseInbound), m_f.ctx());
        m_session->open();
    }
    QString pick(const QStringList& from) { return from.at(int(m_rng.bounded(from.size()))); }
    QString supplier() {
        return pick({QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")});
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
    // Adds lines one by one; a refused quantity is replaced by a positive one.
    void addLines(const QVector<LineInput>& lines) {
        for (LineInput line : lines) {
            if (!doctest::addLines(*m_session, {line}).ok()) {
                const int row = m_session->document().lines.size() - 1;
                doctest::setCell(*m_session, row, LineModel::Sl, 1);
            }
        }
    }
    // A random open document, made current; empty when there is none.
    QString openDocument() {
        QStringList open;
        QSqlQuery q =
            store::exec(m_f.db(), QStringLiteral("SELECT RKDID FROM rukudH WHERE LX=1 AND "
                                                 "ZT=0 ORDER BY RKDID"));
        while (q.next())
            open << q.value(0).toString();
        if (open.isEmpty())
            return {};
        const QString number = pick(open);
        m_session->locate(number);
        return m_session->document().header.rkdid == number ? number : QString();
    }
    // Random edits of the lines of the document being modified.
    void editLines() {
        m_session->enterLines();
        const int edits = int(m_rng.bounded(1, 4));
        for (int i = 0; i < edits; ++i) {
            const int rows = m_session->document().lines.size();
            const int row = rows ? int(m_rng.bounded(rows)) : -1;
            switch (m_rng.bounded(5)) {
            case 0:
                if (row >= 0)
                    doctest::setCell(*m_session, row, LineModel::Sl, quantity());
                break;
            case 1:
                if (row >= 0)
                    doctest::setCell(*m_session, row, LineModel::Jg, price());
                break;
            case 2:
                if (rows > 1)
                    m_session->deleteLine(row);
                break;
            case 3:
                if (row >= 0)
                    doctest::setCell(*m_session, row, LineModel::Spid, product());
                break;
            default:
                addLines({{product(), quantity(), -1}});
                break;
            }
        }
    }
    QString newOrder() {
        const QString number = QStringLiteral("cgyd%1").arg(100000 + m_orders++);
        QVector<LineInput> lines;
        const int n = int(m_rng.bounded(1, 4));
        for (int i = 0; i < n; ++i)
            lines.append({product(), double(m_rng.bounded(1, 30)), price()});
        m_f.order(number, supplier(), warehouse(), lines);
        m_orderStatus[number] = 0;
        return number;
    }
    void saved(const QStringList& orders) {
        for (const QString& o : orders)
            m_orderStatus[o] = 3;
        const Document& d = m_session->document();
        m_docStatus[d.header.rkdid] = 0;
        m_docTotal[d.header.rkdid] = d.header.totalJE;
    }

    DocFixture& m_f;
    QRandomGenerator m_rng;
    quint32 m_seed;
    std::unique_ptr<DocumentSession> m_session;
    int m_orders = 0;
    QMap<QString, int> m_orderStatus;
    QMap<QString, int> m_docStatus;
    QMap<QString, double> m_docTotal;
};

QString Sequence::step() {
    switch (m_rng.bounded(10)) {
    case 0:
    case 1: { // 新增 ... 保存
        doctest::enterDocument(*m_session, supplier(), warehouse(), {});
        addLines(randomLines());
        const frame::Result o = m_session->save();
        if (!o.ok())
            return QStringLiteral("save new refused: ") + o.prompt.detail + o.error;
        saved({});
        return QStringLiteral("save new ") + m_session->document().header.rkdid;
    }
    case 2: { // 修改 ... 保存
        const QString number = openDocument();
        if (number.isEmpty() || !m_session->modify().ok())
            return QStringLiteral("nothing to modify");
        editLines();
        const frame::Result o = m_session->save();
        if (!o.ok()) {
            m_session->cancel();
            return QStringLiteral("modify ") + number + QStringLiteral(" refused, cancelled");
        }
        saved({});
        return QStringLiteral("modify and save ") + number;
    }
    case 3: { // 修改 ... 取消
        const QString number = openDocument();
        if (number.isEmpty() || !m_session->modify().ok())
            return QStringLiteral("nothing to modify");
        editLines();
        m_session->cancel();
        return QStringLiteral("modify and cancel ") + number;
    }
    case 4: { // 修改, then the program is killed
        const QString number = openDocument();
        if (number.isEmpty() || !m_session->modify().ok())
            return QStringLiteral("nothing to modify");
        editLines();
        restart();
        return QStringLiteral("modify and kill ") + number;
    }
    case 5: { // 作废
        const QString number = openDocument();
        if (number.isEmpty())
            return QStringLiteral("nothing to void");
        if (!m_session->voidDocument().ok())
            return QStringLiteral("void failed ") + number;
        m_docStatus[number] = 4;
        return QStringLiteral("void ") + number;
    }
    case 6: { // 结算
        const QString number = openDocument();
        if (number.isEmpty())
            return QStringLiteral("nothing to settle");
        const QString who = m_session->document().header.gysid;
        const double total = m_session->document().header.totalJE;
        // Half of the time the supplier first gets exactly what is missing.
        if (m_rng.bounded(2) && m_f.prepaid(who) < total)
            m_f.pay(who, total - m_f.prepaid(who));
        const bool covered = m_f.prepaid(who) + 1e-6 >= total;
        const frame::Result q = m_session->settleQuestion();
        if (q.ok() != covered)
            return QStringLiteral("WRONG settle question for ") + number;
        if (!q.ok())
            return QStringLiteral("settle refused ") + number;
        if (!m_session->settle().ok())
            return QStringLiteral("WRONG settle failed ") + number;
        m_docStatus[number] = 1;
        return QStringLiteral("settle ") + number;
    }
    case 7: { // 预定 into a new or a modified document, then save, cancel or kill
        const QString order = newOrder();
        const bool modifying =
            m_rng.bounded(3) == 0 && !openDocument().isEmpty() && m_session->modify().ok();
        if (!modifying)
            m_session->newDocument();
        m_session->importOrder(order);
        if (m_rng.bounded(2))
            addLines({{product(), quantity(), -1}});
        switch (m_rng.bounded(3)) {
        case 0:
            m_session->cancel();
            return QStringLiteral("import ") + order + QStringLiteral(" and cancel");
        case 1:
            restart();
            return QStringLiteral("import ") + order + QStringLiteral(" and kill");
        default:
            break;
        }
        const frame::Result o = m_session->save();
        if (!o.ok()) {
            m_session->cancel();
            return QStringLiteral("import ") + order + QStringLiteral(" refused");
        }
        saved({order});
        return QStringLiteral("import ") + order + QStringLiteral(" and save");
    }
    case 8: { // a payment voucher adds to the prepaid amount
        const QString who = supplier();
        m_f.pay(who, double(m_rng.bounded(1, 500001)) / 100);
        return QStringLiteral("pay ") + who;
    }
    default: { // a save that fails half way changes nothing
        const bool modifying =
            m_rng.bounded(2) && !openDocument().isEmpty() && m_session->modify().ok();
        // Tables every save writes; the lines and the header only when they are new.
        QStringList tables{QStringLiteral("KuCun"), QStringLiteral("jxc"),
                           QStringLiteral("GonYinShang")};
        if (!modifying)
            tables << QStringLiteral("rukud") << QStringLiteral("rukudH");
        const QString table = pick(tables);
        if (modifying)
            editLines();
        else {
            doctest::enterDocument(*m_session, supplier(), warehouse(), {});
            addLines(randomLines());
        }
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            store::exec(m_f.db(), QStringLiteral("CREATE TRIGGER fail_%1 BEFORE %1 ON %2 BEGIN "
                                                 "SELECT RAISE(ABORT, 'injected'); END")
                                      .arg(QLatin1String(event), table));
        const frame::Result o = m_session->save();
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            store::exec(m_f.db(), QStringLiteral("DROP TRIGGER fail_%1").arg(QLatin1String(event)));
        const bool failed = o.status == frame::Result::Status::Failed;
        if (o.ok())
            saved({});
        else
            m_session->cancel();
        return QStringLiteral("%1failing save (%2, %3)")
            .arg(o.ok() ? QStringLiteral("WRONG ") : QString(), table,
                 failed ? QStringLiteral("failed") : QStringLiteral("refused"));
    }
    }
}

QStringList Sequence::checkModel() const {
    QStringList differences;
    for (auto it = m_orderStatus.cbegin(); it != m_orderStatus.cend(); ++it)
        if (m_f.status(it.key()) != it.value())
            differences << QStringLiteral("order %1: status %2, expected %3")
                               .arg(it.key())
                               .arg(m_f.status(it.key()))
                               .arg(it.value());
    for (auto it = m_docStatus.cbegin(); it != m_docStatus.cend(); ++it) {
        if (m_f.status(it.key()) != it.value())
            differences << QStringLiteral("document %1: status %2, expected %3")
                               .arg(it.key())
                               .arg(m_f.status(it.key()))
                               .arg(it.value());
        const double total =
            store::scalar(m_f.db(), QStringLiteral("SELECT totalJE FROM rukudH WHERE RKDID=?"),
                          {it.key()})
                .toDouble();
        if (!period::sameAmount(total, m_docTotal.value(it.key())))
            differences << QStringLiteral("document %1: total %2, expected %3")
                               .arg(it.key())
                               .arg(total)
                               .arg(m_docTotal.value(it.key()));
        const double lines =
            store::scalar(m_f.db(), QStringLiteral("SELECT SUM(JE) FROM rukud WHERE RKDID=?"),
                          {it.key()})
                .toDouble();
        if (!period::sameAmount(total, lines))
            differences << QStringLiteral("document %1: total %2, lines %3")
                               .arg(it.key())
                               .arg(total)
                               .arg(lines);
    }
    const int stored =
        store::scalar(m_f.db(), QStringLiteral("SELECT COUNT(*) FROM rukudH")).toInt();
    if (stored != m_docStatus.size())
        differences
            << QStringLiteral("%1 documents stored, %2 saved").arg(stored).arg(m_docStatus.size());
    Q_UNUSED(m_seed);
    return differences;
}

} // namespace

class TestInvariant : public QObject {
    Q_OBJECT
private slots:
    void randomSequences();
};

void TestInvariant::randomSequences() {
    int actions = 0;
    for (quint32 seed = 1; seed <= kSequences; ++seed) {
        DocFixture f;
        QVERIFY2(f.isValid(), qPrintable(f.errorString()));
        Sequence sequence(f, seed);
        QStringList done;
        for (int i = 0; i < kSteps; ++i) {
            const QString what = sequence.step();
            done << what;
            ++actions;
            QVERIFY2(!what.startsWith(QLatin1String("WRONG")),
                     qPrintable(QStringLiteral("seed %1 step %2: %3").arg(seed).arg(i).arg(what)));
            const QStringList differences = period::checkStock(f.db()) +
                                            period::checkBalances(f.db()) +
                                            period::checkLedger(f.db(), 1);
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
    qInfo("%d actions in %d sequences", actions, kSequences);
}

QTEST_GUILESS_MAIN(TestInvariant)
#include "tst_invariant.moc"
