#include "period/closing.h"

#include "period/rebuild.h"
#include "store/auditlog.h"
#include "store/backup.h"
#include "store/dialect.h"
#include "store/location.h"
#include "store/sql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace period {

frame::Prompt periodClosedPrompt(int period) {
    frame::Prompt p;
    p.title = QStringLiteral("提示！");
    p.detail = QStringLiteral("注意：第 %1 期已经结转，不能再记入该期!").arg(period);
    p.main = QStringLiteral("请重新登录帐套!");
    return p;
}

frame::Result checkLoginPeriod(const store::LoginContext& ctx) {
    const int current = currentPeriod(ctx.db());
    if (current == ctx.state.period && current > 0)
        return frame::Result::done();
    return frame::Result::refused(periodClosedPrompt(ctx.state.period));
}

frame::Prompt closedPrompt() {
    frame::Prompt p;
    p.title = QStringLiteral("提示！");
    p.detail = QStringLiteral("已经成功结转!");
    p.main = QStringLiteral("请重新登录帐套!");
    p.beep = false;
    return p;
}

QString closingBackupPath(const QString& accountSetPath, const QDate& date, int period) {
    const QDir folder(store::locationFolder(accountSetPath));
    const QString stem =
        QStringLiteral("%1_%2_第%3期结转前")
            .arg(store::locationStem(accountSetPath),
                 date.toString(QStringLiteral("yyyy'年'MM'月'dd'日'")), QString::number(period));
    QString path = folder.filePath(stem + QStringLiteral(".dbk"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1(%2).dbk").arg(stem).arg(n));
    return path;
}

namespace {

frame::Prompt lastPeriodPrompt() {
    frame::Prompt p;
    p.title = QStringLiteral("提示！");
    p.detail = QStringLiteral("注意：第 12 期是本年度的最后一期!");
    p.main = QStringLiteral("本期不能结转!");
    return p;
}

// Period `closing` may be closed by a login to it while it is still current, or once more
// while the next one is current (a second closing before the re-login).
bool mayClose(int current, int closing) {
    return current == closing || current == closing + 1;
}

// Takes the write lock into `uow`, writing the verified backup first when `backupPath` is
// given; false (out.result says why, no file left) when the backup could not be written.
//
// The backup is written while the other workstations go on working; the closing then takes
// the write lock and goes ahead only when nobody has committed since the backup's snapshot,
// so that the backup is the account set right before the closing. After two tries in vain
// the backup is written under the lock. Without a backup the lock is taken at once.
// A server account set has no count of commits to compare: there the closing takes its
// write turn first and the backup, read on a connection of its own, is written while no
// other workstation can commit.
bool lockBehindBackup(const store::LoginContext& ctx, const QString& backupPath,
                      std::optional<store::UnitOfWork>& uow, bool* backupWritten,
                      frame::Valued<ClosingDone>& out) {
    const QSqlDatabase db = ctx.db();
    if (backupPath.isEmpty()) {
        uow.emplace(db);
        return true;
    }
    const bool server = ctx.access().isServer();
    for (int attempt = 0; !uow; ++attempt) {
        const bool underLock = attempt == 2 || server;
        if (underLock)
            uow.emplace(db);
        const qint64 seen = underLock ? 0 : store::commitsSeen(db);
        QString error;
        if (!store::backupAccountSet(ctx.access(), backupPath, &error) ||
            !store::verifyBackup(backupPath, &error)) {
            QFile::remove(backupPath);
            out.result =
                frame::Result::failed(QStringLiteral("结转前的备份失败，本期未结转。"), error);
            return false;
        }
        *backupWritten = true;
        if (!underLock) {
            uow.emplace(db);
            if (store::commitsSeen(db) != seen)
                uow.reset(); // rolled back: someone wrote meanwhile
        }
    }
    return true;
}

// The first closing of `period`: the ledger rows of the next period are replaced by the
// closing of this one, for every row whose closing quantity is not 0. Returns the rows written.
int carryClosing(const QSqlDatabase& db, int period) {
    store::exec(db, QStringLiteral("DELETE FROM jxc WHERE kjqj=?"), {period + 1});
    QSqlQuery written =
        store::exec(db,
                    QStringLiteral("INSERT INTO jxc (spid, ckid, kjqj, qcsl, qcje) "
                                   "SELECT c.spid, c.ckid, ?, c.qmsl, c.qmje FROM (%1) c "
                                   "WHERE c.qmsl<>0")
                        .arg(closingSelect()),
                    {period + 1, period});
    return written.numRowsAffected();
}

// A second closing of `period`, the next one current: its opening is written anew and the
// movements other workstations have posted there stay; rows left empty are dropped.
// Returns the opening rows written.
int carryClosingAgain(const QSqlDatabase& db, int period) {
    const int next = period + 1;
    store::exec(db, QStringLiteral("UPDATE jxc SET qcsl=0, qcje=0 WHERE kjqj=?"), {next});
    QSqlQuery closing = store::exec(db, closingSelect(), {period});
    QSqlQuery opening = store::prepare(
        db, store::Dialect::of(db).upsert(
                QStringLiteral("jxc"),
                {QStringLiteral("spid"), QStringLiteral("ckid"), QStringLiteral("kjqj"),
                 QStringLiteral("qcsl"), QStringLiteral("qcje")},
                {QStringLiteral("kjqj"), QStringLiteral("ckid"), QStringLiteral("spid")}, {},
                {QStringLiteral("qcsl"), QStringLiteral("qcje")}));
    int written = 0;
    while (closing.next()) {
        const QVariant quantity = closing.value(QStringLiteral("qmsl"));
        if (quantity.toDouble() == 0)
            continue;
        opening.addBindValue(closing.value(QStringLiteral("spid")));
        opening.addBindValue(closing.value(QStringLiteral("ckid")));
        opening.addBindValue(next);
        opening.addBindValue(quantity);
        opening.addBindValue(closing.value(QStringLiteral("qmje")));
        store::execPrepared(opening);
        ++written;
    }
    store::exec(db,
                QStringLiteral("DELETE FROM jxc WHERE kjqj=? AND qcsl=0 AND qcje=0 "
                               "AND rksl=0 AND rkje=0 AND xssl=0 AND xsje=0 AND "
                               "qtrksl=0 AND qtrkje=0 AND qtcksl=0 AND qtckje=0"),
                {next});
    return written;
}

} // namespace

frame::Valued<ClosingDone> closePeriod(const store::LoginContext& ctx, const QString& backupPath) {
    const QSqlDatabase db = ctx.db();
    const int n = ctx.state.period;
    frame::Valued<ClosingDone> out;
    if (n < 1 || n >= 12) {
        out.result = frame::Result::refused(lastPeriodPrompt());
        return out;
    }
    bool backupWritten = false;
    try {
        // Refused before a backup is written for nothing; asked again under the lock.
        if (!mayClose(currentPeriod(db), n)) {
            out.result = frame::Result::refused(periodClosedPrompt(n));
            return out;
        }
        std::optional<store::UnitOfWork> uow;
        if (!lockBehindBackup(ctx, backupPath, uow, &backupWritten, out))
            return out;
        const int current = currentPeriod(db);
        if (!mayClose(current, n)) {
            if (backupWritten)
                QFile::remove(backupPath);
            out.result = frame::Result::refused(periodClosedPrompt(n));
            return out;
        }
        if (backupWritten)
            out.value.backupPath = backupPath;
        out.value.carried = current == n + 1 ? carryClosingAgain(db, n) : carryClosing(db, n);
        store::exec(db, QStringLiteral("UPDATE KJQJ SET JZ=1 WHERE QJ=?"), {n});
        QString note = QStringLiteral("第%1期").arg(n);
        if (backupWritten)
            note += QStringLiteral("，备份 ") + QFileInfo(backupPath).fileName();
        store::writeAudit(
            ctx, {store::audit::kClose, QStringLiteral("会计期间"), QString::number(n), {}, note});
        uow->commit();
    } catch (const store::DbError& e) {
        // The account set is as it was: a backup of it is no closing's.
        if (backupWritten)
            QFile::remove(backupPath);
        out.result =
            frame::Result::failed(QStringLiteral("结转失败，本期未结转。"), e.driverText());
        return out;
    }
    out.value.period = n;
    return out;
}

} // namespace period
