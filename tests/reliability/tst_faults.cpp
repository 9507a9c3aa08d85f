// A full disk and I/O errors in the middle of the actions that write: saving, modifying,
// voiding and settling a document (purchase returns and sales returns among them, with their
// originals), posting and voiding a stocktake, backing up and restoring the account set, month-end
// closing and the three rebuilds.
//
// SQLite's writes are failed through the fault VFS (tools/harness/faultvfs.h), which this
// process installs as SQLite's default before it opens anything: Qt's QSQLITE plugin links
// the same shared libsqlite3, so the program's own connections go through it. The backup file
// and a restored account set are written by Qt's file classes, whose write(2) calls the same
// library's write shim fails.
//
// Each document action is run again and again with the fault moved one call further each
// time, until the action gets through: every run that failed must answer the kind's
// message, leave the account set as it was and keep the edited document in the session. The
// closing and the rebuilds are moved through the same way: every failed run answers their
// message and leaves the account set as it was (the closing also leaves no backup behind).

#include "documents/session.h"
#include "funds/vouchersession.h"
#include "period/closing.h"
#include "period/rebuild.h"
#include "store/accountset.h"
#include "store/backup.h"
#include "store/schema.h"
#include "store/sql.h"
#include "tests/documents/docfixture.h"
#include "tools/harness/accountcheck.h"
#include "tools/harness/faultvfs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <memory>
#include <sqlite3.h>

using namespace documents;
using doctest::DocFixture;

namespace {

// A digest of every row of every table, in rowid order: equal digests mean the same content.
QByteArray contentDigest(const QSqlDatabase& db) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QSqlQuery tables = store::exec(
        db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    for (const QString& name : names) {
        hash.addData(name.toUtf8());
        QSqlQuery rows = store::exec(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(store::quoteIdent(name)));
        const int columns = rows.record().count();
        while (rows.next())
            for (int c = 0; c < columns; ++c) {
                hash.addData(rows.value(c).toString().toUtf8());
                hash.addData(QByteArrayView("\x1f", 1));
            }
    }
    return hash.result();
}

QByteArray fileDigest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

bool hasChinese(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff)
            return true;
    return false;
}

enum class Action { SaveNew, ModifyAndSave, Void, Settle, SaveVoucher, VoidVoucher, Post };

// CloseAgain: period 1 is closed already and the login, not renewed since, closes it again
// while another workstation has booked into period 2: the opening of period 2 is rewritten.
enum class PeriodAction { Close, CloseAgain, RebuildStock, RebuildBalances, RebuildLedger };

// The backups of a folder.
QStringList backupsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.dbk")}, QDir::Files);
}

// Lines of the documents the actions work on.
const QVector<doctest::LineInput> kLines{{QStringLiteral("P01"), 5, 12},
                                         {QStringLiteral("P02"), 2, -1},
                                         {QStringLiteral("P04"), 1, 99.5}};

// The original a return of `k` is entered from: a purchase inbound from S1 into W1, or a
// sales outbound to K1 out of it (its goods bought first). Its lines hold more than any
// quantity the cases return. Empty when a save was refused.
QString originalFor(DocFixture& f, const KindDescriptor& k) {
    const QVector<doctest::LineInput> lines{{QStringLiteral("P01"), 20, 12},
                                            {QStringLiteral("P02"), 8, 5},
                                            {QStringLiteral("P04"), 4, 99.5}};
    DocumentSession purchase(kind(KindId::PurchaseInbound), f.ctx());
    purchase.open();
    if (!doctest::saveNew(purchase, QStringLiteral("S1"), QStringLiteral("W1"), lines).ok())
        return {};
    if (k.originalKind == KindId::PurchaseInbound)
        return purchase.document().header.rkdid;
    DocumentSession sale(kind(KindId::SalesOutbound), f.ctx());
    sale.open();
    if (!doctest::saveNew(sale, QStringLiteral("K1"), QStringLiteral("W1"), lines).ok())
        return {};
    return sale.document().header.rkdid;
}

