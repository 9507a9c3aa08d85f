#include "period/rollover.h"

#include "period/rebuild.h"
#include "store/accountset.h"
#include "store/auditlog.h"
#include "store/backup.h"
#include "store/location.h"
#include "store/serverset.h"
#include "store/sql.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <cstdio>

namespace period {
namespace {

const QString kTitle = QStringLiteral("提示！");

frame::Result refused(const QString& detail, const QString& main) {
    return frame::Result::refused({kTitle, detail, main});
}

struct Carried {
    QString ckid, spid;
    double sl = 0, je = 0;
};

// The new year in the copy `db`, in one transaction; returns the products carried. The
// audit log starts anew with the rollover's own entry, by `actor`.
int writeNewYear(const QSqlDatabase& db, int year, const store::AuditActor& actor) {
    const QString& maker = actor.userId;
    store::UnitOfWork uow(db);
    QVector<Carried> carried;
    {
        QSqlQuery closing = store::exec(db, closingSelect(), {12});
        while (closing.next())
            if (closing.value(2).toDouble() != 0)
                carried.append({closing.value(0).toString(), closing.value(1).toString(),
                                closing.value(2).toDouble(), closing.value(3).toDouble()});
    }
    const QStringList statements{
        // Goods lines and the documents that only moved goods.
        QStringLiteral("DELETE FROM rukud"), QStringLiteral("DELETE FROM CuKuD"),
        QStringLiteral("DELETE FROM ZuanKuD"), QStringLiteral("DELETE FROM ZuanKudH"),
        QStringLiteral("DELETE FROM PanDianD"), QStringLiteral("DELETE FROM PanDianH"),
        // Purchase inbound and sales outbound stay with the returns against them (sales
        // returns LX 4, purchase returns LX 3): the partners' accounts count them all.
        QStringLiteral("DELETE FROM rukudH WHERE LX NOT IN (1, 4) OR ZT=4"),
        QStringLiteral("DELETE FROM CuKudH WHERE LX NOT IN (1, 3) OR ZT=4"),
        // Orders still open stay; vouchers that are not void stay.
        QStringLiteral("DELETE FROM YuRuKuH WHERE ZT<>0"),
        QStringLiteral("DELETE FROM YuRuKud WHERE RKDID NOT IN (SELECT RKDID FROM YuRuKuH)"),
        QStringLiteral("DELETE FROM YuCuKuH WHERE ZT<>0"),
        QStringLiteral("DELETE FROM YuCuKuD WHERE RKDID NOT IN (SELECT RKDID FROM YuCuKuH)"),
        QStringLiteral("DELETE FROM FuKuanDH WHERE ZT=4"),
        QStringLiteral("DELETE FROM FuKuanD WHERE FKDID NOT IN (SELECT FKDID FROM FuKuanDH)"),
        QStringLiteral("DELETE FROM ShouKuanDh WHERE ZT=4"),
        QStringLiteral("DELETE FROM ShouKuanD WHERE FKDID NOT IN (SELECT FKDID FROM ShouKuanDh)"),
        QStringLiteral("DELETE FROM KuCun"), QStringLiteral("DELETE FROM jxc"),
        QStringLiteral("DELETE FROM jxckq"), QStringLiteral("DELETE FROM tmp_jxc"),
        QStringLiteral("UPDATE Useright SET dl=0"), QStringLiteral("UPDATE netkey SET sy=0, sm=''"),
        QStringLiteral("DELETE FROM CZRZ")};
    for (const QString& sql : statements)
        store::exec(db, sql);

    // The twelve calendar months of the new year, all open.
    for (int month = 1; month <= 12; ++month) {
        const QDate start(year, month, 1);
        store::exec(db, QStringLiteral("UPDATE KJQJ SET QSRQ=?, JSRQ=?, JZ=0 WHERE QJ=?"),
                    {start.toString(Qt::ISODate),
                     start.addMonths(1).addDays(-1).toString(Qt::ISODate), month});
    }
    store::exec(db, QStringLiteral("UPDATE GSXX SET year=?, qy=1"), {QString::number(year)});

    // One opening-stock document per warehouse, and the same figures as stock and ledger.
    const QString first = QDate(year, 1, 1).toString(Qt::ISODate);
    QMap<QString, QVector<Carried>> byWarehouse;
    for (const Carried& c : carried)
        byWarehouse[c.ckid] << c;
    QSqlQuery header = store::prepare(
        db, QStringLiteral("INSERT INTO rukudH (RKDID, LX, RQ, KJQJ, CKID, ZDRID, ZT, SFJS, MEMO, "
                           "totalSL, totalJE) VALUES (?, 3, ?, 1, ?, ?, 0, 0, ?, ?, ?)"));
    QSqlQuery line = store::prepare(
        db, QStringLiteral("INSERT INTO rukud (RKDID, HID, SPID, CKID, SL, JG, JE, LX, KJQJ, ZT) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 3, 1, 0)"));
    QSqlQuery stock =
        store::prepare(db, QStringLiteral("INSERT INTO KuCun (ckid, spid, kcs) VALUES (?, ?, ?)"));
    QSqlQuery ledger = store::prepare(
        db,
        QStringLiteral("INSERT INTO jxc (kjqj, ckid, spid, qcsl, qcje) VALUES (1, ?, ?, ?, ?)"));
    int number = 100000;
    for (auto it = byWarehouse.cbegin(); it != byWarehouse.cend(); ++it, ++number) {
        const QString rkdid = QStringLiteral("qcjc%1").arg(number);
        double totalSL = 0, totalJE = 0;
        int hid = 0;
        for (const Carried& c : it.value()) {
            for (const QVariant& v :
                 QVariantList{rkdid, hid++, c.spid, c.ckid, c.sl, c.je / c.sl, c.je})
                line.addBindValue(v);
            store::execPrepared(line);
            for (const QVariant& v : QVariantList{c.ckid, c.spid, c.sl})
                stock.addBindValue(v);
            store::execPrepared(stock);
            for (const QVariant& v : QVariantList{c.ckid, c.spid, c.sl, c.je})
                ledger.addBindValue(v);
            store::execPrepared(ledger);
            totalSL += c.sl;
            totalJE += c.je;
        }
        for (const QVariant& v : QVariantList{rkdid, first, it.key(), maker,
                                              QStringLiteral("上年结转"), totalSL, totalJE})
            header.addBindValue(v);
        store::execPrepared(header);
    }
    store::writeAudit(db, actor,
                      {store::audit::kRollover,
                       QStringLiteral("帐套"),
                       QString::number(year),
                       {},
                       QStringLiteral("结转商品 %1 个").arg(carried.size())});
    uow.commit();
    return int(carried.size());
}

// Renames `from` to `to`, replacing `to` in one step when it exists.
bool renameOver(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

int rolloverYear(const QSqlDatabase& db) {
    const QDate last = QDate::fromString(
        store::scalar(db, QStringLiteral("SELECT JSRQ FROM KJQJ WHERE QJ=12")).toString().left(10),
        Qt::ISODate);
    return last.isValid() ? last.year() + 1 : 0;
}

QString proposedRolloverPath(const QString& accountSetPath, int year) {
    const QString suffix =
        store::isServerLocation(accountSetPath) ? QString() : QFileInfo(accountSetPath).suffix();
    return QDir(store::locationFolder(accountSetPath))
        .filePath(QStringLiteral("%1_%2年.%3")
                      .arg(store::locationStem(accountSetPath))
                      .arg(year)
                      .arg(suffix.isEmpty() ? QStringLiteral("Kvz") : suffix));
}

frame::Valued<RolloverDone> rollOverYear(const store::LoginContext& ctx, const QString& newPath,
                                         bool replace) {
    frame::Valued<RolloverDone> out;
    int year = 0;
    try {
        if (currentPeriod(ctx.db()) != 12) {
            out.result = refused(QStringLiteral("注意：年终结转要在第 12 期进行!"),
                                 QStringLiteral("当前营业期不是第 12 期!"));
            return out;
        }
        year = rolloverYear(ctx.db());
    } catch (const store::DbError& e) {
        out.result = frame::Result::failed(QStringLiteral("年终结转失败。"), e.driverText());
        return out;
    }
    const QFileInfo target(newPath);
    if (newPath.isEmpty() ||
        target.absoluteFilePath() == QFileInfo(ctx.path()).absoluteFilePath() ||
        (target.exists() &&
         target.canonicalFilePath() == QFileInfo(ctx.path()).canonicalFilePath())) {
        out.result = refused(QStringLiteral("注意：新帐套不能是当前帐套文件!"),
                             QStringLiteral("请另选文件名!"));
        return out;
    }
    if (target.exists() && !replace) {
        out.result = refused(QStringLiteral("注意：文件“%1”已经存在!").arg(target.fileName()),
                             QStringLiteral("请另选文件名!"));
        return out;
    }
    if (year < 1) {
        out.result = refused(QStringLiteral("注意：第 12 期的结束日期不是日期!"),
                             QStringLiteral("无法确定新年度!"));
        return out;
    }

    // The copy lives beside the target, so the final rename stays on one file system.
    QTemporaryFile copy(target.absoluteDir().filePath(QStringLiteral(".velmora-rollover-XXXXXX")));
    QString error;
    if (!copy.open()) {
        out.result =
            frame::Result::failed(QStringLiteral("年终结转失败：无法在“%1”中写入文件。")
                                      .arg(QDir::toNativeSeparators(target.absolutePath())),
                                  copy.errorString());
        return out;
    }
    copy.close();
    // A server account set's new year is written as an account-set file, which a backup and a
    // restore move to a server database of its own.
    const bool copied = ctx.access().isServer()
                            ? store::copyServerToFile(ctx.db(), copy.fileName(), &error)
                            : store::copyAccountSet(ctx.path(), copy.fileName(), &error);
    if (!copied) {
        out.result = frame::Result::failed(QStringLiteral("年终结转失败。"), error);
        return out;
    }
    const QString connection =
        QStringLiteral("velmora-rollover-") + QUuid::createUuid().toString(QUuid::Id128);
    int carried = 0;
    {
        QSqlDatabase db = store::openAccountSet(copy.fileName(), connection, &error);
        if (!db.isValid()) {
            out.result = frame::Result::failed(QStringLiteral("年终结转失败。"), error);
        } else {
            try {
                carried = writeNewYear(db, year, store::actorOf(ctx));
            } catch (const store::DbError& e) {
                error = e.driverText();
                out.result = frame::Result::failed(QStringLiteral("年终结转失败。"), error);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!out.result.ok())
        return out;
    // Other workstations open the new file as they open the old one (the temporary copy was
    // made private to this user).
    if (!ctx.access().isServer())
        QFile::setPermissions(copy.fileName(), QFileInfo(ctx.path()).permissions());
    // A file that exists is written over in place, and only while nobody is logged in to
    // it, so that no workstation is left on a file renamed away under it.
    if (target.exists()) {
        if (!store::replaceAccountSetFile(copy.fileName(), target.absoluteFilePath(), &error)) {
            out.result = frame::Result::failed(QStringLiteral("年终结转失败。"), error);
            return out;
        }
    } else {
        if (!renameOver(copy.fileName(), target.absoluteFilePath())) {
            out.result = frame::Result::failed(
                QStringLiteral("年终结转失败：无法写入文件“%1”。").arg(target.absoluteFilePath()));
            return out;
        }
        copy.setAutoRemove(false);
    }
    out.value = {target.absoluteFilePath(), year, carried};
    return out;
}

} // namespace period
