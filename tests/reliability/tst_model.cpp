// The crash harness's own model of an account set (tools/harness/model.h) against the
// program, action by action, on a demo account set made for 15 February (period 1 closed, so
// that earlier-period documents are modified and voided too):
//  - modelFollowsProgram: the workload's actions, journaled as the crash driver journals
//    them, leave the model equal to the file - documents, vouchers, stock, the partners'
//    amounts, every period's ledger and the current period;
//  - lostWriteIsReported: an action whose commit was rolled back, but recorded as done, is a
//    lost acknowledged action;
//  - underWayIsInOrOut: an action a kill left without its answer is found done when it
//    committed and not done when it did not, and the model follows the file either way;
// a restore (of a backup made right before) changes only the restore mark, which the model
// follows too.

#include "store/logincontext.h"
#include "store/paths.h"
#include "tests/support/fixture.h"
#include "tools/demo/demogen.h"
#include "tools/harness/model.h"
#include "tools/harness/workload.h"

#include <QDir>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <sqlite3.h>

using documents::KindId;

namespace {

// Records what the workload tells, as the crash driver journals it.
class Recorder : public harness::ActionObserver {
public:
    void intend(const harness::ActionRecord& record) override { intended = record; }
    void done(const harness::ActionRecord& record) override { acknowledged << record; }
    void notDone(const QString&) override { ++refused; }

    harness::ActionRecord intended;
    QVector<harness::ActionRecord> acknowledged;
    int refused = 0;
};

// Turns every COMMIT of the connection into a rollback while `*refuse` is set.
int refuseCommit(void* refuse) {
    return *static_cast<bool*>(refuse) ? 1 : 0;
}

void hookCommits(const QSqlDatabase& db, bool* refuse) {
    const QVariant handle = db.driver()->handle();
    if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_commit_hook(h, refuseCommit, refuse);
}

using Action = std::function<QString(harness::Workload&)>;

// The workload's actions that write, by name, with the kind they are run for.
struct ActionRow {
    const char* name;
    QString (harness::Workload::*run)(KindId);
};
const ActionRow kDocumentActions[] = {
    {"save new", &harness::Workload::saveNew},
    {"modify and save", &harness::Workload::modifyAndSave},
    {"void", &harness::Workload::voidOne},
};
const ActionRow kSettlingActions[] = {
    {"settle", &harness::Workload::settleOne},
    {"pay", &harness::Workload::pay},
    {"void a voucher", &harness::Workload::voidVoucher},
    {"settlement window", &harness::Workload::settleInWindow},
};

// The stocktake's actions: a new one (posted at once half of the time), 过帐 and 作废.
struct StocktakeRow {
    const char* name;
    QString (harness::Workload::*run)();
};
const StocktakeRow kStocktakeActions[] = {
    {"take stock", &harness::Workload::takeStock},
    {"post a stocktake", &harness::Workload::postStocktake},
    {"void a stocktake", &harness::Workload::voidStocktake},
};

// One account set for a test: a copy of the demo, open and logged in, with a workload.
struct Bench {
    QTemporaryDir dir;
    QString path;
    store::LoginContext ctx;
    std::unique_ptr<harness::Workload> work;
    Recorder recorder;
    bool refuse = false;
    harness::Model model;

    bool open(const QString& source, quint32 seed) {
        path = dir.filePath(QStringLiteral("模型.Kvz"));
        QString error;
        if (!QFile::copy(source, path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) ||
            !ctx.open(path, &error))
            return false;
        harness::fillLoginState(ctx);
        hookCommits(ctx.db(), &refuse);
        QDir(dir.path()).mkpath(QStringLiteral("backups"));
        work =
            std::make_unique<harness::Workload>(ctx, seed, dir.filePath(QStringLiteral("backups")));
        work->setObserver(&recorder);
        model.reset(ctx.db());
        return true;
    }
    // Settling needs prepaid money: payments (receipts) for the parties of `kind`'s table,
    // applied to the model as acknowledged.
    void prepay(KindId kind) {
        for (int i = 0; i < 40; ++i)
            work->pay(kind);
        applyAcknowledged();
    }
    // What the action of `row` needs first: prepaid money to settle; returns to modify, void
    // and settle; stocktakes to post (saved only, so that no posting moves the stock they
    // counted) and to void (half of them posted).
    void prepare(int row, KindId kind) {
        if (row >= 100 && row < 200)
            prepay(kind);
        if (row != 0 && row < 200 && documents::kind(kind).hasOriginal)
            for (int i = 0; i < 8; ++i)
                work->saveNew(kind);
        if (row > 300) {
            work->setPostAtOnce(row != 301);
            for (int i = 0; i < 6; ++i)
                work->takeStock();
        }
        applyAcknowledged();
        recorder.refused = 0; // what the preparation had refused is not the action's
    }
    // Applies what was acknowledged since the last call.
    harness::Model::Report applyAcknowledged() {
        harness::Model::Report applied;
        for (const harness::ActionRecord& r : recorder.acknowledged)
            model.apply(r, &applied);
        recorder.acknowledged.clear();
        return applied;
    }
};

QString problems(const harness::Model::Report& r) {
    return (r.lost + r.violations).join(QLatin1Char('\n'));
}

} // namespace

class TestModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void modelFollowsProgram_data();
    void modelFollowsProgram();
    void lostWriteIsReported_data();
    void lostWriteIsReported();
    void underWayIsInOrOut_data();
    void underWayIsInOrOut();

private:
    void actionRows(bool withPeriodActions);
    QTemporaryDir m_dir;
    QString m_demo;
};

void TestModel::initTestCase() {
    m_demo = m_dir.filePath(QStringLiteral("demo.Kvz"));
    demogen::Options options;
    options.date = QDate(2026, 2, 15);
    demogen::generate(store::templatePath(), m_demo, options);
}

// Rows: the document actions on every kind the workload covers, the settling actions on the
// settling kinds, and (`withPeriodActions`) the closing and the ledger rebuild.
void TestModel::actionRows(bool withPeriodActions) {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    for (int i = 0; i < int(std::size(kDocumentActions)); ++i)
        for (const KindId id : harness::kindsCovered())
            QTest::addRow("%s %s", kDocumentActions[i].name,
                          qPrintable(documents::kind(id).caption))
                << i << int(id);
    for (int i = 0; i < int(std::size(kSettlingActions)); ++i)
        for (const KindId id : {KindId::PurchaseInbound, KindId::SalesOutbound,
                                KindId::PurchaseReturn, KindId::SalesReturn})
            QTest::addRow("%s %s", kSettlingActions[i].name,
                          qPrintable(documents::kind(id).caption))
                << 100 + i << int(id);
    for (int i = 0; i < int(std::size(kStocktakeActions)); ++i)
        QTest::newRow(kStocktakeActions[i].name) << 300 + i << int(KindId::Stocktake);
    if (withPeriodActions) {
        QTest::newRow("month-end closing") << 200 << 0;
        QTest::newRow("ledger rebuild") << 201 << 0;
        QTest::newRow("backup and restore") << 202 << 0;
    }
}

namespace {

Action actionOf(int row, KindId kind) {
    if (row == 200)
        return [](harness::Workload& w) { return w.closeMonth(); };
    if (row == 201)
        return [](harness::Workload& w) { return w.rebuildLedger(); };
    if (row == 202)
        return [](harness::Workload& w) { return w.backupAndRestore(); };
    if (row >= 300) {
        QString (harness::Workload::*run)() = kStocktakeActions[row - 300].run;
        return [run](harness::Workload& w) { return (w.*run)(); };
    }
    QString (harness::Workload::*run)(KindId) =
        row < 100 ? kDocumentActions[row].run : kSettlingActions[row - 100].run;
    return [run, kind](harness::Workload& w) { return (w.*run)(kind); };
}

} // namespace

void TestModel::modelFollowsProgram_data() {
    actionRows(true);
}

void TestModel::modelFollowsProgram() {
    QFETCH(int, row);
    QFETCH(int, kind);
    Bench b;
    QVERIFY(b.open(m_demo, quint32(row * 31 + kind)));
    const Action action = actionOf(row, KindId(kind));
    b.prepare(row, KindId(kind));
    int done = 0;
    for (int i = 0; i < 30 && done < 3; ++i) {
        action(*b.work);
        done += b.recorder.acknowledged.size();
        const harness::Model::Report applied = b.applyAcknowledged();
        QVERIFY2(applied.clean(), qPrintable(problems(applied)));
        const harness::Model::Report found = b.model.compare(b.ctx.db(), {});
        QVERIFY2(found.clean(), qPrintable(problems(found)));
    }
    QVERIFY2(done > 0, "the action never got done");
}

void TestModel::lostWriteIsReported_data() {
    actionRows(false);
}