// 新增 of a return and 选原单 of `original`.
frame::Result enterReturn(DocumentSession& s, const QString& original) {
    const frame::Result created = s.newDocument();
    return created.ok() ? s.importOriginal(original) : created;
}

// A saved stocktake of W1 after the purchase of kLines: one surplus and one shortage.
QString savedStocktake(DocFixture& f) {
    DocumentSession purchase(kind(KindId::PurchaseInbound), f.ctx());
    purchase.open();
    if (!doctest::saveNew(purchase, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok())
        return {};
    Document doc;
    doc.header.lx = kind(KindId::Stocktake).lx;
    doc.header.rq = f.ctx().state.loginDate;
    doc.header.kjqj = f.ctx().state.period;
    doc.header.ckid = QStringLiteral("W1");
    doc.header.ywyid = QStringLiteral("Y1");
    doc.lines = generateStocktakeLines(f.db(), QStringLiteral("W1"), {}, f.ctx().state.period);
    for (DocumentLine& line : doc.lines) {
        if (line.spid == QLatin1String("P01"))
            setCounted(line, 7);
        if (line.spid == QLatin1String("P02"))
            setCounted(line, 1);
    }
    const frame::Valued<SavedAs> saved = saveDocument(f.ctx(), kind(KindId::Stocktake), doc);
    return saved.ok() ? saved.value.number : QString();
}

} // namespace

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void documentActions_data();
    void documentActions();
    void periodActions_data();
    void periodActions();
    void closingBackupFails_data();
    void closingBackupFails();
    void backup_data();
    void backup();
    void restore_data();
    void restore();
    void copyFile_data();
    void copyFile();
    void refusedFileUnchanged_data();
    void refusedFileUnchanged();
};

void TestFaults::initTestCase() {
    harness::installFaultVfs();
    QCOMPARE(QByteArray(sqlite3_vfs_find(nullptr)->zName), QByteArray("velmora-fault"));
}

void TestFaults::documentActions_data() {
    QTest::addColumn<int>("kindId");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sticky");
    const int write = int(harness::FileOp::Write), sync = int(harness::FileOp::Sync);
    const int purchase = int(KindId::PurchaseInbound);
    const int save = int(Action::SaveNew), modify = int(Action::ModifyAndSave),
              voiding = int(Action::Void), settle = int(Action::Settle),
              voucher = int(Action::SaveVoucher), voidVoucher = int(Action::VoidVoucher);
    QTest::newRow("save new, disk full") << purchase << save << write << SQLITE_FULL << true;
    QTest::newRow("save new, one write fails")
        << purchase << save << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("save new, I/O error on every write")
        << purchase << save << write << SQLITE_IOERR_WRITE << true;
    QTest::newRow("save new, sync fails")
        << purchase << save << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("modify and save, disk full")
        << purchase << modify << write << SQLITE_FULL << true;
    QTest::newRow("modify and save, I/O error")
        << purchase << modify << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("modify and save, sync fails")
        << purchase << modify << sync << SQLITE_IOERR_FSYNC << true;
    QTest::newRow("void, disk full") << purchase << voiding << write << SQLITE_FULL << true;
    QTest::newRow("void, sync fails") << purchase << voiding << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("settle, disk full") << purchase << settle << write << SQLITE_FULL << true;
    QTest::newRow("settle, I/O error")
        << purchase << settle << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("payment voucher, disk full")
        << purchase << voucher << write << SQLITE_FULL << true;
    QTest::newRow("payment voucher, sync fails")
        << purchase << voucher << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("void a payment voucher, I/O error")
        << purchase << voidVoucher << write << SQLITE_IOERR_WRITE << true;
    for (const KindId id : {KindId::PurchaseReturn, KindId::SalesReturn}) {
        const char* name = id == KindId::PurchaseReturn ? "purchase return" : "sales return";
        QTest::addRow("%s from its original, disk full", name)
            << int(id) << save << write << SQLITE_FULL << true;
        QTest::addRow("%s from its original, one write fails", name)
            << int(id) << save << write << SQLITE_IOERR_WRITE << false;
        QTest::addRow("%s modified, sync fails", name)
            << int(id) << modify << sync << SQLITE_IOERR_FSYNC << false;
        QTest::addRow("%s modified, I/O error on every write", name)
            << int(id) << modify << write << SQLITE_IOERR_WRITE << true;
        QTest::addRow("%s voided, disk full", name)
            << int(id) << voiding << write << SQLITE_FULL << true;
        QTest::addRow("%s voided, one write fails", name)
            << int(id) << voiding << write << SQLITE_IOERR_WRITE << false;
    }
    const int stocktake = int(KindId::Stocktake), post = int(Action::Post);
    QTest::newRow("stocktake posted, disk full")
        << stocktake << post << write << SQLITE_FULL << true;
    QTest::newRow("stocktake posted, one write fails")
        << stocktake << post << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("stocktake posted, sync fails")
        << stocktake << post << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("posted stocktake voided, disk full")
        << stocktake << voiding << write << SQLITE_FULL << true;
    QTest::newRow("posted stocktake voided, I/O error")
        << stocktake << voiding << write << SQLITE_IOERR_WRITE << false;
}

