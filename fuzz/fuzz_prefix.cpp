// libFuzzer target: the literal prefix condition (frame/core/sqlfilter.h) that the pickers and
// lists build from typed text, run against rows built from the input. The input is split at
// 0x1e: the first part is the typed prefix, the others are the rows of the column. The rows
// the condition selects must be exactly those that begin with the prefix, whatever quotes,
// wildcards or other characters either holds.

#include "frame/core/sqlfilter.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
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
    // Known faults that tst_injection keeps in view, skipped so that the fuzzer looks for
    // others: a prefix holding a NUL is matched only up to the NUL (SQLite's length() stops
    // there), and SQLite takes a bound text that begins with U+FEFF or U+FFFE for a byte-order
    // mark (it drops the one and swaps the bytes after the other) - in a row, in the prefix,
    // or in the upper bound of a one-character prefix U+FEFE or U+FFFD.
    auto byteOrderMark = [](const QString& t) {
        return !t.isEmpty() && (t.front() == QChar(0xfeff) || t.front() == QChar(0xfffe));
    };
    if (prefix.contains(QChar(0)) || std::any_of(parts.cbegin(), parts.cend(), byteOrderMark) ||
        prefix == QString(QChar(0xfefe)) || prefix == QString(QChar(0xfffd)))
        return 0;
    QSqlDatabase db = database();
    QSqlQuery(db).exec(QStringLiteral("BEGIN"));
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM t"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO t (id, SPM) VALUES (?, ?)"));
    QVector<int> expected;
    for (int i = 1; i < parts.size(); ++i) {
        insert.addBindValue(i);
        insert.addBindValue(parts[i]);
        if (!insert.exec())
            std::abort();
        if (prefix.isEmpty() || parts[i].startsWith(prefix))
            expected << i;
    }
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    const frame::SqlFilter filter = frame::prefixFilter(QStringLiteral("SPM"), prefix);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT id FROM t") +
                   (filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filter.where) +
                   QStringLiteral(" ORDER BY id")))
        std::abort();
    for (const QVariant& v : filter.values)
        q.addBindValue(v);
    if (!q.exec())
        std::abort();
    QVector<int> selected;
    while (q.next())
        selected << q.value(0).toInt();
    if (selected != expected)
        std::abort();
    return 0;
}
