/*
 * Checks one account set for consistency. checkAccountSet opens the file with
 * store::openAccountSet under a connection name unique in the process. It passes that connection
 * to checkConnection, reads the current period, then runs the caller's extra check on the same
 * connection. checkConnection runs SQLite's integrity check first and stops there if it fails.
 * Otherwise it gathers checkDocumentsWhole's findings and the stock, balance and ledger checks of
 * period/rebuild.h into one list of readable lines. A store::DbError thrown during checking
 * becomes one more violation instead of leaving the function.
 */
#include "tools/harness/accountcheck.h"

#include "documents/kinds.h"
#include "period/rebuild.h"
#include "store/accountset.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QSet>
#include <QSqlQuery>

namespace harness {
namespace {

// Numbers the connections so that no two checks, even from different threads, share a Qt
// connection name; relaxed ordering is enough because only distinctness matters.
QAtomicInt connections;

struct TablePair {
    QString header, lines, number;
};

// The header and line tables of every kind, each pair once.
QVector<TablePair> documentTables() {
    QVector<TablePair> pairs;
    QSet<QString> seen;
    for (const documents::KindDescriptor& k : documents::kinds()) {
        // Kinds without a line table are skipped, and kinds that share a header table (compared
        // case-insensitively) give one pair, so their documents are checked once.
        if (k.lineTable.isEmpty() || seen.contains(k.headerTable.toLower()))
            continue;
        seen.insert(k.headerTable.toLower());
        pairs.append({k.headerTable, k.lineTable, k.numberColumn});
    }
    return pairs;
}

} // namespace

QStringList checkDocumentsWhole(const QSqlDatabase& db) {
    QStringList found;
    const store::Dialect& dialect = store::Dialect::of(db);
    for (const TablePair& t : documentTables()) {
        const QStringList lineColumns = dialect.columnsOf(db, t.lines);
        const QStringList headerColumns = dialect.columnsOf(db, t.header);
        // A pair whose tables this file does not have is skipped, not reported.
        if (lineColumns.isEmpty() || headerColumns.isEmpty())
            continue;
        // GROUP BY gives one row per document number, so a document with many orphan lines is
        // reported once.
        QSqlQuery orphans = store::exec(
            db, QStringLiteral("SELECT l.%3 FROM %2 l WHERE NOT EXISTS (SELECT 1 FROM %1 h "
                               "WHERE h.%3 = l.%3) GROUP BY l.%3")
                    .arg(t.header, t.lines, t.number));
        while (orphans.next())
            found << QStringLiteral("%1: lines of %2 without a header")
                         .arg(t.lines, orphans.value(0).toString());

        // Missing quantity or void columns are replaced by 0 in the query, so column positions
        // never change: 0 number, 1-2 header totals, 3 header state, 4-7 line count, amount sum,
        // quantity sum and void count.
        const bool quantities = lineColumns.contains(QStringLiteral("sl"));
        const bool voidFlags = lineColumns.contains(QStringLiteral("zt")) &&
                               headerColumns.contains(QStringLiteral("zt"));
        // The LEFT JOIN keeps headers that have no lines; their s.n is NULL, which toInt reads as
        // 0.
        QSqlQuery headers = store::exec(
            db, QStringLiteral("SELECT h.%3, h.totalJE, h.totalSL, %4, s.n, s.je, s.sl, s.void "
                               "FROM %1 h LEFT JOIN (SELECT %3, COUNT(*) AS n, SUM(JE) AS je, "
                               "%5 AS sl, %6 AS void FROM %2 GROUP BY %3) s ON s.%3 = h.%3")
                    .arg(t.header, t.lines, t.number,
                         voidFlags ? QStringLiteral("h.ZT") : QStringLiteral("0"),
                         quantities ? QStringLiteral("SUM(SL)") : QStringLiteral("0"),
                         voidFlags ? QStringLiteral("SUM(CASE WHEN ZT = 4 THEN 1 ELSE 0 END)")
                                   : QStringLiteral("0")));
        while (headers.next()) {
            const QString number = headers.value(0).toString();
            const int lines = headers.value(4).toInt();
            if (lines == 0) {
                found << QStringLiteral("%1 %2: a header without lines").arg(t.header, number);
                continue;
            }
            // Totals are read as doubles and compared through period::sameAmount and
            // period::sameQuantity, not with ==.
            if (!period::sameAmount(headers.value(1).toDouble(), headers.value(5).toDouble()))
                found << QStringLiteral("%1 %2: totalJE %3, lines %4")
                             .arg(t.header, number)
                             .arg(headers.value(1).toDouble())
                             .arg(headers.value(5).toDouble());
            if (quantities &&
                !period::sameQuantity(headers.value(2).toDouble(), headers.value(6).toDouble()))
                found << QStringLiteral("%1 %2: totalSL %3, lines %4")
                             .arg(t.header, number)
                             .arg(headers.value(2).toDouble())
                             .arg(headers.value(6).toDouble());
            const int voidLines = headers.value(7).toInt();
            const bool headerVoid = headers.value(3).toInt() == 4;
            // State 4 means void, so a void header needs every line void and a live one none.
            // Example: a header with ZT 4 and 3 lines, 2 of them void, is reported as 2 of 3.
            if (voidFlags && voidLines != (headerVoid ? lines : 0))
                found << QStringLiteral("%1 %2: header %3void, %4 of %5 lines void")
                             .arg(t.header, number, headerVoid ? QString() : QStringLiteral("not "))
                             .arg(voidLines)
                             .arg(lines);
        }
    }
    return found;
}

QStringList checkConnection(const QSqlDatabase& db) {
    QStringList found;
    // A file's own structure first; a database server keeps its own.
    if (store::Dialect::of(db).engine() == store::Dialect::Engine::SQLite) {
        QSqlQuery integrity = store::exec(db, QStringLiteral("PRAGMA integrity_check"));
        while (integrity.next()) {
            const QString line = integrity.value(0).toString();
            if (line != QLatin1String("ok"))
                found << QStringLiteral("integrity_check: ") + line;
        }
        if (!found.isEmpty())
            return found; // the content of a broken file says nothing more
    }
    found << checkDocumentsWhole(db);
    found << period::checkStock(db);
    found << period::checkBalances(db);
    found << period::checkLedgers(db);
    return found;
}

AccountSetReport checkAccountSet(const QString& path) {
    return checkAccountSet(path, {});
}

AccountSetReport
checkAccountSet(const QString& path,
                const std::function<void(const QSqlDatabase&, AccountSetReport*)>& more) {
    AccountSetReport report;
    const QString name = QStringLiteral("harness-check-%1").arg(connections.fetchAndAddRelaxed(1));
    {
        QSqlDatabase db = store::openAccountSet(path, name, &report.openError);
        if (!db.isValid() || !db.isOpen()) {
            // An opener that fails without a message still leaves openError non-empty, so
            // damaged() stays true.
            if (report.openError.isEmpty())
                report.openError = QStringLiteral("the opener returned no connection");
        } else {
            try {
                // A DbError skips every later step, so if checkConnection throws, currentPeriod
                // stays 0 and `more` never runs.
                report.violations = checkConnection(db);
                report.currentPeriod = period::currentPeriod(db);
                if (more)
                    more(db, &report);
            } catch (const store::DbError& e) {
                report.violations << QStringLiteral("database error: ") +
                                         QString::fromUtf8(e.what());
            }
            db.close();
        }
    }
    // This runs after db has gone out of scope, because Qt keeps a connection alive and warns if a
    // QSqlDatabase handle still exists when it is removed.
    QSqlDatabase::removeDatabase(name);
    return report;
}

} // namespace harness