void TestModel::lostWriteIsReported() {
    QFETCH(int, row);
    QFETCH(int, kind);
    Bench b;
    QVERIFY(b.open(m_demo, quint32(row * 17 + kind)));
    const Action action = actionOf(row, KindId(kind));
    b.prepare(row, KindId(kind));
    b.refuse = true;
    // The intent of an action that got as far as its commit, taken for its acknowledgement.
    for (int i = 0; i < 30; ++i) {
        const int refused = b.recorder.refused;
        action(*b.work);
        if (b.recorder.refused == refused)
            continue;
        const harness::ActionRecord& lost = b.recorder.intended;
        harness::Model model = b.model;
        harness::Model::Report report;
        model.apply(lost, &report);
        const harness::Model::Report found = model.compare(b.ctx.db(), {});
        report.lost << found.lost;
        report.violations << found.violations;
        // A modification that changed nothing loses nothing: try again.
        if (lost.type == harness::ActionType::SaveDocument && !lost.created && report.clean())
            continue;
        // A voucher is numbered inside its transaction: a lost new one has no number to
        // look for, and its money is missing from the prepaid amount.
        if (lost.type == harness::ActionType::SaveVoucher) {
            QVERIFY2(!report.violations.isEmpty(), qPrintable(problems(report)));
            return;
        }
        QVERIFY2(!report.lost.isEmpty(), qPrintable(problems(report)));
        const QString listed = report.lost.join(QLatin1Char('\n'));
        for (const QString& number :
             lost.type == harness::ActionType::Settlement ? lost.numbers : QStringList{lost.number})
            QVERIFY2(listed.contains(number), qPrintable(problems(report)));
        return;
    }
    QFAIL("the action never lost anything at its commit");
}

void TestModel::underWayIsInOrOut_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("committed");
    for (const bool committed : {true, false}) {
        const char* outcome = committed ? "committed" : "rolled back";
        for (int i = 0; i < int(std::size(kDocumentActions)); ++i)
            for (const KindId id : {KindId::SalesOutbound, KindId::Transfer, KindId::SalesReturn})
                QTest::addRow("%s %s, %s", kDocumentActions[i].name,
                              qPrintable(documents::kind(id).caption), outcome)
                    << i << int(id) << committed;
        for (int i = 0; i < int(std::size(kSettlingActions)); ++i)
            QTest::addRow("%s, %s", kSettlingActions[i].name, outcome)
                << 100 + i << int(KindId::PurchaseInbound) << committed;
        // Taking stock may post at once: two writes, one after the other.
        for (int i = 1; i < int(std::size(kStocktakeActions)); ++i)
            QTest::addRow("%s, %s", kStocktakeActions[i].name, outcome)
                << 300 + i << int(KindId::Stocktake) << committed;
        QTest::addRow("month-end closing, %s", outcome) << 200 << 0 << committed;
    }
    // A restore writes through a connection of its own: only its done case.
    QTest::newRow("backup and restore, committed") << 202 << 0 << true;
}

void TestModel::underWayIsInOrOut() {
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(bool, committed);
    Bench b;
    QVERIFY(b.open(m_demo, quint32(row * 7 + kind)));
    const Action action = actionOf(row, KindId(kind));
    b.prepare(row, KindId(kind));
    b.refuse = !committed;
    // The first action that got as far as writing: its answer is what a kill takes away.
    for (int i = 0; i < 30 && b.recorder.acknowledged.isEmpty() && b.recorder.refused == 0; ++i)
        action(*b.work);
    QVERIFY2(!b.recorder.acknowledged.isEmpty() || b.recorder.refused > 0,
             "the action never got to write");
    QCOMPARE(b.recorder.acknowledged.isEmpty(), !committed);
    const harness::Model::Report found = b.model.compare(b.ctx.db(), {b.recorder.intended});
    QVERIFY2(found.clean(), qPrintable(problems(found)));
    QCOMPARE(found.underWayIn.size(), committed ? 1 : 0);
    QCOMPARE(found.underWayOut.size(), committed ? 0 : 1);
    b.recorder.acknowledged.clear(); // its answer is what the kill took away
    // The model took the action as the file has it: it follows the program from there on.
    action(*b.work);
    b.refuse = false;
    action(*b.work);
    const harness::Model::Report applied = b.applyAcknowledged();
    QVERIFY2(applied.clean(), qPrintable(problems(applied)));
    const harness::Model::Report after = b.model.compare(b.ctx.db(), {});
    QVERIFY2(after.clean(), qPrintable(problems(after)));
}

QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