void TestFaults::documentActions() {
    QFETCH(int, kindId);
    QFETCH(int, action);
    QFETCH(int, op);
    QFETCH(int, code);
    QFETCH(bool, sticky);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    const KindDescriptor& k = kind(KindId(kindId));
    const funds::VoucherKind& vk = funds::voucherKind(funds::VoucherKindId::Payment);
    const bool onVoucher =
        Action(action) == Action::SaveVoucher || Action(action) == Action::VoidVoucher;
    const QString voucherNumber = QStringLiteral("fkd100000"); // DocFixture::pay's first
    QString number, original;
    if (k.hasOriginal) {
        original = originalFor(f, k);
        QVERIFY(!original.isEmpty());
    }
    if (k.stocktake) {
        number = savedStocktake(f);
        QVERIFY(!number.isEmpty());
        if (Action(action) == Action::Void)
            QVERIFY(postStocktake(f.ctx(), number).result.ok());
    } else if (Action(action) != Action::SaveNew) {
        DocumentSession first(k, f.ctx());
        first.open();
        if (k.hasOriginal) {
            QVERIFY(enterReturn(first, original).ok());
            QVERIFY(first.save().ok());
        } else {
            QVERIFY(
                doctest::saveNew(first, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok());
        }
        number = first.document().header.rkdid;
        f.pay(QStringLiteral("S1"), 10000);
    }
    const QByteArray folder = QFile::encodeName(f.set().folder());

    int failedRuns = 0;
    bool done = false;
    for (int after = 0; after < 400 && !done; ++after) {
        const QByteArray before = contentDigest(f.db());
        DocumentSession s(k, f.ctx());
        s.open();
        funds::VoucherSession v(vk, f.ctx());
        v.open();
        int row = -1;
        switch (Action(action)) {
        case Action::SaveNew:
            if (k.hasOriginal)
                QVERIFY(enterReturn(s, original).ok());
            else
                QVERIFY(
                    doctest::enterDocument(s, QStringLiteral("S2"), QStringLiteral("W2"), kLines)
                        .ok());
            break;
        case Action::ModifyAndSave:
            s.locate(number);
            QVERIFY(s.modify().ok());
            QVERIFY(s.enterLines().ok());
            QVERIFY(doctest::setCell(s, 0, LineModel::Sl, 7 + after % 3));
            break;
        case Action::Void:
        case Action::Settle:
        case Action::Post:
            s.locate(number);
            QCOMPARE(s.document().header.rkdid, number);
            break;
        case Action::SaveVoucher:
            QVERIFY(v.newVoucher().ok());
            QVERIFY(v.setParty(QStringLiteral("S1")));
            QVERIFY(v.setPerson(QStringLiteral("Y1")));
            QVERIFY(v.enterLines().ok());
            QVERIFY(v.addLine(&row).ok());
            QVERIFY(v.lines()->setData(v.lines()->index(row, funds::VoucherLineModel::Amount),
                                       100 + after));
            break;
        case Action::VoidVoucher:
            v.locate(voucherNumber);
            QCOMPARE(v.voucher().header.fkdid, voucherNumber);
            break;
        }
        const Document edited = s.document();
        auto editState = [&] { return onVoucher ? int(v.state()) : int(s.state()); };
        auto editLines = [&] {
            return onVoucher ? v.voucher().lines.size() : s.document().lines.size();
        };
        const int stateBefore = editState();
        const int linesBefore = editLines();

        harness::armVfsFault({harness::FileOp(op), after, code, folder, sticky});
        frame::Result r;
        // The session reads the document again after a void or a settlement; with the disk
        // still failing that read throws, and the window shows the database's message
        // (DocumentWindow::guarded) as it does for any DbError.
        QString thrown;
        try {
            switch (Action(action)) {
            case Action::SaveNew:
            case Action::ModifyAndSave:
                r = s.save();
                break;
            case Action::Void:
                r = s.voidDocument();
                break;
            case Action::Settle:
                r = s.settle();
                break;
            case Action::Post:
                r = s.post().result;
                break;
            case Action::SaveVoucher:
                r = v.save();
                break;
            case Action::VoidVoucher:
                r = v.voidVoucher();
                break;
            }
        } catch (const store::DbError& e) {
            thrown = e.driverText();
        }
        const int injected = harness::vfsFaultsInjected();
        harness::disarmVfsFault();

        if (r.ok() && thrown.isEmpty()) {
            done = true;
            QCOMPARE(injected, 0);
            break;
        }
        ++failedRuns;
        const QString where = QStringLiteral("fault after %1 calls").arg(after);
        QVERIFY2(injected > 0, qPrintable(where + QStringLiteral(": refused without a fault: ") +
                                          r.prompt.detail + r.error + thrown));
        if (thrown.isEmpty()) {
            QVERIFY2(r.status == frame::Result::Status::Failed, qPrintable(where));
            const bool voiding =
                Action(action) == Action::Void || Action(action) == Action::VoidVoucher;
            const KindDescriptor& rows = onVoucher ? vk.rows() : k;
            // 过帐 and the kinds without a message of their own answer the database's text.
            const QString message = Action(action) == Action::Post ? QString()
                                    : voiding                      ? rows.voidError
                                                                   : rows.saveError;
            if (message.isEmpty())
                QVERIFY2(!r.error.isEmpty(), qPrintable(where));
            else
                QCOMPARE(r.error, message);
            QVERIFY2(!r.technical.isEmpty(), qPrintable(where));
        }
        // Whatever the failure left behind (a hot journal included) is rolled back before
        // anyone reads: the content is what it was before the action.
        QCOMPARE(contentDigest(f.db()), before);
        const harness::AccountSetReport report = harness::checkAccountSet(f.set().path());
        QVERIFY2(report.clean(), qPrintable(where + QLatin1Char('\n') + report.openError +
                                            report.violations.join('\n')));
        // The edit is still there, unsaved.
        QCOMPARE(editState(), stateBefore);
        QCOMPARE(editLines(), linesBefore);
        if (Action(action) == Action::SaveNew || Action(action) == Action::ModifyAndSave) {
            for (int i = 0; i < edited.lines.size(); ++i)
                QCOMPARE(s.document().lines[i].sl, edited.lines[i].sl);
            s.cancel();
        }
        if (Action(action) == Action::SaveVoucher) {
            QCOMPARE(v.voucher().lines.at(row).je, double(100 + after));
            v.cancel();
        }
    }
    QVERIFY2(done, "the action never got through");
    QVERIFY2(failedRuns > 0, "no fault was ever injected");
    const QStringList violations = harness::checkConnection(f.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
}

void TestFaults::periodActions_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("sticky");
    const int write = int(harness::FileOp::Write), sync = int(harness::FileOp::Sync);
    const int close = int(PeriodAction::Close), again = int(PeriodAction::CloseAgain),
              stock = int(PeriodAction::RebuildStock),
              balances = int(PeriodAction::RebuildBalances),
              ledger = int(PeriodAction::RebuildLedger);
    QTest::newRow("month-end closing, disk full") << close << write << SQLITE_FULL << true;
    QTest::newRow("month-end closing, one write fails")
        << close << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("month-end closing, I/O error on every write")
        << close << write << SQLITE_IOERR_WRITE << true;
    QTest::newRow("month-end closing, sync fails") << close << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("closing again before the re-login, disk full")
        << again << write << SQLITE_FULL << true;
    QTest::newRow("closing again before the re-login, one write fails")
        << again << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("stock rebuild, disk full") << stock << write << SQLITE_FULL << true;
    QTest::newRow("stock rebuild, sync fails") << stock << sync << SQLITE_IOERR_FSYNC << false;
    QTest::newRow("balance rebuild, I/O error") << balances << write << SQLITE_IOERR_WRITE << false;
    QTest::newRow("ledger rebuild, disk full") << ledger << write << SQLITE_FULL << true;
    QTest::newRow("ledger rebuild, I/O error on every write")
        << ledger << write << SQLITE_IOERR_WRITE << true;
}

// Month-end closing of period 1 and the rebuilds, with the fault moved one call further each
// run. Before a rebuild the store it rewrites is put out of line with the documents, so a
// failed run must leave that very difference and the successful one must remove it.
void TestFaults::periodActions() {
    QFETCH(int, action);
    QFETCH(int, op);
    QFETCH(int, code);
    QFETCH(bool, sticky);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    {
        DocumentSession purchase(kind(KindId::PurchaseInbound), f.ctx());
        purchase.open();
        QVERIFY(
            doctest::saveNew(purchase, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok());
        DocumentSession sale(kind(KindId::SalesOutbound), f.ctx());
        sale.open();
        QVERIFY(doctest::saveNew(sale, QStringLiteral("K1"), QStringLiteral("W1"),
                                 {{QStringLiteral("P01"), 2, 30}})
                    .ok());
        f.pay(QStringLiteral("S1"), 500);
    }
    QVERIFY(harness::checkConnection(f.db()).isEmpty());
    const bool closing = PeriodAction(action) == PeriodAction::Close ||
                         PeriodAction(action) == PeriodAction::CloseAgain;
    std::unique_ptr<store::LoginContext> other;
    switch (PeriodAction(action)) {
    case PeriodAction::Close:
        break;
    case PeriodAction::CloseAgain: {
        QVERIFY(period::closePeriod(f.ctx(), QString()).ok());
        other = f.workstation();
        f.login(*other, QDate(2026, 2, 10));
        other->state.period = 2;
        other->state.periodStart = QDate(2026, 2, 1);
        other->state.periodEnd = QDate(2026, 2, 28);
        DocumentSession purchase(kind(KindId::PurchaseInbound), *other);
        purchase.open();
        QVERIFY(
            doctest::saveNew(purchase, QStringLiteral("S2"), QStringLiteral("W2"), kLines).ok());
        break;
    }
    case PeriodAction::RebuildStock:
        store::exec(f.db(), QStringLiteral("UPDATE KuCun SET kcs = kcs + 1 WHERE spid = 'P01'"));
        break;
    case PeriodAction::RebuildBalances:
        store::exec(f.db(), QStringLiteral("UPDATE GonYinShang SET VJSJE = VJSJE + 5, "
                                           "ZSKJE = ZSKJE - 5 WHERE GYSID = 'S1'"));
        break;
    case PeriodAction::RebuildLedger:
        store::exec(f.db(), QStringLiteral("UPDATE jxc SET rksl = rksl + 1 WHERE kjqj = 1"));
        break;
    }
    const QStringList differences = harness::checkConnection(f.db());
    QCOMPARE(differences.isEmpty(), closing);
    // The current period a failed run leaves.
    const int periodBefore = period::currentPeriod(f.db());
    const QString folder = f.set().folder();
    const QString backupPath = period::closingBackupPath(f.set().path(), QDate(2026, 1, 31), 1);
    const QString message = closing ? QStringLiteral("结转失败，本期未结转。")
                                    : QStringLiteral("整理失败，帐套未被改动。");

    int failedRuns = 0;
    bool done = false;
    for (int after = 0; after < 400 && !done; ++after) {
        const QByteArray before = contentDigest(f.db());
        harness::armVfsFault({harness::FileOp(op), after, code, QFile::encodeName(folder), sticky});
        frame::Result r;
        switch (PeriodAction(action)) {
        case PeriodAction::Close:
        case PeriodAction::CloseAgain:
            r = period::closePeriod(f.ctx(), backupPath).result;
            break;
        case PeriodAction::RebuildStock:
            r = period::rebuildStock(f.db());
            break;
        case PeriodAction::RebuildBalances:
            r = period::rebuildBalances(f.db());
            break;
        case PeriodAction::RebuildLedger:
            r = period::rebuildLedger(f.db(), 1);
            break;
        }
        const int injected = harness::vfsFaultsInjected();
        harness::disarmVfsFault();

        if (r.ok()) {
            done = true;
            QCOMPARE(injected, 0);
            break;
        }
        ++failedRuns;
        const QString where = QStringLiteral("fault after %1 calls").arg(after);
        QVERIFY2(injected > 0, qPrintable(where + QStringLiteral(": refused without a fault: ") +
                                          r.prompt.detail + r.error));
        QVERIFY2(r.status == frame::Result::Status::Failed, qPrintable(where));
        QCOMPARE(r.error, message);
        QVERIFY2(!r.technical.isEmpty(), qPrintable(where));
        QCOMPARE(contentDigest(f.db()), before);
        QCOMPARE(period::currentPeriod(f.db()), periodBefore);
        QCOMPARE(backupsIn(folder), QStringList());
        const harness::AccountSetReport report = harness::checkAccountSet(f.set().path());
        QVERIFY2(report.openError.isEmpty(),
                 qPrintable(where + QLatin1Char('\n') + report.openError));
        QCOMPARE(report.violations, differences);
    }
    QVERIFY2(done, "the action never got through");
    QVERIFY2(failedRuns > 0, "no fault was ever injected");
    const QStringList violations = harness::checkConnection(f.db());
    QVERIFY2(violations.isEmpty(), qPrintable(violations.join('\n')));
    if (closing) {
        QCOMPARE(period::currentPeriod(f.db()), 2);
        QCOMPARE(backupsIn(folder), QStringList{QFileInfo(backupPath).fileName()});
        QString error;
        QVERIFY2(store::verifyBackup(backupPath, &error), qPrintable(error));
    }
}

void TestFaults::closingBackupFails_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("budget"); // bytes of the backup that are still written
    QTest::newRow("disk full at once") << ENOSPC << qint64(0);
    QTest::newRow("disk full half way") << ENOSPC << qint64(3000);
    QTest::newRow("I/O error half way") << EIO << qint64(9000);
}

// The backup the closing writes first fails: nothing is closed and no backup is left.
void TestFaults::closingBackupFails() {
    QFETCH(int, error);
    QFETCH(qint64, budget);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok());
    const QString folder = f.set().folder();
    const QByteArray before = contentDigest(f.db());
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    harness::armWriteFault({QFile::encodeName(folder), budget, error});
    const frame::Valued<period::ClosingDone> done = period::closePeriod(
        f.ctx(), period::closingBackupPath(f.set().path(), QDate(2026, 1, 31), 1));
    const int injected = harness::writeFaultsInjected();
    harness::disarmWriteFault();
    QVERIFY(injected > 0);
    QCOMPARE(done.result.status, frame::Result::Status::Failed);
    QCOMPARE(done.result.error, QStringLiteral("结转前的备份失败，本期未结转。"));
    QVERIFY(hasChinese(done.result.technical));
    QCOMPARE(contentDigest(f.db()), before);
    QCOMPARE(period::currentPeriod(f.db()), 1);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
    // With the disk back the closing goes through.
    QVERIFY(period::closePeriod(f.ctx(),
                                period::closingBackupPath(f.set().path(), QDate(2026, 1, 31), 1))
                .ok());
    QCOMPARE(period::currentPeriod(f.db()), 2);
}

