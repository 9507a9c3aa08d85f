/*
 * Holds the fixed rows every new account set starts with and writes them, either all at once into
 * an empty schema or piece by piece into an older account set being upgraded. The constant tables
 * feed prepared inserts. writeTemplateRows does its inserts before the Useright updates, because
 * those updates only reach rows that already exist. buildTemplateFile wraps schema and rows in one
 * UnitOfWork on a scratch SQLite file and then moves that file into place.
 */
#include "store/templatedata.h"

#include "store/accountset.h"
#include "store/conditionrows.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QFile>
#include <QSqlError>
#include <iterator>
#include <stdexcept>

namespace store {

const BuiltInUser kBuiltInUsers[2] = {{"001", "system", "系统员"}, {"002", "orvanta", "开发员"}};

const ModuleLock kModuleLocks[12] = {{"cgyd", 1}, {"cgrk", 1}, {"xsyd", 1}, {"xsck", 1},
                                     {"zk", 1},   {"qtrk", 1}, {"qtck", 1}, {"fkd", 1},
                                     {"skd", 1},  {"cgth", 5}, {"xsth", 5}, {"pd", 5}};

const CodeCaption kCodeCaptions[7] = {{0, "正常"},  {1, "已结算"},    {3, "已转单"},   {4, "作废"},
                                      {11, "一般"}, {12, "调拔入库"}, {14, "调拔出库"}};

const CodeCaption kStocktakeCodeCaptions[2] = {{21, "盘盈入库"}, {22, "盘亏出库"}};

QStringList moduleLockKinds() {
    QStringList kinds;
    for (const ModuleLock& lock : kModuleLocks)
        kinds << QString::fromLatin1(lock.kind);
    return kinds;
}

void addModuleLocks(const QSqlDatabase& db, int format, bool upTo) {
    QSqlQuery insert =
        prepare(db, QStringLiteral("INSERT INTO netkey (djmc, sy, sm) VALUES (?, 0, '')"));
    for (const ModuleLock& lock : kModuleLocks) {
        // An exact match writes only what one format brought, and upTo also writes every older
        // kind. For example, format 5 without upTo inserts cgth, xsth and pd, while format 1 with
        // upTo inserts the nine kinds of format 1.
        if (lock.sinceFormat == format || (upTo && lock.sinceFormat < format)) {
            insert.addBindValue(QString::fromLatin1(lock.kind));
            execPrepared(insert);
        }
    }
}

void addStocktakeRows(const QSqlDatabase& db) {
    QSqlQuery code = prepare(db, QStringLiteral("INSERT INTO CODE (code, mean) VALUES (?, ?)"));
    for (const CodeCaption& c : kStocktakeCodeCaptions) {
        code.addBindValue(c.code);
        code.addBindValue(QString::fromUtf8(c.caption));
        execPrepared(code);
    }
    // Right 112 becomes 1 only where 106 and 107 are both 1, and other rows keep their 112. The
    // numeric column names go through quoteIdent.
    exec(db, QStringLiteral("UPDATE Useright SET %1=1 WHERE %2=1 AND %3=1")
                 .arg(quoteIdent(QStringLiteral("112")), quoteIdent(QStringLiteral("106")),
                      quoteIdent(QStringLiteral("107"))));
}

// Period 1 covers 1900-01-01 to 2099-12-31, and period n from 2 on is month n-1 of 2100, after
// period 1 ends. Zero and negative periods get the period-1 range.
QDate templatePeriodStart(int period) {
    if (period <= 1)
        return QDate(1900, 1, 1);
    return QDate(2100, period - 1, 1);
}

QDate templatePeriodEnd(int period) {
    if (period <= 1)
        return QDate(2099, 12, 31);
    // For example, period 3 is 2100-02-01 to 2100-02-28, since 2100 is not a leap year.
    const QDate start = templatePeriodStart(period);
    return QDate(start.year(), start.month(), start.daysInMonth());
}

void writeTemplateRows(const QSqlDatabase& db) {
    exec(db, QStringLiteral("INSERT INTO GSXX (qy) VALUES (0)"));

    QSqlQuery period =
        prepare(db, QStringLiteral("INSERT INTO KJQJ (QJ, QSRQ, JSRQ, JZ) VALUES (?, ?, ?, 0)"));
    for (int qj = 1; qj <= kPeriodCount; ++qj) {
        period.addBindValue(qj);
        period.addBindValue(templatePeriodStart(qj).toString(Qt::ISODate));
        period.addBindValue(templatePeriodEnd(qj).toString(Qt::ISODate));
        execPrepared(period);
    }

    addModuleLocks(db, kFormatVersion, true);

    exec(db, QStringLiteral("INSERT INTO mess (mesid, mesmemo, mestime, userm) "
                            "VALUES (NULL, NULL, NULL, NULL)"));

    QStringList rightColumns;
    for (const QString& code : rightCodes())
        rightColumns << quoteIdent(code);
    // One literal 1 per right column, in the same order as the quoted names; three codes give
    // 1,1,1.
    const QString ones =
        QStringList(rightCodes().size(), QStringLiteral("1")).join(QLatin1Char(','));
    QSqlQuery user = prepare(
        db, QStringLiteral("INSERT INTO Useright (USERID, USERM, TYPE, PASSWORD, dl, flag, %1) "
                           "VALUES (?, ?, ?, '', 0, 0, %2)")
                .arg(rightColumns.join(QLatin1Char(',')), ones));
    for (const BuiltInUser& u : kBuiltInUsers) {
        user.addBindValue(QString::fromUtf8(u.userId));
        user.addBindValue(QString::fromUtf8(u.userName));
        user.addBindValue(QString::fromUtf8(u.type));
        execPrepared(user);
    }

    QSqlQuery code = prepare(db, QStringLiteral("INSERT INTO CODE (code, mean) VALUES (?, ?)"));
    for (const CodeCaption& c : kCodeCaptions) {
        code.addBindValue(c.code);
        code.addBindValue(QString::fromUtf8(c.caption));
        execPrepared(code);
    }

    // The last three update Useright from rights the built-in users already hold, so they must
    // follow the user inserts.
    writeConditionBuilderRows(db);
    addStocktakeRows(db);
    addReturnRows(db);
    addStatementRights(db);

    exec(db, QStringLiteral("INSERT INTO ZTXX (hfbj, tjcs) VALUES ('', 0)"));
}

void addReturnRows(const QSqlDatabase& db) {
    // Whoever may enter a purchase inbound (sales outbound) may take its goods back.
    exec(db, QStringLiteral("UPDATE Useright SET %1=%2, %3=%4")
                 .arg(quoteIdent(QStringLiteral("110")), quoteIdent(QStringLiteral("102")),
                      quoteIdent(QStringLiteral("111")), quoteIdent(QStringLiteral("104"))));
}

// The CASE reads 208 and 209, which this SET leaves unchanged, so 216 is 1 when either of them is
// 1.
void addStatementRights(const QSqlDatabase& db) {
    // Whoever may read a reconciliation may read the statements of its side; the aging
    // covers both sides.
    exec(db, QStringLiteral("UPDATE Useright SET %1=%2, %3=%4, %5=CASE WHEN %2=1 OR %4=1 THEN 1 "
                            "ELSE 0 END")
                 .arg(quoteIdent(QStringLiteral("214")), quoteIdent(QStringLiteral("208")),
                      quoteIdent(QStringLiteral("215")), quoteIdent(QStringLiteral("209")),
                      quoteIdent(QStringLiteral("216"))));
}

void addAuditRows(const QSqlDatabase& db) {
    // Whoever manages users and rights may read the log of what they do.
    exec(db, QStringLiteral("UPDATE Useright SET %1=%2")
                 .arg(quoteIdent(QStringLiteral("311")), quoteIdent(QStringLiteral("304"))));
    addConditionBuilderRowsOf(db, 6);
}

void buildTemplateFile(const QString& path) {
    // The build works on path.part so that an unfinished build never lands at path, and a .part
    // left by an earlier run is removed first.
    const QString work = path + QStringLiteral(".part");
    QFile::remove(work);
    const QString connection = QStringLiteral("velmora-template-build");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(work);
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
        prepareNewFile(db);
        {
            UnitOfWork uow(db);
            createSchema(db);
            writeTemplateRows(db);
            uow.commit();
        }
        // VACUUM runs after the commit, since SQLite refuses it inside a transaction.
        exec(db, QStringLiteral("VACUUM"));
        db.close();
    }
    // The scope above has already destroyed the QSqlDatabase handle, so Qt does not report the
    // connection as still in use.
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not replace an existing file, so the old file goes first.
    QFile::remove(path);
    if (!QFile::rename(work, path))
        throw std::runtime_error("cannot move the template into place: " + path.toStdString());
}

} // namespace store
