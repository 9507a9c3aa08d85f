// libFuzzer target: the literal prefix condition (frame/core/sqlfilter.h) that the pickers and
// lists build from typed text, run against rows built from the input. The input is split at
// 0x1e: the first part is the typed prefix, the others are the rows of the column. The rows
// the condition selects must be exactly those that begin with the prefix, whatever quotes,
// wildcards or other characters either holds, and every row reads back as it was written
// (U+FFFE and U+FFFF as U+FFFD, as the store keeps them).

#include "frame/core/sqlfilter.h"
#include "store/dialect.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

QSqlDatabase database() {
    static const bool ready = [] {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        if (!db.open())
            std::abort();
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, SPM TEXT)"));
        QSqlQuery(db).exec(QStringLiteral("CREATE INDEX t_spm ON t (SPM)"));
        return true;
    }();
    Q_UNUSED(ready);
    return QSqlDatabase::database(QStringLiteral("fuzz"));
}

// The text as the store keeps it: U+FFFE and U+FFFF as U+FFFD, which is what SQLite reads them
// as (store/sql.cpp).
QString stored(QString text) {
    text.replace(QChar(0xfffe), QChar(0xfffd));
    text.replace(QChar(0xffff), QChar(0xfffd));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1024)
        return 0;
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char*>(data), int(size)).split(QChar(0x1e));
    const QString prefix = parts.first();
    // Every statement goes through the store's helpers, which bind the values as the program
    // does (a text that begins like a byte-order mark included).
    QSqlDatabase db = database();
    try {
        store::exec(db, QStringLiteral("BEGIN"));
        store::exec(db, QStringLiteral("DELETE FROM t"));
        QSqlQuery insert =
            store::prepare(db, QStringLiteral("INSERT INTO t (id, SPM) VALUES (?, ?)"));
        QVector<int> expected;
        for (int i = 1; i < parts.size(); ++i) {
            insert.addBindValue(i);
            insert.addBindValue(parts[i]);
            store::execPrepared(insert);
            if (prefix.isEmpty() || stored(parts[i]).startsWith(stored(prefix)))
                expected << i;
        }
        store::exec(db, QStringLiteral("COMMIT"));
        // Each row reads back as it was written.
        QSqlQuery back = store::exec(db, QStringLiteral("SELECT id, SPM FROM t"));
        while (back.next())
            if (back.value(1).toString() != stored(parts.at(back.value(0).toInt())))
                std::abort();
        const frame::SqlFilter filter =
            frame::prefixFilter(store::Dialect::of(db), QStringLiteral("SPM"), prefix);
        QSqlQuery q = store::exec(
            db,
            QStringLiteral("SELECT id FROM t") +
                (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where) +
                QStringLiteral(" ORDER BY id"),
            filter.values);
        QVector<int> selected;
        while (q.next())
            selected << q.value(0).toInt();
        if (selected != expected)
            std::abort();
    } catch (const store::DbError&) {
        std::abort();
    }
    return 0;
}