void TestFaults::backup_data() {
    QTest::addColumn<bool>("snapshot"); // true: writing the snapshot fails, else the backup file
    QTest::addColumn<int>("code");      // errno of the failure
    QTest::addColumn<qint64>("budget"); // bytes written before the failure
    QTest::addColumn<bool>("existing"); // a backup of the same name exists already
    QTest::newRow("snapshot, disk full") << true << ENOSPC << qint64(0) << false;
    QTest::newRow("snapshot, I/O error half way") << true << EIO << qint64(300000) << true;
    QTest::newRow("backup file, disk full at once") << false << ENOSPC << qint64(0) << false;
    QTest::newRow("backup file, disk full half way") << false << ENOSPC << qint64(5000) << false;
    QTest::newRow("backup file, I/O error half way") << false << EIO << qint64(9000) << true;
    QTest::newRow("backup file, disk full replacing one") << false << ENOSPC << qint64(100) << true;
}

void TestFaults::backup() {
    QFETCH(bool, snapshot);
    QFETCH(int, code);
    QFETCH(qint64, budget);
    QFETCH(bool, existing);
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
    s.open();
    QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok());
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("2026年01月15日.dbk"));
    QString error;
    if (existing)
        QVERIFY2(store::backupAccountSet(f.set().path(), target, &error), qPrintable(error));
    const QByteArray oldBackup = fileDigest(target);
    const QByteArray before = contentDigest(f.db());
    const QByteArray accountSet = fileDigest(f.set().path());

    // The snapshot is an unnamed temporary file in the temporary folder; that folder is
    // pointed at one of the test's own while the backup runs, so the fault hits only it.
    QTemporaryDir snapshots;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    if (snapshot)
        qputenv("TMPDIR", QFile::encodeName(snapshots.path()));
    harness::armWriteFault(
        {QFile::encodeName(snapshot ? snapshots.path() : out.path()), budget, code});
    const bool ok = store::backupAccountSet(f.set().path(), target, &error);
    const int injected = harness::writeFaultsInjected();
    harness::disarmWriteFault();
    if (snapshot) {
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QCOMPARE(QDir(snapshots.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
    }

    QVERIFY(injected > 0);
    QVERIFY(!ok);
    QVERIFY2(hasChinese(error), qPrintable(error));
    // Nothing half written under the chosen name: the old backup as it was, or none; and no
    // temporary file left beside it.
    QCOMPARE(fileDigest(target), oldBackup);
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), existing ? 1 : 0);
    QCOMPARE(fileDigest(f.set().path()), accountSet);
    QCOMPARE(contentDigest(f.db()), before);
    // With the disk back, the same backup succeeds and restores to the same content.
    QVERIFY2(store::backupAccountSet(f.set().path(), target, &error), qPrintable(error));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray content;
    QVERIFY(store::decodeBackup(file.readAll(), &content, &error));
    QVERIFY(content.startsWith("SQLite format 3"));
}

