/*
 * Keeps an account set's single company row, its twelve period dates, its master data and its
 * enabled state. Each write to the company row runs in one unit of work: it makes sure the row
 * exists, takes a before image, updates it and writes an audit entry holding the difference. The
 * period helpers turn the start and end text boxes of twelve periods into dates and back, with
 * recomputePeriodBoxes moving a set of boxes to another year. copyMasterData checks another
 * account set file, reads its master tables through a read-only connection in one read
 * transaction, and replaces the current set's rows in one unit of work. enableAccountSet rebuilds
 * the ledger's opening values from opening-balance lines and marks the set enabled.
 */
#include "company/company.h"

#include "store/accountset.h"
#include "store/auditlog.h"
#include "store/dialect.h"
#include "store/schema.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <stdexcept>

namespace company {
namespace {

// Makes sure the one company row exists (inside the caller's transaction).
void ensureCompanyRow(const QSqlDatabase& db) {
    // scalar gives an invalid QVariant when GSXX has no row; the new row has qy 0, which
    // readCompany reports as not enabled.
    if (!store::scalar(db, QStringLiteral("SELECT 1 FROM GSXX LIMIT 1")).isValid())
        store::exec(db, QStringLiteral("INSERT INTO GSXX (qy) VALUES (0)"));
}

// The same calendar day in `year`; the 29th of February becomes the 28th in a common year.
QDate withYear(const QDate& date, int year) {
    const QDate first(year, date.month(), 1);
    // The day is clamped to the target month's length: 2024-02-29 with year 2025 gives first =
    // 2025-02-01 with 28 days, so min(29, 28) = 28 and the result is 2025-02-28.
    return QDate(year, date.month(), qMin(date.day(), first.daysInMonth()));
}

bool sameFile(const QString& a, const QString& b) {
    // canonicalFilePath is empty for a file that does not exist, so a missing path never matches;
    // links to one file compare equal.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

QSet<QString> columnsOf(const QSqlDatabase& db, const QString& table) {
    const QStringList columns = store::Dialect::of(db).columnsOf(db, table);
    return QSet<QString>(columns.cbegin(), columns.cend());
}

// Each SourceConnection takes the next number, so two of them alive at once get distinct
// connection names and neither replaces the other.
QAtomicInt sourceCounter;

// A read-only connection to another account set, removed when the object goes.
class SourceConnection {
public:
    explicit SourceConnection(const QString& path)
        : m_name(QStringLiteral("velmora-source-%1").arg(sourceCounter.fetchAndAddOrdered(1))) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The URI with mode=ro opens the file read-only; the busy timeout of 8000 ms waits out
        // another connection's lock instead of failing at once.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=8000"));
        db.setDatabaseName(
            QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
            QStringLiteral("?mode=ro"));
        // A failed open is kept only as error text; callers check isOpen before using db().
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~SourceConnection() {
        {
            // The handle lives in its own block so no QSqlDatabase copy is alive when
            // removeDatabase runs.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen()) {
                // Ends the read transaction copyMasterData starts with BEGIN, also when it
                // returned early from inside it.
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    SourceConnection(const SourceConnection&) = delete;
    SourceConnection& operator=(const SourceConnection&) = delete;

    bool isOpen() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
};

const QString kTitle = QStringLiteral("Orvanta！");

frame::Valued<int> failure(const QString& message) {
    // The value is 0: no rows were copied.
    return {frame::Result::refused({kTitle, message, QStringLiteral("提取档案资料失败!")}), 0};
}

} // namespace

// --- Company row -----------------------------------------------------------------------------

CompanyInfo readCompany(const QSqlDatabase& db) {
    CompanyInfo info;
    QSqlQuery q =
        store::exec(db, QStringLiteral("SELECT GSQC, ADDRESS, PHONE, EMAIL, YZBM, year, qy "
                                       "FROM GSXX LIMIT 1"));
    // Without a company row every field keeps its default and enabled stays false.
    if (!q.next())
        return info;
    info.fullName = q.value(0).toString();
    info.address = q.value(1).toString();
    info.phone = q.value(2).toString();
    info.email = q.value(3).toString();
    info.postCode = q.value(4).toString();
    info.year = q.value(5).toString();
    info.enabled = q.value(6).toInt() != 0;
    return info;
}

namespace {

const QString kCompanyKind = QStringLiteral("公司信息");

store::RecordImage companyImage(const QSqlDatabase& db) {
    store::RecordSpec spec;
    spec.table = QStringLiteral("GSXX");
    // The spec names only the table, so the image is of GSXX's one row; writeCompany and
    // writeCompanyYear compare it before and after their update.
    return store::readRecordImage(db, spec, QString());
}

} // namespace

void writeCompany(const QSqlDatabase& db, const CompanyInfo& info) {
    store::UnitOfWork work(db);
    // The row is inserted inside the same unit of work as the update, so both are committed
    // together or neither is.
    ensureCompanyRow(db);
    // The before image is taken after the row is ensured, so the audit diff holds only the
    // update's changes.
    const store::RecordImage before = companyImage(db);
    // No WHERE: the update applies to every row, which is the one ensureCompanyRow guarantees.
    store::exec(
        db, QStringLiteral("UPDATE GSXX SET GSQC = ?, ADDRESS = ?, PHONE = ?, EMAIL = ?, YZBM = ?"),
        {info.fullName, info.address, info.phone, info.email, info.postCode});
    store::writeAudit(db, {store::audit::kModify,
                           kCompanyKind,
                           QString(),
                           store::diffImages(before, companyImage(db)),
                           {}});
    work.commit();
}

void writeCompanyYear(const QSqlDatabase& db, const QString& year) {
    store::UnitOfWork work(db);
    ensureCompanyRow(db);
    const store::RecordImage before = companyImage(db);
    store::exec(db, QStringLiteral("UPDATE GSXX SET year = ?"), {year});
    store::writeAudit(db, {store::audit::kModify,
                           kCompanyKind,
                           QString(),
                           store::diffImages(before, companyImage(db)),
                           {}});
    work.commit();
}

// --- Period dates ----------------------------------------------------------------------------

int wizardStartYear(const QDate& loginDate) {
    // An invalid login date falls back to the year of today's date.
    return loginDate.isValid() ? loginDate.year() : QDate::currentDate().year();
}

QStringList defaultPeriodBoxes(int year) {
    QStringList boxes;
    for (int month = 1; month <= 12; ++month) {
        const QDate first(year, month, 1);
        // Each month gives its first and last day; for year 2025 the first four boxes are
        // 2025-01-01, 2025-01-31, 2025-02-01 and 2025-02-28.
        boxes << first.toString(kPeriodDateFormat)
              << QDate(year, month, first.daysInMonth()).toString(kPeriodDateFormat);
    }
    return boxes;
}

QDate parsePeriodDate(const QString& text) {
    // Months and days of one or two digits pass the pattern; a value such as month 13 still yields
    // an invalid QDate, which callers treat as a bad box.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return QDate();
    const int year = m.captured(1).toInt();
    if (year < 1)
        return QDate();
    return QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
}

int parseWizardYear(const QString& text) {
    // Only exactly four digits are accepted; anything else gives 0.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}$"));
    if (!pattern.match(text).hasMatch())
        return 0;
    return text.toInt();
}

bool recomputePeriodBoxes(QStringList& boxes, int year, int* badBox) {
    // A wrong box count or a year outside 1 to 9999 reports box 0.
    if (boxes.size() != kPeriodBoxCount || year < 1 || year > 9999) {
        if (badBox)
            *badBox = 0;
        return false;
    }
    // Every box the computation reads: the twelve starts and the last end.
    QVector<QDate> starts(12);
    for (int n = 0; n < 12; ++n) {
        starts[n] = parsePeriodDate(boxes.at(2 * n));
        if (!starts[n].isValid()) {
            if (badBox)
                *badBox = 2 * n;
            return false;
        }
    }
    // The other end boxes are not read: each is rebuilt from the following start.
    const QDate last = parsePeriodDate(boxes.at(kPeriodBoxCount - 1));
    if (!last.isValid()) {
        if (badBox)
            *badBox = kPeriodBoxCount - 1;
        return false;
    }

    QStringList out = boxes;
    QDate previousStart = withYear(starts[0], year);
    out[0] = previousStart.toString(kPeriodDateFormat);
    for (int n = 1; n < 12; ++n) {
        const QDate start = withYear(starts[n], year);
        out[2 * n] = start.toString(kPeriodDateFormat);
        // An end is the day before the next start, e.g. starts 2024-01-26 and 2024-02-26 moved to
        // 2025 give out[0] = 2025-01-26 and out[1] = 2025-02-25.
        out[2 * n - 1] = start.addDays(-1).toString(kPeriodDateFormat);
    }
    out[kPeriodBoxCount - 1] = withYear(last, year).toString(kPeriodDateFormat);
    // boxes is replaced only after every date was parsed, so on failure it is unchanged.
    boxes = out;
    return true;
}

bool parsePeriodBoxes(const QStringList& boxes, QVector<PeriodDates>* periods, int* badBox) {
    if (boxes.size() != kPeriodBoxCount) {
        if (badBox)
            *badBox = 0;
        return false;
    }
    QVector<PeriodDates> out;
    for (int n = 0; n < 12; ++n) {
        PeriodDates p{parsePeriodDate(boxes.at(2 * n)), parsePeriodDate(boxes.at(2 * n + 1))};
        int bad = -1;
        if (!p.start.isValid())
            bad = 2 * n;
        else if (!p.end.isValid() || p.end < p.start)
            bad = 2 * n + 1;
        if (bad >= 0) {
            if (badBox)
                *badBox = bad;
            return false;
        }
        out << p;
    }
    // periods is set only when all twelve pairs were valid.
    if (periods)
        *periods = out;
    return true;
}

void writePeriods(const QSqlDatabase& db, const QVector<PeriodDates>& periods) {
    // These checks throw instead of returning a refusal, so callers must have validated the
    // periods, e.g. with parsePeriodBoxes.
    if (periods.size() != 12)
        throw std::invalid_argument("twelve periods expected");
    for (const PeriodDates& p : periods)
        if (!p.start.isValid() || !p.end.isValid())
            throw std::invalid_argument("invalid period date");

    store::UnitOfWork work(db);
    // The rows in period order; the n-th row gets the n-th period.
    QList<QVariant> keys;
    // The rows are matched by order of QJ, not by its value; with fewer rows the extra periods are
    // not written, and rows beyond twelve keep their dates.
    QSqlQuery rows = store::exec(db, QStringLiteral("SELECT QJ FROM KJQJ ORDER BY QJ"));
    while (rows.next())
        keys << rows.value(0);
    QSqlQuery update =
        store::prepare(db, QStringLiteral("UPDATE KJQJ SET QSRQ = ?, JSRQ = ? WHERE QJ = ?"));
    for (int i = 0; i < keys.size() && i < periods.size(); ++i) {
        update.addBindValue(periods.at(i).start.toString(Qt::ISODate));
        update.addBindValue(periods.at(i).end.toString(Qt::ISODate));
        update.addBindValue(keys.at(i));
        store::execPrepared(update);
    }
    // The audit detail spans the first period's start to the last period's end.
    store::writeAudit(db, {store::audit::kModify,
                           QStringLiteral("会计期间"),
                           QString(),
                           {},
                           QStringLiteral("%1 至 %2")
                               .arg(periods.first().start.toString(Qt::ISODate),
                                    periods.last().end.toString(Qt::ISODate))});
    work.commit();
}

// --- Master data -----------------------------------------------------------------------------

const QStringList& masterDataTables() {
    static const QStringList tables{QStringLiteral("Splei"),       QStringLiteral("ShangPin"),
                                    QStringLiteral("CHANGKU"),     QStringLiteral("gyslei"),
                                    QStringLiteral("GonYinShang"), QStringLiteral("khLei"),
                                    QStringLiteral("KeHu"),        QStringLiteral("ywylei"),
                                    QStringLiteral("YEWUYUAN"),    QStringLiteral("Useright")};
    return tables;
}

frame::Valued<int> copyMasterData(const QSqlDatabase& db, const QString& sourcePath,
                                  const QString& loggedInUserName) {
    const QString name = QFileInfo(sourcePath).fileName();
    try {
        // Copying the current set onto itself is refused.
        if (sameFile(sourcePath, store::Dialect::of(db).mainFile(db)))
            return failure(
                QStringLiteral("所选文件“%1”就是当前帐套，不能从它提取档案资料。").arg(name));
    } catch (const store::DbError& e) {
        return failure(QStringLiteral("无法读取当前帐套：%1").arg(e.driverText()));
    }
    // The header first: nothing is opened through the database layer unless the file is an
    // account set of this program.
    const QString problem = store::checkAccountSetFile(sourcePath);
    if (!problem.isEmpty())
        return failure(problem);

    SourceConnection source(sourcePath);
    if (!source.isOpen())
        return failure(QStringLiteral("无法打开帐套文件“%1”：%2").arg(name, source.error()));
    const QSqlDatabase src = source.db();

    frame::Valued<int> result;
    try {
        // One read transaction on the source: the ten tables are read as one consistent state
        // even while another workstation works in that file.
        store::exec(src, QStringLiteral("BEGIN"));
        const QString missing = store::missingTables(src);
        // Missing tables are reported before the current set is touched.
        if (!missing.isEmpty())
            return failure(
                QStringLiteral("文件“%1”不是完整的帐套文件（缺少数据表：%2），未提取任何档案资料。")
                    .arg(name, missing));
        for (const QString& tableName : masterDataTables()) {
            const store::Table* table = store::schemaTable(tableName);
            const QSet<QString> present = columnsOf(src, tableName);
            QStringList absent;
            // Column names are compared lower-case; every table is checked before the first
            // DELETE, so a missing column leaves the current set as it was.
            for (const store::Column& c : table->columns)
                if (!present.contains(c.name.toLower()))
                    absent << c.name;
            if (!absent.isEmpty())
                return failure(
                    QStringLiteral("文件“%1”的数据表 %2 缺少字段 %3，未提取任何档案资料。")
                        .arg(name, tableName, absent.join(QStringLiteral(", "))));
        }

        // commit is reached only after every table is copied; a DbError jumps to the catch before
        // it, and its message says the current set was not changed.
        store::UnitOfWork work(db);
        const store::Dialect& dialect = store::Dialect::of(db);
        for (const QString& tableName : masterDataTables()) {
            const store::Table* table = store::schemaTable(tableName);
            const bool users = tableName == QLatin1String("Useright");
            QStringList names;
            QStringList values;
            QStringList selected;
            for (const store::Column& c : table->columns) {
                // dl is written as a literal 0 and not selected from the source.
                if (users && c.name == QLatin1String("dl")) {
                    // Locks belong to the sessions of this file; see the header.
                    names << store::Dialect::portableName(c.name);
                    values << QStringLiteral("0");
                    continue;
                }
                names << store::Dialect::portableName(c.name);
                selected << store::Dialect::portableName(c.name);
                // A null in the source leaves the column's default, as a new row would have.
                // The default is cast to the column's type: the server takes the bound value
                // as of the type of the expression, and a bare "0" would make it an integer
                // (3.5 stored as 4).
                values << (c.defaultValue.isEmpty()
                               ? QStringLiteral("?")
                               : QStringLiteral("coalesce(?, CAST(%1 AS %2))")
                                     .arg(c.defaultValue, dialect.columnType(c.type, c.width)));
            }
            const QString quoted = store::Dialect::portableName(tableName);
            // Every row of the target table is removed before the source's rows are inserted.
            store::exec(db, QStringLiteral("DELETE FROM %1").arg(quoted));
            QSqlQuery insert = store::prepare(
                db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(quoted, names.join(QLatin1Char(',')), values.join(QLatin1Char(','))));
            // In the source's order, so that the rows keep it here.
            QStringList key;
            for (const QString& k : table->primaryKey)
                key << store::Dialect::portableName(k);
            // Rows come in the dialect's insertion order of the primary key, so the copy keeps the
            // source's order.
            QSqlQuery rows =
                store::exec(src, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                     .arg(selected.join(QLatin1Char(',')), quoted,
                                          store::Dialect::of(src).insertionOrder(key)));
            while (rows.next()) {
                // The bound values follow `selected`, which matches the placeholders one for one,
                // since dl took a literal and no placeholder.
                for (int i = 0; i < selected.size(); ++i)
                    insert.addBindValue(rows.value(i));
                store::execPrepared(insert);
                // The count sums the rows of all tables.
                ++result.value;
            }
        }
        // After every user's dl became 0, the logged-in user is set back to 1.
        if (!loggedInUserName.isEmpty())
            store::exec(db, QStringLiteral("UPDATE Useright SET dl = 1 WHERE USERM = ?"),
                        {loggedInUserName});
        store::writeAudit(db, {QStringLiteral("提取档案"),
                               QStringLiteral("帐套"),
                               QString(),
                               {},
                               QFileInfo(sourcePath).fileName()});
        work.commit();
    } catch (const store::DbError& e) {
        return failure(
            QStringLiteral("提取档案资料失败，当前帐套未作任何改动：%1").arg(e.driverText()));
    }
    return result;
}

// --- Enabling --------------------------------------------------------------------------------

frame::Valued<int> enableAccountSet(const QSqlDatabase& db) {
    frame::Valued<int> result;
    store::UnitOfWork work(db);
    // Any opening-balance line (LX 3, ZT not 4) without product or warehouse refuses enabling
    // before anything is deleted.
    const QVariant incomplete =
        store::scalar(db, QStringLiteral("SELECT RKDID FROM rukud WHERE LX = 3 AND ZT <> 4 "
                                         "AND (SPID IS NULL OR CKID IS NULL) LIMIT 1"));
    if (incomplete.isValid()) {
        result.result = frame::Result::refused(
            {kTitle,
             QStringLiteral("期初结存单 %1 中有未填商品或仓库的行，请先改正。")
                 .arg(incomplete.toString()),
             QStringLiteral("启用帐套失败!")});
        return result;
    }
    // The ledger begins anew, without postings recorded into another period than their
    // document's date.
    store::exec(db, QStringLiteral("DELETE FROM jxc"));
    store::exec(db, QStringLiteral("DELETE FROM jxckq"));
    // The period is always 1: the opening values are those of the first period of the year.
    QSqlQuery insert =
        store::exec(db, QStringLiteral("INSERT INTO jxc (spid, ckid, kjqj, qcsl, qcje) "
                                       "SELECT SPID, CKID, 1, sum(SL), sum(JE) FROM rukud "
                                       "WHERE LX = 3 AND ZT <> 4 GROUP BY CKID, SPID"));
    // The value is the number of ledger rows inserted.
    result.value = insert.numRowsAffected();
    ensureCompanyRow(db);
    // The row is ensured first so that qy = 1 has a row to mark.
    store::exec(db, QStringLiteral("UPDATE GSXX SET qy = 1"));
    store::writeAudit(db, {store::audit::kEnable, QStringLiteral("帐套"), QString(), {}, {}});
    work.commit();
    return result;
}

} // namespace company