void TestFaults::restore_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("budget");
    QTest::newRow("disk full at once") << ENOSPC << qint64(0);
    QTest::newRow("disk full after a page") << ENOSPC << qint64(4096);
    QTest::newRow("disk full near the end") << ENOSPC << qint64(500000);
    QTest::newRow("I/O error half way") << EIO << qint64(200000);
    // Negative: counted back from the end of the restored content.
    QTest::newRow("disk full in the last bytes") << ENOSPC << qint64(-100);
}

void TestFaults::restore() {
    QFETCH(int, error);
    QFETCH(qint64, budget);
    QTemporaryDir backups;
    const QString backupFile = backups.filePath(QStringLiteral("备份.dbk"));
    QString message;
    {
        // The backup holds one more document than the account set it is restored over.
        DocFixture f;
        QVERIFY2(f.isValid(), qPrintable(f.errorString()));
        DocumentSession s(kind(KindId::PurchaseInbound), f.ctx());
        s.open();
        QVERIFY(doctest::saveNew(s, QStringLiteral("S1"), QStringLiteral("W1"), kLines).ok());
        QVERIFY2(store::backupAccountSet(f.set().path(), backupFile, &message),
                 qPrintable(message));
    }
    DocFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.errorString()));
    const QString path = f.set().path();
    const QByteArray before = contentDigest(f.db());
    f.ctx().close();
    const QByteArray bytes = fileDigest(path);
    const QStringList files = QDir(f.set().folder()).entryList(QDir::Files | QDir::Hidden);

    if (budget < 0) {
        QFile file(backupFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray content;
        QVERIFY(store::decodeBackup(file.readAll(), &content, &message));
        budget += content.size();
    }
    harness::armWriteFault({QFile::encodeName(f.set().folder()), budget, error});
    const bool ok = store::restoreAccountSet(backupFile, path, {}, &message);
    const int injected = harness::writeFaultsInjected();
    harness::disarmWriteFault();

    QVERIFY(injected > 0);
    QVERIFY(!ok);
    QVERIFY2(hasChinese(message), qPrintable(message));
    QCOMPARE(fileDigest(path), bytes);
    QCOMPARE(QDir(f.set().folder()).entryList(QDir::Files | QDir::Hidden), files);
    const harness::AccountSetReport report = harness::checkAccountSet(path);
    QVERIFY2(report.clean(), qPrintable(report.openError + report.violations.join('\n')));
    QVERIFY(f.ctx().open(path, &message));
    QCOMPARE(contentDigest(f.db()), before);
    // With the disk back the restore goes through.
    f.ctx().close();
    QVERIFY2(store::restoreAccountSet(backupFile, path, {}, &message), qPrintable(message));
    QVERIFY(f.ctx().open(path, &message));
    QVERIFY(contentDigest(f.db()) != before);
}

void TestFaults::copyFile_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<qint64>("budget"); // negative: counted back from the end
    QTest::newRow("disk full at once") << ENOSPC << qint64(0);
    QTest::newRow("I/O error half way") << EIO << qint64(30000);
    QTest::newRow("disk full in the last bytes") << ENOSPC << qint64(-10);
}

// A new account set is a copy of the template (copyFileAtomically): a failed copy leaves
// nothing under the new name.
void TestFaults::copyFile() {
    QFETCH(int, error);
    QFETCH(qint64, budget);
    QTemporaryDir dir, sources;
    // Copied in 64 KiB pieces: the last, short one stays in the file's buffer until the end.
    const QString source = sources.filePath(QStringLiteral("source"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(65536 + 4464, 'k')) == 65536 + 4464);
    }
    const QString target = dir.filePath(QStringLiteral("新帐套.Kvz"));
    if (budget < 0)
        budget += QFileInfo(source).size();
    QString message;
    harness::armWriteFault({QFile::encodeName(dir.path()), budget, error});
    const bool ok = store::copyFileAtomically(source, target, &message);
    const int injected = harness::writeFaultsInjected();
    harness::disarmWriteFault();
    QVERIFY(injected > 0);
    QVERIFY(!ok);
    QVERIFY2(hasChinese(message), qPrintable(message));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

void TestFaults::refusedFileUnchanged_data() {
    // The 121 bytes fuzz_open found: an account-set header whose read version (byte 19) is 2,
    // WAL, cut short after the first page's header.
    const QByteArray found = QByteArray::fromBase64(
        "U1FMaXRlIGZvcm1hdCAzABAAAQIAQCAgAAAAAgAAAJAAAAD///"
        "8JAAAAAGx8AAAEAAAAAAAAAAAAAAABAAAAAgAAAAB"
        "LVlpTAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAP///w0AAAAAAAAAAAAAAAAAACUAAAAWDw==");
    QByteArray rollback = found;
    rollback[19] = 1;
    QByteArray walWrites = rollback;
    walWrites[18] = 2;
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("rollback header, cut short") << rollback;
    QTest::newRow("WAL header, cut short") << found;
    QTest::newRow("WAL write version, cut short") << walWrites;
}

// A damaged file is refused without being written to.
void TestFaults::refusedFileUnchanged() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("损坏.Kvz"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(bytes) == bytes.size());
    }
    QString error;
    {
        const QSqlDatabase db = store::openAccountSet(path, QStringLiteral("refused"), &error);
        QVERIFY(!db.isValid());
    }
    QVERIFY2(hasChinese(error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == bytes);
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
